// Customer care from the command line: what falls due, and the calendar.
#include <cstdio>
#include <string>

#include "core/care/agenda.h"
#include "core/care/care.h"
#include "core/json/json_writer.h"
#include "core/json/read_rules.h"
#include "tools/motorsctl/cli.h"

namespace motors::cli {
namespace {

// Writes the bytes as they are, then a newline, so each call puts out exactly one JSON document
// per line.
void printLine(const std::string& json) {
  std::fwrite(json.data(), 1, json.size(), stdout);
  std::fputc('\n', stdout);
}

// Parses only --overdue-days, in either the two-argument or the "=" form, and fails on any other
// argument; given twice, the last value wins, and with no option the look-back is 90 days.
int due(Context& c) {
  const char* usage = "usage: due [--overdue-days N]";
  int64_t overdueDays = 90;
  for (size_t i = 0; i < c.args.size(); ++i) {
    const std::string& a = c.args[i];
    std::string value;
    if (a == "--overdue-days") {
      if (i + 1 >= c.args.size()) return fail(usage);
      value = c.args[++i];
    } else if (a.rfind("--overdue-days=", 0) == 0) {
      // "--overdue-days=" is 15 characters long, so "--overdue-days=30" leaves "30" here.
      value = a.substr(15);
    } else {
      return fail(usage);
    }
    auto n = parseIntText(value);
    // A negative count such as -1 is refused here rather than passed on to dueItems.
    if (!n || *n < 0) return fail("--overdue-days needs a whole number of days, 0 or more");
    overdueDays = *n;
  }
  const MotorStore& s = *c.store;
  const LocalDateTime now = LocalDateTime::now();
  std::string line;
  // One JSON object per due item; the buffer is cleared on each pass so every printed line holds
  // only that item's object.
  for (const DueItem& item : dueItems(s.cares().items(), s.reminders().items(), now, overdueDays)) {
    line.clear();
    JsonWriter w(line);
    w.beginObject();
    w.field("careId", item.care->id);
    w.field("what", item.what);
    w.field("due", item.due.dateString());
    w.field("days", item.days);
    // The message text is built from the care record, what is due, its date and the shop's name
    // and phone, relative to the same "now" used to pick the items.
    w.field("message", careMessage(*item.care, item.what, item.due, s.shopName(), s.shopPhone(), now));
    w.endObject();
    printLine(line);
  }
  // Flushing and checking the result turns a failed write to stdout into exit status 1 instead of
  // a silent success.
  return std::fflush(stdout) == 0 ? 0 : fail("could not write to standard output");
}

// Gives an empty name for an enum value outside the three handled cases.
const char* sourceName(AgendaEntry::Source s) {
  switch (s) {
    case AgendaEntry::Source::Appointment: return "appointment";
    case AgendaEntry::Source::Care: return "care";
    case AgendaEntry::Source::Return: return "return";
  }
  return "";
}

const char* colourName(AgendaEntry::Colour c) {
  switch (c) {
    case AgendaEntry::Colour::Blue: return "blue";
    case AgendaEntry::Colour::Red: return "red";
    case AgendaEntry::Colour::Amber: return "amber";
    case AgendaEntry::Colour::Gold: return "gold";
  }
  return "";
}

// Takes no arguments and prints the whole agenda as a single JSON object on one line: today's
// date, then each day with its date, a today flag and its entries.
int agendaCmd(Context& c) {
  if (!c.args.empty()) return fail("usage: agenda");
  const LocalDateTime now = LocalDateTime::now();
  std::string out;
  JsonWriter w(out);
  w.beginObject();
  w.field("today", now.dateString());
  w.key("days");
  w.beginArray();
  for (const AgendaDay& day : agenda(*c.store, now)) {
    w.beginObject();
    w.field("date", day.date.dateString());
    w.field("today", day.today);
    w.key("entries");
    w.beginArray();
    for (const AgendaEntry& e : day.entries) {
      w.beginObject();
      w.field("kind", sourceName(e.source));
      w.field("id", e.recordId);
      w.field("colour", colourName(e.colour));
      w.field("overdue", e.overdue);
      w.field("text", e.text());
      w.endObject();
    }
    w.endArray();
    w.endObject();
  }
  w.endArray();
  w.endObject();
  printLine(out);
  return std::fflush(stdout) == 0 ? 0 : fail("could not write to standard output");
}

// Both commands register during static initialisation; with &&, the second is registered only if
// the first call returns true. Both are read-only, so neither takes the store's lock.
const bool registered =
    registerCommand({"due", "due [--overdue-days N] what falls due (JSON lines; N days back, default 90)", due, kReadOnly}) &&
    registerCommand({"agenda", "agenda                the next 30 days as JSON", agendaCmd, kReadOnly});

}  // namespace
}  // namespace motors::cli
