/*
 * Keeps an append-only, hash-chained log of record changes in one file per month. record() turns
 * each change into a line body with a field diff and queues it under mu_, giving all changes of
 * one call one commit number; writePending() then, under ioMu_, adds the sequence number and the
 * previous line's hash, hashes the line with SHA-256 and appends it durably to the month's file.
 * open() must run first: readTail() recovers the last hash, sequence and commit from disk, cutting
 * off a torn last line. verify walks the chain across the files in name order, and tail,
 * dropAfter, exportFiles and adoptFiles read, cut back, copy out or take in whole files.
 */
#include "core/log/edit_log.h"

#include <algorithm>
#include <cstdio>

#include "core/json/json_value.h"
#include "core/json/json_writer.h"
#include "core/text/sha256.h"
#include "core/platform/files.h"

namespace motors {

namespace {

constexpr std::string_view kPrefix = "editlog-";
constexpr std::string_view kSuffix = ".jsonl";
// Always the last member of a line: splitLine looks for it from the end, and the text before it is
// exactly what the hash covers.
constexpr std::string_view kHashKey = ",\"hash\":\"";
// The hash of the line before the first one.
const std::string kGenesis(64, '0');

std::string monthOf(const LocalDateTime& at) {
  char buf[16];
  // Zero-padded to seven characters, four digits, a dash and two digits, the shape isMonthFileName
  // checks, so sorted names read in time order.
  std::snprintf(buf, sizeof buf, "%04d-%02d", at.year(), at.month());
  return buf;
}

std::string fileFor(const std::string& month) { return std::string(kPrefix) + month + std::string(kSuffix); }

// Expects a name that passed isMonthFileName.
std::string monthOfFile(const std::string& name) {
  return name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
}

// The body a line's hash covers and the hash it carries; absent when the
// line is not shaped as the log writes it.
bool splitLine(std::string_view line, std::string_view& body, std::string_view& hash) {
  const size_t at = line.rfind(kHashKey);
  // Shape check: the line must end in the key, exactly 64 hash characters and "}; rfind takes the
  // last occurrence, so the same text inside a value earlier does not matter.
  if (at == std::string_view::npos || line.size() != at + kHashKey.size() + 64 + 2) return false;
  if (line.substr(line.size() - 2) != "\"}") return false;
  body = line.substr(0, at);
  hash = line.substr(at + kHashKey.size(), 64);
  return true;
}

// An empty string stands for no value; record leaves out the "old" or "new" key then.
std::string jsonOrEmpty(const JsonValue* v) { return v ? toJsonText(*v) : std::string(); }

}  // namespace

std::string editLogFolder(const std::string& prefsDir) { return prefsDir + "/editlog"; }

// A 64-bit multiply-and-xor fingerprint over the bytes, written as 16 hex digits; it marks the
// whole before and after texts, unlike the SHA-256 chain hash.
std::string textHash(std::string_view text) {
  uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// A null pointer or a text that is not a JSON object counts as no fields. Changed and added keys
// come first in the new order, then removed keys in the old order: before {"a":1,"b":2}, after
// {"a":1,"c":3} gives c (old empty, new 3), then b (old 2, new empty). Equality is by exact type,
// so 1 and 1.0 differ and count as a change.
std::vector<FieldChange> diffRecords(const std::string* before, const std::string* after) {
  std::vector<FieldChange> out;
  JsonParseResult a, b;
  if (before) a = parseJson(*before);
  if (after) b = parseJson(*after);
  static const JsonValue::Object kNone;
  const JsonValue::Object& oldFields = a.value && a.value->isObject() ? a.value->asObject() : kNone;
  const JsonValue::Object& newFields = b.value && b.value->isObject() ? b.value->asObject() : kNone;
  // The first of duplicate keys is found, unlike JsonValue::find.
  auto findIn = [](const JsonValue::Object& o, const std::string& key) -> const JsonValue* {
    for (const auto& [k, v] : o)
      if (k == key) return &v;
    return nullptr;
  };
  for (const auto& [key, value] : newFields) {
    const JsonValue* old = findIn(oldFields, key);
    if (old && *old == value) continue;
    out.push_back({key, jsonOrEmpty(old), toJsonText(value)});
  }
  for (const auto& [key, value] : oldFields)
    if (!findIn(newFields, key)) out.push_back({key, toJsonText(value), std::string()});
  return out;
}

std::optional<LogEntry> parseLogLine(std::string_view line) {
  std::string_view body, hash;
  // The shape check comes first, so only lines written as the log writes them are parsed at all.
  if (!splitLine(line, body, hash)) return std::nullopt;
  JsonParseResult parsed = parseJson(line);
  if (!parsed.value || !parsed.value->isObject()) return std::nullopt;
  const JsonValue& v = *parsed.value;
  auto text = [&](const char* key) {
    const JsonValue* m = v.find(key);
    return m && m->isString() ? m->asString() : std::string();
  };
  // A member that is missing or not an integer reads as 0, a text member as empty.
  auto number = [&](const char* key) -> int64_t {
    const JsonValue* m = v.find(key);
    return m && m->isInt() ? m->asInt() : 0;
  };
  LogEntry e;
  e.seq = static_cast<uint64_t>(number("seq"));
  e.commit = static_cast<uint64_t>(number("commit"));
  e.landed = static_cast<uint64_t>(number("landed"));
  e.at = text("at");
  e.device = text("device");
  e.op = text("op");
  e.via = text("via");
  e.kind = text("kind");
  e.id = number("id");
  e.uid = text("uid");
  e.before = text("before");
  e.after = text("after");
  e.prev = text("prev");
  e.hash = text("hash");
  if (const JsonValue* c = v.find("changes"); c && c->isArray()) {
    for (const JsonValue& f : c->asArray()) {
      if (!f.isObject()) continue;
      FieldChange fc;
      const JsonValue* name = f.find("field");
      fc.field = name && name->isString() ? name->asString() : std::string();
      fc.oldJson = jsonOrEmpty(f.find("old"));
      fc.newJson = jsonOrEmpty(f.find("new"));
      e.changes.push_back(std::move(fc));
    }
  }
  return e;
}

EditLog::EditLog(std::string folder, std::string device) : folder_(std::move(folder)), device_(std::move(device)) {}

bool EditLog::isMonthFileName(std::string_view name) {
  // The exact length leaves room for only seven month characters, so longer names and subfolders
  // are never listed.
  if (name.size() != kPrefix.size() + 7 + kSuffix.size()) return false;
  if (name.substr(0, kPrefix.size()) != kPrefix || name.substr(name.size() - kSuffix.size()) != kSuffix) return false;
  const std::string_view m = name.substr(kPrefix.size(), 7);
  for (size_t i = 0; i < 7; ++i)
    if (i == 4 ? m[i] != '-' : (m[i] < '0' || m[i] > '9')) return false;
  return true;
}

std::vector<std::string> EditLog::filesIn(const std::string& folder) {
  std::vector<std::string> out;
  for (std::string& name : platform::listFolder(folder))
    if (isMonthFileName(name)) out.push_back(std::move(name));
  // Zero-padded month names sort in time order, which keeps the chain's order across files.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> EditLog::files() const { return filesIn(folder_); }

bool EditLog::open(std::string* error) {
  if (!platform::makeFolders(folder_) || !platform::isWritableFolder(folder_)) {
    if (error) *error = "cannot use the edit log's folder " + folder_;
    return false;
  }
  // readTail touches the files and the last* state, both guarded by ioMu_.
  std::lock_guard io(ioMu_);
  return readTail();
}

// Finds the last whole line; a torn one after it goes.
bool EditLog::readTail() {
  lastHash_ = kGenesis;
  lastSeq_ = 0;
  lastCommit_ = 0;
  lastMonth_.clear();
  const std::vector<std::string> names = files();
  // Newest file first; a file left empty, or empty after a cut, is passed over for the one before
  // it.
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    const std::string path = folder_ + "/" + *it;
    std::optional<std::string> text = platform::readWholeFile(path);
    if (!text) return false;
    size_t end = text->size();
    // A text not ending in a newline ends in a torn append: it is cut back durably to its last
    // newline, or to nothing.
    if (end > 0 && (*text)[end - 1] != '\n') {
      const size_t cut = text->rfind('\n');
      end = cut == std::string::npos ? 0 : cut + 1;
      if (!platform::truncateDurably(path, end)) return false;
      text->resize(end);
    }
    if (end == 0) continue;
    // Searching from end - 2 skips the final newline: for "A\nB\n", end = 4, the newline at 1 is
    // found and the line is "B".
    const size_t start = text->rfind('\n', end - 2);
    const std::string_view line =
        std::string_view(*text).substr(start == std::string::npos ? 0 : start + 1, end - 1 - (start == std::string::npos ? 0 : start + 1));
    if (auto e = parseLogLine(line)) {
      lastHash_ = e->hash;
      lastSeq_ = e->seq;
      lastCommit_ = e->commit;
    } else {
      // A damaged last line: the chain check reports it; new entries
      // follow the line's own text so that nothing after it is lost.
      lastHash_ = sha256Hex(line);
    }
    lastMonth_ = monthOfFile(*it);
    break;
  }
  // nextCommit_ is read by record under mu_ alone, so it is set under that lock.
  std::lock_guard lock(mu_);
  nextCommit_ = lastCommit_ + 1;
  return true;
}

uint64_t EditLog::record(const std::vector<RecordChange>& changes, std::string_view via, const LocalDateTime& at,
                         uint64_t landed) {
  // No changes means no commit; commit numbers start at lastCommit_ + 1, so 0 never names one.
  if (changes.empty()) return 0;
  const std::string month = monthOf(at);
  const std::string when = at.isoString();
  std::lock_guard lock(mu_);
  // Every change of this call shares one commit number, time and landed value.
  const uint64_t commit = nextCommit_++;
  for (const RecordChange& c : changes) {
    std::string body;
    JsonWriter w(body);
    w.beginObject();
    w.field("commit", static_cast<int64_t>(commit));
    w.field("landed", static_cast<int64_t>(landed));
    w.field("at", when);
    w.field("device", device_);
    // No before text means an add, no after text a delete, both present an edit.
    w.field("op", !c.before ? "add" : !c.after ? "delete" : "edit");
    w.field("via", via);
    w.field("kind", c.kind);
    w.field("id", c.id);
    w.field("uid", c.uid);
    w.field("before", c.before ? textHash(*c.before) : std::string());
    w.field("after", c.after ? textHash(*c.after) : std::string());
    w.key("changes");
    w.beginArray();
    for (const FieldChange& f : diffRecords(c.before.get(), c.after.get())) {
      w.beginObject();
      w.field("field", f.field);
      if (!f.oldJson.empty()) {
        w.key("old");
        w.raw(f.oldJson);
      }
      if (!f.newJson.empty()) {
        w.key("new");
        w.raw(f.newJson);
      }
      w.endObject();
    }
    w.endArray();
    w.endObject();
    // The members alone: the writer puts the sequence and the chain first.
    pending_.push_back({month, body.substr(1, body.size() - 2)});
  }
  return commit;
}

bool EditLog::hasPending() const {
  std::lock_guard lock(mu_);
  return !pending_.empty();
}

bool EditLog::writePending() {
  std::lock_guard io(ioMu_);
  std::vector<Pending> batch;
  {
    std::lock_guard lock(mu_);
    // The queue is taken out under mu_, so record can keep queuing while the files are written.
    batch.swap(pending_);
  }
  if (batch.empty()) return true;
  // Lines grouped by file, in order; a month never goes back past the last
  // file's, so the files read in name order keep the chain's order.
  std::vector<std::pair<std::string, std::string>> out;
  std::string hash = lastHash_, month = lastMonth_;
  uint64_t seq = lastSeq_, commit = lastCommit_;
  for (const Pending& p : batch) {
    // A line whose month is older than the last written one goes into the newer file.
    if (p.month > month) month = p.month;
    std::string line = "{\"seq\":" + std::to_string(++seq) + ",\"prev\":\"" + hash + "\"," + p.body;
    // The hash covers the line up to where ,"hash":" is appended, the same text splitLine returns
    // as the body.
    hash = sha256Hex(line);
    line.append(kHashKey).append(hash).append("\"}\n");
    if (out.empty() || out.back().first != month) out.push_back({month, std::string()});
    out.back().second.append(line);
    const size_t c = p.body.find("\"commit\":");
    // The commit number is read back from the body text; 9 is the length of "commit":.
    if (c != std::string::npos) commit = std::strtoull(p.body.c_str() + c + 9, nullptr, 10);
  }
  // Sizes before, so that a failed append is taken back whole and the next
  // attempt goes on from a whole line.
  std::vector<std::pair<std::string, uint64_t>> written;
  bool ok = true;
  for (const auto& [m, text] : out) {
    const std::string path = folder_ + "/" + fileFor(m);
    // A file that does not exist yet counts as size 0.
    written.push_back({path, platform::InputFile(path).size().value_or(0)});
    if (!platform::appendDurably(path, text)) {
      ok = false;
      break;
    }
  }
  if (!ok) {
    // Each file touched is cut back to its old size; the failed batch goes back ahead of anything
    // queued since, and the last* state stays as it was, so the next attempt rebuilds the same
    // chain.
    for (const auto& [path, size] : written) platform::truncateDurably(path, size);
    std::lock_guard lock(mu_);
    batch.insert(batch.end(), std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()));
    pending_.swap(batch);
    return false;
  }
  lastHash_ = hash;
  lastMonth_ = month;
  lastSeq_ = seq;
  lastCommit_ = commit;
  return true;
}

std::vector<LogEntry> EditLog::tail(size_t commits) const {
  std::vector<LogEntry> out;
  const std::vector<std::string> names = files();
  std::vector<std::vector<LogEntry>> perFile;
  size_t seen = 0;
  uint64_t lastCommitSeen = 0;
  // Reads newest files until more than `commits` distinct commits are seen; lines that do not
  // parse are skipped.
  for (auto it = names.rbegin(); it != names.rend() && seen <= commits; ++it) {
    std::optional<std::string> text = platform::readWholeFile(folder_ + "/" + *it);
    if (!text) break;
    std::vector<LogEntry> entries;
    size_t from = 0;
    while (from < text->size()) {
      size_t nl = text->find('\n', from);
      if (nl == std::string::npos) nl = text->size();
      if (auto e = parseLogLine(std::string_view(*text).substr(from, nl - from))) entries.push_back(std::move(*e));
      from = nl + 1;
    }
    for (auto e = entries.rbegin(); e != entries.rend(); ++e)
      if (e->commit != lastCommitSeen) {
        ++seen;
        lastCommitSeen = e->commit;
      }
    perFile.push_back(std::move(entries));
  }
  // The files were gathered newest first, so they are joined in reverse to put entries oldest
  // first.
  for (auto f = perFile.rbegin(); f != perFile.rend(); ++f)
    for (LogEntry& e : *f) out.push_back(std::move(e));
  // Keep only the last `commits` commits.
  size_t keepFrom = out.size(), counted = 0;
  uint64_t current = 0;
  // Counts commit runs from the end: with commits = 2 and entries of commits 5, 6, 6, 7, the loop
  // stops at 5 and keeps 6, 6, 7; commits = 0 keeps nothing.
  for (size_t i = out.size(); i-- > 0;) {
    if (out[i].commit != current) {
      if (counted == commits) break;
      ++counted;
      current = out[i].commit;
    }
    keepFrom = i;
  }
  out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(keepFrom));
  return out;
}

