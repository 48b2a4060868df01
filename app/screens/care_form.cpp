/*
 * Builds the two customer-vehicle sheets: the add/edit form and the "Serviced today" odometer
 * prompt. Each keeps its widgets in a shared state object that both its build and save callbacks
 * hold. Build creates the widgets on its first call and hands back the same list on every later
 * call. Save reads the fields into a CareForm, which also holds the dates the pickers wrote, and
 * writes the record to the store only when careFromForm accepts it. A discard guard compares a
 * snapshot of the fields with their first value, so Esc or an outside click asks before losing
 * typed text.
 */
#include "app/screens/care_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringList>

#include <array>
#include <cmath>
#include <memory>

#include "app/i18n/i18n.h"
#include "app/screens/care_pieces.h"
#include "app/screens/undo_offer.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/widgets/date_pick_row.h"
#include "app/widgets/field_frame.h"
#include "app/widgets/form_guards.h"
#include "app/widgets/form_sheet.h"
#include "core/care/care.h"
#include "core/format/format.h"
#include "core/store/motor_store.h"

namespace motors {

namespace {

constexpr int kRowGap = 12;

// The stored vehicle-type keys, in the order the Type box lists them. Entry 0 is also the box's
// choice when the record's type is not in this list.
const char* const kCareVehicleTypes[] = {"car", "bike", "scooter", "auto", "truck", "tractor", "ev", "cycle", "other"};

// The capitalised display texts of the type keys, marked with tr_noop the same way as the core
// texts elsewhere so the catalogue check asks for their translations.
[[maybe_unused]] const char* const kTypeTexts[] = {tr_noop("Car"),     tr_noop("Bike"), tr_noop("Scooter"),
                                                   tr_noop("Auto"),    tr_noop("Truck"), tr_noop("Tractor"),
                                                   tr_noop("Ev"),      tr_noop("Cycle"), tr_noop("Other")};

QLineEdit* lineField(const QString& name, const QString& label, const std::string& value) {
  auto* edit = new QLineEdit(QString::fromStdString(value));
  edit->setObjectName(name);
  edit->setAccessibleName(label);
  return edit;
}

// The label becomes the field's accessible name as well as its visible caption.
QWidget* framed(const QString& label, QWidget* field) {
  auto* frame = new FieldFrame(label, field);
  field->setAccessibleName(label);
  return frame;
}

// Fields side by side in one row of the form.
QWidget* fieldRow(std::initializer_list<std::pair<QWidget*, int>> fields) {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(kRowGap);
  for (const auto& [w, stretch] : fields) line->addWidget(w, stretch);
  return row;
}

QLabel* heading(const QString& text, const QString& name) {
  auto* label = textLabel(text, hud::kBodySize, hud::kWeightBold);
  label->setObjectName(name);
  return label;
}

// The form's working copy: the widgets, made once, and the picked dates.
struct CareSheet {
  CareForm form;
  QPointer<QLineEdit> name, phone, reg, desc, km, months, everyKm, notes;
  QPointer<QComboBox> type;
  QPointer<QCheckBox> remind;
  QPointer<QLabel> error;
  QList<QWidget*> widgets;
  QList<QWidget*> tabOrder;
  std::array<QPointer<DatePickRow>, 8> dates;  // last, next, then the six papers

