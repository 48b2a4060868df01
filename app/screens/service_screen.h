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

// Whether a job answers a search: its number, its registration (case and
// spaces ignored) or its customer's name. An empty search finds every job.
APP_EXPORT bool jobMatches(const Job& job, const QString& query);

// The Service tab: the job cards by status, each with its lines, its bill and
// its menu; the search field and the "New job card" button.
class APP_EXPORT ServiceScreen : public ListScreen {
  Q_OBJECT
 public:
  explicit ServiceScreen(ScreenContext& ctx, QWidget* parent = nullptr);

  QLineEdit* searchField() const { return search_; }
  QPushButton* addButton() const { return add_; }
  // The card menu of a job, shown at pos; null when the job is gone.
  QMenu* openJobMenu(int64_t jobId, const QPoint& pos);
  // What the menu's entries do ("part", "labour", "pay", "share", "st:<status>", "reopen", "delete").
  void runJobAction(int64_t jobId, const QString& action);
  // The form the last action opened, while it is open.
  FormSheet* lastSheet() const { return sheet_; }

 protected:
  void fill(QVBoxLayout* column) override;

 private:
  QList<MenuEntry> jobMenuEntries(int64_t jobId) const;
  QWidget* buildCard(const Job& job, int index);

  MotorsApp& app_;
  QString query_;
  QLineEdit* search_ = nullptr;
  QPushButton* add_ = nullptr;
  QPointer<FormSheet> sheet_;
};

APP_EXPORT QWidget* createServiceScreen(ScreenContext& ctx);

}  // namespace motors
