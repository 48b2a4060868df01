#pragma once

#include <QPoint>
#include <QString>

#include "app/app_export.h"
#include "app/screens/list_pieces.h"
#include "app/screens/workshop_forms.h"
#include "app/widgets/form_sheet.h"

class QLineEdit;
class QMenu;
class QPushButton;

namespace motors {

// Whether a part answers a search: its name or its part number, case ignored.
APP_EXPORT bool partMatches(const Part& part, const QString& query);

// The Parts tab: the stock summary, the parts (low stock first) with their
// menus, the search field and the "Add part" button.
class APP_EXPORT PartsScreen : public ListScreen {
  Q_OBJECT
 public:
  explicit PartsScreen(ScreenContext& ctx, QWidget* parent = nullptr);

  QLineEdit* searchField() const { return search_; }
  QPushButton* addButton() const { return add_; }
  QMenu* openPartMenu(int64_t partId, const QPoint& pos);
  // "receive", "sell", "edit", "delete".
  void runPartAction(int64_t partId, const QString& action);
  FormSheet* lastSheet() const { return sheet_; }

 protected:
  void fill(QVBoxLayout* column) override;

 private:
  QList<MenuEntry> partMenuEntries(int64_t partId) const;
  QWidget* buildCard(const Part& part, int index);

  QString query_;
  QLineEdit* search_ = nullptr;
  QPushButton* add_ = nullptr;
  QPointer<FormSheet> sheet_;
};

APP_EXPORT QWidget* createPartsScreen(ScreenContext& ctx);

}  // namespace motors
