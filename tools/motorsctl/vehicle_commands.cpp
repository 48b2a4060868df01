// Vehicle stock, sales, payments and custody from the command line.
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/figures/accounts.h"
#include "core/figures/kpis.h"
#include "core/format/format.h"
#include "core/figures/lists.h"
#include "core/json/json_writer.h"
#include "core/json/read_rules.h"
#include "core/vehicles/custody.h"
#include "core/vehicles/sale_figures.h"
#include "core/records/field_checks.h"
#include "core/records/statuses.h"
#include "tools/motorsctl/cli.h"

namespace motors::cli {
namespace {

// A failed write to standard output shows up here as fflush's result and becomes a failing exit
// code.
int printed() { return std::fflush(stdout) == 0 ? 0 : fail("could not write to standard output"); }

// One record per line; write errors are left to the final flush in printed().
void printLine(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

// Positional arguments and "--name value" / "--name=value" options; a flag
// listed in `flags` takes no value.
struct Args {
  // Arguments that do not start with "--", kept in order.
  std::vector<std::string> positional;
  // Keyed without the leading "--". A repeated option keeps its last value, and a value-less flag
  // is stored with an empty value.
  std::map<std::string, std::string> options;
  // Set false on an unknown option or a valued option with nothing after it; parsing stops there.
  bool ok = true;

  // Gives the value or nullopt. A flag that is present yields "", not nullopt, so flags are tested
  // with has().
  std::optional<std::string> opt(const std::string& name) const {
    auto it = options.find(name);
    if (it == options.end()) return std::nullopt;
    return it->second;
  }
  bool has(const std::string& name) const { return options.count(name) > 0; }
};

// Anything not starting with "--" is positional, so "-5" is positional. For
// {"12","--mode","upi","--paid=5000"} it gives positional ["12"] and options {mode: upi, paid:
// 5000}. A valued name takes the next argument whatever it looks like, so "--note --x" stores the
// note "--x"; a bare "--" has an empty name and sets ok false.
Args parseArgs(const std::vector<std::string>& in, const std::vector<std::string>& names,
               const std::vector<std::string>& flags = {}) {
  Args a;
  auto known = [](const std::vector<std::string>& list, const std::string& n) {
    for (const auto& x : list)
      if (x == n) return true;
    return false;
  };
  for (size_t i = 0; i < in.size(); ++i) {
    const std::string& s = in[i];
    if (s.rfind("--", 0) != 0) {
      a.positional.push_back(s);
      continue;
    }
    std::string name = s.substr(2), value;
    size_t eq = name.find('=');
    if (eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    } else if (known(names, name)) {
      if (i + 1 >= in.size()) {
        a.ok = false;
        return a;
      }
      value = in[++i];
    }
    if (!known(names, name) && !known(flags, name)) {
      a.ok = false;
      return a;
    }
    a.options[name] = value;
  }
  return a;
}

// A whole number above zero, or nullopt for "0", negatives or text.
std::optional<int64_t> idText(const std::string& s) {
  auto id = parseIntText(s);
  if (!id || *id <= 0) return std::nullopt;
  return id;
}

// An amount of rupees, 0 or more; commas allowed as on the forms.
std::optional<double> amountText(std::string s) {
  // Every comma is dropped wherever it stands, so "1,50,000" reads as 150000 and "1,,5" as 15;
  // zero is accepted and negatives are refused.
  std::string plain;
  for (char ch : s)
    if (ch != ',') plain.push_back(ch);
  auto d = parseDoubleText(plain);
  if (!d || *d < 0) return std::nullopt;
  return d;
}

// Returns nullptr both for text that is not a valid id and for an id with no vehicle, and callers
// report both the same way through noVehicle.
const Vehicle* findVehicle(const Context& c, const std::string& idArg) {
  auto id = idText(idArg);
  if (!id) return nullptr;
  return c.store->vehicleById(*id);
}

int noVehicle(const std::string& idArg) { return fail("no vehicle has id " + idArg); }

// Exact, case-sensitive match against kSalePayModes.
bool validPayMode(const std::string& m) {
  for (const auto& x : kSalePayModes)
    if (x == m) return true;
  return false;
}

// Defaults to vehicles in stock. A single argument must match a value in kVehicleFilters, and sale
// figures are added only for vehicles whose saleAccount has a sale.
int vehiclesCmd(Context& c) {
  VehicleFilter filter = VehicleFilter::InStock;
  if (c.args.size() > 1) return fail("usage: vehicles [available|sold|all]");
  if (!c.args.empty()) {
    bool found = false;
    for (const auto& f : kVehicleFilters)
      if (c.args[0] == f.value) {
        filter = f.filter;
        found = true;
      }
    if (!found) return fail("usage: vehicles [available|sold|all]");
  }
  const MotorStore& s = *c.store;
  std::string line;
  for (const Vehicle* v : vehicleList(s.vehicles().items(), filter)) {
    line.clear();
    JsonWriter w(line);
    w.beginObject();
    w.field("id", v->id);
    w.field("title", v->title());
    w.field("reg", v->regNo);
    w.field("status", v->status);
    w.field("mode", v->acqMode);
    w.field("ask", v->askPrice);
    if (const SaleAccount a = saleAccount(s, v->id); a.hasSale) {
      w.field("soldFor", a.price);
      w.field("profit", a.profit);
      w.field("paid", a.paid);
      w.field("balance", a.balance);
      w.field("overpaid", a.overpaid);
    }
    w.field("photos", static_cast<int64_t>(v->photos.size()));
    w.endObject();
    printLine(line);
  }
  return printed();
}

int addVehicleCmd(Context& c) {
  const char* usage =
      "usage: add-vehicle [--make M] [--model M] [--reg R] [--year Y] [--km K] [--type T] [--cost X] [--ask X] "
      "[--consign --owner NAME --owner-phone P --pct P --floor X]";
  Args a = parseArgs(c.args, {"make", "model", "reg", "year", "km", "type", "cost", "ask", "owner", "owner-phone",
                              "pct", "floor"},
                     {"consign"});
  if (!a.ok || !a.positional.empty()) return fail(usage);
  Vehicle v;
  // An option given with an empty value counts as absent, so "--reg=" leaves the registration
  // unset.
  auto text = [&a](const char* name) -> std::optional<std::string> {
    auto t = a.opt(name);
    if (!t || t->empty()) return std::nullopt;
    return t;
  };
  v.make = text("make").value_or("");
  v.model = text("model").value_or("");
  v.regNo = text("reg");
  // make always holds a value, possibly empty, so this checks that there is either a non-empty
  // make or a registration.
  if (v.make->empty() && !v.regNo) return fail("a vehicle needs a make or a registration number");
  if (auto t = text("type")) v.vtype = *t;
  // year and km must parse as whole numbers; a bad value refuses the whole command before anything
  // is stored.
  for (auto [name, field] : {std::pair{"year", &v.year}, std::pair{"km", &v.km}}) {
    if (auto t = text(name)) {
      auto n = parseIntText(*t);
      if (!n) return fail(std::string("--") + name + " needs a whole number");
      *field = n;
    }
  }
  // Every amount here, the percentage included, goes through amountText, so commas are dropped and
  // negatives are refused.
  for (auto [name, field] : {std::pair{"cost", &v.acqCost}, std::pair{"ask", &v.askPrice},
                             std::pair{"pct", &v.commissionPct}, std::pair{"floor", &v.priceFloor}}) {
    if (auto t = text(name)) {
      auto d = amountText(*t);
      if (!d) return fail(std::string("--") + name + " needs an amount, 0 or more");
      *field = *d;
    }
  }
  // For consignment the cost is forced to 0 even if --cost was given, and the owner's phone is
  // stored. Without --consign only --owner is kept, while --pct and --floor are still applied.
  if (a.has("consign")) {
    v.acqMode = "consignment";
    v.acqCost = 0;
    v.sourceName = text("owner");
    v.sourceContact = text("owner-phone");
  } else {
    v.sourceName = text("owner");
  }
  // acqDate and createdAt are both set to the same moment.
  v.acqDate = LocalDateTime::now();
  v.createdAt = *v.acqDate;
  Vehicle added = c.store->addVehicle(v);
  // An id of 0 is treated as the table having no id left.
  if (added.id == 0) return noIdLeft("vehicles");
  if (!finishWrites(*c.store)) return 1;
  // The new id goes to standard output, so a script can capture it.
  std::printf("%lld\n", static_cast<long long>(added.id));
  return printed();
}

int sellCmd(Context& c) {
  const char* usage = "usage: sell VEHICLE_ID PRICE [--buyer NAME] [--contact PHONE] [--mode cash|upi|bank|finance] "
                      "[--paid AMOUNT]";
  Args a = parseArgs(c.args, {"buyer", "contact", "mode", "paid"});
  if (!a.ok || a.positional.size() != 2) return fail(usage);
  const Vehicle* v = findVehicle(c, a.positional[0]);
  if (!v) return noVehicle(a.positional[0]);
  auto price = amountText(a.positional[1]);
  // A price of 0 passes amountText, but any truthy result from checkSalePrice refuses it.
  if (!price || checkSalePrice(*price)) return fail("the sale price must be above 0");
  std::string mode = a.opt("mode").value_or("cash");
  if (!validPayMode(mode)) return fail("--mode is one of cash, upi, bank, finance");
  std::optional<double> paidNow;
  if (auto p = a.opt("paid")) {
    paidNow = amountText(*p);
    if (!paidNow) return fail("--paid needs an amount, 0 or more");
  }
  Sale form = makeSale(*v, *price, a.opt("buyer").value_or(""), a.opt("contact").value_or(""), mode,
                       LocalDateTime::now());
  // paidNow is nullopt when --paid was not given, and initialPayment decides the first payment
  // from that and the price.
  const double firstPayment = initialPayment(*price, paidNow);
  // Both ids are checked before sellVehicle runs, and a payment id is needed only when a first
  // payment will be recorded.
  if (!c.store->sales().idsLeft(1)) return noIdLeft("sales");
  if (firstPayment > 0 && !c.store->payments().idsLeft(1)) return noIdLeft("payments");
  auto sale = c.store->sellVehicle(v->id, form, firstPayment);
  // An empty result means the store refused the sale; the message uses the status the vehicle had
  // before the attempt.
  if (!sale) return fail("vehicle " + a.positional[0] + " is " + v->status + " and cannot be sold");
  if (!finishWrites(*c.store)) return 1;
  std::fprintf(stderr, "Sold %s, sale %lld.\n", v->title().c_str(), static_cast<long long>(sale->id));
  // The overpaid figure is read from a fresh saleAccount after the save.
  if (paidNowOverpays(*price, firstPayment))
    std::fprintf(stderr, "Note: paid is %s more than the price.\n",
                 money(saleAccount(*c.store, sale->vehicleId).overpaid).c_str());
  return 0;
}

// Lists payments in the order paymentsFor returns; a vehicle with no payments prints nothing and
// still returns 0.
int paymentsCmd(Context& c) {
  if (c.args.size() != 1) return fail("usage: payments VEHICLE_ID");
  const Vehicle* v = findVehicle(c, c.args[0]);
  if (!v) return noVehicle(c.args[0]);
  std::string line;
  for (const Payment& p : c.store->paymentsFor(v->id)) {
    line.clear();
    JsonWriter w(line);
    w.beginObject();
    w.field("id", p.id);
    w.field("amount", p.amount);
    w.field("mode", p.mode);
    w.field("onDate", dateStr(p.onDate));
    w.field("note", p.note);
    w.endObject();
    printLine(line);
  }
  return printed();
}

int payCmd(Context& c) {
  const char* usage = "usage: pay VEHICLE_ID AMOUNT [--mode cash|upi|bank|finance] [--note TEXT]";
  Args a = parseArgs(c.args, {"mode", "note"});
  if (!a.ok || a.positional.size() != 2) return fail(usage);
  const Vehicle* v = findVehicle(c, a.positional[0]);
  if (!v) return noVehicle(a.positional[0]);
  // Taken before the payment is added, so paymentWouldOverpay judges the new amount against the
  // earlier balance; the amount shown afterwards comes from a fresh account.
  const SaleAccount before = saleAccount(*c.store, v->id);
  if (!before.canTakePayment) return fail("vehicle " + a.positional[0] + " has no sale");
  auto amount = amountText(a.positional[1]);
  if (!amount || checkPaymentAmount(*amount)) return fail("the amount must be above 0");
  std::string mode = a.opt("mode").value_or("cash");
  if (!validPayMode(mode)) return fail("--mode is one of cash, upi, bank, finance");
  Payment p;
  p.vehicleId = v->id;
  p.amount = *amount;
  p.mode = mode;
  p.onDate = LocalDateTime::now();
  // An empty --note leaves the note unset instead of storing "".
  if (auto n = a.opt("note"); n && !n->empty()) p.note = n;
  Payment added = c.store->addPayment(p);
  if (added.id == 0) return noIdLeft("payments");
  if (!finishWrites(*c.store)) return 1;
  if (before.paymentWouldOverpay(*amount))
    std::fprintf(stderr, "Note: the buyer has now paid %s more than the price.\n",
                 money(saleAccount(*c.store, v->id).overpaid).c_str());
  std::printf("%lld\n", static_cast<long long>(added.id));
  return printed();
}

// Needs exactly one positive id; a false result from deletePayment is reported as an unknown id.
int deletePaymentCmd(Context& c) {
  auto id = c.args.size() == 1 ? idText(c.args[0]) : std::nullopt;
  if (!id) return fail("usage: delete-payment PAYMENT_ID");
  if (!c.store->deletePayment(*id)) return fail("no payment has id " + c.args[0]);
  return finishWrites(*c.store) ? 0 : 1;
}

// The store's deleteVehicle does the removal; a false result is reported as an unknown id.
int deleteVehicleCmd(Context& c) {
  auto id = c.args.size() == 1 ? idText(c.args[0]) : std::nullopt;
  if (!id) return fail("usage: delete-vehicle VEHICLE_ID");
  if (!c.store->deleteVehicle(*id)) return fail("no vehicle has id " + c.args[0]);
  return finishWrites(*c.store) ? 0 : 1;
}

int custodyCmd(Context& c) {
  if (!c.args.empty()) return fail("usage: custody");
  // One moment is used for the register, the card lines and the overdue flag, so all three agree.
  const LocalDateTime now = LocalDateTime::now();
  std::string line;
  for (const Vehicle* v : custodyRegister(c.store->vehicles().items(), now)) {
    line.clear();
    JsonWriter w(line);
    w.beginObject();
    w.field("id", v->id);
    w.field("title", custodyCardTitle(*v));
    w.key("lines");
    w.beginArray();
    for (const std::string& l : custodyCardLines(*v, now)) w.string(l);
    w.endArray();
    w.field("overdue", custodyOverdue(*v, now));
    w.endObject();
    printLine(line);
  }
  return printed();
}

int custodyNoteCmd(Context& c) {
  if (c.args.size() != 1) return fail("usage: custody-note VEHICLE_ID");
  const Vehicle* v = findVehicle(c, c.args[0]);
  if (!v) return noVehicle(c.args[0]);
  // The agreement text is built from the store and the vehicle at the current time, and printed as
  // one block.
  printLine(custodyNoteText(*c.store, *v, LocalDateTime::now()));
  return printed();
}

// Not marked read-only, because an empty checklist is seeded and saved before it is listed. The
// vehicle is fetched again by id after seeding so the new entries are read. Indexes are
// zero-based, as paper-status expects.
int papersCmd(Context& c) {
  if (c.args.size() != 1) return fail("usage: papers VEHICLE_ID");
  const Vehicle* v = findVehicle(c, c.args[0]);
  if (!v) return noVehicle(c.args[0]);
  // Opening the checklist creates it, as in the app.
  if (v->papers.empty()) {
    c.store->seedPapers(v->id);
    if (!finishWrites(*c.store)) return 1;
    v = c.store->vehicleById(v->id);
  }
  std::string line;
  for (size_t i = 0; i < v->papers.size(); ++i) {
    line.clear();
    JsonWriter w(line);
    w.beginObject();
    w.field("index", static_cast<int64_t>(i));
    w.field("item", paperText(v->papers[i], "item"));
    w.field("status", paperText(v->papers[i], "status"));
    w.endObject();
    printLine(line);
  }
  return printed();
}

int paperStatusCmd(Context& c) {
  const char* usage = "usage: paper-status VEHICLE_ID INDEX pending|in_progress|done";
  if (c.args.size() != 3) return fail(usage);
  const Vehicle* v = findVehicle(c, c.args[0]);
  if (!v) return noVehicle(c.args[0]);
  // The index has no range check here; setPaperStatus returns false for an entry that does not
  // exist.
  auto index = parseIntText(c.args[1]);
  if (!index || !isPaperStatus(c.args[2])) return fail(usage);
  if (!c.store->setPaperStatus(v->id, *index, c.args[2]))
    return fail("vehicle " + c.args[0] + " has no checklist entry " + c.args[1]);
  return finishWrites(*c.store) ? 0 : 1;
}

int returnVehicleCmd(Context& c) {
  if (c.args.empty() || c.args.size() > 2) return fail("usage: return-vehicle VEHICLE_ID [NOTE]");
  const Vehicle* v = findVehicle(c, c.args[0]);
  if (!v) return noVehicle(c.args[0]);
  // Only a consignment vehicle that is still in stock qualifies, and the error names its current
  // mode and status.
  if (!v->isConsignment() || !v->inStock())
    return fail("only a consignment vehicle in stock can be returned; vehicle " + c.args[0] + " is " + v->acqMode +
                ", " + v->status);
  if (!c.yes && !confirm("Return " + v->title() + " to its owner?")) {
    std::fprintf(stderr, "Nothing changed.\n");
    return 1;
  }
  // The note is optional and passed as "" when absent.
  c.store->returnVehicle(v->id, c.args.size() == 2 ? c.args[1] : "");
  return finishWrites(*c.store) ? 0 : 1;
}

int dismantleCmd(Context& c) {
  if (c.args.size() != 1) return fail("usage: dismantle VEHICLE_ID");
  const Vehicle* v = findVehicle(c, c.args[0]);
  if (!v) return noVehicle(c.args[0]);
  // The store decides whether the vehicle qualifies, and the message gives its mode and status.
  if (!c.store->dismantle(v->id))
    return fail("only a bought vehicle in stock can be dismantled; vehicle " + c.args[0] + " is " + v->acqMode +
                ", " + v->status);
  return finishWrites(*c.store) ? 0 : 1;
}

int harvestCmd(Context& c) {
  const char* usage = "usage: harvest VEHICLE_ID NAME [--part-no X] [--qty N] [--cost X] [--price X]";
  Args a = parseArgs(c.args, {"part-no", "qty", "cost", "price"});
  if (!a.ok || a.positional.size() != 2) return fail(usage);
  const Vehicle* v = findVehicle(c, a.positional[0]);
  if (!v) return noVehicle(a.positional[0]);
  // Default order is qty 1, cost 0, price 0, matching names[]. Every value goes through
  // amountText, so a fractional quantity is accepted.
  double nums[3] = {1, 0, 0};
  const char* names[3] = {"qty", "cost", "price"};
  for (int i = 0; i < 3; ++i) {
    if (auto t = a.opt(names[i])) {
      auto d = amountText(*t);
      if (!d) return fail(std::string("--") + names[i] + " needs a number, 0 or more");
      nums[i] = *d;
    }
  }
  // Both ids are checked before harvestPart runs, so no part is created when the move record could
  // not be.
  if (!c.store->parts().idsLeft(1)) return noIdLeft("parts");
  if (!c.store->partMoves().idsLeft(1)) return noIdLeft("partMoves");
  // The arguments are passed as cost, qty, price, which is nums[1], nums[0], nums[2], not the
  // array's order. An empty result is reported as a missing name.
  auto part = c.store->harvestPart(v->id, a.positional[1], a.opt("part-no").value_or(""), nums[1], nums[0], nums[2]);
  if (!part) return fail("the part needs a name");
  if (!finishWrites(*c.store)) return 1;
  std::printf("%lld\n", static_cast<long long>(part->id));
  return printed();
}

// The && chain stops at the first refused registration, so the commands after it are never
// registered; papers is left without kReadOnly because it can write.
const bool registered =
    registerCommand({"vehicles", "vehicles [available|sold|all]  vehicles newest first (JSON lines)", vehiclesCmd, kReadOnly}) &&
    registerCommand({"add-vehicle", "add-vehicle [--make M --model M --reg R ...]  add a vehicle, prints its id",
                     addVehicleCmd}) &&
    registerCommand({"sell", "sell VEHICLE_ID PRICE [--buyer --contact --mode --paid]  record a sale", sellCmd}) &&
    registerCommand({"payments", "payments VEHICLE_ID    payments of a sold vehicle, oldest first", paymentsCmd, kReadOnly}) &&
    registerCommand({"pay", "pay VEHICLE_ID AMOUNT [--mode M] [--note T]  record a payment", payCmd}) &&
    registerCommand({"delete-payment", "delete-payment PAYMENT_ID", deletePaymentCmd}) &&
    registerCommand({"delete-vehicle", "delete-vehicle VEHICLE_ID  with its sale, payments and enquiries",
                     deleteVehicleCmd}) &&
    registerCommand({"custody", "custody               consignment vehicles in custody (JSON lines)", custodyCmd, kReadOnly}) &&
    registerCommand({"custody-note", "custody-note VEHICLE_ID  print the custody agreement", custodyNoteCmd, kReadOnly}) &&
    registerCommand({"papers", "papers VEHICLE_ID      the papers checklist (created on first use)", papersCmd}) &&
    registerCommand({"paper-status", "paper-status VEHICLE_ID INDEX STATUS", paperStatusCmd}) &&
    registerCommand({"return-vehicle", "return-vehicle VEHICLE_ID [NOTE]  back to its owner (asks unless --yes)",
                     returnVehicleCmd}) &&
    registerCommand({"dismantle", "dismantle VEHICLE_ID   take a bought vehicle apart for parts", dismantleCmd}) &&
    registerCommand({"harvest", "harvest VEHICLE_ID NAME [--part-no --qty --cost --price]  add a used part",
                     harvestCmd});

}  // namespace
}  // namespace motors::cli
