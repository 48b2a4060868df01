#pragma once

#include <QPoint>
#include <QString>

#include "app/app_export.h"
#include "app/screens/list_pieces.h"
#include "app/screens/workshop_forms.h"
#include "app/widgets/form_sheet.h"

class QMenu;
class QPushButton;

namespace motors {

// The Purchase tab: the automatic-order panel, the order cards by status with
// their lines and menus, and the "New PO" button.
class APP_EXPORT PurchaseScreen : public ListScreen {
  Q_OBJECT
 public:
  explicit PurchaseScreen(ScreenContext& ctx, QWidget* parent = nullptr);

  QPushButton* addButton() const { return add_; }
  // The entries depend on the order's status; null when the order is gone.
  QMenu* openPOMenu(int64_t poId, const QPoint& pos);
  // "line", "send", "receive" (asks first), "cancel", "delete".
  void runPOAction(int64_t poId, const QString& action);
  // Drafts orders for the low parts and says how many.
  void generate();
  FormSheet* lastSheet() const { return sheet_; }

 protected:
  void fill(QVBoxLayout* column) override;

 private:
  QList<MenuEntry> poMenuEntries(int64_t poId) const;
  QWidget* buildAutoPanel(size_t low);
  QWidget* buildCard(const PurchaseOrder& po, int index);

  QPushButton* add_ = nullptr;
  QPointer<FormSheet> sheet_;
};

APP_EXPORT QWidget* createPurchaseScreen(ScreenContext& ctx);

}  // namespace motors
