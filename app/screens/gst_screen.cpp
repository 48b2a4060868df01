/*
 * Shows one month's GST figures as titled tables and writes that month's return files as CSV. The
 * constructor builds a month picker, a write button and a scrolling column. rebuild() empties the
 * column and fills it from gst::monthFigures each time the month or the store model changes. When
 * GST is not active, the screen shows only an empty state and writeFiles refuses. writeFiles
 * computes the figures again for the chosen month and hands the CSV files to writeCsvFiles.
 */
#include "app/screens/gst_screen.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/i18n/i18n.h"
#include "app/platform/dialogs.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app/shell/store_model.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/clear_layout.h"
#include "app/widgets/empty_state.h"
#include "app/widgets/message_bar.h"
#include "app/widgets/section_card.h"
#include "core/figures/paise.h"
#include "core/format/format.h"
#include "core/gst/gstin.h"
#include "core/gst/returns.h"
#include "core/store/motor_store.h"

namespace motors {

namespace {

// The space between cards, and how many months the picker offers counting back from the current
// one.
constexpr int kCardGap = 12;
constexpr int kMonthsOffered = 24;

QString q(const std::string& s) { return QString::fromStdString(s); }
// Figures arrive in paise and are shown as exact rupee amounts.
QString rupees(int64_t paise) { return q(moneyExact(rupeesOf(paise))); }
// Example: 18 becomes "18 %".
QString rate(double r) { return QStringLiteral("%1 %").arg(r); }

// A table of label and figure columns inside a titled card.
SectionCard* table(const QString& objectName, const QString& title, const char* icon, const QStringList& head,
                   const std::vector<QStringList>& rows, const QString& emptyText) {
  // Headers go in row 0 and data starts in row 1. The first column is left-aligned and the figure
  // columns right-aligned. With no rows, only emptyText is shown and no header is added.
  auto* body = new QWidget;
  auto* grid = new QGridLayout(body);
  grid->setContentsMargins(0, 0, 0, 0);
  if (rows.empty()) {
    auto* none = new QLabel(emptyText, body);
    applyTextRole(none, TextRole::Small);
    grid->addWidget(none, 0, 0);
  } else {
    for (int c = 0; c < head.size(); ++c) {
      auto* h = new QLabel(head[c], body);
      applyTextRole(h, TextRole::LabelMedium);
      grid->addWidget(h, 0, c, c == 0 ? Qt::AlignLeft : Qt::AlignRight);
    }
    for (size_t r = 0; r < rows.size(); ++r)
      for (int c = 0; c < rows[r].size(); ++c) {
        auto* cell = new QLabel(rows[r][c], body);
        // Cells can be selected with the mouse so figures can be copied.
        cell->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(cell, static_cast<int>(r) + 1, c, c == 0 ? Qt::AlignLeft : Qt::AlignRight);
      }
  }
  auto* card = new SectionCard(title, hudIcon(QString::fromLatin1(icon)), body);
  card->setObjectName(objectName);
  return card;
}

}  // namespace

GstScreen::GstScreen(ScreenContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
  setObjectName(QStringLiteral("gst"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);

  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, 0);
  month_ = new QComboBox(this);
  month_->setObjectName(QStringLiteral("gst.month"));
  month_->setAccessibleName(t("Month"));
  const LocalDateTime now = LocalDateTime::now();
  // Item 0 is the current month. Each item shows a zero-padded year-month but carries unpadded
  // data, so month 3 shows as "-03" and is carried as "-3". chosenMonth reads back the carried
  // form.
  for (int i = 0; i < kMonthsOffered; ++i) {
    const LocalDateTime m = LocalDateTime::fromParts(now.year(), now.month() - i, 1);
    month_->addItem(QStringLiteral("%1-%2").arg(m.year(), 4, 10, QLatin1Char('0')).arg(m.month(), 2, 10, QLatin1Char('0')),
                    QStringLiteral("%1-%2").arg(m.year()).arg(m.month()));
  }
  bar->addWidget(month_);
  bar->addStretch(1);
  auto* files = new QPushButton(t("Write return files (CSV)"), this);
  files->setObjectName(QStringLiteral("gst.writeFiles"));
  files->setAccessibleName(files->text());
  files->setProperty("hudVariant", QStringLiteral("outlined"));
  bar->addWidget(files);
  outer->addLayout(bar);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("gst.scroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget;
  column_ = new QVBoxLayout(body);
  column_->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
  column_->setSpacing(kCardGap);
  scroll->setWidget(body);
  scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll, 1);

  connect(month_, &QComboBox::currentIndexChanged, this, &GstScreen::rebuild);
  connect(files, &QPushButton::clicked, this, &GstScreen::writeFiles);
  connect(&ctx_.app.model(), &StoreModel::changed, this, &GstScreen::rebuild);
  // Fills the column once at construction. After that, only the month picker and store changes
  // refill it.
  rebuild();
}

namespace {

std::pair<int, int> chosenMonth(const QComboBox* box) {
  const QStringList parts = box->currentData().toString().split(QLatin1Char('-'));
  // Missing parts read as 0 through value() and toInt.
  return {parts.value(0).toInt(), parts.value(1).toInt()};
}

}  // namespace

void GstScreen::rebuild() {
  // Every rebuild clears the column and recreates all the cards.
  clearLayout(column_);
  const MotorStore& store = ctx_.app.store();
  if (!store.gstActive()) {
    auto* empty = new EmptyState(hudIcon(QStringLiteral("receipt")),
                                 t("Add the shop's GSTIN under Shop / branding to see its GST figures."));
    empty->setObjectName(QStringLiteral("gst.empty"));
    column_->addWidget(empty);
    column_->addStretch(1);
    return;
  }
  const auto [year, month] = chosenMonth(month_);
  const gst::MonthFigures f = gst::monthFigures(store, year, month);

  // The net table always has three rows: output tax, input credit and net payable, each split into
  // IGST, CGST, SGST and cess.
  std::vector<QStringList> net{
      {t("Output tax"), rupees(f.output.igst), rupees(f.output.cgst), rupees(f.output.sgst), rupees(f.output.cess)},
      {t("Input credit"), rupees(f.input.igst), rupees(f.input.cgst), rupees(f.input.sgst), rupees(f.input.cess)},
      {t("Net payable"), rupees(f.payable.igst), rupees(f.payable.cgst), rupees(f.payable.sgst), rupees(f.payable.cess)}};
  // The carried-forward row is added only when its total tax is above zero.
  if (f.carried.tax() > 0)
    net.push_back({t("Credit carried forward"), rupees(f.carried.igst), rupees(f.carried.cgst), rupees(f.carried.sgst),
                   rupees(f.carried.cess)});
  // The card title carries the total payable. An empty emptyText is enough here because the net
  // table always has rows.
  auto* summary = table(QStringLiteral("gst.net"), t("Net payable") + QStringLiteral(": ") + rupees(f.payable.tax()),
                        "wallet", {QString(), t("IGST"), t("CGST"), t("SGST"), t("Cess")}, net, QString());
  column_->addWidget(summary);
  // Composition shops also get a note stating that no tax is collected, along with the month's
  // turnover.
  if (f.composition) {
    auto* note = new QLabel(t("Composition scheme: bills of supply, no tax collected.") + QStringLiteral(" ") +
                            t("Turnover") + QStringLiteral(": ") + rupees(f.turnover));
    note->setObjectName(QStringLiteral("gst.composition"));
    note->setWordWrap(true);
    column_->addWidget(note);
  }

  std::vector<QStringList> rates;
  for (const gst::RateTotals& r : f.outputByRate)
    rates.push_back({rate(r.rate), rupees(r.heads.taxable), rupees(r.heads.igst), rupees(r.heads.cgst),
                     rupees(r.heads.sgst), rupees(r.heads.cess)});
  column_->addWidget(table(QStringLiteral("gst.byRate"), t("Output tax by rate"), "summary",
                           {t("GST"), t("Taxable value"), t("IGST"), t("CGST"), t("SGST"), t("Cess")}, rates,
                           t("No invoices this month.")));

  std::vector<QStringList> b2b;
  // Only invoices for which b2b() is true are listed here.
  for (const gst::Invoice& inv : f.invoices)
    if (inv.b2b())
      b2b.push_back({q(inv.mark.number), q(inv.customerName), q(inv.mark.customerGstin), q(gst::stateLabel(inv.placeOfSupply)),
                     rupees(inv.bill.taxable), rupees(inv.bill.tax()), rupees(inv.bill.total)});
  column_->addWidget(table(QStringLiteral("gst.b2b"), t("Invoices to businesses (B2B)"), "receipt",
                           {t("Invoice no."), t("Customer"), t("Customer GSTIN"), t("Place of supply"), t("Taxable value"),
                            t("Tax"), t("Total")},
                           b2b, t("No invoices this month.")));

  std::vector<QStringList> b2c;
  for (const gst::B2csRow& r : f.b2cs)
    b2c.push_back({q(gst::stateLabel(r.placeOfSupply)), rate(r.rate), rupees(r.taxable), rupees(r.cess)});
  column_->addWidget(table(QStringLiteral("gst.b2cs"), t("Sales to consumers (B2C) by state and rate"), "person",
                           {t("Place of supply"), t("GST"), t("Taxable value"), t("Cess")}, b2c,
                           t("No invoices this month.")));

  std::vector<QStringList> hsn;
  for (const gst::HsnRow& r : f.hsn)
    hsn.push_back({q(r.hsn), q(r.description), rate(r.rate), rupees(r.heads.taxable), rupees(r.heads.tax()), rupees(r.value)});
  column_->addWidget(table(QStringLiteral("gst.hsn"), t("HSN summary"), "inventory",
                           {t("HSN/SAC"), t("Item"), t("GST"), t("Taxable value"), t("Tax"), t("Total")}, hsn,
                           t("No invoices this month.")));

  std::vector<QStringList> margins;
  // Selling and purchase prices go through money(), while margin and tax go through rupees() like
  // the other paise figures.
  for (const gst::MarginRow& r : f.margins)
    margins.push_back({q(r.number), q(r.vehicle), q(money(r.sellingPrice)), q(money(r.purchasePrice)), rupees(r.margin),
                       rupees(r.tax)});
  column_->addWidget(table(QStringLiteral("gst.margins"), t("Used vehicles taxed on the margin"), "car",
                           {t("Invoice no."), t("Vehicle"), t("Selling price"), t("Purchase price"), t("Margin"), t("Tax")},
                           margins, t("No margin-scheme sales this month.")));

  std::vector<QStringList> docs;
  for (const gst::DocRow& d : f.docs)
    docs.push_back({q(d.from), q(d.to), QString::number(d.total), QString::number(d.cancelled)});
  column_->addWidget(table(QStringLiteral("gst.docs"), t("Invoices issued"), "book",
                           {t("From"), t("To"), t("Total"), t("Cancelled")}, docs, t("No invoices this month.")));
  // The trailing stretch keeps the cards packed at the top of the scroll area.
  column_->addStretch(1);
}

void GstScreen::writeFiles() {
  const MotorStore& store = ctx_.app.store();
  if (!store.gstActive()) {
    MessageBar::show(this, t("Add the shop's GSTIN under Shop / branding to see its GST figures."));
    return;
  }
  const QString dir = platformDialogs().chooseFolder(this, t("Write return files (CSV)"));
  // An empty folder path writes nothing and shows no message.
  if (dir.isEmpty()) return;
  const auto [year, month] = chosenMonth(month_);
  std::string error;
  // The month's figures are computed again here rather than taken from the tables on screen. If
  // writing fails, the error text from writeCsvFiles is shown.
  if (!writeCsvFiles(gst::returnCsvFiles(gst::monthFigures(store, year, month)), dir.toStdString(), &error)) {
    MessageBar::show(this, t("The files could not be written: %1").arg(q(error)));
    return;
  }
  MessageBar::show(this, t("Return files written to %1").arg(dir));
}

QWidget* createGstScreen(ScreenContext& ctx) { return new GstScreen(ctx); }

}  // namespace motors
