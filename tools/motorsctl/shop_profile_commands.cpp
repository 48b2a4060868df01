// The shop profile from the command line: shown, and changed a field at a
// time with the same checks the settings form makes.
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/gst/gstin.h"
#include "core/json/json_writer.h"
#include "core/json/read_rules.h"
#include "core/payments/upi.h"
#include "tools/motorsctl/cli.h"

namespace motors::cli {
namespace {

// What the flags change, applied to the store in one go once all are read.
struct ProfileDraft {
  // Seeded from the current profile in shopCmd, so the save calls always receive complete values,
  // and any field no flag touched is written back unchanged.
  std::string name, phone, address, gstin;
  // A full copy of the stored GST settings; --composition and --state edit this copy, and
  // saveGstProfile receives all of it.
  GstSettings gst;
  // Kept apart from gst.state so it can be checked against the GSTIN once every flag has been
  // read, whichever order --gstin and --state came in.
  std::optional<std::string> state;  // asked for with --state
  // The dealer's own details: UPI ID and authorisation certificate.
  std::string upi, authCert;
  // nullopt means no validity date, which is also what --auth-valid-till "" produces.
  OptDate authValidTill;
  // Each of these chooses one save call in shopCmd, and a profile with none of them set is only
  // shown.
  bool profileChanged = false, gstChanged = false, dealerChanged = false;
};

// One row per flag: its name, what it takes, and how it changes the draft;
// an error text refuses the value.
struct Flag {
  const char* name;
  const char* help;
  // Returns nullopt to accept, or the refusal text. A lambda may already have changed the draft
  // before refusing, as --gstin does, but any refusal ends the command before anything is saved.
  std::function<std::optional<std::string>(ProfileDraft&, const std::string&)> apply;
};

// Built once, on the first call, as a function-local static. It is shared by the option parsing in
// shopCmd and by usageLine, so the help text and the accepted flags come from the same table.
const std::vector<Flag>& flags() {
  static const std::vector<Flag> table{
      {"--name", "NAME", [](ProfileDraft& d, const std::string& v) -> std::optional<std::string> {
         d.name = v;
         d.profileChanged = true;
         return std::nullopt;
       }},
      {"--phone", "PHONE", [](ProfileDraft& d, const std::string& v) -> std::optional<std::string> {
         d.phone = v;
         d.profileChanged = true;
         return std::nullopt;
       }},
      {"--address", "TEXT", [](ProfileDraft& d, const std::string& v) -> std::optional<std::string> {
         d.address = v;
         d.profileChanged = true;
         return std::nullopt;
       }},
      {"--gstin", "GSTIN (\"\" clears it)", [](ProfileDraft& d, const std::string& v) -> std::optional<std::string> {
         // The value is normalised first. An empty result clears the GSTIN without validation;
         // anything else must pass validateGstin, whose reason becomes the error.
         d.gstin = gst::normalGstin(v);
         if (!d.gstin.empty())
           if (gst::Check c = gst::validateGstin(d.gstin); !c) return c.reason;
         d.gstChanged = true;
         return std::nullopt;
       }},
      {"--state", "CODE", [](ProfileDraft& d, const std::string& v) -> std::optional<std::string> {
         // Only a code that knownState accepts is taken. Whether it agrees with the GSTIN is
         // checked later, in shopCmd.
         if (!gst::knownState(v)) return std::string("Choose the state of supply from the list.");
         d.state = v;
         d.gstChanged = true;
         return std::nullopt;
       }},
      {"--composition", "yes|no", [](ProfileDraft& d, const std::string& v) -> std::optional<std::string> {
         // Case-sensitive, so "Yes" is refused.
         if (v != "yes" && v != "no") return std::string("--composition takes yes or no");
         d.gst.composition = v == "yes";
         d.gstChanged = true;
         return std::nullopt;
       }},
      {"--upi", "ID", [](ProfileDraft& d, const std::string& v) -> std::optional<std::string> {
         // An empty value clears the UPI ID; any other value must pass isUpiId.
         if (!v.empty() && !isUpiId(v)) return std::string("a UPI ID has the shape name@bank");
         d.upi = v;
         d.dealerChanged = true;
         return std::nullopt;
       }},
      {"--auth-cert", "NO", [](ProfileDraft& d, const std::string& v) -> std::optional<std::string> {
         d.authCert = v;
         d.dealerChanged = true;
         return std::nullopt;
       }},
      {"--auth-valid-till", "YYYY-MM-DD (\"\" clears it)",
       [](ProfileDraft& d, const std::string& v) -> std::optional<std::string> {
         // The text goes through the same asDate reader used for stored data. Empty clears the
         // date, and a non-empty text that asDate cannot read leaves nullopt and is refused.
         JsonValue text(v);
         d.authValidTill = v.empty() ? std::nullopt : asDate(&text);
         if (!v.empty() && !d.authValidTill) return std::string("a date, YYYY-MM-DD");
         d.dealerChanged = true;
         return std::nullopt;
       }},
  };
  return table;
}

// Writes the whole profile as one JSON object on one line, GST settings and dealer details
// included.
void printProfile(const MotorStore& s) {
  const GstSettings& g = s.gstSettings();
  std::string out;
  JsonWriter w(out);
  w.beginObject();
  w.field("name", s.shopName());
  w.field("tagline", s.shopTagline());
  w.field("phone", s.shopPhone());
  w.field("address", s.shopAddress());
  w.field("gstin", s.shopGstin());
  w.field("state", g.state);
  w.field("composition", g.composition);
  w.field("pricesIncludeGst", g.inclusive);
  w.field("partsRate", g.partsRate);
  w.field("labourRate", g.labourRate);
  w.field("marginRate", g.marginRate);
  w.field("commissionRate", g.commissionRate);
  w.field("invoicePrefix", g.invoicePrefix);
  w.field("upi", s.shopUpiId());
  w.field("authCert", s.authCertNo());
  w.field("authValidTill", dateStr(s.authValidTill()));
  w.endObject();
  out.push_back('\n');
  std::fwrite(out.data(), 1, out.size(), stdout);
}

// Applies flags to a draft in argument order, so a repeated flag keeps its last value. It then
// checks the state against the GSTIN and saves GST, dealer and profile details before one
// finishWrites call. With no arguments, or only flags that change nothing, it prints the profile.
int shopCmd(Context& c) {
  MotorStore& s = *c.store;
  // Aggregate order follows ProfileDraft's declaration: name, phone, address, gstin, gst, state
  // (left empty), upi, authCert, authValidTill; the changed flags start false.
  ProfileDraft d{s.shopName(), s.shopPhone(),    s.shopAddress(), s.shopGstin(),
                 s.gstSettings(), std::nullopt, s.shopUpiId(), s.authCertNo(),
                 s.authValidTill()};
  for (size_t i = 0; i < c.args.size(); ++i) {
    std::string a = c.args[i], value;
    const size_t eq = a.find('=');
    // An argument is split only if it starts with "--" and contains '=': "--phone=98" gives flag
    // "--phone" and value "98", while "--phone" alone takes the next argument as its value.
    const bool inlineValue = a.rfind("--", 0) == 0 && eq != std::string::npos;
    if (inlineValue) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
    }
    const Flag* flag = nullptr;
    // A linear scan over the table; flag names are distinct, so at most one matches.
    for (const Flag& f : flags())
      if (a == f.name) flag = &f;
    if (!flag) return fail("unknown option \"" + a + "\" (see motorsctl help)");
    if (!inlineValue) {
      // A flag given last with no value is refused with its help text, for example "--state needs
      // CODE".
      if (i + 1 >= c.args.size()) return fail(std::string(flag->name) + " needs " + flag->help);
      value = c.args[++i];
    }
    // The first refused value stops the command, and no save has run by then.
    if (auto problem = flag->apply(d, value)) return fail(std::string(flag->name) + ": " + *problem);
  }
  // The state is compared with the GSTIN in the final draft, which is either the new --gstin value
  // or the stored one.
  if (d.state) {
    // A GSTIN names its state; a different one would contradict it.
    const std::string own = gst::gstinState(d.gstin);
    // With no GSTIN, any state knownState accepted is kept.
    if (!d.gstin.empty() && *d.state != own)
      return fail("--state: the GSTIN " + d.gstin + " belongs to state " + own);
    d.gst.state = *d.state;
  }
  if (!d.profileChanged && !d.gstChanged && !d.dealerChanged) {
    printProfile(s);
    return 0;
  }
  // Checked in full before anything is saved.
  if (d.gstChanged)
    if (gst::Check r = s.saveGstProfile(d.gstin, d.gst); !r) return fail(r.reason);
  // A false result from saveDealerProfile is always reported as the UPI shape message.
  if (d.dealerChanged && !s.saveDealerProfile(d.upi, d.authCert, d.authValidTill))
    return fail("--upi: a UPI ID has the shape name@bank");
  if (d.profileChanged) s.saveProfile(d.name, std::nullopt, d.phone, d.address);
  // Runs once after all the saves, and the profile printed afterwards shows the stored result.
  if (!finishWrites(s)) return 1;
  printProfile(s);
  return 0;
}

// Builds the help line from the flag table, for example "shop [--name NAME] [--phone PHONE] ...",
// so it always matches the accepted flags.
std::string usageLine() {
  std::string u = "shop";
  for (const Flag& f : flags()) u += std::string(" [") + f.name + " " + f.help + "]";
  return u + "  show the shop profile, or change it";
}

// Runs during static initialisation; usageLine calls flags(), so the table is built then.
const bool registered = registerCommand({"shop", usageLine(), shopCmd});

}  // namespace
}  // namespace motors::cli
