// The dealer's trip register from the command line: trips out and back, and
// the register itself.

#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "core/json/json_writer.h"
#include "core/json/read_rules.h"
#include "core/payments/upi.h"
#include "core/trips/trip_rules.h"
#include "tools/motorsctl/cli.h"

namespace motors::cli {
namespace {

// --name VALUE or --name=VALUE for the names given; anything else positional.
// False on an unknown or valueless option.
bool splitOptions(const std::vector<std::string>& in, const std::vector<std::string>& names,
                  std::vector<std::string>& positional, std::map<std::string, std::string>& options,
                  std::string* bad) {
  // Any argument not starting with "--" is positional. A value either follows "=" (split at the
  // first one) or is the next argument, even if that starts with "--". A repeated option keeps its
  // last value. For example, {"7", "--odometer", "120"} gives positional {"7"} and odometer "120".
  for (size_t i = 0; i < in.size(); ++i) {
    const std::string& s = in[i];
    if (s.rfind("--", 0) != 0) {
      positional.push_back(s);
      continue;
    }
    std::string name = s.substr(2);
    std::optional<std::string> value;
    if (size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    bool known = false;
    for (const auto& n : names) known = known || n == name;
    // The whole offending argument goes into *bad, so the caller can name it. This means bad must
    // point to a string.
    if (!known) {
      *bad = s;
      return false;
    }
    // An option given last with no "=" has no value to take and fails like an unknown one.
    if (!value) {
      if (i + 1 >= in.size()) {
        *bad = s;
        return false;
      }
      value = in[++i];
    }
    options[name] = *value;
  }
  return true;
}

std::optional<int64_t> wholeNumber(const std::string& text) { return parseIntText(text); }

// Wraps the text in a JsonValue so that asDate applies the same date rules it uses when reading
// stored JSON.
OptDate dateArg(const std::string& text) {
  JsonValue v(text);
  return asDate(&v);
}

void printLine(const std::string& json) {
  std::fwrite(json.data(), 1, json.size(), stdout);
  std::fputc('\n', stdout);
}

// Builds one trip as a JSON object. timeIn is null while the trip is open, and km comes from the
// trip's distance().
std::string tripLine(const Trip& t) {
  std::string line;
  JsonWriter w(line);
  w.beginObject();
  w.field("id", t.id);
  w.field("vehicleId", t.vehicleId);
  w.field("reg", t.regNo);
  w.field("purpose", t.purpose);
  w.field("note", t.note);
  w.field("driver", t.driver);
  w.field("licence", t.licence);
  w.field("customer", t.customer);
  w.field("odometerOut", t.odometerOut);
  w.field("timeOut", t.timeOut.isoString());
  w.field("odometerIn", t.odometerIn);
  w.key("timeIn");
  if (t.timeIn) w.string(t.timeIn->isoString()); else w.null();
  w.field("km", t.distance());
  w.field("open", t.open());
  w.endObject();
  return line;
}

int tripStart(Context& c, const std::vector<std::string>& args) {
  const char* usage =
      "usage: trip start VEHICLE_ID --purpose test_drive|repair|puc|fitness|transport|other --driver NAME "
      "--licence NO --odometer KM [--customer NAME] [--note T]";
  std::vector<std::string> pos;
  std::map<std::string, std::string> opt;
  std::string bad;
  if (!splitOptions(args, {"purpose", "driver", "licence", "odometer", "customer", "note"}, pos, opt, &bad))
    return fail(bad.empty() ? usage : "unknown or incomplete option " + bad + "\n" + usage);
  // The vehicle id, purpose, driver, licence and odometer are all required; customer and note
  // default to empty.
  if (pos.size() != 1 || !opt.count("purpose") || !opt.count("driver") || !opt.count("licence") ||
      !opt.count("odometer"))
    return fail(usage);
  auto id = wholeNumber(pos[0]);
  // A vehicle id that is not a whole number gets the same message as a number with no vehicle.
  if (!id) return fail("no vehicle has id " + pos[0]);
  auto km = wholeNumber(opt["odometer"]);
  if (!km) return fail("--odometer needs a whole number of kilometres");
  TripStart start;
  start.purpose = opt["purpose"];
  start.driver = opt["driver"];
  start.licence = opt["licence"];
  start.odometer = *km;
  start.customer = opt.count("customer") ? opt["customer"] : "";
  start.note = opt.count("note") ? opt["note"] : "";
  start.timeOut = LocalDateTime::now();
  // The purpose is checked only after the id and odometer have parsed, so those errors are
  // reported first.
  if (start.purpose.empty() || !isTripPurpose(start.purpose))
    return fail("--purpose is one of test_drive, repair, puc, fitness, transport, other");
  TripOutcome out = c.store->startTrip(*id, start);
  if (out.problem == TripProblem::NoVehicle) return fail("no vehicle has id " + pos[0]);
  if (!out.ok()) return fail(tripProblemText(out.problem));
  // The id is printed only after the store's writes succeed. The bare id goes to stdout and the
  // message to stderr, so a script can capture just the id.
  if (!finishWrites(*c.store)) return 1;
  std::printf("%lld\n", static_cast<long long>(out.trip.id));
  std::fprintf(stderr, "Trip %lld started.\n", static_cast<long long>(out.trip.id));
  return 0;
}

int tripEnd(Context& c, const std::vector<std::string>& args) {
  const char* usage = "usage: trip end VEHICLE_ID --odometer KM";
  std::vector<std::string> pos;
  std::map<std::string, std::string> opt;
  std::string bad;
  // Every failure here, including an unknown option, gets only the usage line, unlike trip start.
  if (!splitOptions(args, {"odometer"}, pos, opt, &bad) || pos.size() != 1 || !opt.count("odometer"))
    return fail(usage);
  auto id = wholeNumber(pos[0]);
  if (!id) return fail("no vehicle has id " + pos[0]);
  auto km = wholeNumber(opt["odometer"]);
  if (!km) return fail("--odometer needs a whole number of kilometres");
  TripOutcome out = c.store->endTrip(*id, *km, LocalDateTime::now());
  if (out.problem == TripProblem::NoVehicle) return fail("no vehicle has id " + pos[0]);
  if (!out.ok()) return fail(tripProblemText(out.problem));
  if (!finishWrites(*c.store)) return 1;
  std::fprintf(stderr, "Trip %lld ended: %lld km.\n", static_cast<long long>(out.trip.id),
               static_cast<long long>(out.trip.distance().value_or(0)));
  return 0;
}

// Dispatches on the first argument and hands the rest, without that word, to the subcommand.
int tripCmd(Context& c) {
  if (c.args.empty()) return fail("usage: trip start|end VEHICLE_ID ...");
  std::vector<std::string> rest(c.args.begin() + 1, c.args.end());
  if (c.args[0] == "start") return tripStart(c, rest);
  if (c.args[0] == "end") return tripEnd(c, rest);
  return fail("usage: trip start|end VEHICLE_ID ...");
}

int tripsCmd(Context& c) {
  const char* usage = "usage: trips [--vehicle ID] [--month YYYY-MM]";
  std::vector<std::string> pos;
  std::map<std::string, std::string> opt;
  std::string bad;
  if (!splitOptions(c.args, {"vehicle", "month"}, pos, opt, &bad) || !pos.empty()) return fail(usage);
  TripFilter filter;
  if (opt.count("vehicle")) {
    auto id = wholeNumber(opt["vehicle"]);
    if (!id) return fail("--vehicle needs a vehicle id");
    filter.vehicleId = *id;
  }
  if (opt.count("month")) {
    const std::string& m = opt["month"];
    // The month must be exactly seven characters with "-" at index 4; "2025-3" is refused for its
    // length, and "2025-13" has the right shape but is refused by the range check.
    auto y = m.size() == 7 && m[4] == '-' ? wholeNumber(m.substr(0, 4)) : std::nullopt;
    auto mo = m.size() == 7 && m[4] == '-' ? wholeNumber(m.substr(5, 2)) : std::nullopt;
    if (!y || !mo || *mo < 1 || *mo > 12) return fail("--month is YYYY-MM");
    filter.year = static_cast<int>(*y);
    filter.month = static_cast<int>(*mo);
  }
  // Prints each trip the register returns for the filter as its own JSON line; with no options the
  // filter is left as default-constructed.
  for (const Trip* t : tripRegister(c.store->trips().items(), filter)) printLine(tripLine(*t));
  return std::fflush(stdout) == 0 ? 0 : fail("could not write to standard output");
}

// trip is registered without kReadOnly, so it takes the store's lock before changing data; trips
// only reads and does not.
const bool registered =
    registerCommand({"trip",
                     "trip start VEHICLE_ID --purpose P --driver NAME --licence NO --odometer KM [--customer NAME] "
                     "[--note T] | trip end VEHICLE_ID --odometer KM",
                     tripCmd}) &&
    registerCommand({"trips", "trips [--vehicle ID] [--month YYYY-MM]  the trip register (JSON lines)", tripsCmd,
                     kReadOnly});

}  // namespace

}  // namespace motors::cli
