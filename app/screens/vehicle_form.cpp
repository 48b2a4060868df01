/*
 * Opens the add or edit sheet for a vehicle. The stored record (or a default Vehicle when adding)
 * seeds a shared VehicleFormState. build creates every widget on its first call, and on every call
 * returns the rows for the current acquisition mode, so switching between Bought and Consignment
 * refreshes the sheet with purchase or consignment fields. Date pickers and the return-by button
 * write into the state directly. save validates the make and registration, starts from the record
 * as currently stored when editing, and writes each field back, keeping stored amounts for money
 * fields the user did not touch.
 */
#include "app/screens/vehicle_form.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

#include <array>
#include <memory>

#include "app/i18n/i18n.h"
#include "app/screens/list_pieces.h"
#include "app/screens/vehicle_form_kit.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/date_pick_row.h"
#include "app/widgets/form_sheet.h"
#include "app/widgets/money_field.h"
#include "core/format/format.h"
#include "core/records/new_records.h"
#include "core/store/motor_store.h"
#include "core/text/text_util.h"
#include "core/records/field_checks.h"

namespace motors {

namespace {

constexpr int kRowGap = 12;
// Size in pixels of the icons on the mode segments and on the return-by button.
constexpr int kSwitchIcon = 18;
// The return-by picker opens this far ahead when no date is set yet.
constexpr int kReturnByDefaultDays = 30;

// A missing date becomes nullopt, which DatePickRow receives as "no date".
std::optional<QDate> toQDate(const OptDate& d) {
  if (!d) return std::nullopt;
  return QDate(d->year(), d->month(), d->day());
}

// Only the year, month and day are passed to fromParts. The time parts are whatever fromParts
// gives by default.
LocalDateTime fromQDate(const QDate& d) { return LocalDateTime::fromParts(d.year(), d.month(), d.day()); }

// A missing string or number shows as an empty field.
QString optText(const std::optional<std::string>& s) { return s ? QString::fromStdString(*s) : QString(); }

QString optNumber(const std::optional<int64_t>& n) { return n ? QString::number(*n) : QString(); }

// A commission as typed: no rounding, so 2.5 stays 2.5.
QString percentText(double pct) { return QString::number(pct, 'g', 12); }

// value is what the record stores. label is marked with tr_noop and translated only when the combo
// is filled.
struct InsuranceChoice {
  const char* value;
  const char* label;
};
// The "Not set" entry comes first, so a stored insurance type that matches no value falls back to
// it. Its value is what save turns into an unset insurance type.
constexpr std::array<InsuranceChoice, 4> kInsuranceChoices{{
    {"", tr_noop("Not set")},
    {"comprehensive", tr_noop("Comprehensive")},
    {"third_party", tr_noop("Third-party")},
    {"none", tr_noop("None / expired")},
}};

// A row of widgets side by side, each taking an equal share.
QWidget* besideRow(QWidget* parent, std::initializer_list<QWidget*> items) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(kRowGap);
  // Each widget gets stretch 1 and top alignment, so boxes of different heights share the width
  // equally without being stretched vertically.
  for (QWidget* w : items) line->addWidget(w, 1, Qt::AlignTop);
  return row;
}

QLabel* heading(const QString& text, const QString& name, QWidget* parent) {
  QLabel* l = textLabel(text, hud::kBodySize, hud::kWeightBold, false, parent);
  l->setObjectName(name);
  return l;
}

// The working copy of every field while the sheet is open.
struct VehicleFormState {
  // "purchase" or "consignment". acqModeOf maps it to AcqMode, and build chooses rows from it.
  std::string mode;
  // Held here rather than in a widget. The return-by picker updates it, and save copies it into
  // the record.
  OptDate custodyUntil;
  OptDate insurance, puc, rc, fitness, mfg, firstReg;

