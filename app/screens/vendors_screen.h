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

// The Vendors tab: the parts suppliers by name with their parts count, their
// menus and the "Add vendor" button.
class APP_EXPORT VendorsScreen : public ListScreen {
  Q_OBJECT
 public:
  explicit VendorsScreen(ScreenContext& ctx, QWidget* parent = nullptr);

  QPushButton* addButton() const { return add_; }
  QMenu* openVendorMenu(int64_t vendorId, const QPoint& pos);
  // "edit", "delete".
  void runVendorAction(int64_t vendorId, const QString& action);
  FormSheet* lastSheet() const { return sheet_; }

 protected:
  void fill(QVBoxLayout* column) override;

 private:
  QList<MenuEntry> vendorMenuEntries(int64_t vendorId) const;
  QPushButton* add_ = nullptr;
  QPointer<FormSheet> sheet_;
};

APP_EXPORT QWidget* createVendorsScreen(ScreenContext& ctx);

}  // namespace motors
