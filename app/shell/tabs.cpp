#include "app/shell/tabs.h"

#include "app/i18n/i18n.h"

#include "app/screens/dashboard_screen.h"

namespace motors {

std::vector<MotorTab> motorTabs() {
  std::vector<MotorTab> tabs;
  tabs.push_back({tr_noop("Dashboard"), "dashboard", [](ScreenContext& c) { return createDashboardScreen(c); }});
  return tabs;
}

}  // namespace motors
