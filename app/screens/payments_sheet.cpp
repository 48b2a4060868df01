/*
 * Shows a vehicle sale's payments in a form sheet, and the form that records a new payment.
 * PaymentsView fills the sheet with the price, received, balance and overpaid figures, a UPI QR
 * code while a balance is outstanding, and one row per payment with share and delete buttons. It
 * rebuilds itself on every StoreModel::changed, so a deleted or newly saved payment shows up in
 * place. showPayments opens that sheet and turns its save button into "Record a payment", which
 * opens showPaymentForm prefilled with the view's last computed prefill while the list sheet stays
 * open. Both sheets create their widgets only on the first build and keep them in shared state
 * captured by the sheet's callbacks.
 */
#include "app/screens/payments_sheet.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "app/i18n/i18n.h"
#include "app/papers/paper_share.h"
#include "app/papers/upi_qr.h"
#include "app/platform/dialogs.h"
#include "app/screens/list_pieces.h"
#include "app/screens/vehicle_form_kit.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app/shell/store_model.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/form_sheet.h"
#include "app/widgets/money_field.h"
#include "core/figures/accounts.h"
#include "core/format/format.h"
#include "core/store/motor_store.h"
#include "core/vehicles/sale_figures.h"
#include "core/text/text_util.h"
#include "core/records/field_checks.h"

