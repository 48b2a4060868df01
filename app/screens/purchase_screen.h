#pragma once

#include "app/app_export.h"
#include "app/screens/list_pieces.h"

namespace motors {

// The Purchase tab: the low-stock panel and the purchase orders by status.
class APP_EXPORT PurchaseScreen : public ListScreen {
  Q_OBJECT
 public:
  explicit PurchaseScreen(ScreenContext& ctx, QWidget* parent = nullptr);

 protected:
  void fill(QVBoxLayout* column) override;
};

APP_EXPORT QWidget* createPurchaseScreen(ScreenContext& ctx);

}  // namespace motors
