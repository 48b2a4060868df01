/*
 * Reads and writes vehicles, sales and payments as JSON, and holds the paper checklist helpers and
 * the vehicle's derived state. Each fromJson takes every member by key with a default, failing
 * only when a list member of a vehicle has the wrong shape; each writeJson writes its keys in a
 * fixed order. Vehicle photos, the bulk of the text, are encoded apart by photosJson, so a caller
 * can encode them once and pass them to writeJson or splice them in at photosAt.
 */
#include "core/records/vehicle.h"

#include "core/records/record_io.h"

namespace motors {

// Offered in this order by forms; fromJson does not check vtype or fuel against these lists, so
// any text read is kept.
const std::vector<std::string> kVehicleTypes = {"car", "bike", "scooter", "auto", "truck",
                                                "tractor", "ev", "cycle", "other"};
const std::vector<std::string> kFuels = {"petrol", "diesel", "cng", "ev", "hybrid"};

// Searches from the end, so when an entry holds the same key twice the later one wins; a null
// value gives "" just as a missing key does, and any other value goes through textForm.
std::string paperText(const PaperEntry& p, std::string_view key) {
  for (auto it = p.rbegin(); it != p.rend(); ++it)
    if (it->first == key) return it->second.isNull() ? std::string() : textForm(it->second);
  return {};
}

// Overwrites the last member with the key, the one paperText reads; a missing key is appended at
// the end, leaving the order of the other members as it was.
void setPaperText(PaperEntry& p, std::string_view key, std::string value) {
  for (auto it = p.rbegin(); it != p.rend(); ++it)
    if (it->first == key) {
      it->second = JsonValue(std::move(value));
      return;
    }
  p.emplace_back(std::string(key), JsonValue(std::move(value)));
}

// Rejects only the three ending statuses, so Available, Reserved and any unknown text read as
// Other all allow a sale.
bool Vehicle::canBeSold() const {
  const VehicleStatus s = state();
  return s != VehicleStatus::Sold && s != VehicleStatus::Returned && s != VehicleStatus::Dismantled;
}

// Example: year 2018 and model "LX", with make unset and variant "", gives "2018 LX"; empty parts
// are skipped so no double spaces appear.
std::string Vehicle::title() const {
  std::string out;
  auto add = [&out](const std::string& s) {
    if (s.empty()) return;
    if (!out.empty()) out.push_back(' ');
    out.append(s);
  };
  if (year) add(std::to_string(*year));
  if (make) add(*make);
  if (model) add(*model);
  if (variant) add(*variant);
  if (!out.empty()) return out;
  // With no title parts, the registration stands in and a vehicle with neither gets "Vehicle"; a
  // set but empty registration is returned as "".
  return regNo ? *regNo : std::string("Vehicle");
}

std::optional<Vehicle> Vehicle::fromJson(const JsonValue& o) {
  auto g = [&o](std::string_view k) { return o.find(k); };
  Vehicle v;
  v.id = asInt(g("id"));
  v.uid = asS(g("uid"));
  v.vtype = asS(g("vtype"), "car");
  v.regNo = asOptS(g("reg_no"));
  v.make = asOptS(g("make"));
  v.model = asOptS(g("model"));
  v.variant = asOptS(g("variant"));
  v.year = asIntN(g("year"));
  v.fuel = asOptS(g("fuel"));
  v.km = asIntN(g("km"));
  v.ownersCount = asIntN(g("owners_count"));
  v.color = asOptS(g("color"));
  v.acqMode = asS(g("acq_mode"), "purchase");
  v.acqDate = asDate(g("acq_date"));
  v.acqCost = asD(g("acq_cost"));
  v.refurbCost = asD(g("refurb_cost"));
  v.askPrice = asD(g("ask_price"));
  v.commissionPct = asD(g("commission_pct"));
  v.priceFloor = asD(g("price_floor"));
  v.sourceName = asOptS(g("source_name"));
  v.sourceContact = asOptS(g("source_contact"));
  v.status = asS(g("status"), "available");
  v.transmission = asOptS(g("transmission"));
  v.rcOk = asB(g("rc_ok"));
  v.accidentFree = asB(g("accident_free"));
  v.notes = asOptS(g("notes"));
  // A missing or null photos member leaves the list empty, but any other non-array makes the whole
  // vehicle unreadable; each element is kept as its text form in a PhotoData whose buffer later
  // copies share.
  if (const JsonValue* p = g("photos"); p && !p->isNull()) {
    if (!p->isArray()) return std::nullopt;
    v.photos.reserve(p->asArray().size());
    for (const JsonValue& e : p->asArray()) v.photos.emplace_back(textForm(e));
  }
  // When the stored time is missing or unreadable, createdAt keeps its member default,
  // LocalDateTime::now(), so such a record's text differs from one load to the next.
  if (auto c = asDate(g("created_at"))) v.createdAt = *c;
  v.custodyUntil = asDate(g("custody_until"));
  v.custodyFee = asD(g("custody_fee"));
  v.conditionIn = asOptS(g("condition_in"));
  // Each paper must be an object no deeper than kMaxPaperDepth; one bad entry rejects the whole
  // vehicle rather than being dropped, and good ones are stored whole so unknown keys survive.
  if (const JsonValue* p = g("papers"); p && !p->isNull()) {
    if (!p->isArray()) return std::nullopt;
    v.papers.reserve(p->asArray().size());
    for (const JsonValue& e : p->asArray()) {
      if (!e.isObject() || jsonDepth(e) > kMaxPaperDepth) return std::nullopt;
      v.papers.push_back(e.asObject());
    }
  }
  // A false result from asTextList, like the photos and papers shape checks, makes fromJson return
  // nothing.
  if (!asTextList(g("photo_uids"), v.photoUids)) return std::nullopt;
  v.publicOn = asB(g("public_on"));
  v.featured = asB(g("featured"));
  v.depositAmount = asD(g("deposit_amount"));
  v.publicToken = asOptS(g("public_token"));
  v.insuranceExpiry = asDate(g("insurance_expiry"));
  v.pucExpiry = asDate(g("puc_expiry"));
  v.rcValidTill = asDate(g("rc_valid_till"));
  v.fitnessTill = asDate(g("fitness_till"));
  v.mfgDate = asDate(g("mfg_date"));
  v.rcDate = asDate(g("rc_date"));
  v.insuranceType = asOptS(g("insurance_type"));
  v.hypothecation = asB(g("hypothecation"));
  v.serviceHistory = asB(g("service_history"));
  v.keysCount = asIntN(g("keys_count"));
  v.ownerAuthorized = asB(g("owner_authorized"));
  v.receiptReportedOn = asDate(g("receipt_reported_on"));
  v.deliveryReportedOn = asDate(g("delivery_reported_on"));
  return v;
}

std::string Vehicle::photosJson() const {
  // Sizes the output up front: two brackets, plus for each photo its body and three bytes for
  // quotes and comma. Two bodies of 10 and 20 bytes reserve 2 + 13 + 23 = 38 for a 37-byte result,
  // since the last photo has no comma.
  size_t n = 2;
  for (const auto& p : photos) n += p.jsonBody().size() + 3;
  std::string out;
  out.reserve(n);
  out.push_back('[');
  for (size_t i = 0; i < photos.size(); ++i) {
    if (i) out.push_back(',');
    out.push_back('"');
    // jsonBody is already the escaped body, so it goes between bare quotes without passing through
    // the writer's escaping.
    out.append(photos[i].jsonBody());
    out.push_back('"');
  }
  out.push_back(']');
  return out;
}

size_t Vehicle::photosAt(std::string_view text) {
  // Inside a string value every quotation mark is escaped, so the first
  // unescaped ,"photos": is the member itself.
  static constexpr std::string_view kKey = ",\"photos\":";
  // Returns the offset just past the colon, where the array's bracket sits, or npos when the key
  // is absent; the leading comma relies on photos never being the first member, and writeJson puts
  // it after notes.
  size_t at = text.find(kKey);
  return at == std::string_view::npos ? std::string_view::npos : at + kKey.size();
}

void Vehicle::writeJson(JsonWriter& w, const std::string* photosJsonText) const {
  w.beginObject();
  w.field("id", id);
  w.field("uid", uid);
  w.field("vtype", vtype);
  w.field("reg_no", regNo);
  w.field("make", make);
  w.field("model", model);
  w.field("variant", variant);
  w.field("year", year);
  w.field("fuel", fuel);
  w.field("km", km);
  w.field("owners_count", ownersCount);
  w.field("color", color);
  w.field("acq_mode", acqMode);
  w.field("acq_date", dateStr(acqDate));
  w.field("acq_cost", acqCost);
  w.field("refurb_cost", refurbCost);
  w.field("ask_price", askPrice);
  w.field("commission_pct", commissionPct);
  w.field("price_floor", priceFloor);
  w.field("source_name", sourceName);
  w.field("source_contact", sourceContact);
  w.field("status", status);
  w.field("transmission", transmission);
  w.field("rc_ok", rcOk);
  w.field("accident_free", accidentFree);
  w.field("notes", notes);
  w.key("photos");
  // Text passed in is written raw, so it must already be a valid JSON array such as photosJson
  // produces; passing it saves re-encoding the photos for every copy.
  if (photosJsonText) {
    w.raw(*photosJsonText);
  } else {
    w.raw(photosJson());
  }
  w.field("created_at", createdAt.isoString());
  w.field("custody_until", dateStr(custodyUntil));
  w.field("custody_fee", custodyFee);
  w.field("condition_in", conditionIn);
  w.key("papers");
  w.beginArray();
  // Paper entries are written as whole objects, so keys this code never reads travel back
  // unchanged.
  for (const auto& p : papers) w.value(JsonValue(p));
  w.endArray();
  w.key("photo_uids");
  w.beginArray();
  for (const auto& u : photoUids) w.string(u);
  w.endArray();
  w.field("public_on", publicOn);
  w.field("featured", featured);
  w.field("deposit_amount", depositAmount);
  w.field("public_token", publicToken);
  w.field("insurance_expiry", dateStr(insuranceExpiry));
  w.field("puc_expiry", dateStr(pucExpiry));
  w.field("rc_valid_till", dateStr(rcValidTill));
  w.field("fitness_till", dateStr(fitnessTill));
  w.field("mfg_date", dateStr(mfgDate));
  w.field("rc_date", dateStr(rcDate));
  w.field("insurance_type", insuranceType);
  w.field("hypothecation", hypothecation);
  w.field("service_history", serviceHistory);
  w.field("keys_count", keysCount);
  w.field("owner_authorized", ownerAuthorized);
  // Written only when set: the documents and sync prints of shops that never
  // report these stay exactly as they were.
  if (receiptReportedOn) w.field("receipt_reported_on", dateStr(receiptReportedOn));
  if (deliveryReportedOn) w.field("delivery_reported_on", dateStr(deliveryReportedOn));
  w.endObject();
}

// Sale, like Payment, never fails on shape: each member falls back to its default, and payMode
// stays free text rather than a PayMode value.
std::optional<Sale> Sale::fromJson(const JsonValue& o) {
  auto g = [&o](std::string_view k) { return o.find(k); };
  Sale s;
  s.id = asInt(g("id"));
  s.uid = asS(g("uid"));
  s.vehicleId = asInt(g("vehicle_id"));
  s.buyerName = asOptS(g("buyer_name"));
  s.buyerContact = asOptS(g("buyer_contact"));
  s.saleDate = asDate(g("sale_date"));
  s.salePrice = asD(g("sale_price"));
  s.payMode = asOptS(g("pay_mode"));
  s.commission = asD(g("commission"));
  s.ownerPayout = asD(g("owner_payout"));
  s.notes = asOptS(g("notes"));
  // The invoice is read by readGstInvoice and written back by writeGstInvoice, the same pair
  // PartMove and Job use.
  s.gst = readGstInvoice(g("gst"));
  return s;
}

void Sale::writeJson(JsonWriter& w) const {
  w.beginObject();
  w.field("id", id);
  w.field("uid", uid);
  w.field("vehicle_id", vehicleId);
  w.field("buyer_name", buyerName);
  w.field("buyer_contact", buyerContact);
  w.field("sale_date", dateStr(saleDate));
  w.field("sale_price", salePrice);
  w.field("pay_mode", payMode);
  w.field("commission", commission);
  w.field("owner_payout", ownerPayout);
  w.field("notes", notes);
  writeGstInvoice(w, gst);
  w.endObject();
}

std::optional<Payment> Payment::fromJson(const JsonValue& o) {
  auto g = [&o](std::string_view k) { return o.find(k); };
  Payment p;
  p.id = asInt(g("id"));
  p.uid = asS(g("uid"));
  p.vehicleId = asInt(g("vehicle_id"));
  p.amount = asD(g("amount"));
  p.mode = asOptS(g("mode"));
  p.onDate = asDate(g("on_date"));
  p.note = asOptS(g("note"));
  return p;
}

void Payment::writeJson(JsonWriter& w) const {
  w.beginObject();
  w.field("id", id);
  w.field("uid", uid);
  w.field("vehicle_id", vehicleId);
  w.field("amount", amount);
  w.field("mode", mode);
  w.field("on_date", dateStr(onDate));
  w.field("note", note);
  w.endObject();
}

std::string Vehicle::toJson() const { return recordText(*this); }
std::string Sale::toJson() const { return recordText(*this); }
std::string Payment::toJson() const { return recordText(*this); }

}  // namespace motors
