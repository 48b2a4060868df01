/*
 * Builds two form sheets for spare parts: the add or edit form and the stock move form for a
 * receipt or a counter sale. The part form is filled from the existing part or from defaults, adds
 * GST code fields only when the shop bills with GST, and on save validates the name, reads the
 * record again, copies the field values over it and saves or adds it. The move form validates the
 * quantity and passes quantity, rate and party to movePart.
 */
#include "app/screens/part_forms.h"

#include <QComboBox>
#include <QRegularExpression>
#include <array>
#include <cmath>

#include "app/i18n/i18n.h"
#include "app/screens/gst_code_fields.h"
#include "app/screens/list_pieces.h"
#include "app/screens/workshop_forms.h"
#include "app/widgets/form_sheet.h"
#include "core/format/format.h"
#include "core/store/motor_store.h"
#include "core/workshop/workshop_rules.h"
#include "core/records/field_checks.h"

namespace motors {

namespace {

template <size_t N>
QList<std::pair<QString, QVariant>> wordChoices(const std::array<const char*, N>& values) {
  QList<std::pair<QString, QVariant>> items;
  for (const char* v : values) items.append({t(capWord(v)), QString::fromLatin1(v)});
  return items;
}

template <size_t N>
int indexOf(const std::array<const char*, N>& values, const std::string& value, int otherwise) {
  for (size_t i = 0; i < N; ++i)
    if (value == values[i]) return static_cast<int>(i);
  return otherwise;
}

// A stock level as the part form shows it. Levels may be fractional (litres,
// metres): they keep their decimals, so saving an untouched form changes nothing.
QString levelText(double value) {
  if (!std::isfinite(value)) return QStringLiteral("0");
  // Rounded to three decimals, then trailing zeros and a bare point are stripped: 2.5 gives
  // "2.500" then "2.5", 100 gives "100", and NaN or infinity gives "0".
  return QString::number(std::round(value * 1000) / 1000, 'f', 3).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

}  // namespace

FormSheet* openPartForm(QWidget* screen, MotorStore& store, std::optional<int64_t> partId) {
  const Part* existing = partId ? store.parts().byId(*partId) : nullptr;
  // An id that matches no part gives no form.
  if (partId && !existing) return nullptr;
  const Part base = existing ? *existing : Part{};
  // Absent optional text shows as an empty field.
  const auto opt = [](const std::optional<std::string>& s) { return s ? qs(*s) : QString(); };

  auto* name = textField(t("Part name"), QStringLiteral("part.name"), existing ? qs(base.name) : QString());
  auto* partNo = textField(t("Part no. (optional)"), QStringLiteral("part.partNo"), opt(base.partNo));
  auto* condition = choiceField(t("Condition"), QStringLiteral("part.condition"), wordChoices(kPartConditions),
                                indexOf(kPartConditions, base.condition, 0));
  const int consumables = indexOf(kPartCategories, "consumables", 0);
  const int other = indexOf(kPartCategories, "other", 0);
  // A new part or one without a category starts at consumables; a category missing from the list
  // shows as other.
  const int category = !existing || !base.category ? consumables : indexOf(kPartCategories, *base.category, other);
  auto* categoryField =
      choiceField(t("Category"), QStringLiteral("part.category"), wordChoices(kPartCategories), category);
  auto* fits = textField(t("Fits (e.g. Swift / bike)"), QStringLiteral("part.fits"), opt(base.fits));
  auto* stock =
      numberField(t("Stock qty"), QStringLiteral("part.stock"), existing ? levelText(base.stock) : QString(), true);
  auto* reorder = numberField(t("Reorder level"), QStringLiteral("part.reorder"),
                              existing ? levelText(base.reorderLevel) : QString(), true);
  auto* cost = moneyField(t("Cost price"), QStringLiteral("part.cost"), existing ? wholeText(base.costPrice) : QString());
  auto* sell = moneyField(t("Sell price"), QStringLiteral("part.sell"), existing ? wholeText(base.sellPrice) : QString());
  auto* location = textField(t("Location (rack/shelf)"), QStringLiteral("part.location"), opt(base.location));
  // The first choice carries an invalid QVariant, saved as no vendor.
  QList<std::pair<QString, QVariant>> vendors{{t("None"), QVariant()}};
  int vendorIndex = 0;
  for (const Vendor& v : store.vendors()) {
    // The index is taken before the append, so it points at this vendor's entry.
    if (base.vendorId == v.id) vendorIndex = static_cast<int>(vendors.size());
    vendors.append({qs(v.name), QVariant::fromValue<qlonglong>(v.id)});
  }
  auto* vendor = choiceField(t("Preferred vendor (for auto-PO)"), QStringLiteral("part.vendor"), vendors, vendorIndex);
  auto* publicOn = switchField(t("Show in the vehicle showroom (order requests)"), QStringLiteral("part.publicOn"),
                               base.publicOn);
  auto* online =
      switchField(t("Sell in my online shop (cart, payment, delivery)"), QStringLiteral("part.online"), base.online);

  QList<FormField*> fields{name, partNo, condition, categoryField, fits, stock, reorder,
                           cost, sell,   location, vendor,        publicOn, online};
  QList<QWidget*> rows{name,
                             besideEachOther(partNo, condition),
                             categoryField,
                             fits,
                             besideEachOther(stock, reorder),
                             besideEachOther(cost, sell),
                             location,
                             vendor,
                             formHeading(QStringLiteral("🌐 ") + t("Sell online")),
                             publicOn,
                             online};
  // Only a shop that bills with GST is asked for codes and rates.
  std::optional<GstCodeFields> gstFields;
  if (store.gstActive()) {
    // Prefilled from the part's stored GST details.
    gstFields = GstCodeFields::make(QStringLiteral("part"), base.gst);
    gstFields->addTo(rows, fields);
  }
  const QString title = existing ? t("Edit part") : t("Add part");
  // Fields are captured by value; the store by reference.
  return openFormSheet(screen, title, rows, fields, [=, &store]() {
    const auto partName = optionalText(name);
    Part typed;
    // Only the name goes through checkPart; the error is shown on the name field.
    typed.name = partName.value_or("");
    if (const FieldCheck problem = checkPart(typed)) {
      name->setError(t(problem->message.data()));
      return false;
    }
    std::optional<GstCode> code;
    // When GST fields are shown, a failed read stops the save.
    if (gstFields && !(code = gstFields->read())) return false;
    Part part;
    if (partId) {
      const Part* now = store.parts().byId(*partId);
      // The part may have been deleted while the form was open.
      if (!now) return recordGone(screen);
      // Unit and source vehicle are not on the form and stay as they are.
      part = *now;
    }
    part.name = *partName;
    part.partNo = optionalText(partNo);
    part.condition = condition->combo()->currentData().toString().toStdString();
    part.category = categoryField->combo()->currentData().toString().toStdString();
    part.fits = optionalText(fits);
    // The stock typed replaces the count; receipts and sales are the recorded way.
    part.stock = fieldNumber(stock);
    part.reorderLevel = fieldNumber(reorder);
    part.costPrice = fieldNumber(cost);
    part.sellPrice = fieldNumber(sell);
    part.location = optionalText(location);
    const QVariant v = vendor->combo()->currentData();
    part.vendorId = v.isValid() ? std::optional<int64_t>(v.toLongLong()) : std::nullopt;
    // A switch reads "1" when on.
    part.publicOn = publicOn->state() == QLatin1String("1");
    part.online = online->state() == QLatin1String("1");
    // Without GST fields the part keeps the GST details it was loaded with.
    if (code) part.gst = *code;
    if (partId) {
      store.savePart(part);
    } else {
      // New parts get the unit "pcs".
      part.unit = "pcs";
      store.addPart(part);
    }
    return true;
  });
}

FormSheet* openPartMoveForm(QWidget* screen, MotorStore& store, int64_t partId, const char* mtype) {
  const Part* part = store.parts().byId(partId);
  if (!part) return nullptr;
  // Any type other than "receipt" is treated as a counter sale for labels and default rate.
  const bool receipt = std::string_view(mtype) == "receipt";
  const QString type = QString::fromLatin1(mtype);
  auto* qty = numberField(t("Quantity"), QStringLiteral("move.qty"), QStringLiteral("1"), true);
  // The rate starts at the part's cost price for a receipt, its sell price for a sale.
  auto* rate = receipt ? moneyField(t("Unit cost"), QStringLiteral("move.rate"), wholeText(part->costPrice))
                       : moneyField(t("Unit price"), QStringLiteral("move.rate"), wholeText(part->sellPrice));
  auto* party = textField(receipt ? t("Supplier (optional)") : t("Customer (optional)"), QStringLiteral("move.party"));
  const QList<FormField*> fields{qty, rate, party};
  const QString title =
      (receipt ? t("Receive stock") : t("Sell (counter)")) + QStringLiteral(" · ") + qs(part->name);
  return openFormSheet(screen, title, {qty, rate, party}, fields, [=, &store]() {
    const double quantity = fieldNumber(qty);
    if (const FieldCheck problem = checkStockQuantity(quantity)) {
      qty->setError(t(problem->message.data()));
      return false;
    }
    // Checked again at save, since the part may have been removed while the form was open.
    if (!store.parts().byId(partId)) return recordGone(screen);
    store.movePart(partId, type.toStdString(), quantity, fieldNumber(rate), optionalText(party));
    return true;
  });
}

}  // namespace motors
