// Removals that hand back what they took, and putting it back.
#include <algorithm>
#include <string>
#include <utility>

#include "core/store/motor_store.h"
#include "core/workshop/workshop_rules.h"

namespace motors {

namespace {

// Takes every record matching pred out of list, in list order.
template <class T, class Pred>
std::vector<T> takeOut(const RecordList<T>& list, Pred pred) {
  std::vector<T> out;
  for (const T& r : list)
    if (pred(r)) out.push_back(r);
  return out;
}

template <class T>
bool idsFree(const RecordList<T>& list, const std::vector<T>& records) {
  return std::none_of(records.begin(), records.end(), [&](const T& r) { return list.byId(r.id) != nullptr; });
}

}  // namespace

// Copies the job and its lines before removing anything, so the Removal holds them whole. An
// unknown id gives an empty Removal and no commit; a job without lines still removes the job.
Removal MotorStore::removeJob(int64_t jobId) {
  Removal r;
  // takeOut copies and leaves the list untouched; the records leave the list only through the
  // removeIf calls below, which also drop their cached texts.
  r.jobs = takeOut(jobs_, [&](const Job& j) { return j.id == jobId; });
  if (r.jobs.empty()) return r;
  r.jobParts = takeOut(jobParts_, [&](const JobPart& l) { return l.jobId == jobId; });
  // The bill's number is kept among the cancelled ones; undoRemoval erases entries with this
  // number from gst_.cancelled when the job comes back.
  keepCancelled(r.jobs.front().gst);
  jobs_.removeIf([&](const Job& j) { return j.id == jobId; });
  jobParts_.removeIf([&](const JobPart& l) { return l.jobId == jobId; });
  commit();
  return r;
}

// Only the line goes; its job stays. The Removal also carries the stock movement made here, so
// undoRemoval can reverse it.
Removal MotorStore::removeJobLine(int64_t lineId) {
  Removal r;
  r.jobParts = takeOut(jobParts_, [&](const JobPart& l) { return l.id == lineId; });
  if (r.jobParts.empty()) return r;
  // line refers into r.jobParts, which nothing below changes, so it stays valid through the
  // push_back onto r.moves.
  const JobPart& line = r.jobParts.front();
  // What was issued for the line goes back on the shelf, with the movement to show it.
  if (line.partId)
    if (auto move = recordMove(*line.partId, "return", line.qty, line.cost, std::nullopt,
                               "Job " + std::to_string(line.jobId)))
      r.moves.push_back(*move);
  jobParts_.removeIf([&](const JobPart& l) { return l.id == lineId; });
  commit();
  return r;
}

// Takes the order and every line whose poId matches. Unlike a job line, no stock movement is
// recorded.
Removal MotorStore::removePO(int64_t poId) {
  Removal r;
  r.purchaseOrders = takeOut(purchaseOrders_, [&](const PurchaseOrder& p) { return p.id == poId; });
  if (r.purchaseOrders.empty()) return r;
  r.poLines = takeOut(poLines_, [&](const POLine& l) { return l.poId == poId; });
  purchaseOrders_.removeIf([&](const PurchaseOrder& p) { return p.id == poId; });
  poLines_.removeIf([&](const POLine& l) { return l.poId == poId; });
  commit();
  return r;
}

Removal MotorStore::removePOLine(int64_t lineId) {
  Removal r;
  r.poLines = takeOut(poLines_, [&](const POLine& l) { return l.id == lineId; });
  if (r.poLines.empty()) return r;
  poLines_.removeIf([&](const POLine& l) { return l.id == lineId; });
  commit();
  return r;
}

Removal MotorStore::removeExpense(int64_t expenseId) {
  Removal r;
  r.expenses = takeOut(expenses_, [&](const Expense& e) { return e.id == expenseId; });
  if (r.expenses.empty()) return r;
  expenses_.removeIf([&](const Expense& e) { return e.id == expenseId; });
  commit();
  return r;
}

Removal MotorStore::removePart(int64_t partId) {
  Removal r;
  r.parts = takeOut(parts_, [&](const Part& p) { return p.id == partId; });
  if (r.parts.empty()) return r;
  parts_.removeIf([&](const Part& p) { return p.id == partId; });
  commit();
  return r;
}

// The care record takes its reminders (matched by careId) with it, and undoRemoval puts both back.
Removal MotorStore::removeCare(int64_t careId) {
  Removal r;
  r.cares = takeOut(cares_, [&](const CareVehicle& c) { return c.id == careId; });
  if (r.cares.empty()) return r;
  r.reminders = takeOut(reminders_, [&](const Reminder& m) { return m.careId == careId; });
  cares_.removeIf([&](const CareVehicle& c) { return c.id == careId; });
  reminders_.removeIf([&](const Reminder& m) { return m.careId == careId; });
  commit();
  return r;
}

// Every check runs before any insert, so a refused undo leaves the store unchanged. It is refused
// when any id is taken again or a line's job or order is neither stored nor in the Removal. A
// Removal holding only moves counts as empty here.
bool MotorStore::undoRemoval(const Removal& r) {
  if (r.empty()) return false;
  if (!idsFree(jobs_, r.jobs) || !idsFree(jobParts_, r.jobParts) || !idsFree(purchaseOrders_, r.purchaseOrders) ||
      !idsFree(poLines_, r.poLines) || !idsFree(expenses_, r.expenses) || !idsFree(parts_, r.parts) ||
      !idsFree(cares_, r.cares) || !idsFree(reminders_, r.reminders))
    return false;
  // Lines come back only to the job or order they belong to.
  for (const JobPart& l : r.jobParts)
    if (!jobs_.byId(l.jobId) &&
        std::none_of(r.jobs.begin(), r.jobs.end(), [&](const Job& j) { return j.id == l.jobId; }))
      return false;
  for (const POLine& l : r.poLines)
    if (!purchaseOrders_.byId(l.poId) &&
        std::none_of(r.purchaseOrders.begin(), r.purchaseOrders.end(),
                     [&](const PurchaseOrder& p) { return p.id == l.poId; }))
      return false;

  // insertById puts each record where its id belongs, so a list whose ids ascended still does and
  // keeps its search by halves.
  for (const Part& p : r.parts) parts_.insertById(p);
  for (const Job& j : r.jobs) {
    jobs_.insertById(j);
    // The bill is back: its number is no longer a cancelled one.
    std::erase_if(gst_.cancelled, [&](const CancelledInvoice& c) { return c.number == j.gst.number; });
  }
  for (const JobPart& l : r.jobParts) jobParts_.insertById(l);
  for (const PurchaseOrder& p : r.purchaseOrders) purchaseOrders_.insertById(p);
  for (const POLine& l : r.poLines) poLines_.insertById(l);
  for (const Expense& e : r.expenses) expenses_.insertById(e);
  for (const CareVehicle& c : r.cares) cares_.insertById(c);
  for (const Reminder& m : r.reminders) reminders_.insertById(m);
  // The removal's own movements go, and so does what they did to stock.
  for (auto m = r.moves.rbegin(); m != r.moves.rend(); ++m) {
    if (!partMoves_.byId(m->id)) continue;
    partMoves_.removeIf([&](const PartMove& x) { return x.id == m->id; });
    if (auto i = parts_.indexOf(m->partId)) {
      Part& part = parts_.edit(*i);
      part.stock -= moveAddsStock(m->mtype) ? m->qty : -m->qty;
      if (part.stock < 0) part.stock = 0;
    }
  }
  // One commit covers every insert, the erased cancelled numbers and the stock edits.
  commit();
  return true;
}

}  // namespace motors
