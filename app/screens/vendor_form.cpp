/*
 * Builds the add/edit vendor form: five text fields, prefilled from the stored vendor when
 * editing, shown in a form sheet. Its save callback checks the typed name, re-reads the vendor
 * from the store, copies every field over that copy, and then saves or adds it.
 */
#include "app/screens/vendor_form.h"

#include "app/i18n/i18n.h"
#include "app/screens/list_pieces.h"
#include "app/screens/workshop_forms.h"
#include "app/widgets/form_sheet.h"
#include "core/store/motor_store.h"
#include "core/records/field_checks.h"

namespace motors {

FormSheet* openVendorForm(QWidget* screen, MotorStore& store, std::optional<int64_t> vendorId) {
  const Vendor* existing = vendorId ? store.vendors().byId(*vendorId) : nullptr;
  // An id with no stored vendor gives no sheet at all, so callers must handle a null result.
  if (vendorId && !existing) return nullptr;
  const auto opt = [](const std::optional<std::string>& s) { return s ? qs(*s) : QString(); };
  auto* name = textField(t("Vendor name"), QStringLiteral("vendor.name"), existing ? qs(existing->name) : QString());
  auto* phone = textField(t("Phone"), QStringLiteral("vendor.phone"), existing ? opt(existing->phone) : QString());
  auto* address =
      textField(t("Address"), QStringLiteral("vendor.address"), existing ? opt(existing->address) : QString());
  auto* gstin =
      textField(t("GSTIN (optional)"), QStringLiteral("vendor.gstin"), existing ? opt(existing->gstin) : QString());
  auto* note =
      textField(t("Note (optional)"), QStringLiteral("vendor.note"), existing ? opt(existing->notes) : QString());
  const QList<FormField*> fields{name, phone, address, gstin, note};
  const QList<QWidget*> rows(fields.begin(), fields.end());
  return openFormSheet(screen, existing ? t("Edit vendor") : t("Add vendor"), rows, fields, [=, &store]() {
    const auto vendorName = optionalText(name);
    Vendor typed;
    typed.name = vendorName.value_or("");
    // Only the name is checked, on a throwaway Vendor, so the problem shows under the name field
    // and returning false keeps the sheet open.
    if (const FieldCheck problem = checkVendor(typed)) {
      name->setError(t(problem->message.data()));
      return false;
    }
    Vendor v;
    if (vendorId) {
      // The vendor is read again at save time, not when the form opened: it may have been deleted
      // meanwhile, and copying the current record keeps fields this form does not show.
      const Vendor* now = store.vendors().byId(*vendorId);
      if (!now) return recordGone(screen);
      v = *now;
    }
    v.name = *vendorName;
    // Optional fields left blank become nullopt, which clears what was stored before.
    v.phone = optionalText(phone);
    v.address = optionalText(address);
    v.gstin = optionalText(gstin);
    v.notes = optionalText(note);
    if (vendorId)
      store.saveVendor(v);
    else
      store.addVendor(v);
    return true;
  });
}

}  // namespace motors
