#include "app/shell/tabs.h"

#include "app/i18n/i18n.h"

#if __has_include("app/screens/dashboard_screen.h")
#include "app/screens/dashboard_screen.h"
#define MOTORS_HAVE_DASHBOARD 1
#endif

namespace motors {

std::vector<MotorTab> motorTabs() {
  std::vector<MotorTab> tabs;
#ifdef MOTORS_HAVE_DASHBOARD
  tabs.push_back({tr_noop("Dashboard"), "dashboard", [](ScreenContext& c) { return createDashboardScreen(c); }});
#endif
  return tabs;
}

}  // namespace motors
