#pragma once

#include "app/app_export.h"
#include "app/screens/list_pieces.h"

namespace motors {

// The Appointments tab: appointments by status, latest preferred date first.
class APP_EXPORT AppointmentsScreen : public ListScreen {
  Q_OBJECT
 public:
  explicit AppointmentsScreen(ScreenContext& ctx, QWidget* parent = nullptr);

 protected:
  void fill(QVBoxLayout* column) override;
};

APP_EXPORT QWidget* createAppointmentsScreen(ScreenContext& ctx);

}  // namespace motors
