/*
 * Turns a job, sale or payment into a WhatsApp share. The shareTargetFor functions look the record
 * up in the app's store, pick the paper to attach and write a translated message with total, paid
 * and balance, adding the online link for jobs and sales when sync is linked. sharePaper then
 * writes that paper as a PDF into a folder under Documents, opens the folder and then the chat
 * link, and reports in the message bar.
 */
#include "app/papers/paper_share.h"

#include <QDir>
#include <QStandardPaths>
#include <QUrl>

#include "app/i18n/i18n.h"
#include "app/platform/url_launcher.h"
#include "app/shell/motors_app.h"
#include "weblink/motor_sync.h"
#include "app/widgets/message_bar.h"
#include "core/care/care.h"
#include "core/figures/accounts.h"
#include "core/format/format.h"
#include "core/store/motor_store.h"
#include "core/workshop/workshop_rules.h"

namespace motors {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
QString m(double rupees) { return q(money(rupees)); }
// An absent or empty name reads as the translated "Customer", so the greeting is never blank.
QString nameOr(const std::optional<std::string>& name) {
  return name && !name->empty() ? q(*name) : t("Customer");
}
// Money paid above the bill is the shop's to give back; the message says so
// rather than showing a negative balance.
QString overpaidLine(double overpaid) { return t("Overpaid %1, to be returned.").arg(m(overpaid)); }
// Falls back to "Vehicles" when the shop has no name, the same fallback the paper header uses.
QString shopName(const MotorStore& store) { return store.shopName().empty() ? t("Vehicles") : q(store.shopName()); }

}  // namespace

std::optional<ShareTarget> shareTargetForJob(const MotorsApp& app, int64_t jobId) {
  const MotorStore& store = app.store();
  const Job* job = store.jobs().byId(jobId);
  if (!job) return std::nullopt;
  const JobAccount bill = jobAccount(store, *job);
  ShareTarget target;
  target.kind = PaperKind::JobBill;
  target.id = jobId;
  target.phone = job->contact ? q(*job->contact) : QString();
  // The bill number falls back to jobNumber(id) when the card has no number of its own, the same
  // rule the bill paper and its file name use.
  target.message = t("Hello %1, your bill %2 from %3: total %4, paid %5, balance %6.")
                       .arg(nameOr(job->customerName), q(job->jobNo ? *job->jobNo : jobNumber(job->id)),
                            shopName(store), m(bill.total), m(bill.paid), m(bill.balance));
  if (bill.showsOverpaid) target.message += QStringLiteral(" ") + overpaidLine(bill.overpaid);
  // The link is asked for only when sync is linked; an empty link adds nothing, so an unlinked
  // shop sends the summary alone.
  const QString link = app.sync().linked() ? app.sync().jobLink(*job) : QString();
  if (!link.isEmpty()) target.message += QStringLiteral("\n") + t("See it online: %1").arg(link);
  return target;
}

std::optional<ShareTarget> shareTargetForSale(const MotorsApp& app, int64_t saleId) {
  const MotorStore& store = app.store();
  const Sale* sale = store.sales().byId(saleId);
  // The vehicle is looked up only once the sale exists; both must exist, else there is no target.
  const Vehicle* vehicle = sale ? store.vehicles().byId(sale->vehicleId) : nullptr;
  if (!sale || !vehicle) return std::nullopt;
  // Figures come from the sale account keyed by the vehicle's id, not from the sale record itself.
  const SaleAccount account = saleAccount(store, vehicle->id);
  ShareTarget target;
  target.kind = PaperKind::SaleReceipt;
  target.id = saleId;
  target.phone = sale->buyerContact ? q(*sale->buyerContact) : QString();
  target.message = t("Hello %1, thank you for buying %2 from %3. Price %4, paid %5, balance %6.")
                       .arg(nameOr(sale->buyerName), q(vehicle->title()), shopName(store), m(account.price),
                            m(account.paid), m(account.balance));
  if (account.showsOverpaid) target.message += QStringLiteral(" ") + overpaidLine(account.overpaid);
  const QString link = app.sync().linked() ? app.sync().vehicleLink(*vehicle) : QString();
  if (!link.isEmpty()) target.message += QStringLiteral("\n") + t("See it online: %1").arg(link);
  return target;
}

std::optional<ShareTarget> shareTargetForPayment(const MotorsApp& app, int64_t paymentId) {
  const MotorStore& store = app.store();
  const Payment* payment = store.payments().byId(paymentId);
  if (!payment) return std::nullopt;
  // A payment points at a vehicle, not a sale: the sale is found through the vehicle, and the
  // target is that sale's receipt, so target.id is the sale id, not the payment id.
  const Sale* sale = store.saleForVehicle(payment->vehicleId);
  const Vehicle* vehicle = store.vehicles().byId(payment->vehicleId);
  if (!sale || !vehicle) return std::nullopt;
  const SaleAccount account = saleAccount(store, vehicle->id);
  ShareTarget target;
  target.kind = PaperKind::SaleReceipt;
  target.id = sale->id;
  target.phone = sale->buyerContact ? q(*sale->buyerContact) : QString();
  // The message names this payment's amount and date but the balance of the whole sale account.
  target.message = t("Hello %1, we received %2 on %3 for %4. Balance now %5. — %6")
                       .arg(nameOr(sale->buyerName), m(payment->amount), q(dateShort(payment->onDate)),
                            q(vehicle->title()), m(account.balance), shopName(store));
  if (account.showsOverpaid) target.message += QStringLiteral(" ") + overpaidLine(account.overpaid);
  return target;
}

QString sharedPapersFolder() {
  QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Where the platform reports no Documents folder, the papers folder goes under the home
  // directory.
  if (docs.isEmpty()) docs = QDir::homePath();
  return QDir(docs).filePath(QStringLiteral("Vehicles papers"));
}

bool sharePaper(QWidget* screen, const MotorsApp& app, const ShareTarget& target) {
  const QString folder = sharedPapersFolder();
  const QString path = QDir(folder).filePath(paperFileName(app.store(), target.kind, target.id));
  QString error;
  // mkpath also succeeds when the folder already exists, so repeated shares reuse it, and a paper
  // with the same file name replaces the earlier PDF.
  if (!QDir().mkpath(folder)) {
    showMessage(screen, t("Could not make the folder %1.").arg(QDir::toNativeSeparators(folder)));
    return false;
  }
  if (!writePaperPdf(app.store(), target.kind, target.id, PaperWidth::A4, path, &error)) {
    showMessage(screen, t("Could not save the paper: %1").arg(error));
    return false;
  }
  // The file manager shows the folder, so the PDF can be attached in the chat.
  openExternalUrl(QUrl::fromLocalFile(folder));
  const std::string link = waLink(target.phone.toStdString(), target.message.toStdString());
  const QString shown = QDir::toNativeSeparators(path);
  // With no chat link the paper is still saved and the call counts as a success; the message asks
  // for the phone number instead.
  if (link.empty()) {
    showMessage(screen, t("Saved %1. Add the customer's phone number to send it on WhatsApp.").arg(shown));
    return true;
  }
  openExternalUrl(QUrl(QString::fromStdString(link)));
  showMessage(screen, t("Saved %1 — attach it in the chat.").arg(shown));
  return true;
}

}  // namespace motors
