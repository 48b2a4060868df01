#pragma once

#include "app/app_export.h"
#include "app/screens/list_pieces.h"

namespace motors {

// The agenda of the next 30 days, day by day: appointments still to be held,
// customer-care dates and consignment vehicles due back; anything late is
// under today. Each entry opens what it belongs to.
class APP_EXPORT CalendarScreen : public ListScreen {
  Q_OBJECT
 public:
  explicit CalendarScreen(ScreenContext& ctx, QWidget* parent = nullptr);

 protected:
  void fill(QVBoxLayout* column) override;

 private:
  ScreenContext& ctx_;
};

APP_EXPORT QWidget* createCalendarScreen(ScreenContext& ctx);

}  // namespace motors