bool EditLog::dropAfter(uint64_t commit) {
  std::lock_guard io(ioMu_);
  const std::vector<std::string> names = files();
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    const std::string path = folder_ + "/" + *it;
    std::optional<std::string> text = platform::readWholeFile(path);
    if (!text) return false;
    // The first line of this file past the commit.
    size_t cut = std::string::npos, from = 0;
    bool keptAny = false;
    while (from < text->size()) {
      size_t nl = text->find('\n', from);
      if (nl == std::string::npos) nl = text->size();
      // A line that does not parse counts as kept, so it never starts the cut.
      auto e = parseLogLine(std::string_view(*text).substr(from, nl - from));
      if (e && e->commit > commit) {
        cut = from;
        break;
      }
      keptAny = true;
      from = nl + 1;
    }
    if (cut == std::string::npos) break;  // this file ends at or before the commit
    // The file's first line is already past the commit: the whole file goes and the search moves
    // on to the older one.
    if (!keptAny) {
      if (!platform::removeFile(path)) return false;
      platform::flushFolder(folder_);
      continue;
    }
    if (!platform::truncateDurably(path, cut)) return false;
    break;
  }
  // The last hash, sequence and commit are rebuilt from what remains on disk.
  return readTail();
}

ChainReport EditLog::verify(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& name : filesIn(folder)) {
    std::optional<std::string> text = platform::readWholeFile(folder + "/" + name);
    // A file that cannot be read ends the check at once, with no line number.
    if (!text) {
      ChainReport r;
      r.ok = false;
      r.file = name;
      r.problem = "the file cannot be read";
      return r;
    }
    files.emplace_back(name, std::move(*text));
  }
  return verifyFiles(files);
}

