#pragma once

#include "app/app_export.h"
#include "app/screens/list_pieces.h"

namespace motors {

// The Sales tab: all-time totals of vehicle sales and every sale, newest first.
class APP_EXPORT SalesScreen : public ListScreen {
  Q_OBJECT
 public:
  explicit SalesScreen(ScreenContext& ctx, QWidget* parent = nullptr);

 protected:
  void fill(QVBoxLayout* column) override;
};

APP_EXPORT QWidget* createSalesScreen(ScreenContext& ctx);

}  // namespace motors
