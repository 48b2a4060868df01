// The workshop and buying from the command line: job cards, parts stock,
// purchase orders, vendors and expenses, listed in the order the app shows
// them, plus the few actions worth running without the app.
#include <cstdio>
#include <string>

#include "core/json/json_writer.h"
#include "core/format/format.h"
#include "core/json/read_rules.h"
#include "core/workshop/buying.h"
#include "core/workshop/workshop_rules.h"
#include "tools/motorsctl/cli.h"

namespace motors::cli {
namespace {

// Buffered output is only pushed out here, so a failed write to standard output becomes fflush's
// nonzero result and a failing exit code instead of going unnoticed; each listing command ends
// with it.
int printed() { return std::fflush(stdout) == 0 ? 0 : fail("could not write to standard output"); }

// Writes one record and a newline, giving one JSON object per line; the results of fwrite and
// fputc are not checked here but left to the final flush in printed().
void printLine(const std::string& json) {
  std::fwrite(json.data(), 1, json.size(), stdout);
  std::fputc('\n', stdout);
}

// Takes exactly one argument that parses as a whole number above zero: "7" gives 7, while "0",
// "-3", "abc" or two arguments give nullopt, and callers turn that into their usage message.
std::optional<int64_t> idArg(const Context& c) {
  if (c.args.size() != 1) return std::nullopt;
  auto id = parseIntText(c.args[0]);
  if (!id || *id <= 0) return std::nullopt;
  return id;
}

// Lists job cards in the order serviceListOrder returns, one JSON line each. The count of lines
// comes from partsForJob and the total from jobTotal, so both are worked out from the store and
// not read off the job.
int jobsCmd(Context& c) {
  if (!c.args.empty()) return fail("usage: jobs");
  const MotorStore& s = *c.store;
  std::string line;
  for (const Job* j : serviceListOrder(s.jobs().items())) {
    // The buffer is reused across jobs, so it is emptied before a new writer fills it; otherwise
    // each line would start with the previous job's text.
    line.clear();
    JsonWriter w(line);
    w.beginObject();
    w.field("id", j->id);
    w.field("jobNo", j->jobNo);
    w.field("status", j->status);
    w.field("customer", j->customerName);
    w.field("reg", j->vehicleReg);
    w.field("lines", static_cast<int64_t>(s.partsForJob(j->id).size()));
    w.field("total", s.jobTotal(*j));
    w.field("paid", j->paid);
    w.field("outDate", dateStr(j->outDate));
    w.endObject();
    printLine(line);
  }
  return printed();
}

// Marks the job delivered through the store and saves. A false result from deliverJob is reported
// as an unknown id; if saving fails it returns 1 with no message of its own here.
int deliverJobCmd(Context& c) {
  auto id = idArg(c);
  if (!id) return fail("usage: deliver-job JOB_ID");
  if (!c.store->deliverJob(*id)) return fail("no job card has id " + c.args[0]);
  if (!finishWrites(*c.store)) return 1;
  // The confirmation goes to standard error so standard output carries no text; the job is looked
  // up again by id after delivery, and a job with no number prints an empty name.
  std::fprintf(stderr, "Delivered %s.\n", c.store->jobs().byId(*id)->jobNo.value_or("").c_str());
  return 0;
}

// Lists parts in partsListOrder with a low flag from isLowStock and the vendor's name resolved
// from its id. The summary of type count, stock value at cost and low count goes to standard
// error, so standard output stays pure JSON lines.
int partsCmd(Context& c) {
  if (!c.args.empty()) return fail("usage: parts");
  const MotorStore& s = *c.store;
  std::string line;
  for (const Part* p : partsListOrder(s.parts().items())) {
    line.clear();
    JsonWriter w(line);
    w.beginObject();
    w.field("id", p->id);
    w.field("name", p->name);
    w.field("stock", p->stock);
    w.field("reorderLevel", p->reorderLevel);
    w.field("low", isLowStock(*p));
    w.field("costPrice", p->costPrice);
    w.field("sellPrice", p->sellPrice);
    w.field("vendor", s.vendorName(p->vendorId));
    w.endObject();
    printLine(line);
  }
  std::fprintf(stderr, "%zu part types, stock value %s at cost, %zu low\n", s.parts().size(),
               money(stockValue(s.parts().items())).c_str(), lowStockCount(s.parts().items()));
  return printed();
}

// Each purchase order becomes one JSON object with its line items nested as an array from
// linesForPO, followed by the total from poTotal.
int posCmd(Context& c) {
  if (!c.args.empty()) return fail("usage: pos");
  const MotorStore& s = *c.store;
  std::string line;
  for (const PurchaseOrder* o : purchaseListOrder(s.purchaseOrders().items())) {
    line.clear();
    JsonWriter w(line);
    w.beginObject();
    w.field("id", o->id);
    w.field("poNo", o->poNo);
    w.field("status", o->status);
    w.field("auto", o->isAuto);
    w.field("vendor", s.vendorName(o->vendorId));
    w.field("date", dateStr(o->date));
    w.key("lines");
    w.beginArray();
    for (const POLine& l : s.linesForPO(o->id)) {
      w.beginObject();
      w.field("name", l.name);
      w.field("partId", l.partId);
      w.field("qty", l.qty);
      w.field("rate", l.rate);
      w.endObject();
    }
    w.endArray();
    w.field("total", s.poTotal(*o));
    w.endObject();
    printLine(line);
  }
  return printed();
}

// Counts the ids generateAutoPO will need before calling it, one order per group and one line per
// part in a group: two groups holding 3 and 1 parts need 2 order ids and 4 line ids. If either
// table cannot supply them, nothing is created.
int autoPOCmd(Context& c) {
  if (!c.args.empty()) return fail("usage: auto-po");
  size_t orders = 0, lines = 0;
  for (const auto& g : autoPOGroups(c.store->parts().items())) {
    ++orders;
    lines += g.parts.size();
  }
  if (!c.store->purchaseOrders().idsLeft(orders)) return noIdLeft("purchaseOrders");
  if (!c.store->poLines().idsLeft(lines)) return noIdLeft("poLines");
  int n = c.store->generateAutoPO();
  // When n is 0 nothing was created, so there is nothing to save.
  if (n > 0 && !finishWrites(*c.store)) return 1;
  // The format is chosen at run time; the all-above text has no conversion, so the trailing n is
  // simply not used.
  std::fprintf(stderr, n == 0 ? "All parts are above reorder level.\n" : "Created %d draft PO(s) from low stock.\n",
               n);
  return 0;
}

// Refuses an unknown id or an order whose status poCanReceive rejects, then asks for confirmation
// unless --yes was given, since receiving adds every line quantity to stock.
int receivePOCmd(Context& c) {
  auto id = idArg(c);
  if (!id) return fail("usage: receive-po PO_ID");
  const PurchaseOrder* po = c.store->purchaseOrders().byId(*id);
  if (po == nullptr) return fail("no purchase order has id " + c.args[0]);
  if (!poCanReceive(po->status)) return fail(po->poNo.value_or("the order") + " is " + po->status + "; nothing received");
  // The order number is copied once and used for both the prompt and the final message, rather
  // than reading po again after receivePO has changed the store.
  std::string no = po->poNo.value_or("");
  if (!c.yes && !confirm("Receive " + no + "? This adds each line item quantity to your parts stock.")) {
    std::fprintf(stderr, "Nothing changed.\n");
    return 1;
  }
  // The store can still refuse the receipt, and in that case nothing is saved.
  if (!c.store->receivePO(*id)) return fail("nothing received");
  if (!finishWrites(*c.store)) return 1;
  std::fprintf(stderr, "Received %s.\n", no.c_str());
  return 0;
}

// One JSON line per vendor in vendorsListOrder; partsForVendor already returns a count, which is
// written out as a 64-bit integer.
int vendorsCmd(Context& c) {
  if (!c.args.empty()) return fail("usage: vendors");
  const MotorStore& s = *c.store;
  std::string line;
  for (const Vendor* v : vendorsListOrder(s.vendors().items())) {
    line.clear();
    JsonWriter w(line);
    w.beginObject();
    w.field("id", v->id);
    w.field("name", v->name);
    w.field("phone", v->phone);
    w.field("parts", static_cast<int64_t>(s.partsForVendor(v->id)));
    w.endObject();
    printLine(line);
  }
  return printed();
}

// One JSON line per expense in expensesListOrder; the note is written as stored.
int expensesCmd(Context& c) {
  if (!c.args.empty()) return fail("usage: expenses");
  std::string line;
  for (const Expense* e : expensesListOrder(c.store->expenses().items())) {
    line.clear();
    JsonWriter w(line);
    w.beginObject();
    w.field("id", e->id);
    w.field("date", dateStr(e->onDate));
    w.field("category", e->category);
    w.field("amount", e->amount);
    w.field("note", e->note);
    w.endObject();
    printLine(line);
  }
  return printed();
}

// Registration runs during static initialisation. The && chain stops at the first false result, so
// a refused registration leaves every later command here unregistered. Only the listing commands
// carry kReadOnly.
const bool registered =
    registerCommand({"jobs", "jobs                  job cards in service-list order (JSON lines)", jobsCmd, kReadOnly}) &&
    registerCommand({"deliver-job", "deliver-job JOB_ID    hand a job over (first delivery date kept)", deliverJobCmd}) &&
    registerCommand({"parts", "parts                 parts, low stock first (JSON lines)", partsCmd, kReadOnly}) &&
    registerCommand({"pos", "pos                   purchase orders with their lines (JSON lines)", posCmd, kReadOnly}) &&
    registerCommand({"auto-po", "auto-po               draft purchase orders for every low part", autoPOCmd}) &&
    registerCommand({"receive-po", "receive-po PO_ID      add an order's lines to stock (asks unless --yes)",
                     receivePOCmd}) &&
    registerCommand({"vendors", "vendors               vendors by name (JSON lines)", vendorsCmd, kReadOnly}) &&
    registerCommand({"expenses", "expenses              expenses, newest first (JSON lines)", expensesCmd, kReadOnly});

}  // namespace
}  // namespace motors::cli
