/*
 * Shows every open bill and each customer's total from moneyOwed over the store, in two tables
 * whose cells are produced on demand by closures reading owed_. Every StoreModel change recomputes
 * owed_, resets both models, rewrites the totals line and selects the same bill again if it is
 * still owed. The button bar acts on the selected bill: Remind opens a chat link carrying the
 * reminder text, and Take payment opens the sale or job payment form.
 */
#include "app/screens/money_owed_screen.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>

#include "app/i18n/i18n.h"
#include "app/papers/upi_qr.h"
#include "app/platform/url_launcher.h"
#include "app/screens/job_forms.h"
#include "app/screens/payments_sheet.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app/shell/store_model.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/message_bar.h"
#include "core/care/care.h"
#include "core/format/format.h"
#include "core/store/motor_store.h"

namespace motors {

// Rows made on demand: a shop with thousands of open bills opens the page
// without building a widget per cell.
class OwedTableModel : public QAbstractTableModel {
 public:
  using Cell = std::function<QString(int row, int column)>;
  OwedTableModel(QStringList headers, QObject* parent) : QAbstractTableModel(parent), headers_(std::move(headers)) {}
  // The cell function is swapped between beginResetModel and endResetModel so attached views
  // discard everything they cached.
  void reset(int rows, Cell cell, int firstNumberColumn) {
    beginResetModel();
    rows_ = rows;
    cell_ = std::move(cell);
    firstNumber_ = firstNumberColumn;
    endResetModel();
  }
  // A flat table: no index has children.
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || !cell_) return {};
    // The accessible text equals the shown text, so screen readers read the same cell.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return cell_(index.row(), index.column());
    // Every column from firstNumber_ onward is right-aligned as a number.
    if (role == Qt::TextAlignmentRole && index.column() >= firstNumber_)
      return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    // The bound check guards sections beyond the header list.
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section < headers_.size()) return headers_[section];
    return {};
  }

 private:
  QStringList headers_;
  int rows_ = 0;
  int firstNumber_ = 0;
  Cell cell_;
};

namespace {

constexpr int kBarGap = 8;

QString q(const std::string& s) { return QString::fromStdString(s); }
// Zero gives an empty cell, so ageing columns without debt stay blank.
QString rupees(double amount) { return amount == 0 ? QString() : q(money(amount)); }

// Four titles whose order matches the bucket indices used for the bill columns 6–9 and the
// customer columns 2–5.
QStringList bucketTitles() { return {t("0–30 days"), t("31–60 days"), t("61–90 days"), t("Over 90 days")}; }

QTableView* table(const QString& name, const QString& label, QWidget* parent) {
  auto* view = new QTableView(parent);
  view->setObjectName(name);
  view->setAccessibleName(label);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->verticalHeader()->setVisible(false);
  view->horizontalHeader()->setStretchLastSection(true);
  // Columns as wide as their heading (long in Tamil) and the first rows; a
  // bounded sample, so thousands of bills are not measured on every change.
  view->horizontalHeader()->setResizeContentsPrecision(50);
  view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  return view;
}

QPushButton* button(const QString& text, const QString& name, const char* variant, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAccessibleName(text);
  // Set only when a variant is given; other buttons keep the default look.
  if (variant) b->setProperty("hudVariant", QString::fromLatin1(variant));
  return b;
}

}  // namespace

QString owedBillText(const OwedItem& item) {
  // Sales are labelled with a prefix; job card bills show their number as is.
  return item.kind == OwedItem::Kind::Sale ? t("Sale %1").arg(q(item.bill)) : q(item.bill);
}