  // QPointer members become null if their widget is deleted. A null modeRow tells build the
  // widgets do not exist yet.
  QPointer<QWidget> modeRow, typeRow, yearRow, countsRow;
  QPointer<QPushButton> bought, consignment, returnBy;
  QPointer<QComboBox> vtype, fuel, insuranceType;
  QPointer<QLineEdit> make, model, variant, year, km, regNo, commission, ownerPhone, condition, source, owners, keys,
      colour;
  QPointer<MoneyField> purchase, floor, custodyFee, refurb, ask;
  QPointer<FieldBox> makeBox, modelBox, variantBox, regBox, purchaseBox, commissionBox, floorBox, phoneBox, feeBox,
      conditionBox, refurbBox, askBox, sourceBox, insuranceTypeBox;
  QPointer<QLabel> papersHeading, detailsHeading;
  QPointer<DatePickRow> insuranceRow, pucRow, rcRow, fitnessRow, mfgRow, firstRegRow;
  QPointer<QCheckBox> rcOk, accidentFree, serviceHistory, hypothecation, ownerAuthorized;
  // What the numeric fields held when the sheet opened: an untouched field
  // keeps the stored amount instead of its rounded display.
  QString purchaseAt, commissionAt, floorAt, feeAt, refurbAt, askAt;

