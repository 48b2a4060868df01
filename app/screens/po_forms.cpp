/*
 * Builds the two sheets that create purchase-order records. Each hands openFormSheet its rows, the
 * fields to check and a save callback. At save time the callback looks the vendor or the order up
 * in the store again, because either may have changed while the sheet was open. Where it finds a
 * problem it returns false, or returns what recordGone gives.
 */
#include "app/screens/po_forms.h"

#include <QComboBox>
#include <QLabel>

#include "app/i18n/i18n.h"
#include "app/screens/list_pieces.h"
#include "app/screens/part_picker.h"
#include "app/screens/workshop_forms.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/widgets/form_sheet.h"
#include "app/widgets/message_bar.h"
#include "core/records/new_records.h"
#include "core/store/motor_store.h"
#include "core/workshop/buying.h"
#include "core/records/field_checks.h"

namespace motors {

FormSheet* openNewPOForm(QWidget* screen, MotorStore& store) {
  if (store.vendors().empty()) {
    // Nothing to choose from: the sheet says where vendors come from and cannot be saved.
    auto* none = textLabel(t("Add a vendor first (Vendors tab)."), hud::kBodySize, hud::kWeightBold);
    none->setObjectName(QStringLiteral("po.noVendor"));
    none->setWordWrap(true);
    setTextColour(none, currentHudTheme().colors.danger);
    // The save callback always returns false, so this sheet can never save.
    return openFormSheet(screen, t("New PO"), QList<QWidget*>{none}, {}, [] { return false; });
  }
  QList<std::pair<QString, QVariant>> vendors;
  // Each entry carries the vendor id as its data, and the first vendor is chosen at the start.
  for (const Vendor& v : store.vendors()) vendors.append({qs(v.name), QVariant::fromValue<qlonglong>(v.id)});
  auto* vendor = choiceField(t("Vendor"), QStringLiteral("po.vendor"), vendors, 0);
  return openFormSheet(screen, t("New PO"), {vendor}, {vendor}, [=, &store]() {
    const int64_t vendorId = vendor->combo()->currentData().toLongLong();
    // The chosen vendor may have been removed while the sheet was open.
    if (!store.vendors().byId(vendorId)) return recordGone(screen);
    PurchaseOrder po = newPurchaseOrder();
    po.vendorId = vendorId;
    store.addPO(po);
    return true;
  });
}

FormSheet* openPOLineForm(QWidget* screen, MotorStore& store, int64_t poId) {
  if (!store.purchaseOrders().byId(poId)) return nullptr;
  auto* from = partChoiceField(t("Part (optional)"), QStringLiteral("poLine.part"), store);
  auto* name = textField(t("Item name"), QStringLiteral("poLine.name"));
  auto* qty = numberField(t("Qty"), QStringLiteral("poLine.qty"), QStringLiteral("1"), true);
  auto* rate = moneyField(t("Unit cost"), QStringLiteral("poLine.rate"));
  // Picking a part fills the name and the unit cost from that part. An entry without an id leaves
  // what was typed unchanged.
  QObject::connect(from->combo(), &QComboBox::currentIndexChanged, name, [=, &store](int) {
    const QVariant id = from->combo()->currentData();
    if (!id.isValid()) return;
    if (const Part* p = store.parts().byId(id.toLongLong())) {
      name->setText(qs(p->name));
      rate->setText(wholeText(p->costPrice));
    }
  });
  const QList<FormField*> fields{from, name, qty, rate};
  const QList<QWidget*> rows{from, name, besideEachOther(qty, rate)};
  return openFormSheet(screen, t("Add line item"), rows, fields, [=, &store]() {
    const auto itemName = optionalText(name);
    // Only the name is set, so the check looks at the name alone. Its message goes on the name
    // field and the callback returns false.
    POLine typed;
    typed.name = itemName.value_or("");
    if (const FieldCheck problem = checkPoLine(typed)) {
      name->setError(t(problem->message.data()));
      return false;
    }
    const PurchaseOrder* po = store.purchaseOrders().byId(poId);
    if (!po) return recordGone(screen);
    // The order may have been received or cancelled since the form opened.
    if (!poLinesEditable(po->status)) {
      showMessage(screen, t("This order can no longer be changed."));
      // The line is not added here, but the callback still returns true.
      return true;
    }
    POLine line;
    line.poId = poId;
    const QVariant partId = from->combo()->currentData();
    if (partId.isValid()) line.partId = partId.toLongLong();
    line.name = *itemName;
    line.qty = fieldNumber(qty);
    // A quantity read as 0 is saved as 1.
    if (line.qty == 0) line.qty = 1;
    line.rate = fieldNumber(rate);
    store.addPOLine(line);
    return true;
  });
}

}  // namespace motors
