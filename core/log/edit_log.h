#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/time/local_date_time.h"

namespace motors {

// One record as a commit left it, handed to the log by the store: its JSON
// text with photos and the logo shown by size and hash (never their bytes).
struct LoggedRecord {
  std::string kind;  // the store's list key, or "profile"
  int64_t id = 0;
  std::string uid;
  std::shared_ptr<const std::string> text;  // a JSON object
};

// A record a commit changed: before is null for an added record, after for
// a removed one.
struct RecordChange {
  std::string kind;
  int64_t id = 0;
  std::string uid;
  std::shared_ptr<const std::string> before, after;
};

struct FieldChange {
  std::string field;
  std::string oldJson;  // compact JSON; empty when the field was absent
  std::string newJson;
};

// One line of the log, read back.
struct LogEntry {
  uint64_t seq = 0;
  uint64_t commit = 0;  // entries of one commit share it
  uint64_t landed = 0;  // the last commit whose document was known on disk when this was logged
  std::string at;       // local ISO date-time
  std::string device;
  std::string op;   // "add", "edit", "delete"
  std::string via;  // "", "restore", "reset", "clear", "sync"
  std::string kind;
  int64_t id = 0;
  std::string uid;
  std::string before, after;  // textHash of the record before and after; empty when absent
  std::vector<FieldChange> changes;
  std::string prev, hash;
};

// What a check of the whole chain found.
struct ChainReport {
  bool ok = true;
  uint64_t entries = 0;
  std::string file;  // where it broke
  uint64_t line = 0;  // 1-based
  std::string problem;
};

// A short fingerprint of a record's logged text (64-bit FNV-1a, hex).
std::string textHash(std::string_view text);
// The field-by-field difference of two records' JSON objects (either may be
// null), in the order of the newer record's fields, then the removed ones.
std::vector<FieldChange> diffRecords(const std::string* before, const std::string* after);
// A line of the log; absent when it is not one.
std::optional<LogEntry> parseLogLine(std::string_view line);

// The shop's edit log: every change made through the store, append-only, in
// one file per month beside the store's folder. Each line carries the SHA-256
// of the line before it, so an edited, removed or reordered line breaks the
// chain. The store queues a commit's entries before handing the document to
// its writer, and the writer makes them durable before it writes the
// document, so a change on disk is always logged; entries whose document
// never landed are dropped when the log is opened again (see the store).
class EditLog {
 public:
  EditLog(std::string folder, std::string device);

  // Makes the folder and reads where the chain ends. A line torn by a crash
  // mid-append is cut off (its document was never written). False when the
  // folder cannot be used.
  bool open(std::string* error = nullptr);
  const std::string& folder() const { return folder_; }
  const std::string& device() const { return device_; }

  // Queues one commit's changes (the store's thread); nothing is written
  // yet. landed: the last commit whose document is known to be on disk.
  // Returns the commit's number (0 when there was nothing to log).
  uint64_t record(const std::vector<RecordChange>& changes, std::string_view via, const LocalDateTime& at,
                  uint64_t landed = 0);
  // Appends everything queued, durably; true when nothing is left queued.
  // The store's writer calls it before every document write.
  bool writePending();
  bool hasPending() const;

  // The entries of the last `commits` commits on disk, oldest first.
  std::vector<LogEntry> tail(size_t commits) const;
  // Removes every entry of a commit after `commit`; the chain goes on from
  // the entry before them.
  bool dropAfter(uint64_t commit);
  uint64_t lastCommit() const { return lastCommit_; }
  uint64_t lastSeq() const { return lastSeq_; }

  // The month files, oldest first, as names inside folder().
  std::vector<std::string> files() const;
  static std::vector<std::string> filesIn(const std::string& folder);
  // "editlog-2026-12.jsonl": the only names a month file may have.
  static bool isMonthFileName(std::string_view name);
  // Checks every line of every file, in order.
  static ChainReport verify(const std::string& folder);
  // The same for month files held in memory (name, text), in name order.
  static ChainReport verifyFiles(const std::vector<std::pair<std::string, std::string>>& files);

  // Every month file (name, text), for a backup; what is queued is written first.
  std::vector<std::pair<std::string, std::string>> exportFiles();
  // A restored backup's log: taken over when this device has none yet and
  // its chain holds, kept apart in the folder asideName otherwise, so that
  // neither log is lost. Names other than month files are refused.
  enum class Adopted { Taken, KeptAside, Refused };
  Adopted adoptFiles(const std::vector<std::pair<std::string, std::string>>& incoming, const std::string& asideName);

 private:
  struct Pending {
    std::string month;  // "2026-12"
    std::string body;   // the entry's fields after "prev"
  };
  bool readTail();

  std::string folder_, device_;
  mutable std::mutex mu_;  // guards pending_ and nextCommit_
  std::vector<Pending> pending_;
  uint64_t nextCommit_ = 1;
  std::mutex ioMu_;  // one writer at a time
  std::string lastHash_;
  std::string lastMonth_;
  uint64_t lastSeq_ = 0;
  uint64_t lastCommit_ = 0;
};

// The folder of the edit log beside a store kept in prefsDir.
std::string editLogFolder(const std::string& prefsDir);

}  // namespace motors