  // The button shows the chosen return date, or a "(date)" prompt when there is none. Its
  // formValue property holds the ISO date, or an empty string when no date is set.
  void showReturnBy() {
    returnBy->setText(custodyUntil ? t("Return to owner by") + QLatin1Char(' ') + QString::fromStdString(dateShort(custodyUntil))
                                   : t("Return to owner by (date)"));
    returnBy->setAccessibleName(returnBy->text());
    returnBy->setProperty("formValue", custodyUntil ? QString::fromStdString(custodyUntil->isoString()) : QString());
  }
};

// Makes a checkable, outlined switch segment whose icon is tinted in the theme's primary colour at
// the parent's pixel ratio.
QPushButton* segment(const QString& text, const char* icon, const QString& name, QWidget* parent) {
  auto* b = new QPushButton(QIcon(tintedIcon(hudIcon(QString::fromLatin1(icon)), kSwitchIcon,
                                             currentHudTheme().colors.primary, parent->devicePixelRatioF())),
                            text, parent);
  b->setObjectName(name);
  b->setCheckable(true);
  b->setAccessibleName(text);
  b->setProperty("hudVariant", QStringLiteral("outlined"));
  // Enter saves the form wherever the focus is, never just flips the switch.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// When an id is given but no vehicle has it, the function returns without opening anything.
void showVehicleForm(ScreenContext& ctx, QWidget* screen, std::optional<int64_t> vehicleId) {
  MotorStore& store = ctx.app.store();
  Vehicle start;
  if (vehicleId) {
    const Vehicle* found = store.vehicleById(*vehicleId);
    if (!found) return;
    start = *found;
  }
  const bool editing = vehicleId.has_value();

  // build and save share this state. The widget callbacks reach it only through weak pointers.
  auto form = std::make_shared<VehicleFormState>();
  form->mode = start.isConsignment() ? "consignment" : "purchase";
  form->custodyUntil = start.custodyUntil;
  form->insurance = start.insuranceExpiry;
  form->puc = start.pucExpiry;
  form->rc = start.rcValidTill;
  form->fitness = start.fitnessTill;
  form->mfg = start.mfgDate;
  form->firstReg = start.rcDate;

  // FormSheet calls build, and calls it again on each refresh. Widgets are created only on the
  // first call, while modeRow is still null. Later calls reuse them and only pick the rows to
  // show.
  auto build = [form, start, editing](FormSheet& sheet) -> QList<QWidget*> {
    if (!form->modeRow) {
      QWidget* body = sheet.body();
      NewFields fresh(sheet.body());
      // Callbacks stored on widgets hold the state weakly and do nothing once it has been
      // released.
      std::weak_ptr<VehicleFormState> weak = form;
      QPointer<FormSheet> sheetPtr = &sheet;

      form->bought = segment(t("Bought"), "cart", QStringLiteral("vehicleForm.mode.purchase"), body);
      form->consignment = segment(t("Consignment"), "person", QStringLiteral("vehicleForm.mode.consignment"), body);
      auto* group = new QButtonGroup(body);
      group->setExclusive(true);
      group->addButton(form->bought);
      group->addButton(form->consignment);
      (acqModeOf(form->mode) == AcqMode::Consignment ? form->consignment : form->bought)->setChecked(true);
      // The chosen segment is filled, the other outlined.
      auto showChoice = [weak] {
        // Restyles both segments: the checked one gets the default (filled) variant and an icon
        // tinted onPrimary, the other stays outlined with an icon tinted primary.
        auto f = weak.lock();
        if (!f) return;
        const HudPalette& pal = currentHudTheme().colors;
        const std::pair<QPushButton*, const char*> segments[] = {{f->bought.data(), "cart"},
                                                                  {f->consignment.data(), "person"}};
        for (const auto& [b, icon] : segments) {
          b->setProperty("hudVariant", b->isChecked() ? QVariant() : QVariant(QStringLiteral("outlined")));
          b->setIcon(QIcon(tintedIcon(hudIcon(QString::fromLatin1(icon)), kSwitchIcon,
                                      b->isChecked() ? pal.onPrimary : pal.primary, b->devicePixelRatioF())));
          // A changed dynamic property does not restyle the button by itself, so unpolish and
          // polish reapply the stylesheet rules that depend on hudVariant.
          b->style()->unpolish(b);
          b->style()->polish(b);
        }
      };
      showChoice();
      // Fires for both buttons of the exclusive group on every switch, so both segments are
      // restyled.
      QObject::connect(group, &QButtonGroup::buttonToggled, body, showChoice);
      form->modeRow = besideRow(body, {form->bought, form->consignment});
      form->modeRow->setObjectName(QStringLiteral("vehicleForm.mode"));
      // Choosing the mode already in force does nothing. Otherwise the mode is stored and the
      // sheet refreshes, which calls build again with the new row list.
      auto pickMode = [weak, sheetPtr](const char* mode) {
        auto f = weak.lock();
        if (!f || f->mode == mode) return;
        f->mode = mode;
        if (sheetPtr) sheetPtr->refresh();
      };
      // toggled also fires for the segment being switched off. Only the segment switched on calls
      // pickMode, so each switch refreshes the sheet once.
      QObject::connect(form->bought, &QPushButton::toggled, body, [pickMode](bool on) {
        if (on) pickMode("purchase");
      });
      QObject::connect(form->consignment, &QPushButton::toggled, body, [pickMode](bool on) {
        if (on) pickMode("consignment");
      });

      form->vtype = formCombo(QStringLiteral("vehicleForm.type"), t("Type"), kVehicleTypes, start.vtype,
                              &capitalisedText);
      // A vehicle with no stored fuel starts at "petrol".
      form->fuel = formCombo(QStringLiteral("vehicleForm.fuel"), t("Fuel"), kFuels, start.fuel.value_or("petrol"),
                             &capitalisedText);
      form->typeRow = besideRow(body, {new FieldBox(t("Type"), form->vtype, body),
                                       new FieldBox(t("Fuel"), form->fuel, body)});

      form->make = formLineEdit(QStringLiteral("vehicleForm.make"), t("Make"), optText(start.make));
      form->makeBox = new FieldBox(t("Make"), form->make, body);
      form->model = formLineEdit(QStringLiteral("vehicleForm.model"), t("Model"), optText(start.model));
      form->modelBox = new FieldBox(t("Model"), form->model, body);
      form->variant =
          formLineEdit(QStringLiteral("vehicleForm.variant"), t("Variant (optional)"), optText(start.variant));
      form->variantBox = new FieldBox(t("Variant (optional)"), form->variant, body);
      form->year = formNumberEdit(QStringLiteral("vehicleForm.year"), t("Year"), optNumber(start.year));
      form->km = formNumberEdit(QStringLiteral("vehicleForm.km"), t("KM driven"), optNumber(start.km));
      form->yearRow = besideRow(body, {new FieldBox(t("Year"), form->year, body),
                                       new FieldBox(t("KM driven"), form->km, body)});
      form->regNo = formLineEdit(QStringLiteral("vehicleForm.regNo"), t("Registration no."), optText(start.regNo));
      form->regBox = new FieldBox(t("Registration no."), form->regNo, body);

      form->purchase = formMoneyField(QStringLiteral("vehicleForm.purchase"), t("Purchase cost"));
      // Money fields are pre-filled only when editing. When adding, they start empty.
      if (editing) form->purchase->setText(wholeRupees(start.acqCost));
      form->purchaseBox = new FieldBox(QString(), form->purchase, body);
      form->commission = formNumberEdit(QStringLiteral("vehicleForm.commission"), t("Commission %"),
                                        editing ? percentText(start.commissionPct) : QString(), true);
      form->commissionBox = new FieldBox(t("Commission %"), form->commission, body);
      form->floor = formMoneyField(QStringLiteral("vehicleForm.floor"), t("Owner floor price"));
      if (editing) form->floor->setText(wholeRupees(start.priceFloor));
      form->floorBox = new FieldBox(QString(), form->floor, body);
      form->ownerPhone =
          formLineEdit(QStringLiteral("vehicleForm.ownerPhone"), t("Owner phone"), optText(start.sourceContact));
      // The on-screen keyboard is limited to dialable characters for the owner's phone.
      form->ownerPhone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
      form->phoneBox = new FieldBox(t("Owner phone"), form->ownerPhone, body);
      form->custodyFee = formMoneyField(QStringLiteral("vehicleForm.custodyFee"), t("Custody / parking fee"));
      form->custodyFee->setText(wholeRupees(start.custodyFee, true));
      form->feeBox = new FieldBox(QString(), form->custodyFee, body);
      form->condition = formLineEdit(QStringLiteral("vehicleForm.condition"), t("Condition at handover"),
                                     optText(start.conditionIn));
      form->conditionBox = new FieldBox(t("Condition at handover"), form->condition, body);

      form->returnBy = new QPushButton(body);
      form->returnBy->setObjectName(QStringLiteral("vehicleForm.returnBy"));
      form->returnBy->setIcon(QIcon(tintedIcon(hudIcon(QStringLiteral("calendar")), kSwitchIcon,
                                               currentHudTheme().colors.primary, body->devicePixelRatioF())));
      form->returnBy->setProperty("hudVariant", QStringLiteral("outlined"));
      form->returnBy->setAutoDefault(false);
      form->showReturnBy();
      // The picker opens on the chosen return date, or 30 days from today when none is set.
      // Accepting it stores the date and relabels the button.
      QObject::connect(form->returnBy, &QPushButton::clicked, body, [weak] {
        auto f = weak.lock();
        if (!f) return;
        const QDate initial =
            f->custodyUntil ? *toQDate(f->custodyUntil) : QDate::currentDate().addDays(kReturnByDefaultDays);
        auto* picker = new DatePickerDialog(initial, f->returnBy);
        picker->setObjectName(QStringLiteral("vehicleForm.returnByPicker"));
        // The calendar only accepts dates between the years 2000 and 2100.
        picker->calendar()->setDateRange(QDate(2000, 1, 1), QDate(2100, 1, 1));
        picker->calendar()->setSelectedDate(initial);
        // The handler is tied to the return-by button, and the picker is parented to it, so both
        // go away with the button.
        QObject::connect(picker, &QDialog::accepted, f->returnBy, [weak, picker] {
          if (auto g = weak.lock()) {
            g->custodyUntil = fromQDate(picker->selectedDate());
            g->showReturnBy();
          }
        });
        picker->open();
      });

      form->refurb = formMoneyField(QStringLiteral("vehicleForm.refurb"), t("Refurb / prep cost"));
      if (editing) form->refurb->setText(wholeRupees(start.refurbCost));
      form->refurbBox = new FieldBox(QString(), form->refurb, body);
      form->ask = formMoneyField(QStringLiteral("vehicleForm.ask"), t("Ask price"));
      if (editing) form->ask->setText(wholeRupees(start.askPrice));
      form->askBox = new FieldBox(QString(), form->ask, body);
      form->source = formLineEdit(QStringLiteral("vehicleForm.source"), t("Source / seller (optional)"),
                                  optText(start.sourceName));
      form->sourceBox = new FieldBox(t("Source / seller (optional)"), form->source, body);

      form->papersHeading =
          heading(QStringLiteral("📄 ") + t("Papers valid till"), QStringLiteral("vehicleForm.papersHeading"), body);
      // Binds one DatePickRow to one OptDate member of the state through a member pointer. The
      // row's callback is built before the row exists, so it reaches the row through holder, which
      // is filled just after construction. A picked date is written to the state and shown on the
      // row.
      auto makeDateRow = [&](const QString& label, const char* name, OptDate VehicleFormState::*slot) {
        auto holder = std::make_shared<QPointer<DatePickRow>>();
        auto* row = new DatePickRow(label, toQDate((*form).*slot),
                                    [weak, slot, holder](const QDate& picked) {
                                      auto f = weak.lock();
                                      if (!f) return;
                                      (*f).*slot = fromQDate(picked);
                                      if (*holder) (*holder)->setDate(picked);
                                    },
                                    body);
        *holder = row;
        row->setObjectName(QString::fromLatin1(name));
        row->setAccessibleName(label);
        return row;
      };
      form->insuranceRow = makeDateRow(t("Insurance"), "vehicleForm.insurance", &VehicleFormState::insurance);
      form->pucRow = makeDateRow(t("PUC (pollution) certificate"), "vehicleForm.puc", &VehicleFormState::puc);
      form->rcRow = makeDateRow(t("RC (registration)"), "vehicleForm.rc", &VehicleFormState::rc);
      form->fitnessRow = makeDateRow(t("Fitness certificate"), "vehicleForm.fitness", &VehicleFormState::fitness);

      form->detailsHeading = heading(QStringLiteral("🔎 ") + t("Details buyers see"),
                                     QStringLiteral("vehicleForm.detailsHeading"), body);
      form->owners = formNumberEdit(QStringLiteral("vehicleForm.owners"), t("Owners so far"),
                                    optNumber(start.ownersCount));
      form->keys = formNumberEdit(QStringLiteral("vehicleForm.keys"), t("Keys"), optNumber(start.keysCount));
      form->colour = formLineEdit(QStringLiteral("vehicleForm.colour"), t("Colour"), optText(start.color));
      form->countsRow = besideRow(body, {new FieldBox(t("Owners so far"), form->owners, body),
                                         new FieldBox(t("Keys"), form->keys, body),
                                         new FieldBox(t("Colour"), form->colour, body)});
      form->mfgRow = makeDateRow(t("Manufactured"), "vehicleForm.mfg", &VehicleFormState::mfg);
      form->firstRegRow = makeDateRow(t("First registered"), "vehicleForm.firstReg", &VehicleFormState::firstReg);

      form->insuranceType = new QComboBox(body);
      form->insuranceType->setObjectName(QStringLiteral("vehicleForm.insuranceType"));
      form->insuranceType->setAccessibleName(t("Insurance type"));
      for (const InsuranceChoice& c : kInsuranceChoices)
        form->insuranceType->addItem(t(c.label), QString::fromLatin1(c.value));
      // The stored insurance type is matched against the item data. A missing or unknown type
      // selects index 0.
      const int at = form->insuranceType->findData(optText(start.insuranceType));
      form->insuranceType->setCurrentIndex(at >= 0 ? at : 0);
      form->insuranceTypeBox = new FieldBox(t("Insurance type"), form->insuranceType, body);

      auto tick = [body](const QString& label, const char* name, bool on) {
        auto* box = new QCheckBox(label, body);
        box->setObjectName(QString::fromLatin1(name));
        box->setAccessibleName(label);
        box->setChecked(on);
        return box;
      };
      form->rcOk = tick(t("RC checked and clear"), "vehicleForm.rcOk", start.rcOk);
      form->accidentFree = tick(t("Accident-free"), "vehicleForm.accidentFree", start.accidentFree);
      form->serviceHistory = tick(t("Service history available"), "vehicleForm.serviceHistory", start.serviceHistory);
      form->hypothecation =
          tick(t("Loan / hypothecation on the vehicle"), "vehicleForm.hypothecation", start.hypothecation);
      form->ownerAuthorized =
          tick(t("Owner gave written authority to sell"), "vehicleForm.ownerAuthorized", start.ownerAuthorized);

      // These snapshots must be taken after every pre-fill above. save compares against them to
      // tell an untouched field from an edited one.
      form->purchaseAt = form->purchase->text();
      form->commissionAt = form->commission->text();
      form->floorAt = form->floor->text();
      form->feeAt = form->custodyFee->text();
      form->refurbAt = form->refurb->text();
      form->askAt = form->ask->text();
      fresh.hide();
    }

    // Rows common to both modes come first. Consignment adds commission, floor price, owner phone,
    // custody fee, condition and return-by, and later owner authority. Purchase adds only the
    // purchase cost.
    const bool consignment = acqModeOf(form->mode) == AcqMode::Consignment;
    QList<QWidget*> rows{form->modeRow, form->typeRow, form->makeBox, form->modelBox, form->variantBox,
                         form->yearRow, form->regBox};
    if (consignment)
      rows << form->commissionBox << form->floorBox << form->phoneBox << form->feeBox << form->conditionBox
           << form->returnBy;
    else
      rows << form->purchaseBox;
    rows << form->refurbBox << form->askBox << form->sourceBox << form->papersHeading << form->insuranceRow
         << form->pucRow << form->rcRow << form->fitnessRow << form->detailsHeading << form->countsRow << form->mfgRow
         << form->firstRegRow << form->insuranceTypeBox << form->rcOk << form->accidentFree << form->serviceHistory
         << form->hypothecation;
    if (consignment) rows << form->ownerAuthorized;
    return rows;
  };

  // Returns false when the check fails or the vehicle being edited has disappeared. Otherwise it
  // returns the result of saving, which is always true for a new vehicle.
  auto save = [form, &store, vehicleId](FormSheet& sheet) {
    auto text = [](const QLineEdit* e) { return e->text().toStdString(); };
    // Only the make and registration are filled into a scratch Vehicle, so checkVehicle judges
    // just those two. Any problem is shown under the make box.
    Vehicle typed;
    typed.make = text(form->make);
    typed.regNo = text(form->regNo);
    if (const FieldCheck problem = checkVehicle(typed)) {
      form->makeBox->setError(t(problem->message.data()));
      return false;
    }
    // Clears an error left over from an earlier failed attempt.
    form->makeBox->setError({});

    Vehicle v;
    if (vehicleId) {
      // Start from the stored record as it is now: whatever the form does not
      // show (photos, sale, showroom settings, notes) stays as it is.
      const Vehicle* stored = store.vehicleById(*vehicleId);
      if (!stored) {
        sheet.showMessage(t("This vehicle is no longer in the list."));
        return false;
      }
      v = *stored;
    }
    // An amount field left as it was pre-filled keeps the stored amount, not its rounded display.
    auto amount = [](const MoneyField* f, const QString& at, double stored) {
      return f->text() == at ? stored : f->value();
    };
    v.acqMode = form->mode;
    v.vtype = comboValue(form->vtype);
    v.fuel = comboValue(form->fuel);
    v.make = trim(text(form->make));
    v.model = trim(text(form->model));
    v.variant = trimOrNone(text(form->variant));
    v.year = wholeNumber(form->year->text());
    v.km = wholeNumber(form->km->text());
    v.regNo = trimOrNone(text(form->regNo));
    // A consignment vehicle always gets an acquisition cost of 0. Floor price, custody fee and
    // commission are saved whatever the mode.
    v.acqCost = acqModeOf(form->mode) == AcqMode::Purchase ? amount(form->purchase, form->purchaseAt, v.acqCost) : 0;
    // Commission follows the same rule as the money fields: unchanged text keeps the stored
    // percentage, otherwise the text is parsed.
    v.commissionPct =
        form->commission->text() == form->commissionAt ? v.commissionPct : parseNum(text(form->commission));
    v.priceFloor = amount(form->floor, form->floorAt, v.priceFloor);
    v.sourceContact = trimOrNone(text(form->ownerPhone));
    v.custodyFee = amount(form->custodyFee, form->feeAt, v.custodyFee);
    v.conditionIn = trimOrNone(text(form->condition));
    v.custodyUntil = form->custodyUntil;
    v.refurbCost = amount(form->refurb, form->refurbAt, v.refurbCost);
    v.askPrice = amount(form->ask, form->askAt, v.askPrice);
    v.sourceName = trimOrNone(text(form->source));
    v.insuranceExpiry = form->insurance;
    v.pucExpiry = form->puc;
    v.rcValidTill = form->rc;
    v.fitnessTill = form->fitness;
    v.ownersCount = wholeNumber(form->owners->text());
    v.keysCount = wholeNumber(form->keys->text());
    v.color = trimOrNone(text(form->colour));
    v.mfgDate = form->mfg;
    v.rcDate = form->firstReg;
    const std::string insurance = comboValue(form->insuranceType);
    // An empty combo value leaves the insurance type unset rather than storing an empty string.
    v.insuranceType = insurance.empty() ? std::nullopt : std::optional<std::string>(insurance);
    v.rcOk = form->rcOk->isChecked();
    v.accidentFree = form->accidentFree->isChecked();
    v.serviceHistory = form->serviceHistory->isChecked();
    v.hypothecation = form->hypothecation->isChecked();
    v.ownerAuthorized = form->ownerAuthorized->isChecked();

    // An edit saves over the existing record and returns the store's result. A new vehicle passes
    // through asNewVehicle, stamped with the current time, before it is added.
    if (vehicleId) return store.saveVehicle(v);
    store.addVehicle(asNewVehicle(std::move(v), LocalDateTime::now()));
    return true;
  };

  // The sheet's title shows whether a vehicle is being edited or added.
  FormSheet* sheet = showFormSheet(screen, build, save, editing ? t("Edit vehicle") : t("Add vehicle"));
  sheet->setProperty("formName", QStringLiteral("vehicle"));
  askBeforeDiscarding(sheet);
}

}  // namespace motors
