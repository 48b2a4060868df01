// The month's key figures from the command line.
#include <cstdio>
#include <string>

#include "core/figures/kpis.h"
#include "core/json/json_writer.h"
#include "tools/motorsctl/cli.h"

namespace motors::cli {
namespace {

int kpis(Context& c) {
  const char* usage = "usage: kpis [--at DATE]";
  // The default is the current moment. --at may be given more than once, and the last one wins.
  LocalDateTime now = LocalDateTime::now();
  for (size_t i = 0; i < c.args.size(); ++i) {
    const std::string& a = c.args[i];
    std::string value;
    if (a == "--at") {
      if (i + 1 >= c.args.size()) return fail(usage);
      value = c.args[++i];
    } else if (a.rfind("--at=", 0) == 0) {
      value = a.substr(5);
    } else {
      return fail(usage);
    }
    auto at = parseIso(value);
    if (!at) return fail("--at needs a date such as 2025-01-31 or 2025-01-31T10:00");
    now = *at;
  }

  // The figures cover the month that contains now, so "--at 2025-01-31" reports January 2025.
  const MotorKpis k = computeKpis(*c.store, now);
  std::string out;
  JsonWriter w(out);
  w.beginObject();
  w.field("inStock", k.inStock);
  w.field("onConsignment", k.onConsignment);
  w.field("stockValue", k.stockValue);
  w.field("soldThisMonth", k.soldThisMonth);
  w.field("salesRevenue", k.salesRevenue);
  w.field("vehicleProfit", k.vehicleProfit);
  w.field("openJobs", k.openJobs);
  w.field("readyJobs", k.readyJobs);
  w.field("serviceRevenue", k.serviceRevenue);
  w.field("serviceProfit", k.serviceProfit);
  w.field("partsValue", k.partsValue);
  w.field("lowStock", k.lowStock);
  w.field("monthExpenses", k.monthExpenses);
  w.field("netProfit", k.netProfit);
  w.field("pendingAppointments", k.pendingAppointments);
  w.endObject();
  // A final newline ends the JSON line. Checking the flush turns a failed write to stdout, such as
  // a closed pipe, into exit code 1.
  out.push_back('\n');
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : fail("could not write to standard output");
}

const bool registered =
    registerCommand({"kpis", "kpis [--at DATE]      the month's key figures as JSON (the month of DATE, default now)",
                     kpis, kReadOnly});

}  // namespace
}  // namespace motors::cli