  // One string for the whole form, compared before and after editing by the discard guard. Parts
  // are joined with U+001F so neighbouring fields cannot run into each other. An unset date adds
  // an empty part, so clearing a date also counts as a change.
  QString state() const {
    QStringList parts{name->text(), phone->text(), reg->text(), desc->text(), km->text(), months->text(),
                      everyKm->text(), notes->text(), type->currentText(),
                      remind->isChecked() ? QStringLiteral("1") : QStringLiteral("0")};
    for (const auto& d : dates) parts << (d && d->date() ? d->date()->toString(Qt::ISODate) : QString());
    return parts.join(QChar(0x1f));
  }
};

// Maps a date-row index to its CareForm member: 0 last service, 1 next service, 2 to 7 the six
// papers. The order matches dates, dateLabels and dateNames. Valid only for i from 0 to 7.
OptDate* formDate(CareForm& f, size_t i) {
  OptDate* all[] = {&f.lastServiceDate, &f.nextServiceDate, &f.insuranceTill, &f.pucTill,
                    &f.rcTill,          &f.fitnessTill,     &f.permitTill,    &f.taxTill};
  return all[i];
}

}  // namespace

FormSheet* editCare(QWidget* screen, MotorStore& store, std::optional<int64_t> careId) {
  // Shared by the build, save and discard-guard callbacks, so the widgets and the picked dates
  // outlive this function for as long as the sheet uses them.
  auto sheetState = std::make_shared<CareSheet>();
  const CareVehicle* existing = careId ? store.cares().byId(*careId) : nullptr;
  if (careId && !existing) return nullptr;  // gone meanwhile
  // existing is null for a new vehicle, so the form starts from CareForm::of(nullptr).
  sheetState->form = CareForm::of(existing);
  const bool editing = existing != nullptr;

  // Can be called more than once, for example by sheet.refresh() after a date is picked. The
  // widgets are made only while s.widgets is empty, so values already typed survive a rebuild.
  auto build = [sheetState, editing, &store, careId, screen](FormSheet& sheet) -> QList<QWidget*> {
    CareSheet& s = *sheetState;
    if (s.widgets.isEmpty()) {
      const CareForm& f = s.form;
      s.name = lineField(QStringLiteral("care.form.name"), t("Customer name"), f.customerName);
      s.phone = lineField(QStringLiteral("care.form.phone"), t("Phone"), f.phone);
      s.phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
      s.reg = lineField(QStringLiteral("care.form.reg"), t("Registration no."), f.regNo);
      s.type = new QComboBox;
      s.type->setObjectName(QStringLiteral("care.form.type"));
      for (const char* v : kCareVehicleTypes) s.type->addItem(t(capWord(v)), QString::fromLatin1(v));
      // findData compares against the stored key, not the translated text. An unknown or empty
      // vtype gives -1 and falls back to entry 0, "car".
      const int typeIndex = s.type->findData(QString::fromStdString(f.vtype));
      s.type->setCurrentIndex(typeIndex >= 0 ? typeIndex : 0);
      s.desc = lineField(QStringLiteral("care.form.desc"), t("Make / model / year"), f.vehicleDesc);
      s.km = lineField(QStringLiteral("care.form.km"), t("km at last service"), f.lastServiceKm);
      s.km->setInputMethodHints(Qt::ImhDigitsOnly);
      s.months = lineField(QStringLiteral("care.form.months"), t("Every (months)"), f.everyMonths);
      s.months->setInputMethodHints(Qt::ImhDigitsOnly);
      s.everyKm = lineField(QStringLiteral("care.form.everyKm"), t("Every (km)"), f.everyKm);
      s.everyKm->setInputMethodHints(Qt::ImhDigitsOnly);
      s.notes = lineField(QStringLiteral("care.form.notes"), t("Notes"), f.notes);
      capText(s.name, kNameChars);
      capText(s.phone, kNameChars);
      capText(s.desc, kNameChars);
      capText(s.notes, kNoteChars);
      // A sign or a letter in a count is named, never read as no count.
      for (QLineEdit* count : {s.km.data(), s.months.data(), s.everyKm.data()}) markNumberInput(count, false);
      s.remind = new QCheckBox(t("Remind this customer"));
      s.remind->setObjectName(QStringLiteral("care.form.remind"));
      s.remind->setAccessibleName(t("Remind this customer"));
      s.remind->setChecked(f.remindOn);
      s.error = fieldError(QStringLiteral("care.form.error"));

      const char* dateLabels[] = {tr_noop("Last service"), tr_noop("Next service (blank = work it out)"),
                                  tr_noop("Insurance"), tr_noop("PUC (pollution) certificate"),
                                  tr_noop("RC (registration)"), tr_noop("Fitness certificate"),
                                  tr_noop("Permit"), tr_noop("Road tax")};
      const char* dateNames[] = {"last", "next", "insurance", "puc", "rc", "fitness", "permit", "tax"};
      // The date callbacks hold the state weakly, so a row does not keep the state alive. Once the
      // state is gone, a pick does nothing.
      std::weak_ptr<CareSheet> weak = sheetState;
      for (size_t i = 0; i < s.dates.size(); ++i) {
        auto* row = new DatePickRow(t(dateLabels[i]), toQDate(*formDate(s.form, i)), [weak, i, &sheet](const QDate& d) {
          auto st = weak.lock();
          if (!st) return;
          *formDate(st->form, i) = fromQDate(d);
          st->dates[i]->setDate(d);
          // Picking a date writes it straight into s.form, which is the copy that save starts
          // from. Refresh lets the sheet show the new value.
          sheet.refresh();
        });
        row->setObjectName(QStringLiteral("care.form.date.") + QString::fromLatin1(dateNames[i]));
        row->setAccessibleName(t(dateLabels[i]));
        s.dates[i] = row;
      }

      s.widgets << framed(t("Customer name"), s.name) << framed(t("Phone"), s.phone) << s.error
                << fieldRow({{framed(t("Registration no."), s.reg), 3}, {framed(t("Type"), s.type), 2}})
                << framed(t("Make / model / year"), s.desc)
                << heading(QStringLiteral("🛠️ ") + t("Service schedule"), QStringLiteral("care.form.serviceHeading"))
                << s.dates[0].data()
                << fieldRow({{framed(t("km at last service"), s.km), 1},
                             {framed(t("Every (months)"), s.months), 1},
                             {framed(t("Every (km)"), s.everyKm), 1}})
                << s.dates[1].data()
                << heading(QStringLiteral("📄 ") + t("Papers valid till"), QStringLiteral("care.form.papersHeading"));
      // Rows 2 to 7 are the papers, listed under their own heading.
      for (size_t i = 2; i < s.dates.size(); ++i) s.widgets << s.dates[i].data();
      s.widgets << framed(t("Notes"), s.notes) << s.remind;
      // Only an existing record gets a delete button. Deleting writes at once, closes the sheet
      // without Save, and offers undo on the screen if that screen still exists.
      if (editing) {
        auto* remove = cardButton(t("Delete this customer vehicle"), QStringLiteral("care.form.delete"), "danger");
        const int64_t id = *careId;
        QPointer<QWidget> host(screen);
        QObject::connect(remove, &QPushButton::clicked, &sheet, [&store, &sheet, id, host] {
          Removal removal = store.removeCare(id);
          sheet.accept();
          if (host) offerUndo(host, store, std::move(removal), t("Customer vehicle deleted."));
        });
        s.widgets << remove;
      }
      // Tab follows the rows: name, phone, registration, type, description, ...
      s.tabOrder = {s.name, s.phone, s.reg, s.type, s.desc, s.dates[0], s.km, s.months, s.everyKm, s.dates[1],
                    s.dates[2], s.dates[3], s.dates[4], s.dates[5], s.dates[6], s.dates[7], s.notes, s.remind,
                    sheet.saveButton()};
    }
    return s.widgets;
  };

  // Called on Save. Returning true ends the edit. Returning false leaves the error shown and
  // nothing written.
  auto save = [sheetState, &store, careId](FormSheet&) {
    CareSheet& s = *sheetState;
    // Starts from s.form so the dates set by the pickers carry over. The text fields are read
    // fresh.
    CareForm f = s.form;
    f.customerName = s.name->text().toStdString();
    f.phone = s.phone->text().toStdString();
    f.regNo = s.reg->text().toStdString();
    f.vtype = s.type->currentData().toString().toStdString();
    // An empty combo data value, for example no current item, is stored as "car".
    if (f.vtype.empty()) f.vtype = "car";
    f.vehicleDesc = s.desc->text().toStdString();
    // Grouping commas are fine at the counter; the count itself goes on.
    auto count = [](const QLineEdit* e) { return QString(e->text()).remove(QLatin1Char(',')).toStdString(); };
    f.lastServiceKm = count(s.km);
    f.everyMonths = count(s.months);
    f.everyKm = count(s.everyKm);
    f.notes = s.notes->text().toStdString();
    f.remindOn = s.remind->isChecked();
    // The record is looked up again here because it may have been deleted while the sheet was
    // open.
    const CareVehicle* current = careId ? store.cares().byId(*careId) : nullptr;
    if (careId && !current) return true;  // deleted meanwhile: nothing left to save into
    // careFromForm returns nothing when both the customer name and the registration number are
    // missing. The error then focuses the name field.
    std::optional<CareVehicle> record = careFromForm(f, current);
    if (!record) {
      showFieldError(s.error, s.name, t("Enter the customer name or the registration number."));
      return false;
    }
    // An existing record is updated in place. Otherwise a new one is added.
    if (current)
      store.updateCare(*record);
    else
      store.addCare(*record);
    return true;
  };

  FormSheet* sheet = showFormSheet(screen, build, save, editing ? t("Edit customer vehicle") : t("Add a customer vehicle"));
  sheet->setObjectName(QStringLiteral("care.form"));
  // These lines use widgets that build creates, so they run after showFormSheet. Consecutive
  // setTabOrder pairs chain the list, ending at the sheet's Save button.
  for (qsizetype i = 1; i < sheetState->tabOrder.size(); ++i)
    QWidget::setTabOrder(sheetState->tabOrder[i - 1], sheetState->tabOrder[i]);
  // The guard takes its first snapshot now, after the fields are filled, so only later edits count
  // as changes.
  askBeforeDiscarding(sheet, [sheetState] { return sheetState->state(); });
  sheetState->name->setFocus(Qt::OtherFocusReason);
  return sheet;
}

// Asks for the current odometer reading and records a service done today for the vehicle careId,
// passing the reading to the store.
FormSheet* showServicedToday(QWidget* screen, MotorStore& store, int64_t careId) {
  struct Fields {
    QPointer<QLineEdit> km;
    QPointer<QWidget> frame;
  };
  auto fields = std::make_shared<Fields>();
  // Creates the km field on first call only; later calls return the same frame.
  auto build = [fields](FormSheet&) -> QList<QWidget*> {
    if (!fields->frame) {
      fields->km = lineField(QStringLiteral("care.serviced.km"), t("km now"), std::string());
      fields->km->setInputMethodHints(Qt::ImhDigitsOnly);
      markNumberInput(fields->km, false);
      fields->frame = framed(t("km now"), fields->km);
    }
    return {fields->frame.data()};
  };
  auto save = [fields, &store, careId](FormSheet&) {
    const CareVehicle* c = store.cares().byId(careId);
    if (!c) return true;  // deleted meanwhile
    const QString typed = fields->km->text().trimmed();
    // A blank field passes no reading. Otherwise the parsed number is rounded to whole km with
    // llround, so 12345.5 becomes 12346.
    store.careServiced(*c, typed.isEmpty() ? std::nullopt
                                           : std::optional<int64_t>(std::llround(readNumber(typed, false).value)));
    return true;
  };
  FormSheet* sheet = showFormSheet(screen, build, save, t("Serviced today"));
  sheet->setObjectName(QStringLiteral("care.serviced"));
  // The discard snapshot is just the km text. It starts empty, so anything typed counts as a
  // change.
  askBeforeDiscarding(sheet, [fields] { return fields->km ? fields->km->text() : QString(); });
  fields->km->setFocus(Qt::OtherFocusReason);
  return sheet;
}

}  // namespace motors
