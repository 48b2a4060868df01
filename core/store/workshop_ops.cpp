// Job cards, their lines and delivery, and the parts stock with its movements.
#include <cmath>
#include <utility>

#include "core/store/motor_store.h"
#include "core/figures/paise.h"
#include "core/gst/invoices.h"
#include "core/store/stored_copy.h"
#include "core/workshop/workshop_rules.h"

namespace motors {

Job MotorStore::addJob(Job job) {
  job.id = jobs_.nextId();
  job.uid.clear();
  if (job.id == 0) return job;  // no id left: nothing added
  // A job that arrived with a number keeps it.
  if (!job.jobNo || job.jobNo->empty()) job.jobNo = jobNumber(job.id);
  Job added = jobs_.append(std::move(job));
  commit();
  return storedCopy(jobs_, added.id, added);
}

namespace {

long long paise(double rupees) { return std::llround(rupees * 100); }

}  // namespace

bool MotorStore::saveJob(const Job& job) {
  auto i = jobs_.indexOf(job.id);
  if (!i) return false;
  Job& stored = jobs_.edit(*i);
  std::string uid = std::move(stored.uid);
  // The invoice number is the series' to give, never the form's copy.
  std::string invoiceNo = std::move(stored.gst.number);
  OptDate invoiceDate = stored.gst.date;
  stored = job;
  stored.uid = std::move(uid);
  stored.gst.number = std::move(invoiceNo);
  stored.gst.date = invoiceDate;
  commit();
  return true;
}

bool MotorStore::setJobCharges(int64_t jobId, double labour, double discount) {
  auto i = jobs_.indexOf(jobId);
  if (!i || !(labour >= 0) || !(discount >= 0)) return false;
  Job changed = jobs_[*i];
  changed.labourCharge = labour;
  changed.discount = 0;
  // A discount beyond the bill would print a negative total and lower the figures.
  if (paise(discount) > paise(jobTotalOf(changed, jobParts_.items()))) return false;
  Job& stored = jobs_.edit(*i);
  stored.labourCharge = labour;
  stored.discount = discount;
  commit();
  return true;
}

bool MotorStore::setJobStatus(int64_t jobId, const std::string& status) {
  if (jobStatusOf(status) == JobStatus::Delivered) return deliverJob(jobId);
  auto i = jobs_.indexOf(jobId);
  if (!i) return false;
  Job& job = jobs_.edit(*i);
  job.status = status;
  // A cancelled job's invoice stays in the series, marked cancelled.
  if (!job.gst.number.empty()) job.gst.cancelled = jobStatusOf(status) == JobStatus::Cancelled;
  commit();
  return true;
}

bool MotorStore::recordJobPayment(int64_t jobId, double amount, std::optional<std::string> mode) {
  auto i = jobs_.indexOf(jobId);
  if (!i) return false;
  Job& job = jobs_.edit(*i);
  job.paid += amount;
  // Nothing received (a ready job handed over with no balance) leaves no entry.
  if (amount != 0) {
    JobPayment payment;
    payment.amount = amount;
    if (mode && !mode->empty()) payment.mode = std::move(mode);
    payment.onDate = LocalDateTime::now();
    job.payments.push_back(std::move(payment));
  }
  // Taking the payment of a finished job hands the vehicle over.
  if (jobStatusOf(job.status) == JobStatus::Ready) return deliverJob(jobId);
  commit();
  return true;
}

bool MotorStore::jobLocked(const Job& job) const {
  // A GST shop's bill is its tax invoice: the tax is owed as well.
  double total = jobTotal(job);
  if (auto inv = gst::jobInvoice(*this, job); inv && total > 0) total = rupeesOf(inv->bill.total);
  return job.status == "delivered" && !jobShowsBalanceDue(total, job.paid);
}

bool MotorStore::reopenJob(int64_t jobId) {
  auto i = jobs_.indexOf(jobId);
  if (!i || !jobLocked(jobs_[*i])) return false;
  jobs_.edit(*i).status = "ready";
  commit();
  return true;
}

bool MotorStore::deliverJob(int64_t jobId) {
  auto i = jobs_.indexOf(jobId);
  if (!i) return false;
  Job& job = jobs_.edit(*i);
  job.status = statusText(JobStatus::Delivered);
  // A job delivered again keeps the day it first left.
  if (!job.outDate) job.outDate = LocalDateTime::now();
  job.gst.cancelled = false;
  issueIfDue(job.gst, job.outDate);
  Job delivered = job;
  careFromJob(delivered);
  commit();
  return true;
}

bool MotorStore::deleteJob(int64_t jobId) {
  // Stock issued to the job stays issued; its movements remain as history.
  if (const Job* j = jobs_.byId(jobId)) keepCancelled(j->gst);
  size_t removed = jobs_.removeIf([&](const Job& j) { return j.id == jobId; });
  removed += jobParts_.removeIf([&](const JobPart& l) { return l.jobId == jobId; });
  if (removed == 0) return false;
  commit();
  return true;
}

std::vector<JobPart> MotorStore::partsForJob(int64_t jobId) const {
  std::vector<JobPart> out;
  for (const auto& l : jobParts_)
    if (l.jobId == jobId) out.push_back(l);
  return out;
}

double MotorStore::jobTotal(const Job& job) const { return jobTotalOf(job, jobParts_.items()); }

double MotorStore::jobProfit(const Job& job) const { return jobProfitOf(job, jobParts_.items()); }

JobPart MotorStore::addJobPart(JobPart line, std::optional<int64_t> stockPartId) {
  line.id = jobParts_.nextId();
  line.uid.clear();
  if (stockPartId && parts_.indexOf(*stockPartId) && !partMoves_.idsLeft(1)) line.id = 0;
  if (line.id == 0) return line;  // no id left: nothing added
  JobPart added = jobParts_.append(std::move(line));
  if (stockPartId && parts_.indexOf(*stockPartId)) {
    // The job is named by its local id in the note; the movement's jobId stays empty.
    movePart(*stockPartId, "issue", added.qty, added.cost, std::nullopt, "Job " + std::to_string(added.jobId));
  } else {
    commit();
  }
  return storedCopy(jobParts_, added.id, added);
}

bool MotorStore::deleteJobPart(int64_t lineId) {
  // Nothing goes back to stock: the issue movement stays.
  if (jobParts_.removeIf([&](const JobPart& l) { return l.id == lineId; }) == 0) return false;
  commit();
  return true;
}

Part MotorStore::addPart(Part part) {
  part.id = parts_.nextId();
  part.uid.clear();
  if (part.id == 0) return part;  // no id left: nothing added
  Part added = parts_.append(std::move(part));
  commit();
  return storedCopy(parts_, added.id, added);
}

bool MotorStore::savePart(const Part& part) {
  auto i = parts_.indexOf(part.id);
  if (!i) return false;
  Part& stored = parts_.edit(*i);
  std::string uid = std::move(stored.uid);
  stored = part;
  stored.uid = std::move(uid);
  commit();
  return true;
}

bool MotorStore::deletePart(int64_t partId) {
  // Movements, job lines, order lines and enquiries keep naming the part.
  if (parts_.removeIf([&](const Part& p) { return p.id == partId; }) == 0) return false;
  commit();
  return true;
}

void MotorStore::movePart(int64_t partId, const std::string& mtype, double qty, double rate,
                          std::optional<std::string> party, std::optional<std::string> note) {
  if (recordMove(partId, mtype, qty, rate, std::move(party), std::move(note))) commit();
}

std::optional<PartMove> MotorStore::recordMove(int64_t partId, const std::string& mtype, double qty, double rate,
                                               std::optional<std::string> party, std::optional<std::string> note) {
  auto i = parts_.indexOf(partId);
  if (!i) return std::nullopt;
  PartMove move;
  move.id = partMoves_.nextId();
  if (move.id == 0) return std::nullopt;  // no id left: the stock stays as its movements say
  move.partId = partId;
  move.mtype = mtype;
  move.qty = qty;
  move.rate = rate;
  move.party = std::move(party);
  move.note = std::move(note);
  move.onDate = LocalDateTime::now();
  if (mtype == "sale") issueIfDue(move.gst, move.onDate);
  PartMove made = partMoves_.append(std::move(move));

  Part& part = parts_.edit(*i);
  part.stock += moveAddsStock(mtype) ? qty : -qty;
  if (part.stock < 0) part.stock = 0;
  return made;
}

bool MotorStore::sellPartOrder(int64_t enquiryId) {
  auto e = enquiries_.indexOf(enquiryId);
  if (!e) return false;
  const Enquiry& order = enquiries_[*e];
  if (!order.partId) return false;
  const Part* part = parts_.byId(*order.partId);
  // A deleted part leaves the order open; a closed order was sold already.
  if (part == nullptr || order.status == "closed") return false;
  if (!partMoves_.idsLeft(1)) return false;
  Enquiry& closed = enquiries_.edit(*e);
  closed.status = "closed";
  movePart(part->id, "sale", closed.qty, part->sellPrice, closed.name ? closed.name : closed.contact,
           "Showroom order");
  return true;
}

}  // namespace motors
