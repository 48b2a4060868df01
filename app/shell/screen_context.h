#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace motors {

class MotorsApp;

// What a screen is given: the root object (store, theme) and the way to open
// a full page over the shell, with the usual way back.
struct ScreenContext {
  MotorsApp& app;
  std::function<void(const QString& title, QWidget* page)> pushPage;
  // Closes the pages over the shell and selects the tab with this English
  // label ("Service"); unset where there is no shell.
  std::function<void(const QString& tabLabel)> showTab = {};
};

}  // namespace motors
