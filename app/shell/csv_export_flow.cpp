#include "app/shell/csv_export_flow.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>

#include <memory>

#include "app/i18n/i18n.h"
#include "app/platform/dialogs.h"
#include "app/widgets/date_pick_row.h"
#include "app/widgets/form_sheet.h"
#include "app/widgets/message_bar.h"
#include "core/export/csv_export.h"
#include "core/store/motor_store.h"

namespace motors {

namespace {

LocalDateTime toDay(const QDate& d) { return LocalDateTime::fromParts(d.year(), d.month(), d.day()); }

}  // namespace

void exportCsvFlow(QWidget* screen, MotorStore& store) {
  struct Range {
    QDate from;
    QDate to;
  };
  const QDate today = QDate::currentDate();
  auto range = std::make_shared<Range>(Range{QDate(today.year(), today.month(), 1), today});
  // The rows live as long as the sheet; the builder keeps them between runs.
  auto rows = std::make_shared<std::pair<QPointer<DatePickRow>, QPointer<DatePickRow>>>();
  FormSheet::FieldBuilder fields = [range, rows](FormSheet& sheet) -> QList<QWidget*> {
    if (!rows->first) {
      rows->first = new DatePickRow(t("From"), range->from, [range, rows](const QDate& d) {
        range->from = d;
        if (rows->first) rows->first->setDate(d);
      }, sheet.body());
      rows->first->setObjectName(QStringLiteral("csv.from"));
      rows->second = new DatePickRow(t("To"), range->to, [range, rows](const QDate& d) {
        range->to = d;
        if (rows->second) rows->second->setDate(d);
      }, sheet.body());
      rows->second->setObjectName(QStringLiteral("csv.to"));
    }
    return {rows->first.data(), rows->second.data()};
  };

  QPointer<QWidget> guard(screen);
  FormSheet::SaveAction save = [range, guard, &store](FormSheet& sheet) -> bool {
    if (range->from > range->to) {
      sheet.showMessage(t("The first day comes after the last."));
      return false;
    }
    const QString dir = platformDialogs().chooseFolder(&sheet, t("Export for accountant (CSV)"));
    if (dir.isEmpty()) return false;  // the sheet stays, with its days
    // The files are made here, from the store as it is; only the writing waits on the disk.
    auto files = std::make_shared<std::vector<CsvFile>>(csvExport(store, CsvRange{toDay(range->from), toDay(range->to)}));
    // The catalogue is the GUI thread's: both texts are looked up before the worker starts.
    const QString saved = t("CSV files saved in %1").arg(QDir::toNativeSeparators(dir));
    const QString failed = t("Could not save the CSV files: %1");
    QThreadPool::globalInstance()->start([files, dir, guard, saved, failed] {
      std::string error;
      const bool ok = writeCsvFiles(*files, dir.toStdString(), &error);
      const QString message = ok ? saved : failed.arg(QString::fromStdString(error));
      // The screen may be gone by now: it is looked at on the GUI thread only.
      QMetaObject::invokeMethod(QCoreApplication::instance(), [guard, message] {
        if (guard) showMessage(guard, message);
      });
    });
    return true;
  };
  FormSheet* sheet = showFormSheet(screen, fields, save, t("Export for accountant (CSV)"));
  if (sheet && sheet->saveButton()) sheet->saveButton()->setText(t("Choose folder and export"));
}

}  // namespace motors
