/*
 * Keeps a folder of rolling backup files: daily copies named by date, and safety copies named to
 * the second (with a copy number when one second has several) that hold what a restore, reset or
 * clear is about to replace. write stores the text durably through a hidden temporary name, then
 * prune removes all but the newest kKeep files of each group, and both rely on list to parse names
 * into stamps and sort them newest first. readCounts counts the lists inside a backup with
 * simdjson's on-demand parser, without building a tree, and caches the answer per path by size and
 * write time under a mutex.
 */
#include "core/backup/rolling_backups.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include <simdjson.h>

#include "core/json/padded_text.h"
#include "core/platform/files.h"

namespace motors::rolling {

namespace fs = std::filesystem;

namespace {

// Maps each kind to its file-name prefix; fileName picks a prefix from this table and list tries
// every entry against each name.
struct KindName {
  Kind kind;
  const char* prefix;
};
constexpr KindName kNames[] = {
    {Kind::Daily, "motors-daily-"},
    {Kind::BeforeRestore, "motors-before-restore-"},
    {Kind::BeforeReset, "motors-before-reset-"},
    {Kind::BeforeClear, "motors-before-clear-"},
};

// Every kind but Daily is a safety copy, and prune counts all safety kinds as one group.
bool isSafety(Kind k) { return k != Kind::Daily; }

// More than this in one second is a loop gone wrong, not a user.
constexpr int kMaxCopiesPerSecond = 1000;

// Reads "YYYY-MM-DD" (daily) or "YYYY-MM-DD-HHMMSS" (safety copy) followed by ".json".
std::optional<LocalDateTime> readStamp(const std::string& rest, bool withTime);

// A safety copy's stamp with its copy number: "...-HHMMSS.json" is copy 1,
// "...-HHMMSS-N.json" copy N.
std::optional<LocalDateTime> readSafetyStamp(const std::string& rest, int& copy) {
  // plain is the length of "YYYY-MM-DD-HHMMSS", 17; a '-' right after it starts a copy number,
  // e.g. "2025-06-15-103005-3.json" gives copy 3 and the stamp read from "2025-06-15-103005.json".
  copy = 1;
  const size_t plain = std::string("2026-12-17-093000").size();
  if (rest.size() > plain + 1 && rest[plain] == '-') {
    const size_t dot = rest.find('.', plain);
    if (dot == std::string::npos) return std::nullopt;
    const std::string digits = rest.substr(plain + 1, dot - plain - 1);
    // Leading zeros and "-1" are refused, so each copy has a single spelling that matches what
    // fileName writes: copy 1 carries no suffix at all.
    if (digits.empty() || digits.size() > 6 || digits[0] == '0' ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    copy = std::stoi(digits);
    if (copy < 2) return std::nullopt;
    return readStamp(rest.substr(0, plain) + rest.substr(dot), true);
  }
  return readStamp(rest, true);
}

// The name's length must match exactly before sscanf runs; %5s takes the trailing ".json" into
// tail, which must then equal ".json" for the stamp to count.
std::optional<LocalDateTime> readStamp(const std::string& rest, bool withTime) {
  int y = 0, mo = 0, d = 0, hms = 0;
  char tail[8] = {};
  int n = 0;
  if (withTime) {
    if (rest.size() != std::string("2026-12-17-093000.json").size()) return std::nullopt;
    n = std::sscanf(rest.c_str(), "%4d-%2d-%2d-%6d%5s", &y, &mo, &d, &hms, tail);
    if (n != 5) return std::nullopt;
  } else {
    if (rest.size() != std::string("2026-12-17.json").size()) return std::nullopt;
    n = std::sscanf(rest.c_str(), "%4d-%2d-%2d%5s", &y, &mo, &d, tail);
    if (n != 4) return std::nullopt;
  }
  if (std::string(tail) != ".json") return std::nullopt;
  // The six time digits split by place value, e.g. 103005 gives hour 10, minute 30, second 5; a
  // daily name leaves hms at 0, which is midnight.
  const int h = hms / 10000, mi = hms / 100 % 100, sec = hms % 100;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 59) return std::nullopt;
  return LocalDateTime::fromParts(y, mo, d, h, mi, sec);
}

// The temporary name is the target's name with a leading dot, in the same folder; on failure
// *error (when given) gets a message naming the target.
bool writeDurably(const std::string& folder, const std::string& name, const std::vector<std::string_view>& parts,
                  std::string* error) {
  const std::string target = folder + "/" + name;
  // Hidden, and with a name list() passes over.
  if (platform::replaceDurably(target, platform::tempNameFor(folder + "/." + name), parts)) return true;
  if (error) *error = "could not write " + target + " (is the disk full or the folder read-only?)";
  return false;
}

}  // namespace

void sweepStaleTemps(const std::string& folder) { platform::sweepStaleTemps(folder); }

// Backups live in a "backups" folder inside the store's folder.
std::string folderFor(const std::string& storeDir) {
  return platform::fromPath(platform::toPath(storeDir) / "backups");
}

// Daily names use only the date and ignore copy, e.g. "motors-daily-2025-06-15.json"; a safety
// copy at 10:30:05 with copy 2 becomes "motors-before-restore-2025-06-15-103005-2.json". An
// unknown kind falls back to the daily prefix.
std::string fileName(Kind kind, const LocalDateTime& at, int copy) {
  const char* prefix = "motors-daily-";
  for (const KindName& k : kNames)
    if (k.kind == kind) prefix = k.prefix;
  char buf[96];
  if (kind == Kind::Daily) {
    std::snprintf(buf, sizeof buf, "%s%04d-%02d-%02d.json", prefix, at.year(), at.month(), at.day());
  } else {
    // To the second: two restores in one minute must not share a copy.
    std::snprintf(buf, sizeof buf, "%s%04d-%02d-%02d-%02d%02d%02d", prefix, at.year(), at.month(), at.day(),
                  at.hour(), at.minute(), at.second());
    std::string name = buf;
    if (copy > 1) name += "-" + std::to_string(copy);
    return name + ".json";
  }
  return buf;
}

// Only regular files whose name starts with a known prefix and carries a valid stamp are returned;
// a directory error ends the walk with whatever was gathered so far.
std::vector<Entry> list(const std::string& folder) {
  std::vector<Entry> out;
  std::error_code ec;
  for (fs::directory_iterator it(platform::toPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = platform::fromPath(it->path().filename());
    for (const KindName& k : kNames) {
      const std::string prefix = k.prefix;
      if (name.rfind(prefix, 0) != 0) continue;
      int copy = 1;
      auto at = isSafety(k.kind) ? readSafetyStamp(name.substr(prefix.size()), copy)
                                 : readStamp(name.substr(prefix.size()), false);
      // A name that has a prefix but no valid stamp is passed over, not tried against the other
      // prefixes.
      if (!at) break;
      Entry e;
      e.copy = copy;
      e.path = platform::fromPath(it->path());
      e.name = name;
      e.kind = k.kind;
      e.at = *at;
      // On error, file_size with an error_code yields static_cast<uintmax_t>(-1) rather than
      // throwing.
      e.bytes = it->file_size(ec);
      out.push_back(std::move(e));
      break;
    }
  }
  // Newest stamp first, then the higher copy number within one second, then the name in descending
  // order, so the order is fully fixed and prune keeps the same files each time.
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
    if (a.at != b.at) return a.at > b.at;
    if (a.copy != b.copy) return a.copy > b.copy;
    return a.name > b.name;
  });
  return out;
}