QString owedReminderText(const MotorStore& store, const OwedItem& item) {
  // Without a shop name the message names "Vehicles".
  const QString shop = store.shopName().empty() ? t("Vehicles") : q(store.shopName());
  const QString name = item.customer.empty() ? QString() : q(item.customer);
  QString text = name.isEmpty() ? t("Hello,") : t("Hello %1,").arg(name);
  // Amount, bill label and shop in one sentence appended after the greeting.
  text += QLatin1Char(' ') + t("%1 is due on %2 at %3.").arg(q(money(item.balance)), owedBillText(item), shop);
  const QString link = upiLinkFor(store, item.balance, owedBillText(item));
  // The UPI sentence is added only when a link could be made; likewise the phone sentence only
  // when the shop has one.
  if (!link.isEmpty()) text += QLatin1Char(' ') + t("Pay by UPI: %1").arg(link);
  if (!store.shopPhone().empty()) text += QLatin1Char(' ') + t("Call us on %1.").arg(q(store.shopPhone()));
  return text;
}

MoneyOwedScreen::MoneyOwedScreen(ScreenContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
  setObjectName(QStringLiteral("moneyOwed"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
  totals_ = new QLabel(this);
  totals_->setObjectName(QStringLiteral("moneyOwed.totals"));
  totals_->setWordWrap(true);
  applyTextRole(totals_, TextRole::Body);
  column->addWidget(totals_);

  auto* barBox = new QWidget(this);
  // The buttons wrap onto new lines when the page is narrow.
  auto* bar = new FlowLayout(barBox, kBarGap);
  remind_ = button(t("Remind"), QStringLiteral("moneyOwed.remind"), nullptr, this);
  pay_ = button(t("Take payment"), QStringLiteral("moneyOwed.pay"), "outlined", this);
  bar->addWidget(remind_);
  bar->addWidget(pay_);
  column->addWidget(barBox);

  // Six fixed headings plus four bucket titles make ten bill columns.
  QStringList billHeads{t("Bill"), t("Customer"), t("Phone"), t("Vehicle"), t("Date"), t("Days")};
  billHeads << bucketTitles();
  bills_ = table(QStringLiteral("moneyOwed.bills"), t("Money owed"), this);
  billModel_ = new OwedTableModel(billHeads, this);
  bills_->setModel(billModel_);
  // The bills table gets 3 parts of the spare height, the customer table 2.
  column->addWidget(bills_, 3);

  auto* perCustomer = new QLabel(t("Total per customer"), this);
  applyTextRole(perCustomer, TextRole::TitleLarge);
  column->addWidget(perCustomer);
  QStringList customerHeads{t("Customer"), t("Phone")};
  // Customer, phone, four buckets and Total: seven columns, Total at index 6.
  customerHeads << bucketTitles() << t("Total");
  customers_ = table(QStringLiteral("moneyOwed.customers"), t("Total per customer"), this);
  customerModel_ = new OwedTableModel(customerHeads, this);
  customers_->setModel(customerModel_);
  column->addWidget(customers_, 2);

  connect(remind_, &QPushButton::clicked, this, &MoneyOwedScreen::remind);
  connect(pay_, &QPushButton::clicked, this, &MoneyOwedScreen::takePayment);
  connect(bills_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &MoneyOwedScreen::updateButtons);
  // Any store change recomputes the whole page.
  connect(&ctx_.app.model(), &StoreModel::changed, this, &MoneyOwedScreen::rebuild);
  rebuild();
}

void MoneyOwedScreen::rebuild() {
  // Keep the selected bill selected across a change (a payment taken from here).
  const int was = selectedBill();
  std::optional<std::pair<OwedItem::Kind, int64_t>> keep;
  // Matched later on both kind and id.
  if (was >= 0) keep = std::make_pair(owed_.items[static_cast<size_t>(was)].kind, owed_.items[static_cast<size_t>(was)].id);
  owed_ = moneyOwed(ctx_.app.store(), LocalDateTime::now());
  // The closures keep a pointer to the member, not a copy: they read whatever owed_ holds when a
  // cell is asked for, and both models are owned by this screen.
  const MoneyOwed* o = &owed_;
  billModel_->reset(
      static_cast<int>(o->items.size()),
      [o](int row, int col) -> QString {
        const OwedItem& it = o->items[static_cast<size_t>(row)];
        switch (col) {
          case 0: return owedBillText(it);
          case 1: return q(it.customer);
          case 2: return q(it.phone);
          case 3: return q(it.what);
          case 4: return q(dateShort(it.since));
          // Bills without a start date show a dash instead of an age.
          case 5: return it.since ? QString::number(it.ageDays) : QStringLiteral("—");
          // The balance appears only in its own bucket column: bucket 2 fills column 8, the others
          // stay blank.
          default: return col - 6 == it.bucket ? q(money(it.balance)) : QString();
        }
      },
      5);
  customerModel_->reset(
      static_cast<int>(o->customers.size()),
      [o](int row, int col) -> QString {
        const OwedCustomer& c = o->customers[static_cast<size_t>(row)];
        if (col == 0) return c.name.empty() ? QStringLiteral("—") : q(c.name);
        if (col == 1) return q(c.phone);
        if (col == 6) return q(money(c.total));
        // Columns 2–5 map to buckets 0–3.
        return rupees(c.buckets[static_cast<size_t>(col - 2)]);
      },
      2);
  QStringList parts{t("Total owed: %1").arg(q(money(o->total)))};
  const QStringList titles = bucketTitles();
  for (int b = 0; b < kOwedBuckets; ++b)
    parts << titles[b] + QStringLiteral(": ") + q(money(o->buckets[static_cast<size_t>(b)]));
  totals_->setText(parts.join(QStringLiteral("  ·  ")));
  totals_->setAccessibleName(totals_->text());
  // The model reset cleared the selection; the first row with the same kind and id is selected
  // again, and none is when that bill no longer owes.
  if (keep) {
    for (size_t i = 0; i < owed_.items.size(); ++i)
      if (owed_.items[i].kind == keep->first && owed_.items[i].id == keep->second) {
        bills_->selectRow(static_cast<int>(i));
        break;
      }
  }
  // Called after any reselection, so the buttons match the selection that ended up in place.
  updateButtons();
}

int MoneyOwedScreen::selectedBill() const {
  const QModelIndexList rows = bills_->selectionModel() ? bills_->selectionModel()->selectedRows() : QModelIndexList();
  if (rows.isEmpty()) return -1;
  const int row = rows.first().row();
  // A row past the current items counts as no selection.
  return row < static_cast<int>(owed_.items.size()) ? row : -1;
}

void MoneyOwedScreen::updateButtons() {
  const int row = selectedBill();
  pay_->setEnabled(row >= 0);
  // A reminder needs the customer's phone.
  remind_->setEnabled(row >= 0 && !owed_.items[static_cast<size_t>(row)].phone.empty());
}

void MoneyOwedScreen::remind() {
  const int row = selectedBill();
  if (row < 0) return;
  const OwedItem& item = owed_.items[static_cast<size_t>(row)];
  const std::string link = waLink(item.phone, owedReminderText(ctx_.app.store(), item).toStdString());
  // An empty link means the number was too short to build one.
  if (link.empty()) {
    showMessage(this, t("This phone number is too short for a chat link."));
    return;
  }
  // StrictMode parses the link as already encoded text.
  openExternalUrl(QUrl::fromEncoded(QByteArray::fromStdString(link), QUrl::StrictMode));
}

void MoneyOwedScreen::takePayment() {
  const int row = selectedBill();
  if (row < 0) return;
  // Copied, not referenced: a store change replaces owed_ through rebuild.
  const OwedItem item = owed_.items[static_cast<size_t>(row)];
  if (item.kind == OwedItem::Kind::Sale) {
    // Sales go to the payment sheet with the balance; job cards go to the job's payment form.
    showPaymentForm(ctx_, this, item.id, item.balance);
  } else {
    openJobPaymentForm(this, ctx_.app.store(), item.id);
  }
}

QWidget* createMoneyOwedScreen(ScreenContext& ctx) { return new MoneyOwedScreen(ctx); }

}  // namespace motors
