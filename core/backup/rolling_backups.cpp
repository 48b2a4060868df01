#include "core/backup/rolling_backups.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "core/json/json_value.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace motors::rolling {

namespace fs = std::filesystem;

namespace {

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

bool isSafety(Kind k) { return k != Kind::Daily; }

// Reads "YYYY-MM-DD" (daily) or "YYYY-MM-DD-HHMMSS" (safety copy) followed by ".json".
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
  const int h = hms / 10000, mi = hms / 100 % 100, sec = hms % 100;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 59) return std::nullopt;
  return LocalDateTime::fromParts(y, mo, d, h, mi, sec);
}

void syncFolder(const fs::path& folder) {
#ifndef _WIN32
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
#else
  (void)folder;
#endif
}

bool writeDurably(const fs::path& target, const std::string& text, std::string* error) {
  std::random_device rd;
  const fs::path temp = target.parent_path() / ("." + target.filename().string() + "." + std::to_string(rd()) + ".tmp");
  std::error_code ec;
#ifndef _WIN32
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  bool ok = fd >= 0;
  size_t done = 0;
  while (ok && done < text.size()) {
    const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0) ok = false;
    else done += static_cast<size_t>(w);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (fd >= 0 && ::close(fd) != 0) ok = false;
#else
  bool ok = true;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    ok = static_cast<bool>(out);
  }
#endif
  if (ok) {
    fs::rename(temp, target, ec);
    ok = !ec;
  }
  if (!ok) {
    fs::remove(temp, ec);
    if (error) *error = "could not write " + target.string() + " (is the disk full or the folder read-only?)";
    return false;
  }
  syncFolder(target.parent_path());
  return true;
}

}  // namespace

std::string folderFor(const std::string& storeDir) { return (fs::path(storeDir) / "backups").string(); }

std::string fileName(Kind kind, const LocalDateTime& at) {
  const char* prefix = "motors-daily-";
  for (const KindName& k : kNames)
    if (k.kind == kind) prefix = k.prefix;
  char buf[96];
  if (kind == Kind::Daily) {
    std::snprintf(buf, sizeof buf, "%s%04d-%02d-%02d.json", prefix, at.year(), at.month(), at.day());
  } else {
    // To the second: two restores in one minute must not share a copy.
    std::snprintf(buf, sizeof buf, "%s%04d-%02d-%02d-%02d%02d%02d.json", prefix, at.year(), at.month(), at.day(),
                  at.hour(), at.minute(), at.second());
  }
  return buf;
}

std::vector<Entry> list(const std::string& folder) {
  std::vector<Entry> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().filename().string();
    for (const KindName& k : kNames) {
      const std::string prefix = k.prefix;
      if (name.rfind(prefix, 0) != 0) continue;
      auto at = readStamp(name.substr(prefix.size()), isSafety(k.kind));
      if (!at) break;
      Entry e;
      e.path = it->path().string();
      e.name = name;
      e.kind = k.kind;
      e.at = *at;
      e.bytes = it->file_size(ec);
      out.push_back(std::move(e));
      break;
    }
  }
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
    if (a.at != b.at) return a.at > b.at;
    return a.name > b.name;
  });
  return out;
}

bool hasDaily(const std::string& folder, const LocalDateTime& day) {
  std::error_code ec;
  return fs::is_regular_file(fs::path(folder) / fileName(Kind::Daily, day), ec);
}

bool write(const std::string& folder, Kind kind, const LocalDateTime& at, const std::string& text,
           std::string* error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    if (error) *error = "could not make the backups folder " + folder + ": " + ec.message();
    return false;
  }
  if (!writeDurably(fs::path(folder) / fileName(kind, at), text, error)) return false;
  prune(folder);
  return true;
}

void prune(const std::string& folder) {
  size_t daily = 0, safety = 0;
  std::error_code ec;
  for (const Entry& e : list(folder)) {  // newest first
    size_t& seen = isSafety(e.kind) ? safety : daily;
    if (++seen > kKeep) fs::remove(e.path, ec);
  }
}

std::optional<Counts> readCounts(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "could not read " + path;
    return std::nullopt;
  }
  std::ostringstream buf;
  buf << in.rdbuf();
  JsonParseResult parsed = parseJson(buf.str());
  const JsonValue* data = parsed.value && parsed.value->isObject() ? parsed.value->find("data") : nullptr;
  const JsonValue* app = parsed.value && parsed.value->isObject() ? parsed.value->find("app") : nullptr;
  if (!data || !data->isObject() || !app || !app->isString() || app->asString() != "motors") {
    if (error) *error = "not a motors backup";
    return std::nullopt;
  }
  auto count = [data](std::string_view key) -> size_t {
    const JsonValue* list = data->find(key);
    return list && list->isArray() ? list->asArray().size() : 0;
  };
  Counts c;
  c.vehicles = count("vehicles");
  c.sales = count("sales");
  c.jobs = count("jobs");
  c.parts = count("parts");
  c.customers = count("cares");
  c.expenses = count("expenses");
  return c;
}

}  // namespace motors::rolling