namespace motors {

namespace {

// Spacing between rows, between the figures, and the side of the row icons, in pixels.
constexpr int kRowGap = 6;
constexpr int kFigureGap = 16;
constexpr int kIconSize = 18;

const HudPalette& colours() { return currentHudTheme().colors; }

// The figures and the payment rows; rebuilt from the store on every change.
class PaymentsView : public QWidget {
 public:
  // The first rebuild passes false because the sheet is still being built; each later store change
  // rebuilds with relayout.
  PaymentsView(ScreenContext& ctx, FormSheet& sheet, int64_t vehicleId)
      : QWidget(sheet.body()), ctx_(ctx), sheet_(&sheet), vehicleId_(vehicleId) {
    setObjectName(QStringLiteral("payments.view"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(kRowGap);
    connect(&ctx_.app.model(), &StoreModel::changed, this, [this] { rebuild(true); });
    rebuild(false);
  }

  // The prefill computed by the last rebuild, not the account balance; showPayments hands it to
  // showPaymentForm as the amount to suggest.
  double balance() const { return prefill_; }

  // relayout: the sheet lays its fields out again (not while it is being built).
  void rebuild(bool relayout) {
    // Empties the column before refilling it. Widgets are only deferred for deletion because this
    // can run inside the click of one of their own buttons, such as a row's delete.
    while (QLayoutItem* item = column_->takeAt(0)) {
      if (QWidget* w = item->widget()) {
        // Off the tree at once, deleted once the event that led here is done.
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
      }
      // Widgets inside a nested layout are deleted the same deferred way, and each layout item is
      // freed.
      if (QLayout* l = item->layout()) {
        while (QLayoutItem* inner = l->takeAt(0)) {
          if (inner->widget()) inner->widget()->deleteLater();
          delete inner;
        }
      }
      delete item;
    }
    const MotorStore& store = ctx_.app.store();
    // If the vehicle has gone, the sheet is closed through reject and the view stays empty; sheet_
    // is null when the sheet is already destroyed, and then nothing is closed.
    if (!store.vehicleById(vehicleId_)) {
      // Deleted meanwhile (another device, the command line): nothing left to show.
      if (sheet_) sheet_->reject();
      return;
    }
    const HudPalette& pal = colours();
    // The account is worked out afresh from the store on each rebuild; its prefill is kept for
    // balance().
    const SaleAccount account = saleAccount(store, vehicleId_);
    prefill_ = account.paymentPrefill();

    auto* figures = new QWidget(this);
    auto* row = new QHBoxLayout(figures);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kFigureGap);
    // Each figure reads "Label: amount"; only the balance and the overpaid figure are heavy.
    auto figure = [&](const QString& label, double amount, const char* name, std::optional<QColor> colour,
                      bool bold) {
      QLabel* l = textLabel(label + QStringLiteral(": ") + QString::fromStdString(money(amount)), hud::kBodySize,
                            bold ? hud::kWeightHeavy : hud::kWeightMedium, false, figures);
      l->setObjectName(QString::fromLatin1(name));
      if (colour) setTextColour(l, *colour);
      row->addWidget(l);
    };
    figure(t("Sale price"), account.price, "payments.price", std::nullopt, false);
    figure(t("Received"), account.paid, "payments.received", pal.success, false);
    // The balance is in the warning colour while one is outstanding and in the success colour
    // otherwise.
    figure(t("Balance"), account.balance, "payments.balance", account.showsBalance ? pal.warning : pal.success, true);
    // Money the shop owes back: shown beside a balance of 0, never as a negative one.
    if (account.showsOverpaid) figure(t("Overpaid"), account.overpaid, "payments.overpaid", pal.danger, true);
    row->addStretch(1);
    column_->addWidget(figures);
    // The QR code, when there is one, sits between the figures and the divider.
    addUpiQr(store, account);
    column_->addWidget(divider(this));

    // Rows are named "payments.row.N" by position in paymentsFor's order, not by payment id.
    const std::vector<Payment> payments = store.paymentsFor(vehicleId_);
    for (size_t i = 0; i < payments.size(); ++i) {
      const Payment& p = payments[i];
      auto* line = new QWidget(this);
      line->setObjectName(QStringLiteral("payments.row.%1").arg(i));
      auto* h = new QHBoxLayout(line);
      h->setContentsMargins(0, 0, 0, 0);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(2);
      QString first = QString::fromStdString(money(p.amount)) + QStringLiteral(" · ");
      if (p.mode) first += modeText(*p.mode);
      QLabel* amount = textLabel(first, hud::kBodySize, hud::kWeightBold, false, line);
      amount->setObjectName(QStringLiteral("amount"));
      texts->addWidget(amount);
      QString second = QString::fromStdString(dateShort(p.onDate));
      // The second line is the short date, then the note only when it is set and not empty.
      if (p.note && !p.note->empty()) second += QStringLiteral(" · ") + QString::fromStdString(*p.note);
      QLabel* when = textLabel(second, hud::kSmallSize, QFont::Normal, true, line);
      when->setObjectName(QStringLiteral("when"));
      when->setWordWrap(true);
      texts->addWidget(when);
      h->addLayout(texts, 1);
      auto* share = new QToolButton(line);
      share->setObjectName(QStringLiteral("share"));
      share->setIcon(QIcon(tintedIcon(hudIcon(QStringLiteral("receipt")), kIconSize, pal.text, devicePixelRatioF())));
      share->setToolTip(t("Share on WhatsApp"));
      share->setAccessibleName(t("Share on WhatsApp"));
      share->setAutoRaise(true);
      {
        // Only the payment id and the app are captured; the share target is looked up at click
        // time, and when there is none the click does nothing.
        const int64_t shared = p.id;
        MotorsApp* app = &ctx_.app;
        connect(share, &QToolButton::clicked, this, [this, app, shared] {
          if (auto target = shareTargetForPayment(*app, shared)) sharePaper(this, *app, *target);
        });
      }
      h->addWidget(share, 0, Qt::AlignVCenter);
      auto* remove = new QToolButton(line);
      remove->setObjectName(QStringLiteral("delete"));
      remove->setIcon(QIcon(tintedIcon(hudIcon(QStringLiteral("delete")), kIconSize, pal.danger, devicePixelRatioF())));
      remove->setToolTip(t("Delete payment"));
      remove->setAccessibleName(t("Delete payment"));
      remove->setAutoRaise(true);
      const int64_t paymentId = p.id;
      MotorStore* s = &ctx_.app.store();
      // The button deletes at once, with no confirmation, and does not touch this view itself; its
      // rows change only through the StoreModel::changed connection made in the constructor.
      connect(remove, &QToolButton::clicked, this, [s, paymentId] { s->deletePayment(paymentId); });
      h->addWidget(remove, 0, Qt::AlignVCenter);
      column_->addWidget(line);
    }
    // The sheet is laid out again only after a rebuild that follows the first build, and only
    // while it still exists.
    if (relayout && sheet_) sheet_->refresh();
  }

 private:
  // The shop's UPI QR code for the balance, for the customer to scan at the counter.
  void addUpiQr(const MotorStore& store, const SaleAccount& account) {
    // Each step can stop the QR code: no outstanding balance, no sale for the vehicle, an empty
    // link, or no image made from the link; any of them leaves it out.
    if (!account.showsBalance) return;
    const Sale* sale = store.saleForVehicle(vehicleId_);
    if (!sale) return;
    // The link carries the outstanding balance and the text "Sale <id>".
    const QString link = upiLinkFor(store, account.balance, t("Sale %1").arg(sale->id));
    if (link.isEmpty()) return;
    std::optional<QImage> code = qrImage(link, 6);
    if (!code) return;
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("payments.upi"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    auto* image = new QLabel(box);
    image->setObjectName(QStringLiteral("payments.upiQr"));
    image->setPixmap(QPixmap::fromImage(*code));
    image->setProperty("upiLink", link);
    const QString caption = scanToPayText(account.balance);
    image->setAccessibleName(caption);
    col->addWidget(image, 0, Qt::AlignHCenter);
    QLabel* text = textLabel(caption, hud::kBodySize, hud::kWeightBold, false, box);
    text->setObjectName(QStringLiteral("payments.upiCaption"));
    text->setAlignment(Qt::AlignHCenter);
    col->addWidget(text);
    column_->addWidget(box);
  }

  ScreenContext& ctx_;
  // A QPointer, null once the sheet is destroyed; rebuild checks it before reject and refresh.
  QPointer<FormSheet> sheet_;
  int64_t vehicleId_;
  QVBoxLayout* column_;
  double prefill_ = 0;
};

// Holds the payment form's widgets; shared through a shared_ptr between the build and save
// callbacks, with guarded pointers that become null when a widget is destroyed.
struct PaymentFormState {
  QPointer<MoneyField> amount;
  QPointer<FieldBox> amountBox, modeBox, noteBox;
  QPointer<QComboBox> mode;
  QPointer<QLineEdit> note;
};

}  // namespace

// Returns null when the vehicle is gone. A positive balance prefills the amount in whole rupees; a
// balance of zero or below leaves it blank.
FormSheet* showPaymentForm(ScreenContext& ctx, QWidget* screen, int64_t vehicleId, double balance) {
  MotorStore& store = ctx.app.store();
  if (!store.vehicleById(vehicleId)) return nullptr;
  auto form = std::make_shared<PaymentFormState>();
  auto build = [form, balance](FormSheet& sheet) -> QList<QWidget*> {
    // build can be called again; amountBox marks that the widgets already exist, so later calls
    // return the same three boxes.
    if (!form->amountBox) {
      QWidget* body = sheet.body();
      NewFields fresh(sheet.body());
      form->amount = formMoneyField(QStringLiteral("payment.amount"), t("Amount received"), true);
      form->amount->setText(balance > 0 ? wholeRupees(balance) : QString());
      form->amountBox = new FieldBox(QString(), form->amount, body);
      form->mode = formCombo(QStringLiteral("payment.mode"), t("Payment mode"), kSalePayModes, "cash", &modeText);
      form->modeBox = new FieldBox(t("Payment mode"), form->mode, body);
      form->note = formLineEdit(QStringLiteral("payment.note"), t("Note (optional)"));
      form->noteBox = new FieldBox(t("Note (optional)"), form->note, body);
      fresh.hide();
    }
    return {form->amountBox, form->modeBox, form->noteBox};
  };
  // Checks run in order: the amount is valid, the vehicle still exists, then overpaying is
  // confirmed; returning false keeps the sheet open with what was typed.
  auto save = [form, &store, vehicleId](FormSheet& sheet) {
    const double amount = form->amount->value();
    if (const FieldCheck problem = checkPaymentAmount(amount)) {
      form->amountBox->setError(t(problem->message.data()));
      return false;
    }
    if (!store.vehicleById(vehicleId)) {
      sheet.showMessage(t("This vehicle is no longer in the list."));
      return false;
    }
    // The amount's error is cleared only after the amount passes the check.
    form->amountBox->setError({});
    // Choosing "Keep editing" returns false, so nothing is saved and the form stays open.
    if (saleAccount(store, vehicleId).paymentWouldOverpay(amount) &&
        !platformDialogs().confirm(&sheet, t("Paid is more than the balance — save anyway?"),
                                   t("What is paid above the price shows as overpaid: money the shop owes back."),
                                   t("Keep editing"), t("Save anyway")))
      return false;
    Payment p;
    p.vehicleId = vehicleId;
    p.amount = amount;
    p.mode = comboValue(form->mode);
    // The payment is dated when it is saved; the form has no date field.
    p.onDate = LocalDateTime::now();
    p.note = trimOrNone(form->note->text().toStdString());
    store.addPayment(p);
    return true;
  };
  FormSheet* sheet = showFormSheet(screen, build, save, t("Record a payment"));
  sheet->setProperty("formName", QStringLiteral("payment"));
  askBeforeDiscarding(sheet);
  return sheet;
}

// Returns null when the vehicle is gone; the title is "Payments · " followed by the vehicle's
// title.
FormSheet* showPayments(ScreenContext& ctx, QWidget* screen, int64_t vehicleId) {
  const Vehicle* v = ctx.app.store().vehicleById(vehicleId);
  if (!v) return nullptr;
  // The view is kept behind a shared QPointer, so later builds reuse it and record sees null once
  // it is destroyed.
  auto view = std::make_shared<QPointer<PaymentsView>>();
  ScreenContext* context = &ctx;
  auto build = [view, context, vehicleId](FormSheet& sheet) -> QList<QWidget*> {
    if (!*view) *view = new PaymentsView(*context, sheet, vehicleId);
    return {view->data()};
  };
  // The sheet's button records a payment; the sheet itself stays open.
  auto record = [view, context, vehicleId](FormSheet& sheet) {
    // The payment form opens over this sheet, prefilled from the view; returning false keeps the
    // payments sheet open.
    if (*view) showPaymentForm(*context, &sheet, vehicleId, (*view)->balance());
    return false;
  };
  FormSheet* sheet = showFormSheet(screen, build, record,
                                   t("Payments") + QStringLiteral(" · ") + QString::fromStdString(v->title()));
  sheet->setProperty("formName", QStringLiteral("payments"));
  // The sheet's save button is relabelled and given the add icon, since here it opens the payment
  // form.
  QPushButton* button = sheet->saveButton();
  button->setText(t("Record a payment"));
  button->setAccessibleName(t("Record a payment"));
  button->setIcon(QIcon(tintedIcon(hudIcon(QStringLiteral("add")), kIconSize, colours().onPrimary,
                                   button->devicePixelRatioF())));
  return sheet;
}

}  // namespace motors
