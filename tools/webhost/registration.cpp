/*
 * Keeps owner-shared vehicle histories keyed by normalised registration and checks every entry
 * against a fixed shape. load parses a JSON object and passes each registration and entry through
 * add. add validates the entry and rebuilds it with defaults. The new table replaces the old one
 * only after every entry has passed, so a failed load leaves the previous table in place. find
 * normalises its argument the same way, so spacing and letter case never affect a lookup; sample
 * fills a book through the same add path.
 */
#include "registration.h"

#include "host_dates.h"

#include <cctype>

namespace webhost {
namespace {

// The only paper dates an entry may carry; any other key under "papers" makes add reject the whole
// entry.
constexpr const char* kPaperKeys[] = {"insurance_till", "puc_till",    "rc_till",
                                      "fitness_till",   "permit_till", "tax_till"};

bool isPaperKey(const std::string& key) {
  for (const char* k : kPaperKeys)
    if (key == k) return true;
  return false;
}

// True when the key is absent, null or a string; add later fills in defaults for the absent and
// null cases.
bool optionalText(const Json& entry, const char* key) {
  auto it = entry.find(key);
  return it == entry.end() || it->is_null() || it->is_string();
}

}  // namespace

// Drops each white-space byte and upper-cases the rest, e.g. " hr26 jk 7788" becomes "HR26JK7788";
// an all-space input gives "", which add refuses.
std::string normReg(std::string_view reg) {
  std::string out;
  out.reserve(reg.size());
  for (unsigned char c : reg)
    if (!std::isspace(c)) out.push_back(static_cast<char>(std::toupper(c)));
  return out;
}

HistoryBook HistoryBook::sample() {
  HistoryBook book;
  book.add("HR26 JK 7788", Json::parse(R"({
    "shared": true,
    "timeline": [
      {"kind": "purchase", "date": "2021-03-14", "provider_name": "Gurgaon Car Bazaar", "km": 18000, "work": ""},
      {"kind": "service", "date": "2023-09-02", "provider_name": "Sohna Road Auto Works", "km": 41250,
       "work": "Oil and filter change, brake pads"},
      {"kind": "service", "date": "2024-10-19", "provider_name": "Sohna Road Auto Works", "km": 52800,
       "work": "Periodic service, coolant top-up"}
    ],
    "papers": {"insurance_till": "2025-10-18", "puc_till": "2025-04-18"}
  })"));
  book.add("HR26 LM 8899", Json::parse(R"({"shared": false, "timeline": []})"));
  return book;
}

std::string HistoryBook::load(const std::string& text) {
  std::string error;
  auto doc = parseJsonBody(text, &error);
  if (!doc) return error;
  // An array or scalar at the top level is refused before any entry is looked at.
  if (!doc->is_object()) return "The history file must be a JSON object keyed by registration.";
  // Entries are collected in a separate book, so the first bad entry aborts with its registration
  // prefixed and the current table is kept.
  HistoryBook loaded;
  for (const auto& [reg, entry] : doc->items()) {
    std::string problem = loaded.add(reg, entry);
    if (!problem.empty()) return reg + ": " + problem;
  }
  // Replaces the whole table; registrations missing from the new text are gone afterwards.
  byReg_ = std::move(loaded.byReg_);
  return "";
}

std::string HistoryBook::add(const std::string& reg, const Json& entry) {
  if (normReg(reg).empty()) return "empty registration";
  if (!entry.is_object()) return "must be an object";
  auto shared = entry.find("shared");
  if (shared == entry.end() || !shared->is_boolean()) return "\"shared\" must be true or false";
  // clean is rebuilt from known fields only, so unknown keys are dropped and "timeline" and
  // "papers" always exist, as empty list and object when absent or null.
  Json clean{{"shared", shared->get<bool>()}, {"timeline", Json::array()}, {"papers", Json::object()}};
  if (auto timeline = entry.find("timeline"); timeline != entry.end() && !timeline->is_null()) {
    if (!timeline->is_array()) return "\"timeline\" must be a list";
    for (const auto& e : *timeline) {
      if (!e.is_object()) return "every timeline entry must be an object";
      auto date = e.find("date");
      if (date == e.end() || !date->is_string() || !isoDatePart(date->get<std::string>()))
        return "every timeline entry needs an ISO-8601 \"date\"";
      if (!optionalText(e, "kind") || !optionalText(e, "provider_name") || !optionalText(e, "work"))
        return "\"kind\", \"provider_name\" and \"work\" must be texts";
      auto km = e.find("km");
      if (km != e.end() && !km->is_null() && !km->is_number_integer())
        return "\"km\" must be a whole number";
      auto textOr = [&](const char* key, const char* fallback) {
        auto it = e.find(key);
        return it != e.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
      };
      // Defaults fill the gaps: {"date": "2024-01-01"} becomes kind "service", empty provider_name
      // and work, km null.
      Json item{{"kind", textOr("kind", "service")},
                {"date", *date},
                {"provider_name", textOr("provider_name", "")},
                {"km", km != e.end() ? *km : Json(nullptr)},
                {"work", textOr("work", "")}};
      clean["timeline"].push_back(std::move(item));
    }
  }
  if (auto papers = entry.find("papers"); papers != entry.end() && !papers->is_null()) {
    if (!papers->is_object()) return "\"papers\" must be an object";
    for (const auto& [key, value] : papers->items()) {
      // An unknown paper rejects the entry rather than being skipped.
      if (!isPaperKey(key)) return "unknown paper \"" + key + "\"";
      if (!value.is_string() || !isoDatePart(value.get<std::string>()))
        return "paper dates must be ISO-8601 dates";
      clean["papers"][key] = value;
    }
  }
  // Entries are stored under the normalised key, so two registrations that differ only in spacing
  // or case overwrite each other and the later one wins.
  byReg_[normReg(reg)] = std::move(clean);
  return "";
}

// Returns a pointer into byReg_, or nullptr when nothing matches; a later load replaces the map
// the pointer points into.
const Json* HistoryBook::find(std::string_view reg) const {
  auto it = byReg_.find(normReg(reg));
  return it == byReg_.end() ? nullptr : &it->second;
}

}  // namespace webhost
