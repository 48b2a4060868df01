#pragma once

#include "app/app_export.h"
#include "app/screens/list_pieces.h"

namespace motors {

// The Books tab: this month's profit and loss and the expenses, newest first.
class APP_EXPORT BooksScreen : public ListScreen {
  Q_OBJECT
 public:
  explicit BooksScreen(ScreenContext& ctx, QWidget* parent = nullptr);

 protected:
  void fill(QVBoxLayout* column) override;
};

APP_EXPORT QWidget* createBooksScreen(ScreenContext& ctx);

}  // namespace motors
