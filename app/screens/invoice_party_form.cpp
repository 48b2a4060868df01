/*
 * Builds the sheet that edits the customer GSTIN and place of supply of one job bill or vehicle
 * sale, prefilled from the GST details already stored on that record. On save both values go to
 * the store, which accepts or refuses them; a refusal keeps the sheet open with the store's reason
 * on one of the two fields.
 */
#include "app/screens/invoice_party_form.h"

#include <QComboBox>

#include "app/i18n/i18n.h"
#include "app/screens/workshop_forms.h"
#include "core/gst/gstin.h"
#include "core/store/motor_store.h"

namespace motors {

FormSheet* openInvoicePartyForm(QWidget* screen, MotorStore& store, gst::InvoiceKind kind, int64_t id) {
  // Only the two kinds below have a party to edit; any other kind, or an id the store no longer
  // holds, leaves mark null and no sheet opens.
  const GstInvoice* mark = nullptr;
  if (kind == gst::InvoiceKind::JobBill) {
    if (const Job* j = store.jobs().byId(id)) mark = &j->gst;
  } else if (kind == gst::InvoiceKind::VehicleSale) {
    if (const Sale* s = store.sales().byId(id)) mark = &s->gst;
  }
  if (!mark) return nullptr;
  auto* gstin = textField(t("Customer GSTIN"), QStringLiteral("party.gstin"),
                          QString::fromStdString(mark->customerGstin), 15);
  // The first choice carries an empty code, so saving it hands the store an empty place of supply;
  // it is also the row preselected when no listed code matches the stored one.
  QList<std::pair<QString, QVariant>> states{{t("From the GSTIN, else the shop's state"), QString()}};
  int current = 0;
  for (const std::string& code : gst::stateCodes()) {
    // The index is taken before appending, so it points at the row about to be added: with the
    // blank row at 0, the first state code sits at 1.
    if (code == mark->placeOfSupply) current = static_cast<int>(states.size());
    states.append({QString::fromStdString(gst::stateLabel(code)), QString::fromStdString(code)});
  }
  auto* state = choiceField(t("Place of supply"), QStringLiteral("party.state"), states, current);
  const QList<FormField*> fields{gstin, state};
  return openFormSheet(screen, t("Customer GSTIN and place of supply"), {gstin, state}, fields, [=, &store]() {
    const std::string typed = gstin->text().trimmed().toStdString();
    const std::string chosen = state->combo()->currentData().toString().toStdString();
    // Any kind other than JobBill can only be VehicleSale here, since the opener returned null for
    // every other kind.
    const gst::Check r = kind == gst::InvoiceKind::JobBill ? store.setJobInvoiceParty(id, typed, chosen)
                                                           : store.setSaleInvoiceParty(id, typed, chosen);
    if (r) return true;
    // Only a GSTIN or a state can be refused here; the reason names which.
    (gst::validateGstin(gst::normalGstin(typed)) || typed.empty() ? state : gstin)->setError(t(r.reason.c_str()));
    return false;
  });
}

}  // namespace motors
