/*
 * Builds the job-card forms and the actions around them, each form handing its save lambda to
 * openFormSheet, where true closes the sheet and false keeps it open with an error shown. Forms
 * that change an existing job look the job up again at save time, because it may have been deleted
 * or delivered and paid while the sheet was open. Refusals from the store's checks are put on the
 * field they concern. The status message builds a chat link from the job's contact, the sync's
 * public job link and the shop name.
 */
#include "app/screens/job_forms.h"

#include <QComboBox>
#include <QUrl>

#include "app/i18n/i18n.h"
#include "app/papers/shop_papers.h"
#include "app/platform/url_launcher.h"
#include "app/screens/gst_code_fields.h"
#include "app/screens/list_pieces.h"
#include "app/screens/part_picker.h"
#include "app/screens/workshop_forms.h"
#include "app/shell/motors_app.h"
#include "weblink/motor_sync.h"
#include "app/widgets/form_sheet.h"
#include "app/widgets/message_bar.h"
#include "core/care/care.h"
#include "core/format/format.h"
#include "core/records/new_records.h"
#include "core/store/motor_store.h"
#include "core/vehicles/sale_figures.h"
#include "core/workshop/workshop_rules.h"
#include "core/records/field_checks.h"

namespace motors {

namespace {

// A whole number typed with or without grouping commas; absent otherwise.
std::optional<int64_t> wholeNumber(const QString& text) {
  // Commas are dropped before parsing, so "1,20,000" reads as 120000, while "12.5" or a blank
  // field fails toLongLong and gives no value.
  QString digits = text.trimmed();
  digits.remove(QLatin1Char(','));
  bool ok = false;
  const qlonglong n = digits.toLongLong(&ok);
  return ok ? std::optional<int64_t>(n) : std::nullopt;
}

}  // namespace

FormSheet* openNewJobForm(QWidget* screen, MotorStore& store) {
  auto* customer = textField(t("Customer name"), QStringLiteral("job.customer"));
  auto* contact = textField(t("Contact"), QStringLiteral("job.contact"));
  auto* reg = textField(t("Vehicle registration"), QStringLiteral("job.reg"));
  auto* desc = textField(t("Vehicle (make/model)"), QStringLiteral("job.vehicle"));
  auto* odometer = numberField(t("Odometer (km)"), QStringLiteral("job.odometer"), {}, false);
  auto* complaints = multiLineField(t("Complaints / work requested"), QStringLiteral("job.complaints"));
  auto* labour = moneyField(t("Labour charge (can edit later)"), QStringLiteral("job.labour"));
  const QList<FormField*> fields{customer, contact, reg, desc, odometer, complaints, labour};
  const QList<QWidget*> rows(fields.begin(), fields.end());
  return openFormSheet(screen, t("New job card"), rows, fields, [=, &store]() {
    Job job = newJob(LocalDateTime::now());
    job.customerName = optionalText(customer);
    job.contact = optionalText(contact);
    job.vehicleReg = optionalText(reg);
    // Only the three identity fields are set before the check, and any problem it reports is shown
    // at the customer field.
    if (const FieldCheck problem = checkJob(job)) {
      customer->setError(t(problem->message.data()));
      return false;
    }
    job.vehicleDesc = optionalText(desc);
    // A blank or non-whole odometer entry stores no reading at all rather than zero.
    job.odometer = wholeNumber(odometer->text());
    job.complaints = optionalText(complaints);
    job.labourCharge = fieldNumber(labour);
    store.addJob(job);
    return true;
  });
}

FormSheet* openJobLineForm(QWidget* screen, MotorStore& store, int64_t jobId) {
  // Returning null before building anything means no sheet opens for a missing job.
  if (!store.jobs().byId(jobId)) return nullptr;
  auto* from = partChoiceField(t("From stock (optional)"), QStringLiteral("line.part"), store);
  auto* name = textField(t("Item name"), QStringLiteral("line.name"));
  auto* qty = numberField(t("Qty"), QStringLiteral("line.qty"), QStringLiteral("1"), true);
  auto* rate = moneyField(t("Sell rate"), QStringLiteral("line.rate"));
  auto* cost = moneyField(t("Our cost (for margin)"), QStringLiteral("line.cost"));
  // Picking a part fills in what the part says; the free item leaves the fields alone.
  QObject::connect(from->combo(), &QComboBox::currentIndexChanged, name, [=, &store](int) {
    const QVariant id = from->combo()->currentData();
    if (!id.isValid()) return;
    if (const Part* p = store.parts().byId(id.toLongLong())) {
      name->setText(qs(p->name));
      rate->setText(wholeText(p->sellPrice));
      cost->setText(wholeText(p->costPrice));
    }
  });
  QList<FormField*> fields{from, name, qty, rate, cost};
  // Qty and rate share one row, while the fields list keeps them apart so each is read and checked
  // on its own.
  QList<QWidget*> rows{from, name, besideEachOther(qty, rate), cost};
  // Blank codes take the stock part's, then the shop's defaults.
  std::optional<GstCodeFields> gstFields;
  // The GST code fields exist only when the store has GST turned on; without them no code is set
  // on the line.
  if (store.gstActive()) {
    gstFields = GstCodeFields::make(QStringLiteral("line"), GstCode{});
    gstFields->addTo(rows, fields);
  }
  return openFormSheet(screen, t("Add part / item"), rows, fields, [=, &store]() {
    const auto itemName = optionalText(name);
    // A throwaway line holding just the name is checked first, so a name error is shown before any
    // GST code is read.
    JobPart typed;
    typed.name = itemName.value_or("");
    if (const FieldCheck problem = checkJobLine(typed)) {
      name->setError(t(problem->message.data()));
      return false;
    }
    std::optional<GstCode> code;
    // When the GST fields cannot be read the sheet stays open and nothing is saved.
    if (gstFields && !(code = gstFields->read())) return false;
    // The job is fetched again here because it may have gone or been locked while the sheet was
    // open.
    const Job* job = store.jobs().byId(jobId);
    if (!job) return recordGone(screen);
    if (store.jobLocked(*job)) return jobLockedNow(screen);
    JobPart line;
    line.jobId = jobId;
    const QVariant partId = from->combo()->currentData();
    if (partId.isValid()) line.partId = partId.toLongLong();
    line.name = *itemName;
    line.qty = fieldNumber(qty);
    // A quantity of zero becomes one, so a line never has quantity zero; other values pass through
    // unchanged.
    if (line.qty == 0) line.qty = 1;
    line.rate = fieldNumber(rate);
    line.cost = fieldNumber(cost);
    if (code) line.gst = *code;
    store.addJobPart(line, line.partId);
    return true;
  });
}

FormSheet* openLabourForm(QWidget* screen, MotorStore& store, int64_t jobId) {
  const Job* job = store.jobs().byId(jobId);
  if (!job) return nullptr;
  // Both fields start from the job's current labour and discount.
  auto* labour = moneyField(t("Labour charge"), QStringLiteral("labour.charge"), wholeText(job->labourCharge));
  auto* discount = moneyField(t("Discount"), QStringLiteral("labour.discount"), wholeText(job->discount));
  const QList<FormField*> fields{labour, discount};
  const QList<QWidget*> rows{labour, discount};
  return openFormSheet(screen, t("Edit labour / discount"), rows, fields, [=, &store]() {
    const Job* now = store.jobs().byId(jobId);
    if (!now) return recordGone(screen);
    if (store.jobLocked(*now)) return jobLockedNow(screen);
    const double labourTyped = fieldNumber(labour);
    // The store applies the charges itself and returns false on refusal; the only refusal reported
    // here is the discount.
    if (store.setJobCharges(jobId, labourTyped, fieldNumber(discount))) return true;
    // The bill before the discount: the labour typed and the lines as they stand.
    Job undiscounted = *now;
    // Using a copy with the typed labour and a zero discount makes the quoted amount reflect what
    // was just typed, not the stored labour.
    undiscounted.labourCharge = labourTyped;
    undiscounted.discount = 0;
    discount->setError(t("The discount cannot be more than the bill ({amount}).")
                           .replace(QStringLiteral("{amount}"), qs(money(store.jobTotal(undiscounted)))));
    return false;
  });
}

FormSheet* openJobPaymentForm(QWidget* screen, MotorStore& store, int64_t jobId) {
  const Job* job = store.jobs().byId(jobId);
  if (!job) return nullptr;
  // The amount is prefilled from the job's total and what has already been paid.
  const double offered = jobPaymentPrefill(store.jobTotal(*job), job->paid);
  auto* amount = moneyField(t("Amount received"), QStringLiteral("payment.amount"), wholeText(offered));
  QList<std::pair<QString, QVariant>> modes;
  // Modes are offered in the order of kSalePayModes, and the first one is preselected.
  for (const std::string& m : kSalePayModes) modes.append({payModeText(m), qs(m)});
  auto* mode = choiceField(t("Payment mode"), QStringLiteral("payment.mode"), modes, 0);
  const QList<FormField*> fields{amount, mode};
  return openFormSheet(screen, t("Record payment"), {amount, mode}, fields, [=, &store]() {
    const Job* now = store.jobs().byId(jobId);
    if (!now) return recordGone(screen);
    if (store.jobLocked(*now)) return jobLockedNow(screen);
    const double value = fieldNumber(amount);
    // A ready job is handed over with its payment.
    store.recordJobPayment(jobId, value, mode->combo()->currentData().toString().toStdString());
    return true;
  });
}

bool removeJobLine(MotorStore& store, int64_t lineId) {
  // What was issued for the line goes back on the shelf, with the movement to show it.
  return !store.removeJobLine(lineId).empty();
}

bool jobLockedNow(QWidget* screen) {
  // Save lambdas return this value directly, so the sheet closes instead of holding edits that
  // cannot be saved.
  showMessage(screen, t("This job is delivered and paid. Reopen it to make changes."));
  return true;
}

QString jobStatusLink(const MotorsApp& app, int64_t jobId) {
  const MotorStore& store = app.store();
  const Job* job = store.jobs().byId(jobId);
  // A missing job, a missing contact and an empty contact all give an empty link, so no message is
  // built without a number to send it to.
  if (!job || !job->contact || job->contact->empty()) return {};
  const QString link = app.sync().jobLink(*job);
  if (link.isEmpty()) return {};
  QString vehicle;
  // The make/model is preferred over the registration; with neither, the vehicle placeholder
  // becomes empty.
  if (job->vehicleDesc)
    vehicle = qs(*job->vehicleDesc);
  else if (job->vehicleReg)
    vehicle = qs(*job->vehicleReg);
  QString text = t("Namaste {name}, the status and bill of your {vehicle} at {shop}: {link}");
  // A job without a customer name leaves the name placeholder empty rather than leaving the brace
  // text in.
  text.replace(QStringLiteral("{name}"), job->customerName ? qs(*job->customerName) : QString())
      .replace(QStringLiteral("{vehicle}"), vehicle)
      .replace(QStringLiteral("{shop}"), qs(store.shopName()))
      .replace(QStringLiteral("{link}"), link);
  // The finished text is passed to waLink with the job's contact to form the chat link.
  return qs(waLink(*job->contact, text.toStdString()));
}

bool sendJobStatus(const MotorsApp& app, int64_t jobId) {
  const QString link = jobStatusLink(app, jobId);
  // Without a link nothing is opened and false is returned.
  if (link.isEmpty()) return false;
  return openExternalUrl(QUrl(link));
}

}  // namespace motors
