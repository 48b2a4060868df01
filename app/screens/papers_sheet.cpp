/*
 * Shows a vehicle's papers checklist in a form sheet: one row per paper entry with a status combo,
 * then two date rows for when the receipt from the owner and the delivery to the buyer were
 * reported. Each choice is written to the store straight away; the resulting StoreModel change
 * makes PapersView throw away and rebuild all its rows and refresh the sheet. showPapers seeds the
 * checklist the first time, and the build function reuses one PapersView for as long as it exists.
 */
#include "app/screens/papers_sheet.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "app/i18n/i18n.h"
#include "app/screens/list_pieces.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app/shell/store_model.h"
#include "app/theme/hud_metrics.h"
#include "app/widgets/date_pick_row.h"
#include "app/widgets/form_sheet.h"
#include "core/store/motor_store.h"
#include "core/vehicles/custody.h"

namespace motors {

namespace {

constexpr int kRowGap = 10;
constexpr int kComboWidth = 150;

QString statusText(const std::string& status) { return t(paperStatusLabel(status)); }

// The checklist rows; rebuilt from the store on every change.
class PapersView : public QWidget {
 public:
  // Placed in the sheet's body; the sheet is held through a QPointer since it may close first.
  PapersView(ScreenContext& ctx, FormSheet& sheet, int64_t vehicleId)
      : QWidget(sheet.body()), ctx_(ctx), sheet_(&sheet), vehicleId_(vehicleId) {
    setObjectName(QStringLiteral("papers.view"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(kRowGap);
    // Only rebuilds after construction ask the sheet to refresh its layout.
    connect(&ctx_.app.model(), &StoreModel::changed, this, [this] { rebuild(true); });
    rebuild(false);
  }

  void rebuild(bool relayout) {
    // takeAt(0) until it returns null empties the whole column.
    while (QLayoutItem* item = column_->takeAt(0)) {
      if (QWidget* w = item->widget()) {
        // Off the tree at once, deleted once the event that led here is done.
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
      }
      // The layout item is deleted here; its widget is freed separately through deleteLater.
      delete item;
    }
    const Vehicle* v = ctx_.app.store().vehicleById(vehicleId_);
    if (!v) {
      // The vehicle no longer exists, so the sheet is closed and no rows are made.
      if (sheet_) sheet_->reject();
      return;
    }
    for (size_t i = 0; i < v->papers.size(); ++i) {
      auto* row = new QWidget(this);
      row->setObjectName(QStringLiteral("papers.row.%1").arg(i));
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(0, 0, 0, 0);
      const QString item = t(paperText(v->papers[i], "item"));
      QLabel* label = textLabel(item, hud::kBodySize, QFont::Normal, false, row);
      label->setObjectName(QStringLiteral("item"));
      label->setWordWrap(true);
      line->addWidget(label, 1);
      auto* combo = new QComboBox(row);
      combo->setObjectName(QStringLiteral("status"));
      combo->setAccessibleName(item);
      combo->setMinimumWidth(kComboWidth);
      // Each entry's data is the raw status string, so findData and saving use it rather than the
      // translated label.
      for (const std::string& s : kPaperStatuses) combo->addItem(statusText(s), QString::fromStdString(s));
      const int at = combo->findData(QString::fromStdString(paperText(v->papers[i], "status")));
      // An entry without a known status counts as pending.
      combo->setCurrentIndex(at >= 0 ? at : 0);
      // Plain values are captured because the lambda outlives this rebuild; the row index
      // identifies the paper entry.
      MotorStore* store = &ctx_.app.store();
      const int64_t id = vehicleId_;
      const int64_t index = static_cast<int64_t>(i);
      connect(combo, &QComboBox::activated, this, [store, id, index, combo] {
        store->setPaperStatus(id, index, combo->currentData().toString().toStdString());
      });
      line->addWidget(combo, 0, Qt::AlignVCenter);
      column_->addWidget(row);
    }
    // When the receipt from the owner and the delivery to the buyer were reported.
    MotorStore* store = &ctx_.app.store();
    const int64_t id = vehicleId_;
    // Captures by reference are safe here because the lambda runs only within this rebuild.
    auto reported = [&](bool receipt, const OptDate& on, const QString& label, const char* name) {
      std::optional<QDate> date;
      // No stored date gives an empty picker.
      if (on) date = QDate(on->year(), on->month(), on->day());
      auto* row = new DatePickRow(label, date, [store, id, receipt](const QDate& d) {
        // The receipt flag selects which of the two dates is saved.
        store->setReportedOn(id, receipt, LocalDateTime::fromParts(d.year(), d.month(), d.day()));
      }, this);
      row->setObjectName(QString::fromLatin1(name));
      row->setAccessibleName(label);
      column_->addWidget(row);
    };
    reported(true, v->receiptReportedOn, t("Receipt from owner reported on"), "papers.receiptReported");
    reported(false, v->deliveryReportedOn, t("Delivery to buyer reported on"), "papers.deliveryReported");
    if (relayout && sheet_) sheet_->refresh();
  }

 private:
  ScreenContext& ctx_;
  QPointer<FormSheet> sheet_;
  int64_t vehicleId_;
  QVBoxLayout* column_;
};

}  // namespace

FormSheet* showPapers(ScreenContext& ctx, QWidget* screen, int64_t vehicleId) {
  MotorStore& store = ctx.app.store();
  const Vehicle* v = store.vehicleById(vehicleId);
  if (!v) return nullptr;
  // The checklist is made from the template on first open only.
  if (v->papers.empty()) store.seedPapers(vehicleId);
  // Looked up again because seeding changed the store.
  v = store.vehicleById(vehicleId);
  if (!v) return nullptr;
  // Shared between copies of the build function: an existing view is reused, and a new one is made
  // only after the old one was deleted.
  auto view = std::make_shared<QPointer<PapersView>>();
  ScreenContext* context = &ctx;
  auto build = [view, context, vehicleId](FormSheet& sheet) -> QList<QWidget*> {
    if (!*view) *view = new PapersView(*context, sheet, vehicleId);
    return {view->data()};
  };
  // Every choice is saved at once; the button only closes the sheet.
  FormSheet* sheet = showFormSheet(screen, build, [](FormSheet&) { return true; },
                                   t("Papers") + QStringLiteral(" · ") + QString::fromStdString(v->title()));
  // Names the form for anything that looks it up by this property.
  sheet->setProperty("formName", QStringLiteral("papers"));
  sheet->saveButton()->setText(t("Close"));
  sheet->saveButton()->setAccessibleName(t("Close"));
  return sheet;
}

}  // namespace motors
