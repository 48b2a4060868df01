#include "core/care/care.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "core/care/text_util.h"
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

// Reminders are matched on vehicle, kind and calendar day of the due date.
// One due date of one customer vehicle: its id, the day and the kind's place
// in kCareWhat.
struct DueKey {
  int64_t careId;
  int64_t day;
  uint32_t kind;
  bool operator==(const DueKey&) const = default;
};

struct DueKeyHash {
  size_t operator()(const DueKey& k) const {
    // Ids and days are small neighbouring numbers: mix them well, or the
    // table's buckets fill unevenly.
    uint64_t x = static_cast<uint64_t>(k.careId) * 0x9E3779B97F4A7C15ULL;
    x ^= static_cast<uint64_t>(k.day) * 0xC2B2AE3D27D4EB4FULL + k.kind;
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 29;
    return static_cast<size_t>(x);
  }
};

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

}  // namespace

const std::span<const KeyLabel> careWhatLabels(kCareWhat);

namespace {

// The kind's place in kCareWhat; its size for a kind outside it.
uint32_t kindIndex(std::string_view what) {
  for (size_t i = 0; i < kCareWhat.size(); ++i)
    if (kCareWhat[i].key == what) return static_cast<uint32_t>(i);
  return static_cast<uint32_t>(kCareWhat.size());
}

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
  // sorting finished items. The sort is stable, so one vehicle's kinds on the
  // same day keep their table order.
  struct Candidate {
    int64_t day;
    int64_t careId;
    uint32_t care;
    uint32_t kind;
  };
  std::vector<Candidate> found;
  for (size_t i = 0; i < cares.size(); ++i) {
    const CareVehicle& c = cares[i];
    if (!c.remindOn) continue;
    for (size_t k = 0; k < kCareWhat.size(); ++k) {
      const OptDate& d = c.*kCareDates[k];
      if (!d) continue;
      const int64_t day = d->dayNumber();
      const int64_t days = day - today;
      if (days > 30 || days < -overdueDays) continue;
      found.push_back({day, c.id, static_cast<uint32_t>(i), static_cast<uint32_t>(k)});
    }
  }
  std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
    return a.day != b.day ? a.day < b.day : a.careId < b.careId;
  });

  std::vector<DueItem> out;
  out.reserve(found.size());
  // Each item's key, to find its reminders in one pass over the list.
  // Items under one key (a customer vehicle id given twice) share a slot.
  std::unordered_map<DueKey, size_t, DueKeyHash> slots;
  slots.reserve(found.size());
  std::vector<size_t> slotOf;
  slotOf.reserve(found.size());
  for (const Candidate& f : found) {
    const std::string_view what = kCareWhat[f.kind].key;
    slotOf.push_back(slots.emplace(DueKey{f.careId, f.day, f.kind}, out.size()).first->second);
    DueItem& item = out.emplace_back();
    item.care = cares[f.care];
    item.what = what;
    item.due = LocalDateTime::fromMicros(f.day * LocalDateTime::kMicrosPerDay);
    item.days = f.day - today;
  }
  // The latest send date per item; of equal ones the first in the list stays.
  std::vector<const Reminder*> latest(out.size(), nullptr);
  for (const Reminder& r : reminders) {
    if (!r.onDate || !r.dueDate) continue;
    const int64_t day = r.dueDate->dayNumber();
    if (day - today > 30 || day - today < -overdueDays) continue;
    const uint32_t kind = kindIndex(r.what);
    if (kind == kCareWhat.size()) continue;
    auto it = slots.find(DueKey{r.careId, day, kind});
    if (it == slots.end()) continue;
    const Reminder*& best = latest[it->second];
    if (!best || *r.onDate > *best->onDate) best = &r;
  }
  for (size_t i = 0; i < out.size(); ++i)
    if (latest[slotOf[i]]) out[i].lastReminder = *latest[slotOf[i]];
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

  // One pass over the template, so a placeholder written inside a customer's
  // name or notes is never expanded.
  const std::pair<std::string_view, std::string> values[] = {
      {"{name}", c.customerName.value_or("")},
      {"{vehicle}", vehicle},
      {"{what}", tr(t, careWhatLabel(what))},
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
