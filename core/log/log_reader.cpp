/*
 * Filters and pages through the edit log's month files newest first, and turns entries into CSV.
 * LogReader walks the file list from the newest month back and loads one whole file at a time into
 * text_, recording where each line ends. next() takes lines from the end of that list, so it
 * yields newest first within a file and moves to the previous file only when the current one is
 * spent. Each line passes cheap substring checks on the raw text before parseLogLine decodes it
 * and matchesFilter makes the final decision.
 */
#include "core/log/log_reader.h"

#include <algorithm>

#include "core/export/csv_export.h"
#include "core/platform/files.h"

namespace motors {

namespace {

// Folds only A to Z; bytes outside ASCII pass through unchanged, so the text filter ignores case
// for English letters only.
std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

// Built once on first use and shared by every caller: fifteen list keys and "profile".
const std::vector<std::string>& logKinds() {
  static const std::vector<std::string> kinds = {
      "vehicles", "sales", "parts",   "partMoves", "jobs",     "jobParts", "appointments", "expenses",
      "vendors",  "purchaseOrders", "poLines", "enquiries", "payments", "cares",    "reminders",    "profile"};
  return kinds;
}

bool matchesFilter(const LogEntry& e, const LogFilter& f) {
  // The first ten characters of the ISO time are the day, and fixed-width YYYY-MM-DD strings
  // compare in date order, so plain string comparison applies both bounds inclusively.
  const std::string day = e.at.substr(0, 10);
  if (!f.from.empty() && day < f.from) return false;
  if (!f.to.empty() && day > f.to) return false;
  if (!f.kind.empty() && e.kind != f.kind) return false;
  if (!f.device.empty() && e.device != f.device) return false;
  if (!f.uid.empty() && e.uid != f.uid) return false;
  if (f.id && e.id != *f.id) return false;
  // The needle is matched against decoded values, so a quote in a field is compared as a quote and
  // not as its JSON escape; the id is searched as its decimal digits.
  if (!f.text.empty()) {
    const std::string needle = lowerAscii(f.text);
    auto has = [&](const std::string& s) { return lowerAscii(s).find(needle) != std::string::npos; };
    bool found = has(e.device) || has(e.kind) || has(e.op) || has(e.uid) || has(std::to_string(e.id));
    // Once something has matched, the remaining field changes are not searched.
    for (const FieldChange& c : e.changes)
      if (!found) found = has(c.field) || has(c.oldJson) || has(c.newJson);
    if (!found) return false;
  }
  return true;
}

LogReader::LogReader(std::string folder, LogFilter filter)
    : folder_(std::move(folder)), filter_(std::move(filter)), textLower_(lowerAscii(filter_.text)) {
  // files_ is oldest first, so reading starts at its last index, the newest month; an empty folder
  // gives -1, and atEnd() is true at once.
  files_ = EditLog::filesIn(folder_);
  fileIndex_ = static_cast<int>(files_.size()) - 1;
}

bool LogReader::loadPrevious() {
  while (fileIndex_ >= 0) {
    const std::string& name = files_[static_cast<size_t>(fileIndex_--)];
    // A month outside the dates asked for is never read.
    const std::string month = name.substr(8, 7);
    // Files run oldest first, so once a month falls before the start month every remaining file
    // does too, and the reader stops for good.
    if (!filter_.from.empty() && month < filter_.from.substr(0, 7)) {
      fileIndex_ = -1;
      return false;
    }
    // A month after the end bound is skipped, but older files may still match.
    if (!filter_.to.empty() && month > filter_.to.substr(0, 7)) continue;
    std::optional<std::string> text = platform::readWholeFile(folder_ + "/" + name);
    if (!text || text->empty()) continue;
    text_ = std::move(*text);
    lineEnds_.clear();
    // Records every newline's offset, and a last line without one still gets an end at the text's
    // size: for "a\nbc\n" the ends are 1 and 4.
    for (size_t at = text_.find('\n'); at != std::string::npos; at = text_.find('\n', at + 1)) lineEnds_.push_back(at);
    if (!text_.empty() && text_.back() != '\n') lineEnds_.push_back(text_.size());
    if (!lineEnds_.empty()) return true;
  }
  return false;
}

std::vector<LogEntry> LogReader::next(size_t n) {
  std::vector<LogEntry> out;
  std::string kindNeedle;
  if (!filter_.kind.empty()) kindNeedle = "\"kind\":\"" + filter_.kind + "\"";
  while (out.size() < n) {
    // An older file is loaded only when the current one's lines are used up; when no file is left,
    // the page ends short.
    if (lineEnds_.empty() && !loadPrevious()) break;
    const size_t end = lineEnds_.back();
    lineEnds_.pop_back();
    // The line runs from just past the previous newline up to this end: in "a\nbc\n", end 4 gives
    // start 2 and the line "bc", then end 1 gives "a".
    const size_t start = lineEnds_.empty() ? 0 : lineEnds_.back() + 1;
    const std::string_view line = std::string_view(text_).substr(start, end - start);
    // Cheap looks at the raw line first: most lines fail them when a filter is set.
    if (!kindNeedle.empty() && line.find(kindNeedle) == std::string_view::npos) continue;
    // The raw-line text test runs only when the needle has no quote or backslash, because JSON
    // escapes those in the line and they would not be found as typed; matchesFilter decides in
    // every case.
    if (!textLower_.empty() && textLower_.find_first_of("\"\\") == std::string::npos) {
      if (lowerAscii(std::string(line)).find(textLower_) == std::string::npos) continue;
    }
    std::optional<LogEntry> e = parseLogLine(line);
    // Lines that do not parse, empty ones included, are skipped and do not count toward n.
    if (!e || !matchesFilter(*e, filter_)) continue;
    out.push_back(std::move(*e));
  }
  return out;
}

std::string logCsv(const std::vector<LogEntry>& entries) {
  // Rows end in CRLF, and each has ten columns to match this header.
  std::string out = "time,device,change,by,kind,id,uid,field,old,new\r\n";
  for (const LogEntry& e : entries) {
    auto row = [&](const FieldChange* c) {
      out += csvField(e.at) + ',' + csvField(e.device) + ',' + csvField(e.op) + ',' + csvField(e.via) + ',' +
             csvField(e.kind) + ',' + std::to_string(e.id) + ',' + csvField(e.uid) + ',';
      if (c) out += csvField(c->field) + ',' + csvField(c->oldJson) + ',' + csvField(c->newJson);
      else out += ",,";
      out += "\r\n";
    };
    // An entry with no field changes still gets one row, whose field, old and new columns are
    // empty.
    if (e.changes.empty()) row(nullptr);
    for (const FieldChange& c : e.changes) row(&c);
  }
  return out;
}

}  // namespace motors
