/*
 * Opens the start-trip and end-trip sheets and words trip texts for display. In each sheet the
 * build callback creates the fields once into shared state and returns the rows to show, while the
 * save callback clears old errors, refuses an odometer that is not a whole number, and passes the
 * rest to the store. The store's TripProblem is then shown under the field it concerns or, when it
 * belongs to no field, as a message on the sheet. The start sheet shows different rows per
 * purpose, and a change of purpose makes it rebuild.
 */
#include "app/screens/trip_forms.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include <memory>

#include "app/i18n/i18n.h"
#include "app/screens/vehicle_form_kit.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app/widgets/form_sheet.h"
#include "core/store/motor_store.h"
#include "core/trips/authorisation.h"
#include "core/trips/trip_rules.h"

namespace motors {

QString tripPurposeText(const std::string& purpose) { return t(tripPurposeLabel(purpose)); }

// A lapsed certificate is checked first, then zero days left reads as today; otherwise the count
// is substituted, so daysLeft 7 gives "lapses in 7 days".
QString authReminderText(const AuthReminder& r) {
  if (r.stage == AuthReminder::Stage::Lapsed) return t("The dealer's authorisation certificate has lapsed — renew it.");
  if (r.daysLeft == 0) return t("The dealer's authorisation certificate lapses today — renew it.");
  // {n} is replaced after translation, so each translated text must keep the {n} marker.
  return t("The dealer's authorisation certificate lapses in {n} days — renew it.")
      .replace(QStringLiteral("{n}"), QString::number(r.daysLeft));
}

namespace {

// Widgets of the start sheet shared by build and save; QPointer lets a destroyed widget read as
// null.
struct StartState {
  QPointer<QComboBox> purpose;
  QPointer<QLineEdit> note, driver, licence, customer, odometer;
  QPointer<FieldBox> purposeBox, noteBox, driverBox, licenceBox, customerBox, odometerBox;
};

QString problemText(TripProblem p) { return t(tripProblemText(p)); }

// The core words these; listed here so the catalogue carries them.
[[maybe_unused]] const char* const kCoreTexts[] = {
    tr_noop("This vehicle is no longer on record."),
    tr_noop("Only a vehicle in stock or in custody can be taken on a trip."),
    tr_noop("This vehicle is already out on a trip."),
    tr_noop("This vehicle has no open trip."),
    tr_noop("Choose the purpose of the trip."),
    tr_noop("Say what the trip is for."),
    tr_noop("Enter the driver's name."),
    tr_noop("Enter the driving licence number."),
    tr_noop("Enter the customer's name for a test drive."),
    tr_noop("The odometer reading cannot be below 0."),
    tr_noop("The odometer reading is below the vehicle's last reading."),
    tr_noop("The odometer in cannot be below the odometer out."),
    tr_noop("A trip cannot end before it starts."),
    tr_noop("The vehicle was out on another trip at that time."),
    tr_noop("No more trips can be recorded."),
    tr_noop("Test drive"),
    tr_noop("Repair or maintenance"),
    tr_noop("Pollution check"),
    tr_noop("Fitness check"),
    tr_noop("Moving the vehicle"),
    tr_noop("Other"),
};

}  // namespace

FormSheet* showStartTrip(ScreenContext& ctx, QWidget* screen, int64_t vehicleId) {
  MotorStore& store = ctx.app.store();
  const Vehicle* v = store.vehicleById(vehicleId);
  if (!v) return nullptr;
  // The odometer field starts at the vehicle's last known reading, or empty when it has none.
  const QString km = v->km ? QString::number(*v->km) : QString();
  auto form = std::make_shared<StartState>();
  auto build = [form, km](FormSheet& sheet) -> QList<QWidget*> {
    // purposeBox is null only on the first build, so the fields and the purpose connection are
    // made once.
    if (!form->purposeBox) {
      QWidget* body = sheet.body();
      NewFields fresh(body);
      // The first purpose in kTripPurposes is the preset choice.
      std::vector<std::string> purposes(std::begin(kTripPurposes), std::end(kTripPurposes));
      form->purpose = formCombo(QStringLiteral("trip.purpose"), t("Purpose"), purposes, purposes.front(),
                                [](const std::string& p) { return tripPurposeText(p); });
      form->purposeBox = new FieldBox(t("Purpose"), form->purpose, body);
      form->note = formLineEdit(QStringLiteral("trip.note"), t("What for"));
      form->noteBox = new FieldBox(t("What for"), form->note, body);
      form->driver = formLineEdit(QStringLiteral("trip.driver"), t("Driver name"));
      form->driverBox = new FieldBox(t("Driver name"), form->driver, body);
      form->licence = formLineEdit(QStringLiteral("trip.licence"), t("Driving licence no."));
      form->licenceBox = new FieldBox(t("Driving licence no."), form->licence, body);
      form->customer = formLineEdit(QStringLiteral("trip.customer"), t("Customer name"));
      form->customerBox = new FieldBox(t("Customer name"), form->customer, body);
      form->odometer = formNumberEdit(QStringLiteral("trip.odometerOut"), t("Odometer out (km)"), km);
      form->odometerBox = new FieldBox(t("Odometer out (km)"), form->odometer, body);
      fresh.hide();
      // A change of purpose makes the sheet refresh, which runs build again and adds or drops the
      // note and customer rows.
      QObject::connect(form->purpose, &QComboBox::currentIndexChanged, &sheet, [&sheet] { sheet.refresh(); });
    }
    const std::string purpose = comboValue(form->purpose);
    // A test drive shows purpose, driver, licence, customer and odometer; "other" shows the note
    // instead of the customer.
    QList<QWidget*> shown{form->purposeBox};
    if (purpose == "other") shown << form->noteBox;
    shown << form->driverBox << form->licenceBox;
    if (purpose == "test_drive") shown << form->customerBox;
    shown << form->odometerBox;
    return shown;
  };
  auto save = [form, &store, vehicleId](FormSheet& sheet) {
    // Every error box except the purpose is cleared, since the purpose combo is never given an
    // error.
    for (FieldBox* b : {form->noteBox.data(), form->driverBox.data(), form->licenceBox.data(),
                        form->customerBox.data(), form->odometerBox.data()})
      b->setError(QString());
    // A non-numeric odometer is refused here; range checks against earlier readings are left to
    // the store.
    auto km = wholeNumber(form->odometer->text());
    if (!km) {
      form->odometerBox->setError(t("Enter the odometer reading in km."));
      return false;
    }
    TripStart start;
    start.purpose = comboValue(form->purpose);
    // Text in a hidden note or customer field is not sent, so leftovers from an earlier purpose
    // are dropped.
    start.note = start.purpose == "other" ? form->note->text().toStdString() : std::string();
    start.driver = form->driver->text().toStdString();
    start.licence = form->licence->text().toStdString();
    start.customer = start.purpose == "test_drive" ? form->customer->text().toStdString() : std::string();
    start.odometer = *km;
    // The trip starts at the moment of saving, not when the sheet opened.
    start.timeOut = LocalDateTime::now();
    const TripOutcome out = store.startTrip(vehicleId, start);
    switch (out.problem) {
      case TripProblem::None: return true;
      case TripProblem::NoteNeeded: form->noteBox->setError(problemText(out.problem)); return false;
      case TripProblem::NoDriver: form->driverBox->setError(problemText(out.problem)); return false;
      case TripProblem::NoLicence: form->licenceBox->setError(problemText(out.problem)); return false;
      case TripProblem::NoCustomer: form->customerBox->setError(problemText(out.problem)); return false;
      // Both odometer problems fall through to the odometer field; any problem not named here
      // appears as a sheet message.
      case TripProblem::NegativeOdometer:
      case TripProblem::OdometerBack: form->odometerBox->setError(problemText(out.problem)); return false;
      default: sheet.showMessage(problemText(out.problem)); return false;
    }
  };
  FormSheet* sheet = showFormSheet(screen, build, save, t("Start trip") + QStringLiteral(" · ") +
                                                           QString::fromStdString(v->title()));
  sheet->setProperty("formName", QStringLiteral("startTrip"));
  askBeforeDiscarding(sheet);
  return sheet;
}

FormSheet* showEndTrip(ScreenContext& ctx, QWidget* screen, int64_t vehicleId) {
  MotorStore& store = ctx.app.store();
  const Vehicle* v = store.vehicleById(vehicleId);
  const Trip* open = store.openTrip(vehicleId);
  // Null when the vehicle is gone or has no open trip to end.
  if (!v || !open) return nullptr;
  // The out reading is shown as a placeholder so the user sees what the in reading must not be
  // below.
  const QString out = QString::number(open->odometerOut);
  struct EndState {
    QPointer<QLineEdit> odometer;
    QPointer<FieldBox> box;
  };
  auto form = std::make_shared<EndState>();
  auto build = [form, out](FormSheet& sheet) -> QList<QWidget*> {
    if (!form->box) {
      NewFields fresh(sheet.body());
      const QString label = t("Odometer in (km)");
      form->odometer = formNumberEdit(QStringLiteral("trip.odometerIn"), label);
      form->odometer->setPlaceholderText(t("Out at %1 km").arg(out));
      form->box = new FieldBox(label, form->odometer, sheet.body());
      fresh.hide();
    }
    return {form->box};
  };
  auto save = [form, &store, vehicleId](FormSheet& sheet) {
    form->box->setError(QString());
    auto km = wholeNumber(form->odometer->text());
    if (!km) {
      form->box->setError(t("Enter the odometer reading in km."));
      return false;
    }
    // The trip ends at the moment of saving; the store checks the distance and time and reports a
    // problem.
    const TripOutcome result = store.endTrip(vehicleId, *km, LocalDateTime::now());
    switch (result.problem) {
      case TripProblem::None: return true;
      case TripProblem::NegativeOdometer:
      case TripProblem::NegativeDistance: form->box->setError(problemText(result.problem)); return false;
      default: sheet.showMessage(problemText(result.problem)); return false;
    }
  };
  FormSheet* sheet =
      showFormSheet(screen, build, save, t("End trip") + QStringLiteral(" · ") + QString::fromStdString(v->title()));
  sheet->setProperty("formName", QStringLiteral("endTrip"));
  askBeforeDiscarding(sheet);
  return sheet;
}

}  // namespace motors