// Only the date of day matters, since daily names carry no time.
bool hasDaily(const std::string& folder, const LocalDateTime& day) {
  std::error_code ec;
  return fs::is_regular_file(platform::toPath(folder) / fileName(Kind::Daily, day), ec);
}

bool write(const std::string& folder, Kind kind, const LocalDateTime& at, const std::string& text,
           std::string* error) {
  // A single string is passed on as a one-part list.
  return write(folder, kind, at, std::vector<std::string_view>{text}, error);
}

bool write(const std::string& folder, Kind kind, const LocalDateTime& at, const std::vector<std::string_view>& text,
           std::string* error) {
  // The folder is made first, so the first backup of a new store succeeds.
  if (!platform::makeFolders(folder)) {
    if (error) *error = "could not make the backups folder " + folder;
    return false;
  }
  if (!isSafety(kind)) {
    // A daily copy replaces any file of the same day, so each date keeps one daily file.
    if (!writeDurably(folder, fileName(kind, at), text, error)) return false;
    prune(folder);
    return true;
  }
  // A safety copy holds what a restore, reset or clear is about to replace:
  // it is never written over, not even by the next one in the same second.
  // The name is chosen and taken under one lock, for copies this process
  // writes from several threads; other processes wait for the store's lock.
  static std::mutex naming;
  std::lock_guard hold(naming);
  // Copy numbers are tried from 1 upward; a taken name, or one whose existence cannot be checked,
  // moves on to the next number, with at most kMaxCopiesPerSecond tries.
  for (int copy = 1; copy <= kMaxCopiesPerSecond; ++copy) {
    const std::string name = fileName(kind, at, copy);
    std::error_code ec;
    if (fs::exists(platform::toPath(folder) / name, ec) || ec) continue;
    if (!writeDurably(folder, name, text, error)) return false;
    prune(folder);
    return true;
  }
  if (error) *error = "too many safety copies in one second in " + folder;
  return false;
}

