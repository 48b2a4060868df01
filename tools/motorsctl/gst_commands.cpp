// The month's GST figures, and the return files for the accountant.
#include <cstdio>
#include <string>

#include "core/gst/returns.h"
#include "tools/motorsctl/cli.h"

namespace motors::cli {
namespace {

int gstCmd(Context& c) {
  const char* usage = "usage: gst --month YYYY-MM [--csv DIR]";
  std::string month, dir;
  for (size_t i = 0; i < c.args.size(); ++i) {
    const std::string& a = c.args[i];
    // Both value flags also accept "--flag VALUE". Given last with no value, they fall through to
    // the usage failure.
    if ((a == "--month" || a == "--csv") && i + 1 < c.args.size()) {
      (a == "--month" ? month : dir) = c.args[++i];
    } else if (a.rfind("--month=", 0) == 0) {
      month = a.substr(8);
    } else if (a.rfind("--csv=", 0) == 0) {
      dir = a.substr(6);
    } else {
      return fail(usage);
    }
  }
  int year = 0, mon = 0;
  char tail = 0;
  // "2026-04" yields two conversions; anything after the month is caught by %c and yields three.
  // The check on month[4] pins the dash at its place, and months before 2017 are refused.
  if (month.size() != 7 || std::sscanf(month.c_str(), "%4d-%2d%c", &year, &mon, &tail) != 2 || month[4] != '-' ||
      mon < 1 || mon > 12 || year < 2017)
    return fail("--month needs a month such as 2026-04");
  const gst::MonthFigures f = gst::monthFigures(*c.store, year, mon);
  const std::string text = gst::monthSummaryText(f);
  std::fwrite(text.data(), 1, text.size(), stdout);
  // The summary is already printed by the time the GSTIN is checked. So without a GSTIN, --csv
  // still shows the figures but exits 1 with no files written.
  if (!dir.empty()) {
    if (!f.active) return fail("the shop has no GSTIN: no return files written");
    std::string error;
    if (!writeCsvFiles(gst::returnCsvFiles(f), dir, &error)) return fail(error);
    std::printf("Return files written to %s\n", dir.c_str());
  }
  // A failed write to stdout becomes exit code 1 even when every file was written.
  return std::fflush(stdout) == 0 ? 0 : fail("could not write to standard output");
}

const bool registered = registerCommand(
    {"gst", "gst --month YYYY-MM [--csv DIR]  the month's GST figures; with --csv the GSTR-1 and GSTR-3B files",
     gstCmd, kReadOnly});

}  // namespace
}  // namespace motors::cli
