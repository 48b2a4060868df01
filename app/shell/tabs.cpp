/*
 * Builds the home shell's tab list in display order. Each entry pairs a label and an icon name
 * with a factory lambda that creates the tab's screen from a ScreenContext. The vector is built
 * afresh on each call, and an entry's index is its position here, so reordering these pushes
 * reorders the tabs.
 */
#include "app/shell/tabs.h"

#include "app/i18n/i18n.h"

#include "app/screens/appointments_screen.h"
#include "app/screens/books_screen.h"
#include "app/screens/dashboard_screen.h"
#include "app/screens/parts_screen.h"
#include "app/screens/purchase_screen.h"
#include "app/screens/sales_screen.h"
#include "app/screens/service_screen.h"
#include "app/screens/vehicles_screen.h"
#include "app/screens/vendors_screen.h"

namespace motors {

std::vector<MotorTab> motorTabs() {
  std::vector<MotorTab> tabs;
  // Each lambda wraps its create function so that every entry fits the
  // std::function<QWidget*(ScreenContext&)> signature. No screen is built here, only when make is
  // called.
  tabs.push_back({tr_noop("Dashboard"), "dashboard", [](ScreenContext& c) { return createDashboardScreen(c); }});
  tabs.push_back({tr_noop("Vehicles"), "car", [](ScreenContext& c) { return createVehiclesScreen(c); }});
  tabs.push_back({tr_noop("Sales"), "price_tag", [](ScreenContext& c) { return createSalesScreen(c); }});
  tabs.push_back({tr_noop("Service"), "spanner", [](ScreenContext& c) { return createServiceScreen(c); }});
  tabs.push_back({tr_noop("Parts"), "gear", [](ScreenContext& c) { return createPartsScreen(c); }});
  tabs.push_back({tr_noop("Vendors"), "storefront", [](ScreenContext& c) { return createVendorsScreen(c); }});
  tabs.push_back({tr_noop("Purchase"), "cart", [](ScreenContext& c) { return createPurchaseScreen(c); }});
  tabs.push_back(
      {tr_noop("Appointments"), "calendar", [](ScreenContext& c) { return createAppointmentsScreen(c); }});
  tabs.push_back({tr_noop("Books"), "wallet", [](ScreenContext& c) { return createBooksScreen(c); }});
  return tabs;
}

}  // namespace motors
