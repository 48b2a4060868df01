#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "app/app_export.h"

class QWidget;

namespace motors {

struct ScreenContext;

// One tab of the home shell: its label (English, translated when shown), its
// icon name and the screen it shows.
struct MotorTab {
  const char* label;
  const char* icon;
  std::function<QWidget*(ScreenContext&)> make;
};

// The tabs in order. A tab whose screen is not part of this build is left out.
APP_EXPORT std::vector<MotorTab> motorTabs();

}  // namespace motors
