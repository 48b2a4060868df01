#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/time/local_date_time.h"

namespace motors {

// The app's own backups: one a day, written on the first start of the day, and
// a safety copy taken before every restore, reset or clear. They sit in a
// "backups" folder beside the store, as ordinary backup files that "Restore
// from backup" reads, and only the newest of each kind are kept.
namespace rolling {

// How many daily backups, and how many safety copies, are kept. By count, not by
// age: a shop closed for a month must still find its last backups.
inline constexpr size_t kKeep = 30;

enum class Kind { Daily, BeforeRestore, BeforeReset, BeforeClear };

struct Entry {
  std::string path;
  std::string name;
  Kind kind = Kind::Daily;
  LocalDateTime at;   // from the file name: the day (daily) or the second (safety copy)
  int copy = 1;       // safety copies of one second: 1, then 2, 3... in the order taken
  uint64_t bytes = 0;
};

// What a backup holds, for the list of backups.
struct Counts {
  size_t vehicles = 0;
  size_t sales = 0;
  size_t jobs = 0;
  size_t parts = 0;
  size_t customers = 0;
  size_t expenses = 0;
};

// <store folder>/backups
std::string folderFor(const std::string& storeDir);

// "motors-daily-2026-12-17.json", "motors-before-restore-2026-12-17-093015.json", ...
// copy above 1 names a later safety copy of the same second: "...-093015-2.json".
std::string fileName(Kind kind, const LocalDateTime& at, int copy = 1);

// The backups in the folder, newest first; files of other names are left out.
std::vector<Entry> list(const std::string& folder);

// True when the folder holds the daily backup of that day.
bool hasDaily(const std::string& folder, const LocalDateTime& day);

// Writes a backup text under its name: a temporary file, flushed to the disk,
// renamed into place, so a crash leaves the old files or the new one whole. Then
// removes the oldest beyond kKeep of the same group (daily or safety). False with
// a message when it cannot be written; nothing else is touched then. A safety
// copy never replaces another: one taken in the same second gets the next
// copy number.
bool write(const std::string& folder, Kind kind, const LocalDateTime& at, const std::string& text,
           std::string* error);
// The same with the text in pieces, written one after another: a shop's
// backup is never held as one string.
bool write(const std::string& folder, Kind kind, const LocalDateTime& at, const std::vector<std::string_view>& parts,
           std::string* error);

// Removes the oldest daily backups beyond kKeep, and the oldest safety copies beyond kKeep.
void prune(const std::string& folder);

// Removes the temporary files of backups whose writer died mid-write. Only
// with the store's lock held.
void sweepStaleTemps(const std::string& folder);

// Reads the counts of a backup file; none with a message when it is not one.
std::optional<Counts> readCounts(const std::string& path, std::string* error);

}  // namespace rolling
}  // namespace motors
