/*
 * Builds the trip-register screen: a bar of vehicle and month filters with Print, Save PDF and
 * Export CSV buttons, above a read-only table of trips. The data in the two combos becomes a
 * TripFilter, and tripRegister applies it to the store's trips. The table, the printout, the PDF
 * and the CSV all read that same list through shownTrips, so each output holds the rows on screen.
 * When the store changes, both filters are refilled, the earlier choice is kept where it still
 * exists, and the table is rebuilt. Printing and PDF share tripRegisterHtml, laid out by a
 * QTextDocument sized to the page's paint rectangle.
 */
#include "app/screens/trip_register_screen.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>

#include <memory>
#include <set>

#include "app/i18n/i18n.h"
#include "app/platform/dialogs.h"
#include "app/screens/trip_forms.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app/shell/store_model.h"
#include "app/theme/hud_metrics.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/message_bar.h"
#include "core/store/motor_store.h"

namespace motors {

namespace {

// Spacing in pixels that the FlowLayout puts between the filter combos and the buttons.
constexpr int kBarGap = 8;
// The vehicle combo is kept wide enough for at least this many characters, whatever names it
// holds.
constexpr int kFilterChars = 18;

QString q(const std::string& s) { return QString::fromStdString(s); }

// The register's columns, in the order the rules ask for.
QStringList columnTitles() {
  // rowTexts must return its cells in this same order. rebuild right-aligns by index: column 0 and
  // columns 8 onward (odometers and Km). Inserting or moving a title here changes which columns
  // are aligned.
  return {t("Serial"),  t("Date"),     t("Registration no."), t("Purpose"),      t("Driver"),     t("Licence"),
          t("Time out"), t("Time in"), t("Odometer out"),     t("Odometer in"), t("Km")};
}

// Returns eleven cells, indexed like columnTitles. A non-empty note is appended to the purpose as
// "Purpose: note", and a non-empty customer to the driver as "Driver (customer)". A trip with no
// time in shows the translated word "Out" in the Time in column, which marks it as still open.
QStringList rowTexts(const Trip& trip) {
  const TripRow r = tripRow(trip);
  QString purpose = tripPurposeText(r.purpose);
  if (trip.note && !trip.note->empty()) purpose += QStringLiteral(": ") + q(*trip.note);
  QString driver = q(r.driver);
  if (trip.customer && !trip.customer->empty()) driver += QStringLiteral(" (") + q(*trip.customer) + QStringLiteral(")");
  return {q(r.serial),  q(r.date),   q(r.regNo),       purpose,          driver,  q(r.licence),
          q(r.timeOut), r.timeIn.empty() ? t("Out") : q(r.timeIn), q(r.odometerOut), q(r.odometerIn), q(r.km)};
}

QString monthName(int year, int month) {
  // The month is zero-padded to two digits, so month 3 gives "<year>-03".
  return QStringLiteral("%1-%2").arg(year).arg(month, 2, 10, QLatin1Char('0'));
}

// Each action button gets the outlined HUD variant, and its accessible name matches its visible
// text.
QPushButton* button(const QString& text, const QString& name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAccessibleName(text);
  b->setProperty("hudVariant", QStringLiteral("outlined"));
  return b;
}

}  // namespace

TripRegisterScreen::TripRegisterScreen(ScreenContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
  setObjectName(QStringLiteral("tripRegister"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
  // Wraps onto a second line in a narrow window rather than clipping the buttons.
  auto* barBox = new QWidget(this);
  auto* bar = new FlowLayout(barBox, kBarGap);
  vehicle_ = new QComboBox(this);
  vehicle_->setObjectName(QStringLiteral("tripRegister.vehicle"));
  vehicle_->setAccessibleName(t("Vehicle"));
  month_ = new QComboBox(this);
  month_->setObjectName(QStringLiteral("tripRegister.month"));
  month_->setAccessibleName(t("Month"));
  print_ = button(t("Print"), QStringLiteral("tripRegister.print"), this);
  pdf_ = button(t("Save PDF"), QStringLiteral("tripRegister.pdf"), this);
  csv_ = button(t("Export CSV"), QStringLiteral("tripRegister.csv"), this);
  vehicle_->setMinimumContentsLength(kFilterChars);
  month_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  bar->addWidget(vehicle_);
  bar->addWidget(month_);
  bar->addWidget(print_);
  bar->addWidget(pdf_);
  bar->addWidget(csv_);
  column->addWidget(barBox);
  table_ = new QTableWidget(this);
  table_->setObjectName(QStringLiteral("tripRegister.table"));
  table_->setAccessibleName(t("Trip register"));
  // The column count comes from the same list as the header labels, so the two cannot drift apart.
  table_->setColumnCount(static_cast<int>(columnTitles().size()));
  table_->setHorizontalHeaderLabels(columnTitles());
  // The table only displays rows. Nothing is edited in place.
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->setVisible(false);
  // Columns size to their contents, and the last one stretches to fill whatever width is left.
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setStretchLastSection(true);
  column->addWidget(table_, 1);

  // A change in either filter rebuilds the table at once. fillFilters blocks these signals while
  // it refills the combos.
  connect(vehicle_, &QComboBox::currentIndexChanged, this, &TripRegisterScreen::rebuild);
  connect(month_, &QComboBox::currentIndexChanged, this, &TripRegisterScreen::rebuild);
  connect(print_, &QPushButton::clicked, this, &TripRegisterScreen::printRegister);
  connect(csv_, &QPushButton::clicked, this, &TripRegisterScreen::exportCsv);
  connect(pdf_, &QPushButton::clicked, this, &TripRegisterScreen::savePdf);
  // The filters are refilled before the rebuild because rebuild reads filter() from the combos,
  // and the store's new trips may add or remove vehicles and months.
  connect(&ctx_.app.model(), &StoreModel::changed, this, [this] {
    fillFilters();
    rebuild();
  });
  fillFilters();
  rebuild();
}

// Lists only the vehicles and months that occur in the trips. The current choice is saved first
// and reselected after the refill when its data still exists. Otherwise each combo is left on its
// first "All" entry, which becomes current when it is added to the empty combo. The signal
// blockers stop the clear and add calls from triggering rebuilds on a half-filled combo.
void TripRegisterScreen::fillFilters() {
  const MotorStore& store = ctx_.app.store();
  const QVariant keepVehicle = vehicle_->currentData();
  const QVariant keepMonth = month_->currentData();
  QSignalBlocker a(vehicle_), b(month_);
  vehicle_->clear();
  // The "All" entries carry an invalid QVariant, and filter() reads that as no restriction.
  vehicle_->addItem(t("All vehicles"), QVariant());
  std::set<int64_t> seen;
  for (const Trip& trip : store.trips()) {
    // Each vehicle is listed once, so the first trip seen for a vehicle decides its label.
    if (!seen.insert(trip.vehicleId).second) continue;
    const Vehicle* v = store.vehicleById(trip.vehicleId);
    // The label is the vehicle's title followed by " · " and the trip's registration, or the title
    // alone when the trip has none. If the vehicle no longer exists, the label is only the trip's
    // registration.
    QString name = q(trip.regNo.value_or(""));
    if (v) name = q(v->title()) + (trip.regNo ? QStringLiteral(" · ") + name : QString());
    vehicle_->addItem(name, QVariant::fromValue<qlonglong>(trip.vehicleId));
  }
  month_->clear();
  month_->addItem(t("All months"), QVariant());
  // std::greater orders the pairs from the latest year and month downwards, so the newest month is
  // listed first.
  std::set<std::pair<int, int>, std::greater<>> months;
  for (const Trip& trip : store.trips()) months.insert({trip.timeOut.year(), trip.timeOut.month()});
  // The data packs year y and month m as y*100+m. For month 7 that is y*100+7, which filter()
  // splits back with /100 and %100.
  for (const auto& [y, m] : months) month_->addItem(monthName(y, m), QVariant(y * 100 + m));
  if (int i = vehicle_->findData(keepVehicle); i >= 0) vehicle_->setCurrentIndex(i);
  if (int i = month_->findData(keepMonth); i >= 0) month_->setCurrentIndex(i);
}

// A combo whose current data is invalid (an "All" entry) leaves its field of the filter unset.
TripFilter TripRegisterScreen::filter() const {
  TripFilter f;
  if (vehicle_->currentData().isValid()) f.vehicleId = vehicle_->currentData().toLongLong();
  if (month_->currentData().isValid()) {
    const int ym = month_->currentData().toInt();
    f.year = ym / 100;
    f.month = ym % 100;
  }
  return f;
}

// The trips come in the order tripRegister returns them. The table, the print, the PDF and the CSV
// all use this order.
std::vector<const Trip*> TripRegisterScreen::shownTrips() const {
  return tripRegister(ctx_.app.store().trips().items(), filter());
}

void TripRegisterScreen::rebuild() {
  const auto rows = shownTrips();
  // setRowCount drops any surplus rows, and each cell below is replaced with a new item that the
  // table takes ownership of.
  table_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const QStringList texts = rowTexts(*rows[static_cast<size_t>(r)]);
    for (int c = 0; c < texts.size(); ++c) {
      auto* item = new QTableWidgetItem(texts[c]);
      // The serial number and the odometer and Km columns (8, 9, 10) are right-aligned.
      if (c == 0 || c >= 8) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table_->setItem(r, c, item);
    }
  }
  // With no rows shown, there is nothing to print, save or export, so all three buttons are
  // disabled.
  print_->setEnabled(!rows.empty());
  csv_->setEnabled(!rows.empty());
  pdf_->setEnabled(!rows.empty());
}

void TripRegisterScreen::savePdf() {
  const QString path = platformDialogs().saveFile(this, t("Save PDF"), QStringLiteral("trip-register.pdf"));
  // An empty path means the save dialog was cancelled.
  if (path.isEmpty()) return;
  QString error;
  // The heading is the two combos' visible texts, for example "All months · All vehicles".
  const QString heading = month_->currentText() + QStringLiteral(" · ") + vehicle_->currentText();
  // On failure, writeTripRegisterPdf fills error, and that text is shown instead of the success
  // message.
  if (!writeTripRegisterPdf(ctx_.app.store(), shownTrips(), heading, path, &error)) {
    showMessage(this, error);
    return;
  }
  showMessage(this, t("Trip register saved"));
}

void TripRegisterScreen::printRegister() {
  // The printer is shared because open() returns immediately. The accepted handler runs after this
  // method has returned, and its capture keeps the printer alive until then.
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  preparePrintDialog(*printer, QStringLiteral("trip-register"));
  // Landscape is set after preparePrintDialog, so the register's eleven columns start out on a
  // landscape page.
  printer->setPageOrientation(QPageLayout::Landscape);
  auto* ask = new QPrintDialog(printer.get(), this);
  ask->setObjectName(QStringLiteral("tripRegister.printDialog"));
  // The dialog deletes itself when closed, whether it was accepted or cancelled.
  ask->setAttribute(Qt::WA_DeleteOnClose);
  // The rows and heading are captured when the dialog opens, so the printout matches the table as
  // it was at that moment, even if the store changes while the dialog is up. The store pointer
  // must still be valid when the user accepts.
  const auto rows = shownTrips();
  const QString heading = month_->currentText() + QStringLiteral(" · ") + vehicle_->currentText();
  const MotorStore* store = &ctx_.app.store();
  connect(ask, &QDialog::accepted, this, [printer, rows, heading, store] {
    QTextDocument doc;
    doc.setHtml(tripRegisterHtml(*store, rows, heading));
    // The document is laid out to the page's printable area in device pixels at the printer's
    // resolution, so its pages break where the printer's pages do.
    doc.setPageSize(printer->pageLayout().paintRectPixels(printer->resolution()).size());
    doc.print(printer.get());
  });
  ask->open();
}

void TripRegisterScreen::exportCsv() {
  const QString path = platformDialogs().saveFile(this, t("Export CSV"), QStringLiteral("trip-register.csv"));
  // An empty path means the dialog was cancelled.
  if (path.isEmpty()) return;
  const std::string text = tripRegisterCsv(shownTrips());
  QSaveFile file(path);
  // QSaveFile writes to a temporary file, and the target is replaced only when commit succeeds. If
  // open, write or commit fails, the message names the path and errorString.
  if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0 ||
      !file.commit()) {
    showMessage(this, t("Could not write %1: %2").arg(path, file.errorString()));
    return;
  }
  showMessage(this, t("Trip register saved"));
}

// The screen is created without a parent, so whoever receives it must take ownership.
QWidget* createTripRegisterScreen(ScreenContext& ctx) { return new TripRegisterScreen(ctx); }

QString tripRegisterHtml(const MotorStore& store, const std::vector<const Trip*>& rows, const QString& heading) {
  // Every piece of text inserted into the markup is HTML-escaped, so a shop name or cell
  // containing < or & cannot break the table.
  QString html = QStringLiteral("<html><body style=\"font-size:9pt\"><h2>%1</h2>").arg(
      (q(store.shopName()) + QStringLiteral(" · ") + t("Trip register")).toHtmlEscaped());
  // The authorisation certificate line appears only when the store holds a certificate number.
  if (!store.authCertNo().empty())
    html += QStringLiteral("<div>%1: %2</div>").arg(t("Authorisation certificate").toHtmlEscaped(),
                                                    q(store.authCertNo()).toHtmlEscaped());
  html += QStringLiteral("<div>%1</div>").arg(heading.toHtmlEscaped());
  html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><tr>");
  for (const QString& title : columnTitles()) html += QStringLiteral("<th>%1</th>").arg(title.toHtmlEscaped());
  html += QStringLiteral("</tr>");
  for (const Trip* trip : rows) {
    html += QStringLiteral("<tr>");
    // The cells come from rowTexts, so the printed rows match the table on screen cell for cell.
    for (const QString& cell : rowTexts(*trip)) html += QStringLiteral("<td>%1</td>").arg(cell.toHtmlEscaped());
    html += QStringLiteral("</tr>");
  }
  html += QStringLiteral("</table></body></html>");
  return html;
}

bool writeTripRegisterPdf(const MotorStore& store, const std::vector<const Trip*>& rows, const QString& heading,
                          const QString& path, QString* error) {
  QSaveFile file(path);
  // If the file cannot be opened, nothing is written and the path's existing file stays as it was.
  if (!file.open(QIODevice::WriteOnly)) {
    if (error) *error = t("Could not write %1: %2").arg(path, file.errorString());
    return false;
  }
  {
    QPdfWriter pdf(&file);
    // A4 landscape with 12 mm margins on every side, rendered at 300 dots per inch.
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(12, 12, 12, 12),
                                  QPageLayout::Millimeter));
    pdf.setResolution(300);
    pdf.setCreator(QStringLiteral("Vehicles"));
    pdf.setTitle(t("Trip register"));
    QTextDocument doc;
    doc.setHtml(tripRegisterHtml(store, rows, heading));
    doc.setPageSize(pdf.pageLayout().paintRectPixels(pdf.resolution()).size());
    // The writer lives in its own block, so it is destroyed before commit and writes nothing
    // further into the file after that.
    doc.print(&pdf);
  }
  // If commit fails, the target path keeps its previous contents and the error is reported the
  // same way as a failed open.
  if (!file.commit()) {
    if (error) *error = t("Could not write %1: %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

}  // namespace motors
