#pragma once

#include "app/app_export.h"
#include "app/screens/list_pieces.h"

class QMenu;

namespace motors {

class FloatingButton;

// The Appointments tab: appointments by status, latest preferred date first;
// each card's status chip opens its menu, and a floating button adds one.
class APP_EXPORT AppointmentsScreen : public ListScreen {
  Q_OBJECT
 public:
  explicit AppointmentsScreen(ScreenContext& ctx, QWidget* parent = nullptr);

 protected:
  void fill(QVBoxLayout* column) override;

 public:
  // The status chip's menu of one appointment, popped up under at.
  QMenu* openStatusMenu(int64_t appointmentId, QWidget* at);
  // The entries of that menu: Mark ..., Open a job card, Delete.
  void fillStatusMenu(QMenu& menu, int64_t appointmentId);

 private:
  ScreenContext& ctx_;
  FloatingButton* add_ = nullptr;
};

APP_EXPORT QWidget* createAppointmentsScreen(ScreenContext& ctx);

}  // namespace motors
