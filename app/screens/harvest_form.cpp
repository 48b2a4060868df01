/*
 * Opens the sheet that takes one used part from a dismantled vehicle into parts stock. The build
 * and save lambdas share one HarvestState. Build creates the field widgets only on its first run
 * and hands the same widgets back on every later run. Save checks the name, corrects the quantity,
 * and passes everything to the store in one harvestPart call.
 */
#include "app/screens/harvest_form.h"

#include <QLineEdit>
#include <QPointer>

#include <memory>

#include "app/i18n/i18n.h"
#include "app/screens/vehicle_form_kit.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app/widgets/form_sheet.h"
#include "app/widgets/money_field.h"
#include "core/format/format.h"
#include "core/store/motor_store.h"
#include "core/text/text_util.h"
#include "core/records/field_checks.h"

namespace motors {

namespace {

// QPointer members turn null if the sheet deletes their widgets. A null nameBox is what build
// reads as "not created yet".
struct HarvestState {
  QPointer<QLineEdit> name, partNo, qty;
  QPointer<MoneyField> cost, sell;
  QPointer<FieldBox> nameBox, partNoBox, qtyBox, costBox, sellBox;
};

}  // namespace

FormSheet* showHarvest(ScreenContext& ctx, QWidget* screen, int64_t vehicleId) {
  MotorStore& store = ctx.app.store();
  // An unknown vehicle id opens nothing and returns null, so callers must check the result.
  if (!store.vehicleById(vehicleId)) return nullptr;
  auto form = std::make_shared<HarvestState>();
  auto build = [form](FormSheet& sheet) -> QList<QWidget*> {
    if (!form->nameBox) {
      QWidget* body = sheet.body();
      NewFields fresh(sheet.body());
      form->name = formLineEdit(QStringLiteral("harvest.name"), t("Part name"));
      form->nameBox = new FieldBox(t("Part name"), form->name, body);
      form->partNo = formLineEdit(QStringLiteral("harvest.partNo"), t("Part no. (optional)"));
      form->partNoBox = new FieldBox(t("Part no. (optional)"), form->partNo, body);
      form->qty = formNumberEdit(QStringLiteral("harvest.qty"), t("Quantity"), QStringLiteral("1"), true);
      form->qtyBox = new FieldBox(t("Quantity"), form->qty, body);
      form->cost = formMoneyField(QStringLiteral("harvest.cost"), t("Cost value"));
      form->costBox = new FieldBox(QString(), form->cost, body);
      form->sell = formMoneyField(QStringLiteral("harvest.sell"), t("Selling price"));
      form->sellBox = new FieldBox(QString(), form->sell, body);
      fresh.hide();
    }
    return {form->nameBox, form->partNoBox, form->qtyBox, form->costBox, form->sellBox};
  };
  // The lambda captures the store by reference, so it relies on the app's store living at least as
  // long as the sheet. Returning false keeps the sheet open.
  auto save = [form, &store, vehicleId](FormSheet& sheet) {
    const std::string name = trim(form->name->text().toStdString());
    if (const FieldCheck problem = checkHarvestedPart(name)) {
      form->nameBox->setError(t(problem->message.data()));
      return false;
    }
    const double typed = parseNum(form->qty->text().toStdString());
    // A quantity that is not above zero, such as 0 or -2, is saved as 1.
    const double qty = typed > 0 ? typed : 1;
    // When harvestPart returns false, the sheet stays open with a message instead of closing.
    if (!store.harvestPart(vehicleId, name, form->partNo->text().toStdString(), form->cost->value(), qty,
                           form->sell->value())) {
      sheet.showMessage(t("This vehicle is no longer in the list."));
      return false;
    }
    return true;
  };
  FormSheet* sheet = showFormSheet(screen, build, save, t("Add a part from this vehicle"));
  sheet->setProperty("formName", QStringLiteral("harvest"));
  askBeforeDiscarding(sheet);
  return sheet;
}

}  // namespace motors
