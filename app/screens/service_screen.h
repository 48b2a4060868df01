#pragma once

#include "app/app_export.h"
#include "app/screens/list_pieces.h"

namespace motors {

// The Service tab: the job cards by status, each with its lines and bill.
class APP_EXPORT ServiceScreen : public ListScreen {
  Q_OBJECT
 public:
  explicit ServiceScreen(ScreenContext& ctx, QWidget* parent = nullptr);

 protected:
  void fill(QVBoxLayout* column) override;
};

APP_EXPORT QWidget* createServiceScreen(ScreenContext& ctx);

}  // namespace motors
