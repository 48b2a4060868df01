#pragma once

#include "app/app_export.h"
#include "app/screens/list_pieces.h"

namespace motors {

// The Vendors tab: the parts suppliers by name.
class APP_EXPORT VendorsScreen : public ListScreen {
  Q_OBJECT
 public:
  explicit VendorsScreen(ScreenContext& ctx, QWidget* parent = nullptr);

 protected:
  void fill(QVBoxLayout* column) override;
};

APP_EXPORT QWidget* createVendorsScreen(ScreenContext& ctx);

}  // namespace motors
