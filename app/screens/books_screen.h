#pragma once

#include "app/app_export.h"
#include "app/screens/list_pieces.h"
#include "app/widgets/form_sheet.h"

class QPushButton;

namespace motors {

// The Books tab: this month's profit and loss and the expenses, newest first.
// An expense is removed by swiping its row away (dragging it towards the start),
// by the Delete key on the focused row or from its context menu; the message
// that follows offers to undo it.
class APP_EXPORT BooksScreen : public ListScreen {
  Q_OBJECT
 public:
  explicit BooksScreen(ScreenContext& ctx, QWidget* parent = nullptr);

  QPushButton* addButton() const { return add_; }
  void removeExpense(int64_t expenseId);
  FormSheet* lastSheet() const { return sheet_; }

 protected:
  void fill(QVBoxLayout* column) override;

 private:
  QPushButton* add_ = nullptr;
  QPointer<FormSheet> sheet_;
};

APP_EXPORT QWidget* createBooksScreen(ScreenContext& ctx);

}  // namespace motors
