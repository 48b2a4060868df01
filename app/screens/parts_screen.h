#pragma once

#include "app/app_export.h"
#include "app/screens/list_pieces.h"

namespace motors {

// The Parts tab: the stock summary and the parts, low ones first.
class APP_EXPORT PartsScreen : public ListScreen {
  Q_OBJECT
 public:
  explicit PartsScreen(ScreenContext& ctx, QWidget* parent = nullptr);

 protected:
  void fill(QVBoxLayout* column) override;
};

APP_EXPORT QWidget* createPartsScreen(ScreenContext& ctx);

}  // namespace motors
