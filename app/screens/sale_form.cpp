/*
 * Opens the "Record sale" sheet for one vehicle and records the sale when it is saved. The sheet
 * calls build when it needs its rows: the fields are made on the first call and kept in a shared
 * SaleFormState. Save reads those same fields through that state. The consignment flag and asking
 * price are copied when the form opens, but save looks the vehicle up again by id. It checks the
 * price, works out the first payment, asks about an overpayment and hands the sale to the store.
 */
#include "app/screens/sale_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <memory>

#include "app/i18n/i18n.h"
#include "app/platform/dialogs.h"
#include "app/screens/list_pieces.h"
#include "app/screens/vehicle_form_kit.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app/theme/hud_metrics.h"
#include "app/widgets/form_sheet.h"
#include "app/widgets/money_field.h"
#include "core/figures/accounts.h"
#include "core/store/motor_store.h"
#include "core/vehicles/sale_figures.h"
#include "core/records/field_checks.h"

namespace motors {

namespace {

// Shared by the build and save callbacks so both work on the same widgets. The QPointers turn null
// if the sheet destroys the widgets, and build takes a null priceBox to mean the fields still have
// to be made.
struct SaleFormState {
  QPointer<MoneyField> price, paidNow;
  QPointer<FieldBox> priceBox, buyerBox, contactBox, modeBox, paidBox;
  QPointer<QLineEdit> buyer, contact;
  QPointer<QComboBox> mode;
  QPointer<QLabel> consignmentNote;
};

}  // namespace

void showSaleForm(ScreenContext& ctx, QWidget* screen, int64_t vehicleId) {
  MotorStore& store = ctx.app.store();
  const Vehicle* found = store.vehicleById(vehicleId);
  if (!found) return;
  if (!found->canBeSold()) return;
  const bool consignment = found->isConsignment();
  // Build captures copies of these values, not the found pointer, which save does not rely on
  // either.
  const double askPrice = found->askPrice;

  auto form = std::make_shared<SaleFormState>();
  auto build = [form, consignment, askPrice](FormSheet& sheet) -> QList<QWidget*> {
    // Build can run more than once; only the first call makes widgets, and later calls return the
    // same rows.
    if (!form->priceBox) {
      QWidget* body = sheet.body();
      NewFields fresh(sheet.body());
      form->price = formMoneyField(QStringLiteral("sale.price"), t("Sale price"), true);
      // The price starts at the vehicle's asking price, shown as whole rupees.
      form->price->setText(wholeRupees(askPrice));
      form->priceBox = new FieldBox(QString(), form->price, body);
      form->buyer = formLineEdit(QStringLiteral("sale.buyer"), t("Buyer name"));
      form->buyerBox = new FieldBox(t("Buyer name"), form->buyer, body);
      form->contact = formLineEdit(QStringLiteral("sale.contact"), t("Buyer contact"));
      // Limits the on-screen keyboard to dialable characters for the phone-style contact.
      form->contact->setInputMethodHints(Qt::ImhDialableCharactersOnly);
      form->contactBox = new FieldBox(t("Buyer contact"), form->contact, body);
      form->mode = formCombo(QStringLiteral("sale.mode"), t("Payment mode"), kSalePayModes, "cash", &modeText);
      form->modeBox = new FieldBox(t("Payment mode"), form->mode, body);
      form->paidNow = formMoneyField(QStringLiteral("sale.paidNow"), t("Paid now (rest can be paid later)"));
      form->paidBox = new FieldBox(QString(), form->paidNow, body);
      // The note exists only for consignment vehicles, and the row list below adds it only when it
      // was made.
      if (consignment) {
        form->consignmentNote =
            textLabel(t("Consignment: commission is kept; the rest is paid to the owner."), hud::kSmallSize,
                      QFont::Normal, true, body);
        form->consignmentNote->setObjectName(QStringLiteral("sale.consignmentNote"));
        form->consignmentNote->setWordWrap(true);
      }
      fresh.hide();
    }
    // Rows appear in this order: price, buyer, contact, payment mode, paid now, then the
    // consignment note if there is one.
    QList<QWidget*> rows{form->priceBox, form->buyerBox, form->contactBox, form->modeBox, form->paidBox};
    if (form->consignmentNote) rows << form->consignmentNote;
    return rows;
  };

  // Returning false keeps the sheet open with what was typed; true means the sale is stored.
  auto save = [form, &store, vehicleId](FormSheet& sheet) {
    // Looked up again because the vehicle may have been removed while the form was open.
    const Vehicle* v = store.vehicleById(vehicleId);
    if (!v) {
      sheet.showMessage(t("This vehicle is no longer in the list."));
      return false;
    }
    const double price = form->price->value();
    // A set FieldCheck carries the reason the price was refused, and that reason is shown on the
    // price field.
    if (const FieldCheck problem = checkSalePrice(price)) {
      form->priceBox->setError(t(problem->message.data()));
      return false;
    }
    // Clears an error left from an earlier refused save once the price passes.
    form->priceBox->setError({});
    Sale sale = makeSale(*v, price, form->buyer->text().toStdString(), form->contact->text().toStdString(),
                         comboValue(form->mode), LocalDateTime::now());
    const QString paidText = form->paidNow->text().trimmed();
    // A blank "paid now" passes nullopt, so initialPayment decides the amount itself. Any typed
    // figure, including 0, is passed on as the value entered.
    const double first =
        initialPayment(price, paidText.isEmpty() ? std::nullopt : std::optional<double>(form->paidNow->value()));
    // Taking more than the price is allowed (a cheque for the round figure),
    // but never without a word: the excess is owed back to the buyer.
    if (paidNowOverpays(price, first) &&
        !platformDialogs().confirm(&sheet, t("Paid is more than the price — save anyway?"),
                                   t("What is paid above the price shows as overpaid: money the shop owes back."),
                                   t("Keep editing"), t("Save anyway")))
      return false;
    // The store refuses if the vehicle's state changed after the checks above. Nothing is saved
    // and the sheet stays open.
    if (!store.sellVehicle(vehicleId, sale, first)) {
      // Sold, returned or dismantled meanwhile (another device, the command line).
      sheet.showMessage(t("This vehicle can no longer be sold."));
      return false;
    }
    return true;
  };

  // The title reads "Record sale · " followed by the vehicle's title as it was when the form
  // opened.
  FormSheet* sheet =
      showFormSheet(screen, build, save, t("Record sale") + QStringLiteral(" · ") + QString::fromStdString(found->title()));
  sheet->setProperty("formName", QStringLiteral("sale"));
  askBeforeDiscarding(sheet);
}

}  // namespace motors
