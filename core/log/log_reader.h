#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/log/edit_log.h"

namespace motors {

// Which entries to show; an empty member lets every entry through.
struct LogFilter {
  std::string from, to;  // "YYYY-MM-DD", both days included
  std::string kind;      // a list key ("vehicles") or "profile"
  std::string device;
  std::string text;  // found anywhere in the entry, letter case aside
  std::string uid;   // one record
  std::optional<int64_t> id;
};

bool matchesFilter(const LogEntry& e, const LogFilter& f);

// Reads the log newest first, a page at a time: only the month files the
// pages reach are read, and only the lines shown are decoded, so a year of
// entries opens at once.
class LogReader {
 public:
  LogReader(std::string folder, LogFilter filter);
  // Up to n more matching entries, each older than the ones before; fewer
  // only at the end.
  std::vector<LogEntry> next(size_t n);
  bool atEnd() const { return fileIndex_ < 0 && lineEnds_.empty(); }

 private:
  bool loadPrevious();

  std::string folder_;
  LogFilter filter_;
  std::string textLower_;
  std::vector<std::string> files_;
  int fileIndex_;  // the next file to read, going back; -1 when none is left
  std::string text_;
  std::vector<size_t> lineEnds_;  // the lines of text_ still to go, the oldest first
};

// The entries as CSV, one row per changed field (an entry without fields
// is one row): time, device, change, by, kind, id, uid, field, old, new.
std::string logCsv(const std::vector<LogEntry>& entries);

// The list keys and "profile": what an entry's kind may be.
const std::vector<std::string>& logKinds();

}  // namespace motors
