// The shop's edit log from the command line: every change, oldest first.
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/log/edit_log.h"
#include "core/log/log_reader.h"
#include "core/time/local_date_time.h"
#include "tools/motorsctl/cli.h"

namespace motors::cli {
namespace {

int showLog(Context& c) {
  const char* usage = "usage: log [--since DATE] [--record KIND:ID] [--csv] [--check]";
  LogFilter filter;
  bool csv = false, check = false;
  for (size_t i = 0; i < c.args.size(); ++i) {
    const std::string& a = c.args[i];
    // Accepts "--name VALUE" or "--name=VALUE" and advances i past a separate value. It returns
    // false otherwise, for instance when "--since" comes last.
    auto value = [&](const char* name, std::string& out) {
      const std::string eq = std::string(name) + "=";
      if (a == name && i + 1 < c.args.size()) {
        out = c.args[++i];
        return true;
      }
      if (a.rfind(eq, 0) == 0) {
        out = a.substr(eq.size());
        return true;
      }
      return false;
    };
    std::string v;
    if (a == "--csv") {
      csv = true;
    } else if (a == "--check") {
      check = true;
    } else if (a.rfind("--since", 0) == 0 && value("--since", v)) {
      auto at = parseIso(v);
      if (!at) return fail("--since needs a date such as 2026-04-01");
      // Only the date part is kept, so any time given with --since is ignored.
      filter.from = at->dateString();
    } else if (a.rfind("--record", 0) == 0 && value("--record", v)) {
      const size_t colon = v.find(':');
      const std::string kind = v.substr(0, colon);
      bool known = false;
      for (const std::string& k : logKinds()) known = known || k == kind;
      // Without a colon, kind is the whole text and the colon test refuses it even when that text
      // is a known kind.
      if (colon == std::string::npos || !known)
        return fail("--record needs KIND:ID with KIND one of vehicles, sales, parts, partMoves, jobs, jobParts, "
                    "appointments, expenses, vendors, purchaseOrders, poLines, enquiries, payments, cares, "
                    "reminders, profile");
      filter.kind = kind;
      try {
        size_t used = 0;
        const std::string idText = v.substr(colon + 1);
        // stoll throws on empty or out-of-range text. A partial read such as "12x" (used 2 of 3)
        // is turned into a throw, so every bad id ends in the same message.
        const long long id = std::stoll(idText, &used);
        if (used != idText.size()) throw std::invalid_argument("id");
        filter.id = id;
      } catch (...) {
        return fail("--record needs a whole number after the colon, such as vehicles:12");
      }
    } else {
      return fail(usage);
    }
  }

  const std::string folder = editLogFolder(c.prefs->dir());
  if (check) {
    // The check covers the whole log folder and ignores --since and --record. It reports through
    // its own message and exit code 1 rather than fail().
    const ChainReport r = EditLog::verify(folder);
    if (!r.ok) {
      std::fprintf(stderr, "motorsctl: the edit log is broken at %s line %llu: %s\n", r.file.c_str(),
                   static_cast<unsigned long long>(r.line), r.problem.c_str());
      return 1;
    }
    std::printf("edit log intact: %llu entries\n", static_cast<unsigned long long>(r.entries));
    return std::fflush(stdout) == 0 ? 0 : fail("could not write to standard output");
  }

  LogReader reader(folder, filter);
  std::vector<LogEntry> all;
  for (;;) {
    // Read in pages of 1000 until an empty page, collecting every entry that matches the filter.
    std::vector<LogEntry> page = reader.next(1000);
    if (page.empty()) break;
    all.insert(all.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
  }
  // Reversed so the output runs oldest first.
  std::reverse(all.begin(), all.end());
  std::string out;
  if (csv) {
    out = logCsv(all);
  } else {
    for (const LogEntry& e : all) {
      out += e.at.substr(0, 16);
      // The first 16 characters of an ISO time such as "2026-04-01T10:00" end in "T10:00"; index
      // size-6 is the T, which becomes a space, giving "2026-04-01 10:00".
      out[out.size() - 6] = ' ';
      out += "  " + e.device + "  " + e.op + " " + e.kind;
      // Profile entries carry no record id, so none is printed for them.
      if (e.kind != "profile") out += " " + std::to_string(e.id) + " (" + e.uid + ")";
      if (!e.via.empty()) out += "  by " + e.via;
      out += '\n';
      for (const FieldChange& f : e.changes) {
        // An empty JSON side means no value on that side and is shown as "-".
        out += "    " + f.field + ": " + (f.oldJson.empty() ? "-" : f.oldJson) + " -> " +
               (f.newJson.empty() ? "-" : f.newJson) + "\n";
      }
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : fail("could not write to standard output");
}

const bool registered = registerCommand(
    {"log", "log [--since DATE] [--record KIND:ID] [--csv] [--check]  the edit log, oldest first", showLog,
     kReadOnly});

}  // namespace
}  // namespace motors::cli