ChainReport EditLog::verifyFiles(const std::vector<std::pair<std::string, std::string>>& files) {
  ChainReport r;
  std::string prev = kGenesis;
  uint64_t seq = 0;
  for (size_t f = 0; f < files.size(); ++f) {
    // Named, not bound: a lambda below captures the name.
    const std::string& name = files[f].first;
    const std::string& text = files[f].second;
    size_t from = 0;
    uint64_t lineNo = 0;
    while (from < text.size()) {
      size_t nl = text.find('\n', from);
      // The last file's unfinished line is an append under way (or one a
      // crash cut short, which the next open removes), not a changed line.
      if (nl == std::string::npos && f + 1 == files.size()) break;
      if (nl == std::string::npos) nl = text.size();
      const std::string_view line = std::string_view(text).substr(from, nl - from);
      ++lineNo;
      from = nl + 1;
      auto fail = [&](const char* why) {
        r.ok = false;
        r.file = name;
        r.line = lineNo;
        r.problem = why;
        return r;
      };
      std::string_view body, hash;
      // Checked in order: shape, content hash, parse, link to the previous line's hash, then a
      // sequence one above the last, counted from 1 across all files.
      if (!splitLine(line, body, hash)) return fail("the line is not an entry of the log");
      if (sha256Hex(body) != hash) return fail("the line was changed after it was written");
      auto e = parseLogLine(line);
      if (!e) return fail("the line is not an entry of the log");
      if (e->prev != prev) return fail("a line before this one was changed, removed or reordered");
      if (e->seq != seq + 1) return fail("the entries are out of order");
      prev = e->hash;
      seq = e->seq;
      ++r.entries;
    }
  }
  return r;
}

