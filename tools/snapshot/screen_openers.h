#pragma once

#include <QString>

#include <functional>
#include <span>

namespace motors {
class HomeShell;
}

namespace motors::snapshot {

// A dialog, menu or page the tool can open before the shot. open() returns an
// empty text on success, otherwise why it could not open.
struct ScreenOpener {
  const char* name;
  const char* what;
  std::function<QString(HomeShell& shell)> open;
};

// Screens that arrive later add a row here.
std::span<const ScreenOpener> screenOpeners();
const ScreenOpener* findScreenOpener(const QString& name);

}  // namespace motors::snapshot