// list's order is newest first, so counting within each group and removing everything past kKeep
// leaves the newest kKeep daily files and the newest kKeep safety copies; the result of each
// removal is not checked.
void prune(const std::string& folder) {
  size_t daily = 0, safety = 0;
  for (const Entry& e : list(folder)) {  // newest first
    size_t& seen = isSafety(e.kind) ? safety : daily;
    if (++seen > kKeep) platform::removeFile(e.path);
  }
}

namespace {

namespace od = simdjson::ondemand;

// Counts the lists of a backup's data without building a value: the walk
// steps over each record (and over the photos inside, a string at a time).
bool countText(PaddedText& text, Counts& c) {
  od::parser parser;  // its buffers go with it
  simdjson::padded_string_view in(text.data(), text.size(), text.capacity());
  od::document doc;
  od::object root;
  // Each simdjson get() returns an error code, true when it failed, so any parse error ends the
  // count as "not a backup".
  if (parser.iterate(in).get(doc) || doc.get_object().get(root)) return false;
  bool motors = false, data = false;
  for (auto field : root) {
    std::string_view key;
    od::value v;
    od::json_type t;
    if (field.unescaped_key().get(key) || field.value().get(v) || v.type().get(t)) return false;
    if (key == "app") {
      std::string_view app;
      // motors is set only when "app" is the string "motors".
      motors = t == od::json_type::string && !v.get_string().get(app) && app == "motors";
    } else if (key == "data") {
      data = t == od::json_type::object;
      if (!data) continue;
      // Counts restart when the data object is reached, so only lists inside data are counted.
      c = Counts();
      od::object lists;
      if (v.get_object().get(lists)) return false;
      for (auto list : lists) {
        std::string_view name;
        od::value items;
        od::json_type kind;
        if (list.unescaped_key().get(name) || list.value().get(items) || items.type().get(kind)) return false;
        // Only these list names are counted, "cares" going into customers; any other list is
        // stepped over.
        size_t* slot = name == "vehicles" ? &c.vehicles
                       : name == "sales"  ? &c.sales
                       : name == "jobs"   ? &c.jobs
                       : name == "parts"  ? &c.parts
                       : name == "cares"  ? &c.customers
                       : name == "expenses" ? &c.expenses
                                            : nullptr;
        if (!slot) continue;
        *slot = 0;
        od::array a;
        if (kind == od::json_type::array && (items.get_array().get(a) || a.count_elements().get(*slot))) return false;
      }
    }
  }
  // The file counts as a backup only when it has both the "motors" app field and a data object.
  return motors && data;
}

// Counts already read, by file: a backup never changes once written, so a
// file of the same size and time is not read again while the app runs.
struct Known {
  uint64_t bytes = 0;
  fs::file_time_type written;
  Counts counts;
};

}  // namespace

// A stat failure turns off both the cache lookup and the cache store; on a hit the stored counts
// come back without the file being opened.
std::optional<Counts> readCounts(const std::string& path, std::string* error) {
  static std::mutex mu;
  static std::map<std::string, Known> known;
  std::error_code ec;
  const fs::path file = platform::toPath(path);
  const uint64_t bytes = fs::file_size(file, ec);
  const fs::file_time_type written = ec ? fs::file_time_type() : fs::last_write_time(file, ec);
  const bool stamped = !ec;
  if (stamped) {
    std::lock_guard lock(mu);
    auto it = known.find(path);
    if (it != known.end() && it->second.bytes == bytes && it->second.written == written) return it->second.counts;
  }
  platform::InputFile in(path);
  const std::optional<uint64_t> size = in.size();
  if (!in.isOpen() || !size) {
    if (error) *error = "could not read " + path;
    return std::nullopt;
  }
  // The read buffer is PaddedText, whose spare capacity gives simdjson the padding it reads past
  // the end; the size is clamped to SIZE_MAX where size_t is narrower than 64 bits.
  PaddedText text(*size > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(*size));
  std::optional<size_t> got;
  // An invalid buffer (one that could not be allocated) leaves got empty and reports a read error.
  if (text.valid()) got = in.read(text.data(), text.size());
  if (!got) {
    if (error) *error = "could not read " + path;
    return std::nullopt;
  }
  // The text is cut to the bytes actually read, in case the file shrank after its size was taken.
  text.truncate(*got);
  Counts c;
  if (!countText(text, c)) {
    if (error) *error = "not a motors backup";
    return std::nullopt;
  }
  if (stamped) {
    std::lock_guard lock(mu);
    known[path] = {bytes, written, c};
  }
  return c;
}

}  // namespace motors::rolling