std::vector<std::pair<std::string, std::string>> EditLog::exportFiles() {
  // Writes the queue first, before ioMu_ is taken here, since writePending takes that lock itself;
  // its result is not checked and unreadable files are left out.
  writePending();
  std::lock_guard io(ioMu_);
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& name : files())
    if (auto text = platform::readWholeFile(folder_ + "/" + name)) out.emplace_back(name, std::move(*text));
  return out;
}

EditLog::Adopted EditLog::adoptFiles(const std::vector<std::pair<std::string, std::string>>& incoming,
                                     const std::string& asideName) {
  for (const auto& [name, text] : incoming)
    if (!isMonthFileName(name)) return Adopted::Refused;
  if (incoming.empty()) return Adopted::Refused;
  std::lock_guard io(ioMu_);
  // ioMu_ is held while hasPending takes mu_, the same order writePending uses.
  const bool fresh = files().empty() && !hasPending();
  std::vector<std::pair<std::string, std::string>> sorted = incoming;
  std::sort(sorted.begin(), sorted.end());
  // Taken over only into an empty log with nothing queued, and only when the files, sorted into
  // chain order, pass the full chain check; otherwise they are written to the asideName subfolder,
  // which files() never lists.
  const bool take = fresh && verifyFiles(sorted).ok;
  const std::string dir = take ? folder_ : folder_ + "/" + asideName;
  if (!platform::makeFolders(dir)) return Adopted::Refused;
  for (const auto& [name, text] : sorted) {
    const std::string target = dir + "/" + name;
    if (!platform::replaceDurably(target, platform::tempNameFor(target), {text})) return Adopted::Refused;
  }
  if (!take) return Adopted::KeptAside;
  // Loads the adopted chain's last hash, sequence and commit so new lines continue it.
  readTail();
  return Adopted::Taken;
}

}  // namespace motors
