// The accountant's CSV files and the app's own rolling backups.
#include <cstdio>
#include <string>

#include "core/backup/rolling_backups.h"
#include "core/export/csv_export.h"
#include "tools/motorsctl/cli.h"

namespace motors::cli {

// Writes the whole store's backup export into the rolling backup folder beside the preferences,
// stamped with the current time and the given kind. On failure the reason goes to stderr and false
// comes back, so the caller decides whether to carry on without a copy.
bool takeSafetyCopy(Context& c, rolling::Kind kind) {
  std::string error;
  if (rolling::write(rolling::folderFor(c.prefs->dir()), kind, LocalDateTime::now(), c.store->exportBackup(),
                     &error)) {
    return true;
  }
  std::fprintf(stderr, "motorsctl: no safety copy was taken: %s\n", error.c_str());
  return false;
}

namespace {

// yyyy-mm-dd, nothing else.
std::optional<LocalDateTime> readDay(const std::string& text) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  // Exactly ten characters and exactly three conversions: the trailing %c only matches when
  // something follows the day. So "2026-04-1x" makes sscanf return 4 and is refused, and
  // "2026-4-01" fails the length check.
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return std::nullopt;
  if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  const LocalDateTime day = LocalDateTime::fromParts(y, m, d);
  // A day that does not exist does not come back from fromParts with the same year, month and day,
  // and is refused.
  if (day.year() != y || day.month() != m || day.day() != d) return std::nullopt;  // 31 Feb
  return day;
}

int exportCsv(Context& c) {
  std::string out;
  CsvRange range;
  for (size_t i = 0; i < c.args.size(); ++i) {
    const std::string& a = c.args[i];
    // A flag in last position has no value, so it falls through to the usage failure.
    const bool hasValue = i + 1 < c.args.size();
    if (a == "--out" && hasValue) {
      out = c.args[++i];
    } else if ((a == "--from" || a == "--to") && hasValue) {
      auto day = readDay(c.args[++i]);
      if (!day) return fail(a + " needs a date as yyyy-mm-dd, not \"" + c.args[i] + "\"");
      (a == "--from" ? range.from : range.to) = day;
    } else {
      return fail("usage: export-csv --out DIR [--from yyyy-mm-dd] [--to yyyy-mm-dd]");
    }
  }
  if (out.empty()) return fail("usage: export-csv --out DIR [--from yyyy-mm-dd] [--to yyyy-mm-dd]");
  // Either bound may be missing, and an open-ended range passes. Equal dates pass, giving a single
  // day.
  if (range.from && range.to && *range.from > *range.to) return fail("--from is after --to");
  const auto files = csvExport(*c.store, range);
  std::string error;
  // Nothing is written until every argument has been checked. The writer's own error text is what
  // the user sees.
  if (!writeCsvFiles(files, out, &error)) return fail(error);
  // Each file written is printed as DIR/name, one per line, so a script can pick up the paths.
  for (const CsvFile& f : files) std::printf("%s/%s\n", out.c_str(), f.name.c_str());
  return 0;
}

const char* kindText(rolling::Kind k) {
  switch (k) {
    case rolling::Kind::Daily: return "daily";
    case rolling::Kind::BeforeRestore: return "before restore";
    case rolling::Kind::BeforeReset: return "before reset";
    case rolling::Kind::BeforeClear: return "before clear";
  }
  // Reached only for a value outside the four listed kinds; such an entry then prints an empty
  // kind.
  return "";
}

int listBackups(Context& c) {
  if (!c.args.empty()) return fail("usage: backups");
  const std::string folder = rolling::folderFor(c.prefs->dir());
  const auto entries = rolling::list(folder);
  // An empty or absent folder is not an error: the note goes to stderr and the exit code stays 0.
  if (entries.empty()) {
    std::fprintf(stderr, "No backups yet in %s\n", folder.c_str());
    return 0;
  }
  for (const rolling::Entry& e : entries) {
    std::string error;
    // A backup whose counts cannot be read is still listed with its path, kind and size, followed
    // by the reason it is unreadable.
    auto counts = rolling::readCounts(e.path, &error);
    std::printf("%s\t%s\t%llu bytes\t", e.path.c_str(), kindText(e.kind), static_cast<unsigned long long>(e.bytes));
    if (counts) {
      std::printf("%zu vehicles, %zu sales, %zu jobs, %zu parts, %zu customers, %zu expenses\n", counts->vehicles,
                  counts->sales, counts->jobs, counts->parts, counts->customers, counts->expenses);
    } else {
      std::printf("unreadable: %s\n", error.c_str());
    }
  }
  return 0;
}

// Runs during static initialization. Both commands are read-only, so main takes no store lock and
// attaches no edit log for them.
const bool registered =
    registerCommand({"export-csv",
                     "export-csv --out DIR [--from DATE --to DATE]  the accountant's CSV files (dates yyyy-mm-dd)",
                     exportCsv, kReadOnly}) &&
    registerCommand({"backups", "backups               the app's own daily backups and safety copies", listBackups,
                     kReadOnly});

}  // namespace
}  // namespace motors::cli
