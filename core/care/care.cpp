#include "core/care/care.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "core/text/text_util.h"
#include "core/json/read_rules.h"

namespace motors {

namespace {

constexpr std::array<KeyLabel, 7> kCareWhat = {{
    {"service", "Service"},
    {"insurance", "Insurance"},
    {"puc", "PUC (pollution) certificate"},
    {"rc", "RC (registration)"},
    {"fitness", "Fitness certificate"},
    {"permit", "Permit"},
    {"tax", "Road tax"},
}};

// The date fields in the same order as kCareWhat.
constexpr std::array<OptDate CareVehicle::*, 7> kCareDates = {
    &CareVehicle::nextServiceDate, &CareVehicle::insuranceTill, &CareVehicle::pucTill, &CareVehicle::rcTill,
    &CareVehicle::fitnessTill,     &CareVehicle::permitTill,    &CareVehicle::taxTill,
};

// Beyond this an interval no longer names a calendar date we can hold.
constexpr int64_t kMaxServiceMonths = 12 * 5000;

std::string tr(const Translator& t, const std::string& english) { return t ? t(english) : english; }

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "05 Mar 2025", never translated.
std::string messageDate(const LocalDateTime& d) {
  std::string out;
  int day = d.day();
  out.push_back(static_cast<char>('0' + day / 10));
  out.push_back(static_cast<char>('0' + day % 10));
  out.push_back(' ');
  out += kMonths[d.month() - 1];
  out.push_back(' ');
  out += std::to_string(d.year());
  return out;
}

// A label inside a sentence: "the insurance of your ...", while a name led by
// capitals ("PUC (pollution) certificate", "RC ...") keeps them.
std::string whatInSentence(std::string label) {
  if (label.size() > 1 && label[0] >= 'A' && label[0] <= 'Z' && !(label[1] >= 'A' && label[1] <= 'Z'))
    label[0] = static_cast<char>(label[0] - 'A' + 'a');
  return label;
}

}  // namespace

const std::span<const KeyLabel> careWhatLabels(kCareWhat);

namespace {

// The kind's place in kCareWhat; its size for a kind outside it.
uint32_t kindIndex(std::string_view what) {
  for (size_t i = 0; i < kCareWhat.size(); ++i)
    if (kCareWhat[i].key == what) return static_cast<uint32_t>(i);
  return static_cast<uint32_t>(kCareWhat.size());
}

// The places of each customer vehicle id in the list, first to last. Ids are
// usually small and dense: a table indexed by id then; a hash map otherwise.
class IdPlaces {
 public:
  explicit IdPlaces(const std::vector<CareVehicle>& cares) : next_(cares.size(), kNone) {
    int64_t maxId = -1;
    bool dense = true;
    for (const CareVehicle& c : cares) {
      if (c.id < 0) dense = false;
      maxId = std::max(maxId, c.id);
    }
    dense = dense && maxId < static_cast<int64_t>(4 * cares.size() + 1024);
    if (dense) table_.assign(static_cast<size_t>(maxId + 1), kNone);
    else map_.reserve(cares.size());
    // From the end, so each chain runs in list order.
    for (size_t i = cares.size(); i-- > 0;) {
      uint32_t& head = dense ? table_[static_cast<size_t>(cares[i].id)] : map_.try_emplace(cares[i].id, kNone).first->second;
      next_[i] = head;
      head = static_cast<uint32_t>(i);
    }
    dense_ = dense;
  }
  uint32_t first(int64_t id) const {
    if (dense_) return id >= 0 && static_cast<size_t>(id) < table_.size() ? table_[static_cast<size_t>(id)] : kNone;
    const auto it = map_.find(id);
    return it == map_.end() ? kNone : it->second;
  }
  uint32_t next(uint32_t place) const { return next_[place]; }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  bool dense_ = false;
  std::vector<uint32_t> table_;
  std::unordered_map<int64_t, uint32_t> map_;
  std::vector<uint32_t> next_;
};

}  // namespace

std::string careWhatLabel(std::string_view what) {
  for (const auto& e : kCareWhat)
    if (e.key == what) return std::string(e.label);
  return std::string(what);
}

OptDate dateOf(const CareVehicle& c, std::string_view what) {
  for (size_t i = 0; i < kCareWhat.size(); ++i)
    if (kCareWhat[i].key == what) return c.*kCareDates[i];
  return std::nullopt;
}

void recomputeCare(CareVehicle& c) {
  if (c.lastServiceDate && c.serviceEveryMonths > 0 && c.serviceEveryMonths <= kMaxServiceMonths)
    c.nextServiceDate = addMonths(*c.lastServiceDate, static_cast<int>(c.serviceEveryMonths));
  int64_t nextKm = 0;
  if (c.lastServiceKm && c.serviceEveryKm > 0 && !__builtin_add_overflow(*c.lastServiceKm, c.serviceEveryKm, &nextKm))
    c.nextServiceKm = nextKm;
}

std::vector<DueItem> dueItems(const std::vector<CareVehicle>& cares, const std::vector<Reminder>& reminders,
                              const LocalDateTime& now, int64_t overdueDays) {
  const int64_t today = now.startOfDay().dayNumber();

  // What falls due, as small keys first: sorting them is far cheaper than
  // sorting finished items. Ties on date and id keep the list's order of
  // vehicles and, within one vehicle, the table order of kinds.
  struct Candidate {
    int64_t day;
    int64_t careId;
    uint32_t care;
    uint32_t kind;
  };
  std::vector<Candidate> found;
  // Made in list order; when the ids rise along the list, that is already the
  // order within a day and no day needs sorting.
  bool idsInOrder = true;
  for (size_t i = 0; i < cares.size(); ++i) {
    const CareVehicle& c = cares[i];
    if (!c.remindOn) continue;
    for (size_t k = 0; k < kCareWhat.size(); ++k) {
      const OptDate& d = c.*kCareDates[k];
      if (!d) continue;
      const int64_t day = d->dayNumber();
      const int64_t days = day - today;
      if (days > 30 || days < -overdueDays) continue;
      if (!found.empty() && c.id < found.back().careId) idsInOrder = false;
      found.push_back({day, c.id, static_cast<uint32_t>(i), static_cast<uint32_t>(k)});
    }
  }
  // By date, then id, then the list's order and the table order. Dates lie in
  // a short window, so they are bucketed per day (keeping the order they were
  // made in) and only each day is sorted, when it needs it; a very long
  // look-back falls back to one sort.
  const auto byIdInDay = [](const Candidate& a, const Candidate& b) {
    if (a.careId != b.careId) return a.careId < b.careId;
    return a.care != b.care ? a.care < b.care : a.kind < b.kind;
  };
  const int64_t firstDay = today - overdueDays;
  const uint64_t windowDays = static_cast<uint64_t>(overdueDays) + 31;
  if (windowDays <= 4 * static_cast<uint64_t>(found.size()) + 1024) {
    std::vector<uint32_t> dayStart(windowDays + 1, 0);  // index of each day's first item; one more at the end
    for (const Candidate& f : found) ++dayStart[static_cast<size_t>(f.day - firstDay) + 1];
    for (size_t d = 1; d < dayStart.size(); ++d) dayStart[d] += dayStart[d - 1];
    std::vector<Candidate> sorted(found.size());
    std::vector<uint32_t> next(dayStart.begin(), dayStart.end() - 1);
    for (const Candidate& f : found) sorted[next[static_cast<size_t>(f.day - firstDay)]++] = f;
    found.swap(sorted);
    if (!idsInOrder)
      for (size_t d = 0; d + 1 < dayStart.size(); ++d)
        if (dayStart[d + 1] - dayStart[d] > 1)
          std::sort(found.begin() + dayStart[d], found.begin() + dayStart[d + 1], byIdInDay);
  } else {
    std::sort(found.begin(), found.end(), [&](const Candidate& a, const Candidate& b) {
      return a.day != b.day ? a.day < b.day : byIdInDay(a, b);
    });
  }

  std::vector<DueItem> out(found.size());
  for (size_t i = 0; i < found.size(); ++i) {
    const Candidate& f = found[i];
    DueItem& item = out[i];
    item.care = &cares[f.care];
    item.what = kCareWhat[f.kind].key;
    item.due = LocalDateTime::fromMicros(f.day * LocalDateTime::kMicrosPerDay);
    item.days = f.day - today;
  }

  // A reminder meets its item without a search: its vehicle id leads to the
  // vehicle's places in the list (one, unless an id was given twice), and a
  // place and a kind to the one item they can have.
  constexpr uint32_t kNone = UINT32_MAX;
  const size_t kinds = kCareWhat.size();
  std::vector<uint32_t> itemAt(cares.size() * kinds, kNone);
  for (size_t j = 0; j < found.size(); ++j) itemAt[found[j].care * kinds + found[j].kind] = static_cast<uint32_t>(j);
  const IdPlaces places(cares);
  // The latest send date per vehicle id, kind and day, kept on the first
  // item under that key; of equal send dates the first in the list stays.
  for (const Reminder& r : reminders) {
    if (!r.onDate || !r.dueDate) continue;
    const int64_t day = r.dueDate->dayNumber();
    if (day - today > 30 || day - today < -overdueDays) continue;
    const uint32_t kind = kindIndex(r.what);
    if (kind == kinds) continue;
    for (uint32_t place = places.first(r.careId); place != kNone; place = places.next(place)) {
      const uint32_t j = itemAt[place * kinds + kind];
      if (j == kNone || found[j].day != day) continue;
      const Reminder*& best = out[j].lastReminder;
      if (!best || *r.onDate > *best->onDate) best = &r;
      break;
    }
  }
  // Items under one key (a customer vehicle id given twice) share the first one's reminder.
  for (size_t from = 0; from < found.size();) {
    size_t to = from + 1;
    while (to < found.size() && found[to].day == found[from].day && found[to].careId == found[from].careId) ++to;
    for (size_t i = from + 1; i < to; ++i)
      for (size_t j = from; j < i; ++j)
        if (found[j].kind == found[i].kind) {
          out[i].lastReminder = out[j].lastReminder;
          break;
        }
    from = to;
  }
  return out;
}

std::string normReg(const std::optional<std::string>& s) {
  std::string out;
  if (!s) return out;
  out.reserve(s->size());
  for (char ch : *s)
    if (!isSpace(ch)) out.push_back(upper(ch));
  return out;
}

std::optional<size_t> findCare(const std::vector<CareVehicle>& cares, const std::optional<std::string>& reg,
                               const std::optional<std::string>& contact, const std::optional<std::string>& desc) {
  const std::string r = normReg(reg);
  if (!r.empty()) {
    // A registration that is not followed yet never falls back to the contact.
    for (size_t i = 0; i < cares.size(); ++i)
      if (normReg(cares[i].regNo) == r) return i;
    return std::nullopt;
  }
  if (!contact || contact->empty() || !desc || desc->empty()) return std::nullopt;
  for (size_t i = 0; i < cares.size(); ++i)
    if (cares[i].contact == contact && cares[i].vehicleDesc == desc) return i;
  return std::nullopt;
}

std::string careMessage(const CareVehicle& c, std::string_view what, const LocalDateTime& due,
                        const std::string& shopName, const std::string& shopPhone, const LocalDateTime& now,
                        const Translator& t) {
  const LocalDateTime today = now.startOfDay();

  std::string vehicle = c.vehicleDesc.value_or("");
  if (c.regNo && !c.regNo->empty()) {
    if (!vehicle.empty()) vehicle.push_back(' ');
    vehicle += "(" + *c.regNo + ")";
  }
  vehicle = trim(vehicle);
  if (vehicle.empty()) vehicle = tr(t, "vehicle");

  const bool upcoming = due.startOfDay() >= today;
  const bool service = what == "service";
  const char* tmpl =
      service ? (upcoming ? "Namaste {name}, your {vehicle} is due for service on {date}. Book a slot with us — {shop} {phone}"
                          : "Namaste {name}, your {vehicle} was due for service on {date}. Book a slot with us — {shop} {phone}")
              : (upcoming ? "Namaste {name}, the {what} of your {vehicle} expires on {date}. We can renew it for you — {shop} {phone}"
                          : "Namaste {name}, the {what} of your {vehicle} expired on {date}. We can renew it for you — {shop} {phone}");

  // Inside the sentence the label reads "the insurance of your ..."; a
  // translation is taken as the catalogue has it.
  const std::string label = careWhatLabel(what);
  const std::string translated = tr(t, label);
  const std::string whatText = translated != label ? translated : whatInSentence(label);

  // One pass over the template, so a placeholder written inside a customer's
  // name or notes is never expanded.
  const std::pair<std::string_view, std::string> values[] = {
      {"{name}", c.customerName.value_or("")},
      {"{vehicle}", vehicle},
      {"{what}", whatText},
      {"{date}", messageDate(due)},
      {"{shop}", shopName},
      {"{phone}", shopPhone},
  };
  const std::string text = tr(t, tmpl);
  std::string out;
  out.reserve(text.size() + 64);
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '{') {
      for (const auto& [key, value] : values) {
        if (text.compare(i, key.size(), key) == 0) {
          out += value;
          i += key.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out.push_back(text[i++]);
  }
  return trim(out);
}

std::string encodeUriComponent(std::string_view text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    const bool keep = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                      b == '_' || b == '.' || b == '!' || b == '~' || b == '*' || b == '\'' || b == '(' || b == ')';
    if (keep) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
  return out;
}

std::string waLink(std::string_view phone, std::string_view text, std::string_view chatBase) {
  std::string digits;
  for (char ch : phone)
    if (ch >= '0' && ch <= '9') digits.push_back(ch);
  if (digits.size() == 10) digits.insert(0, "91");
  if (digits.size() < 11) return {};
  // The base may be configured with or without its closing slash.
  while (!chatBase.empty() && chatBase.back() == '/') chatBase.remove_suffix(1);
  std::string out(chatBase);
  out += '/';
  out += digits;
  out += "?text=";
  out += encodeUriComponent(text);
  return out;
}

std::string reminderCustomerName(const std::vector<CareVehicle>& cares, const Reminder& r) {
  for (const CareVehicle& c : cares)
    if (c.id == r.careId) return c.customerName && !c.customerName->empty() ? *c.customerName : "—";
  return "—";
}

CareForm CareForm::of(const CareVehicle* c) {
  CareForm f;
  if (c == nullptr) return f;
  f.customerName = c->customerName.value_or("");
  f.phone = c->contact.value_or("");
  f.regNo = c->regNo.value_or("");
  f.vtype = c->vtype;
  f.vehicleDesc = c->vehicleDesc.value_or("");
  f.lastServiceDate = c->lastServiceDate;
  f.lastServiceKm = c->lastServiceKm ? std::to_string(*c->lastServiceKm) : "";
  f.everyMonths = std::to_string(c->serviceEveryMonths);
  f.everyKm = std::to_string(c->serviceEveryKm);
  f.nextServiceDate = c->nextServiceDate;
  f.insuranceTill = c->insuranceTill;
  f.pucTill = c->pucTill;
  f.rcTill = c->rcTill;
  f.fitnessTill = c->fitnessTill;
  f.permitTill = c->permitTill;
  f.taxTill = c->taxTill;
  f.notes = c->notes.value_or("");
  f.remindOn = c->remindOn;
  return f;
}

std::optional<CareVehicle> careFromForm(const CareForm& f, const CareVehicle* existing) {
  const std::string name = trim(f.customerName);
  const std::string reg = trim(f.regNo);
  if (name.empty() && reg.empty()) return std::nullopt;

  CareVehicle c = existing ? *existing : CareVehicle{};
  auto optText = [](std::string s) { return s.empty() ? std::nullopt : std::optional<std::string>(std::move(s)); };
  c.customerName = optText(name);
  c.contact = optText(trim(f.phone));
  c.vehicleDesc = optText(trim(f.vehicleDesc));
  c.notes = optText(trim(f.notes));
  c.regNo = optText(upper(reg));
  c.vtype = f.vtype.empty() ? "car" : f.vtype;
  c.lastServiceDate = f.lastServiceDate;
  c.insuranceTill = f.insuranceTill;
  c.pucTill = f.pucTill;
  c.rcTill = f.rcTill;
  c.fitnessTill = f.fitnessTill;
  c.permitTill = f.permitTill;
  c.taxTill = f.taxTill;
  c.lastServiceKm = parseIntText(f.lastServiceKm);
  c.serviceEveryMonths = parseIntText(f.everyMonths).value_or(6);
  c.serviceEveryKm = parseIntText(f.everyKm).value_or(5000);
  c.remindOn = f.remindOn;
  if (f.nextServiceDate) {
    // A picked date stands; the km schedule stays as it was.
    c.nextServiceDate = f.nextServiceDate;
  } else {
    recomputeCare(c);
  }
  return c;
}

}  // namespace motors
