/*
 * Stores each preference key as its own file, <dir>/<encoded key>.val. The file's first two bytes
 * tag the value's type ('S' or 'I', then a newline) and the rest is the value. Each blob is a file
 * under its own name in dir/photos. encodeKey escapes key names on the way in, and keys() decodes
 * them with decodeKey on the way back. Every write goes through platform::replaceDurably under a
 * fresh temporary name, and every read goes straight to the file, so each call sees what the
 * folder holds at that moment.
 */
#include "core/prefs/file_preferences.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/json/read_rules.h"
#include "core/platform/files.h"
#include "core/platform/system.h"

namespace motors {

namespace {

constexpr const char* kSuffix = ".val";

// Windows file names ignore case: "Shop" and "shop" would share one file
// there, so capitals are written as escapes. Elsewhere names stay as they
// always were (stored folders rely on them).
#ifdef _WIN32
constexpr bool kNamesFoldCase = true;
#else
constexpr bool kNamesFoldCase = false;
#endif

// Lower-case letters, digits, '_', '-' and any '.' except a leading one stay as they are; every
// other byte becomes '%' plus two upper-case hex digits. Example: ".Shop" gives "%2E%53hop" on
// Windows and "%2EShop" elsewhere, so no file name starts with a dot.
std::string encodeKey(const std::string& key) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : key) {
    bool plain = (c >= 'a' && c <= 'z') || (!kNamesFoldCase && c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '_' || c == '-' || (c == '.' && !out.empty());
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

int hexVal(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reverses encodeKey and also accepts lower-case hex; a '%' not followed by two hex digits makes
// the whole name undecodable. Example: "%2Ex" gives ".x", while "ab%4" gives none.
std::optional<std::string> decodeKey(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '%') {
      out.push_back(name[i]);
      continue;
    }
    if (i + 2 >= name.size()) return std::nullopt;
    int a = hexVal(name[i + 1]), b = hexVal(name[i + 2]);
    if (a < 0 || b < 0) return std::nullopt;
    out.push_back(static_cast<char>(a * 16 + b));
    i += 2;
  }
  return out;
}

}  // namespace

std::string defaultPrefsDir() {
  if (auto env = platform::envVar("MOTORS_PREFS")) return *env;
  std::string base = platform::localDataFolder();
#ifndef _WIN32
  // Example: with MOTORS_PREFS, XDG_DATA_HOME and HOME all unset, the store is /tmp/TOLVEN/motors.
  if (base.empty()) base = "/tmp";
#else
  // Without the user's own folder there is no store: a shared folder would
  // show one user's books to every other.
  if (base.empty()) return {};
#endif
  return base + "/TOLVEN/motors";
}

// Trailing separators are cut so that paths built as dir_ + "/" + name have a single separator;
// "/data/prefs//" becomes "/data/prefs", while "/" stays as it is.
FilePreferences::FilePreferences(std::string dir) : dir_(std::move(dir)) {
#ifdef _WIN32
  // "C:\" keeps its separator: "C:" alone is the drive's current folder.
  while (dir_.size() > 1 && (dir_.back() == '/' || dir_.back() == '\\') && dir_[dir_.size() - 2] != ':')
    dir_.pop_back();
#else
  while (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
#endif
}

// Three checks run in order: an empty dir_ (which defaultPrefsDir gives on Windows when there is
// no data folder), then creation, then writability. The first failure fills error when error is
// not null.
bool FilePreferences::open(std::string* error) {
  if (dir_.empty()) {
    if (error) *error = "cannot find this user's data folder; set MOTORS_PREFS to one";
    return false;
  }
  if (!platform::makeFolders(dir_)) {
    if (error) *error = "cannot use the data folder " + dir_ + ": it cannot be created";
    return false;
  }
  if (!platform::isWritableFolder(dir_)) {
    if (error) *error = "cannot use the data folder " + dir_ + ": it is not writable";
    return false;
  }
  return true;
}

void FilePreferences::sweepStaleTemps() {
  platform::sweepStaleTemps(dir_);
  platform::sweepStaleTemps(blobFolder());
}

std::string FilePreferences::blobFolder() const { return dir_ + "/photos"; }

bool FilePreferences::setBlob(const std::string& name, std::string_view data) {
  if (!isBlobName(name)) return false;
  const std::string folder = blobFolder();
  std::error_code ec;
  // The photos folder is created only when the first blob is stored, not in open().
  if (!std::filesystem::is_directory(platform::toPath(folder), ec)) {
    if (!platform::makeFolders(folder)) return false;
    platform::flushFolder(dir_);  // the new folder outlives a crash with its files
  }
  const std::string target = folder + "/" + name;
  // The data goes as a single part with no type tag, so a blob's file holds just its bytes.
  return platform::replaceDurably(target, platform::tempNameFor(target), {data});
}

std::optional<std::string> FilePreferences::getBlob(const std::string& name) const {
  if (!isBlobName(name)) return std::nullopt;
  return platform::readWholeFile(blobFolder() + "/" + name);
}

bool FilePreferences::removeBlob(const std::string& name) {
  if (!isBlobName(name)) return false;
  return platform::removeFile(blobFolder() + "/" + name);
}

std::vector<std::string> FilePreferences::blobNames() const {
  std::vector<std::string> out;
  for (std::string& name : platform::listFolder(blobFolder()))
    if (isBlobName(name)) out.push_back(std::move(name));
  std::sort(out.begin(), out.end());
  return out;
}

std::string FilePreferences::pathForKey(const std::string& key) const {
  return dir_ + "/" + encodeKey(key) + kSuffix;
}

std::optional<std::string> FilePreferences::readRaw(const std::string& key, char type) const {
  std::optional<std::string> whole = platform::readWholeFile(pathForKey(key));
  if (!whole) return std::nullopt;
  std::string& data = *whole;
  // Example: a file holding "I\n42" gives "42" when read for 'I' and none when read for 'S'; an
  // untagged "hello" gives "hello" for 'S' and none for 'I'.
  bool tagged = data.size() >= 2 && (data[0] == 'S' || data[0] == 'I') && data[1] == '\n';
  if (tagged) {
    if (data[0] != type) return std::nullopt;
    data.erase(0, 2);
    return data;
  }
  // A file without its tag was damaged or written by hand: hand it over as
  // text, so the caller sees (and keeps) what is there instead of nothing.
  if (type == 'S') return data;
  return std::nullopt;
}

std::optional<std::string> FilePreferences::getString(const std::string& key) const { return readRaw(key, 'S'); }

std::optional<PaddedText> FilePreferences::readFile(const std::string& key) const {
  platform::InputFile in(pathForKey(key));
  const std::optional<uint64_t> size = in.size();
  if (!size) return std::nullopt;
  // No memory for it is not the same as no value: the caller gets an
  // invalid text and says so, rather than taking the store for empty.
  PaddedText data(*size > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(*size));
  if (!data.valid()) return data;
  const std::optional<size_t> got = in.read(data.data(), data.size());
  if (!got) return std::nullopt;
  // If the file shrank after size() was taken, read returns fewer bytes, and only those are kept.
  data.truncate(*got);
  return data;
}

std::optional<PaddedText> FilePreferences::getPaddedString(const std::string& key) const {
  auto data = readFile(key);
  if (!data || !data->valid()) return data;
  std::string_view v = data->view();
  // The same tag rule as readRaw, except that the tag is dropped from the front of the buffer
  // rather than the value being copied out.
  if (v.size() >= 2 && (v[0] == 'S' || v[0] == 'I') && v[1] == '\n') {
    if (v[0] != 'S') return std::nullopt;
    data->dropFront(2);
  }
  // Untagged: handed over as text, as getString does.
  return data;
}

std::optional<int64_t> FilePreferences::getInt(const std::string& key) const {
  auto raw = readRaw(key, 'I');
  if (!raw) return std::nullopt;
  return parseIntText(*raw);
}

bool FilePreferences::writeAtomic(const std::string& key, char type, const std::vector<std::string_view>& parts) {
  const std::string target = pathForKey(key);
  // The two-byte tag goes first as a piece of its own, so the value's parts are written as given,
  // never joined into one string.
  const char header[2] = {type, '\n'};
  std::vector<std::string_view> all;
  all.reserve(parts.size() + 1);
  all.emplace_back(header, 2);
  all.insert(all.end(), parts.begin(), parts.end());
  return platform::replaceDurably(target, platform::tempNameFor(target), all);
}

bool FilePreferences::setString(const std::string& key, std::string_view value) {
  return writeAtomic(key, 'S', {value});
}

bool FilePreferences::setStringParts(const std::string& key, const std::vector<std::string_view>& parts) {
  return writeAtomic(key, 'S', parts);
}

bool FilePreferences::setInt(const std::string& key, int64_t value) {
  // s must hold the digits until the write returns, because the part passed on is only a view of
  // it.
  std::string s = std::to_string(value);
  return writeAtomic(key, 'I', {s});
}

bool FilePreferences::remove(const std::string& key) {
  return platform::removeFile(pathForKey(key));
}

std::vector<std::string> FilePreferences::keys() const {
  std::vector<std::string> out;
  const size_t sl = std::strlen(kSuffix);
  for (const std::string& file : platform::listFolder(dir_)) {
    std::string_view name(file);
    // A key's file name must be longer than ".val" and end with it, so a file named just ".val"
    // and the photos folder are skipped. Names that decodeKey rejects are skipped too, and the
    // result is sorted.
    if (name.size() <= sl || name.substr(name.size() - sl) != kSuffix) continue;
    if (auto k = decodeKey(name.substr(0, name.size() - sl))) out.push_back(*k);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace motors
