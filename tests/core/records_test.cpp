// The JSON form of every record kind: exact text written, values read back.
#include <gtest/gtest.h>

#include <functional>

#include "core/json/json_value.h"
#include "core/records/records.h"

namespace motors {
namespace {

// When parsing fails, the error is recorded as a non-fatal failure and an empty object is
// returned, so the calling test keeps going.
JsonValue parsed(std::string_view text) {
  JsonParseResult r = parseJson(text);
  EXPECT_TRUE(r.value.has_value()) << text << ": " << r.error;
  return r.value ? *r.value : JsonValue::Object{};
}

// Reads a record of kind T and writes it straight back; a record rejected by fromJson gives
// nullopt, which never equals an expected text.
template <class T>
std::optional<std::string> rewrite(const JsonValue& v) {
  auto r = T::fromJson(v);
  if (!r) return std::nullopt;
  return r->toJson();
}

// Member names in the order they appear in the text, since a JsonValue object keeps its members as
// an ordered list of pairs.
std::vector<std::string> keysOf(const std::string& text) {
  std::vector<std::string> out;
  JsonValue v = parsed(text);
  for (const auto& member : v.asObject()) out.push_back(member.first);
  return out;
}

// Each test runs with a fixed clock, so any field defaulted to the current time writes the same
// text on every run.
class Records : public ::testing::Test {
 protected:
  void SetUp() override {
    // This moment is what the empty Vehicle text shows as created_at, with zero milliseconds.
    LocalDateTime::setClock([] { return LocalDateTime::fromParts(2025, 1, 31, 10, 0); });
  }
  // An empty function gives the clock back to real time for other tests.
  void TearDown() override { LocalDateTime::setClock({}); }
};

struct KindCase {
  const char* kind;
  // A rewrite<T> for this kind: parse, then write back.
  std::function<std::optional<std::string>(const JsonValue&)> rewrite;
  // Every field set to a value other than its default, in write order.
  const char* full;
  // What an empty object reads as.
  const char* empty;
};

// Each full text uses a non-default value in every field, so dropping a field, reordering fields
// or falling back to a default changes the output. Doubles are written with a fractional part
// (480000.0). The Vehicle papers carry keys of their own, including nested values, which must come
// back verbatim.
const KindCase kKinds[] = {
    {"Vehicle", rewrite<Vehicle>,
     R"({"id":12,"uid":"a1b2c3d4e5f60718","vtype":"bike","reg_no":"HR26 AB 1234","make":"Maruti","model":"Swift",)"
     R"("variant":"VXi","year":2019,"fuel":"petrol","km":42000,"owners_count":2,"color":"White",)"
     R"("acq_mode":"consignment","acq_date":"2024-12-09","acq_cost":480000.0,"refurb_cost":22000.5,)"
     R"("ask_price":565000.0,"commission_pct":5.0,"price_floor":72000.0,"source_name":"Meera, owner",)"
     R"("source_contact":"98xxxxxx01","status":"sold","transmission":"manual","rc_ok":true,"accident_free":true,)"
     R"("notes":"line1\nline2 \"q\" ₹","photos":["AAAA","BBBB"],"created_at":"2025-01-30T18:20:05.123456",)"
     R"("custody_until":"2025-03-01","custody_fee":1500.0,"condition_in":"scratches",)"
     R"("papers":[{"uid":"p1","item":"RC","status":"done","extra":[1,{"k":null}]},)"
     R"({"item":"Insurance","status":"pending","note":"ask owner"}],"photo_uids":["ph1","ph2"],)"
     R"("public_on":true,"featured":true,"deposit_amount":5000.0,"public_token":"tok",)"
     R"("insurance_expiry":"2025-06-30","puc_expiry":"2025-02-01","rc_valid_till":"2034-05-05",)"
     R"("fitness_till":"2026-01-01","mfg_date":"2019-02-01","rc_date":"2019-03-15",)"
     R"("insurance_type":"comprehensive","hypothecation":true,"service_history":true,"keys_count":3,)"
     R"("owner_authorized":true})",
     R"({"id":0,"uid":"","vtype":"car","reg_no":null,"make":null,"model":null,"variant":null,"year":null,)"
     R"("fuel":null,"km":null,"owners_count":null,"color":null,"acq_mode":"purchase","acq_date":null,)"
     R"("acq_cost":0.0,"refurb_cost":0.0,"ask_price":0.0,"commission_pct":0.0,"price_floor":0.0,)"
     R"("source_name":null,"source_contact":null,"status":"available","transmission":null,"rc_ok":false,)"
     R"("accident_free":false,"notes":null,"photos":[],"created_at":"2025-01-31T10:00:00.000",)"
     R"("custody_until":null,"custody_fee":0.0,"condition_in":null,"papers":[],"photo_uids":[],)"
     R"("public_on":false,"featured":false,"deposit_amount":0.0,"public_token":null,"insurance_expiry":null,)"
     R"("puc_expiry":null,"rc_valid_till":null,"fitness_till":null,"mfg_date":null,"rc_date":null,)"
     R"("insurance_type":null,"hypothecation":false,"service_history":false,"keys_count":null,)"
     R"("owner_authorized":false})"},
    {"Sale", rewrite<Sale>,
     R"({"id":3,"uid":"s","vehicle_id":5,"buyer_name":"Karan Batra","buyer_contact":"99xxxxxx22",)"
     R"("sale_date":"2024-12-26","sale_price":598000.0,"pay_mode":"finance","commission":1200.5,)"
     R"("owner_payout":70000.0,"notes":"Delivered"})",
     R"({"id":0,"uid":"","vehicle_id":0,"buyer_name":null,"buyer_contact":null,"sale_date":null,)"
     R"("sale_price":0.0,"pay_mode":null,"commission":0.0,"owner_payout":0.0,"notes":null})"},
    {"Payment", rewrite<Payment>,
     R"({"id":4,"uid":"p","vehicle_id":5,"amount":100000.0,"mode":"upi","on_date":"2024-12-27","note":"token"})",
     R"({"id":0,"uid":"","vehicle_id":0,"amount":0.0,"mode":null,"on_date":null,"note":null})"},
    {"Part", rewrite<Part>,
     R"({"id":5,"uid":"pt","name":"Air Filter","part_no":"AF-i20","condition":"used","category":"engine",)"
     R"("fits":"i20 / Verna","unit":"set","stock":3.5,"reorder_level":5.0,"cost_price":260.0,)"
     R"("sell_price":420.0,"location":"Rack B1","vendor_id":1,"source_vehicle_id":9,"public_on":true,)"
     R"("online":true})",
     R"({"id":0,"uid":"","name":"","part_no":null,"condition":"new","category":null,"fits":null,"unit":"pcs",)"
     R"("stock":0.0,"reorder_level":0.0,"cost_price":0.0,"sell_price":0.0,"location":null,"vendor_id":null,)"
     R"("source_vehicle_id":null,"public_on":false,"online":false})"},
    {"PartMove", rewrite<PartMove>,
     R"({"id":6,"uid":"m","part_id":5,"mtype":"issue","qty":2.0,"rate":420.0,"party":"Ishaan","job_id":1,)"
     R"("on_date":"2025-01-02","note":"n"})",
     R"({"id":0,"uid":"","part_id":0,"mtype":"receipt","qty":0.0,"rate":0.0,"party":null,"job_id":null,)"
     R"("on_date":null,"note":null})"},
    {"Job", rewrite<Job>,
     R"({"id":7,"uid":"j","job_no":"JOB-0007","share_token":"st","customer_name":"Ishaan Gill",)"
     R"("contact":"98xxxxxx33","vehicle_reg":"HR26 XY 4321","vehicle_desc":"Swift 2017","odometer":68000,)"
     R"("complaints":"brake noise","status":"delivered","labour_charge":1200.0,"discount":100.0,"paid":5000.0,)"
     R"("in_date":"2025-01-01","out_date":"2025-01-03","notes":"ok"})",
     R"({"id":0,"uid":"","job_no":null,"share_token":null,"customer_name":null,"contact":null,)"
     R"("vehicle_reg":null,"vehicle_desc":null,"odometer":null,"complaints":null,"status":"open",)"
     R"("labour_charge":0.0,"discount":0.0,"paid":0.0,"in_date":null,"out_date":null,"notes":null})"},
    {"JobPart", rewrite<JobPart>,
     R"({"id":8,"uid":"jp","job_id":7,"part_id":5,"name":"Air Filter","qty":2.0,"rate":420.0,"cost":260.0})",
     R"({"id":0,"uid":"","job_id":0,"part_id":null,"name":"","qty":1.0,"rate":0.0,"cost":0.0})"},
    {"Vendor", rewrite<Vendor>,
     R"({"id":9,"uid":"v","name":"Auto Spares Co.","phone":"+91 98xxxxxx11","address":"Auto Market, Gurugram",)"
     R"("gstin":"06ABCDE1234F1Z5","notes":"net 30"})",
     R"({"id":0,"uid":"","name":"","phone":null,"address":null,"gstin":null,"notes":null})"},
    {"PurchaseOrder", rewrite<PurchaseOrder>,
     R"({"id":10,"uid":"po","vendor_id":1,"po_no":"PO-0001","date":"2025-01-05","status":"sent","auto":true,)"
     R"("notes":"urgent"})",
     R"({"id":0,"uid":"","vendor_id":null,"po_no":null,"date":null,"status":"draft","auto":false,"notes":null})"},
    {"POLine", rewrite<POLine>,
     R"({"id":11,"uid":"pl","po_id":10,"part_id":3,"name":"Air Filter","qty":10.0,"rate":260.0})",
     R"({"id":0,"uid":"","po_id":0,"part_id":null,"name":"","qty":1.0,"rate":0.0})"},
    {"Expense", rewrite<Expense>,
     R"({"id":12,"uid":"e","category":"rent","amount":35000.0,"on_date":"2024-12-29","note":"Showroom rent"})",
     R"({"id":0,"uid":"","category":"other","amount":0.0,"on_date":null,"note":null})"},
    {"Appointment", rewrite<Appointment>,
     R"({"id":13,"uid":"a","kind":"inspection","vehicle_id":4,"name":"Gautam","contact":"93xxxxxx88",)"
     R"("vehicle_desc":"Nexon","pref_date":"2025-01-06","slot":"evening","message":"call first",)"
     R"("status":"confirmed","assigned_to":"Ravi","lead_src":"walk-in","need":"SUV"})",
     R"({"id":0,"uid":"","kind":"test_drive","vehicle_id":null,"name":null,"contact":null,"vehicle_desc":null,)"
     R"("pref_date":null,"slot":null,"message":null,"status":"requested","assigned_to":null,"lead_src":null,)"
     R"("need":null})"},
    {"Enquiry", rewrite<Enquiry>,
     R"({"id":14,"uid":"q","vehicle_id":2,"part_id":3,"qty":2.0,"name":"Neha","contact":"90xxxxxx00",)"
     R"("message":"price?","kind":"booking","status":"contacted","lead_src":"showroom","deposit_amount":5000.0,)"
     R"("deposit_paid":true,"pay_ref":"pay_123","created_at":"2025-01-30T18:20:05.120"})",
     R"({"id":0,"uid":"","vehicle_id":0,"part_id":null,"qty":1.0,"name":null,"contact":null,"message":null,)"
     R"("kind":"enquiry","status":"new","lead_src":null,"deposit_amount":0.0,"deposit_paid":false,)"
     R"("pay_ref":null,"created_at":null})"},
    {"CareVehicle", rewrite<CareVehicle>,
     R"({"id":15,"uid":"c","customer_name":"Karan Batra","contact":"99xxxxxx22","reg_no":"HR26 JK 7788",)"
     R"("vtype":"scooter","vehicle_desc":"2018 Maruti Baleno Delta","source":"sale","vehicle_id":5,)"
     R"("last_service_date":"2024-12-26","last_service_km":55000,"service_every_months":12,)"
     R"("service_every_km":10000,"next_service_date":"2025-12-26","next_service_km":65000,)"
     R"("insurance_till":"2025-01-15","puc_till":"2024-12-31","rc_till":"2033-01-01",)"
     R"("fitness_till":"2030-01-01","permit_till":"2026-01-01","tax_till":"2027-01-01","remind_on":false,)"
     R"("notes":"prefers calls"})",
     R"({"id":0,"uid":"","customer_name":null,"contact":null,"reg_no":null,"vtype":"car","vehicle_desc":null,)"
     R"("source":"manual","vehicle_id":null,"last_service_date":null,"last_service_km":null,)"
     R"("service_every_months":6,"service_every_km":5000,"next_service_date":null,"next_service_km":null,)"
     R"("insurance_till":null,"puc_till":null,"rc_till":null,"fitness_till":null,"permit_till":null,)"
     R"("tax_till":null,"remind_on":true,"notes":null})"},
    {"Reminder", rewrite<Reminder>,
     R"({"id":16,"uid":"r","care_id":15,"what":"insurance","due_date":"2025-01-15","channel":"call",)"
     R"("status":"queued","on_date":"2025-01-10","note":"left voicemail"})",
     R"({"id":0,"uid":"","care_id":0,"what":"service","due_date":null,"channel":"whatsapp","status":"sent",)"
     R"("on_date":null,"note":null})"},
};

TEST_F(Records, EveryKindWritesEveryFieldInOrderAndReadsItBack) {
  for (const auto& k : kKinds) {
    SCOPED_TRACE(k.kind);
    // The full text read and written again must match byte for byte.
    EXPECT_EQ(k.rewrite(parsed(k.full)), k.full);
    // The written text is stable: reading it again gives the same text.
    std::optional<std::string> once = k.rewrite(parsed(k.full));
    ASSERT_TRUE(once);
    EXPECT_EQ(k.rewrite(parsed(*once)), *once);
  }
}

TEST_F(Records, AnEmptyObjectReadsWithTheDefaults) {
  for (const auto& k : kKinds) {
    SCOPED_TRACE(k.kind);
    // An object with no members reads as the kind's defaults.
    EXPECT_EQ(k.rewrite(parsed("{}")), k.empty);
    // JSON null in every field counts as a missing key.
    JsonValue::Object nulls;
    // Builds an object with each key of the empty text set to JSON null.
    for (const auto& key : keysOf(k.empty)) nulls.emplace_back(key, JsonValue());
    // A null member must read exactly like a missing one.
    EXPECT_EQ(k.rewrite(JsonValue(nulls)), k.empty);
  }
}

TEST_F(Records, VehicleHasFortyEightKeys) {
  // The default Vehicle writes the full set of keys.
  std::string text = Vehicle().toJson();
  std::vector<std::string> keys = keysOf(text);
  // 48 keys, first id and last owner_authorized, in the order the full text uses.
  EXPECT_EQ(keys.size(), 48u);
  EXPECT_EQ(keys.front(), "id");
  EXPECT_EQ(keys.back(), "owner_authorized");
}

TEST_F(Records, UnknownKeysAreIgnored) {
  // "owner" and "photos_v2" are not Vehicle keys.
  auto v = Vehicle::fromJson(parsed(R"({"id":1,"owner":"x","photos_v2":[1]})"));
  ASSERT_TRUE(v);
  // Unknown keys are dropped on read, so they never reach the written text and the key count stays
  // 48.
  EXPECT_EQ(v->toJson().find("photos_v2"), std::string::npos);
  EXPECT_EQ(keysOf(v->toJson()).size(), 48u);
}

TEST_F(Records, VehicleFieldsReadByTheirRules) {
  struct Case {
    const char* json;
    std::function<void(const Vehicle&)> check;
  };
  // "2019" as text reads as 2019, but a fractional number, even 2019.0, leaves an integer field
  // absent. A number in text fills a double, while unreadable text leaves 0. Flags are true only
  // for 1, "1" and "true" ("TRUE" and "yes" give false). A number in a text field becomes its
  // digits as text.
  const Case cases[] = {
      {R"({"year":"2019"})", [](const Vehicle& v) { EXPECT_EQ(v.year, 2019); }},
      {R"({"year":2019.5})", [](const Vehicle& v) { EXPECT_EQ(v.year, std::nullopt); }},
      {R"({"year":2019.0})", [](const Vehicle& v) { EXPECT_EQ(v.year, std::nullopt); }},
      {R"({"km":""})", [](const Vehicle& v) { EXPECT_EQ(v.km, std::nullopt); }},
      {R"({"km":"42000"})", [](const Vehicle& v) { EXPECT_EQ(v.km, 42000); }},
      {R"({"ask_price":"565000"})", [](const Vehicle& v) { EXPECT_EQ(v.askPrice, 565000); }},
      {R"({"ask_price":"abc"})", [](const Vehicle& v) { EXPECT_EQ(v.askPrice, 0); }},
      {R"({"rc_ok":1})", [](const Vehicle& v) { EXPECT_TRUE(v.rcOk); }},
      {R"({"rc_ok":"1"})", [](const Vehicle& v) { EXPECT_TRUE(v.rcOk); }},
      {R"({"rc_ok":"true"})", [](const Vehicle& v) { EXPECT_TRUE(v.rcOk); }},
      {R"({"rc_ok":"yes"})", [](const Vehicle& v) { EXPECT_FALSE(v.rcOk); }},
      {R"({"rc_ok":"TRUE"})", [](const Vehicle& v) { EXPECT_FALSE(v.rcOk); }},
      {R"({"rc_ok":0})", [](const Vehicle& v) { EXPECT_FALSE(v.rcOk); }},
      {R"({"acq_date":"2024-03-05T10:15:00"})",
       [](const Vehicle& v) {
         // A date and time read into the date field is kept with its time.
         EXPECT_EQ(v.acqDate, LocalDateTime::fromParts(2024, 3, 5, 10, 15));
         // The date field writes back only its date part.
         EXPECT_NE(v.toJson().find(R"("acq_date":"2024-03-05",)"), std::string::npos);
       }},
      {R"({"acq_date":""})", [](const Vehicle& v) { EXPECT_EQ(v.acqDate, std::nullopt); }},
      {R"({"acq_date":"05/03/2024"})", [](const Vehicle& v) { EXPECT_EQ(v.acqDate, std::nullopt); }},
      {R"({"photos":["abc",5]})",
       [](const Vehicle& v) { EXPECT_EQ(v.photos, (std::vector<PhotoData>{"abc", "5"})); }},
      {R"({"reg_no":5,"status":7})",
       [](const Vehicle& v) {
         // Numbers in the text fields reg_no and status are kept as their digit strings.
         EXPECT_EQ(v.regNo, "5");
         EXPECT_EQ(v.status, "7");
       }},
      {R"({"created_at":"2024-03-05"})",
       [](const Vehicle& v) {
         // A date with no time reads as midnight and is written in the full date-time form with
         // milliseconds.
         EXPECT_NE(v.toJson().find(R"("created_at":"2024-03-05T00:00:00.000")"), std::string::npos);
       }},
      {R"({"created_at":"not a date"})",
       [](const Vehicle& v) { EXPECT_EQ(v.createdAt, LocalDateTime::fromParts(2025, 1, 31, 10, 0)); }},
      {R"({"papers":null,"photos":null,"photo_uids":null})",
       [](const Vehicle& v) {
         // null lists read as empty lists rather than rejecting the record.
         EXPECT_TRUE(v.papers.empty());
         EXPECT_TRUE(v.photos.empty());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // None of these cases rejects the record; only the field values differ.
    auto v = Vehicle::fromJson(parsed(c.json));
    ASSERT_TRUE(v);
    c.check(*v);
  }
}

TEST_F(Records, ListsOfTheWrongShapeFailTheVehicle) {
  // A list field that is not an array, or papers entries that are not objects, rejects the whole
  // Vehicle. A photos array of mixed scalars is still accepted, as shown above.
  const char* bad[] = {
      R"({"photos":"abc"})",   R"({"photos":{}})",      R"({"photos":5})",
      R"({"photo_uids":"a"})", R"({"papers":"RC"})",    R"({"papers":{}})",
      R"({"papers":["RC"]})",  R"({"papers":[{"item":"RC"},3]})", R"({"papers":[[]]})",
  };
  for (const char* b : bad) EXPECT_FALSE(Vehicle::fromJson(parsed(b))) << b;
}

TEST_F(Records, PaperEntriesCarryUnknownKeysAndTheirOrder) {
  // The keys are out of the usual order, one is unknown with a nested value, and one is null.
  const char* text = R"({"papers":[{"status":"done","zz":{"a":[1,2]},"item":"RC","uid":"u1","note":null}]})";
  auto v = Vehicle::fromJson(parsed(text));
  ASSERT_TRUE(v);
  ASSERT_EQ(v->papers.size(), 1u);
  // The entry is written back with its keys, their order and the null exactly as read.
  EXPECT_NE(v->toJson().find(R"("papers":[{"status":"done","zz":{"a":[1,2]},"item":"RC","uid":"u1","note":null}])"),
            std::string::npos);

  PaperEntry p = v->papers[0];
  EXPECT_EQ(paperText(p, "item"), "RC");
  // paperText gives "" both for a null member and for a missing one.
  EXPECT_EQ(paperText(p, "note"), "");
  EXPECT_EQ(paperText(p, "missing"), "");
  // Setting an existing key replaces its value where it stands.
  setPaperText(p, "uid", "u2");
  // A new key is appended after the existing members.
  setPaperText(p, "added", "x");
  EXPECT_EQ(toJsonText(JsonValue(p)),
            R"({"status":"done","zz":{"a":[1,2]},"item":"RC","uid":"u2","note":null,"added":"x"})");
}

TEST_F(Records, VehicleTitleAndConsignment) {
  struct Case {
    const char* json;
    const char* title;
  };
  // The title joins year, make, model and variant with single spaces and skips empty parts. With
  // none of these it uses reg_no, and with nothing at all it is "Vehicle".
  const Case cases[] = {
      {R"({"year":2019,"make":"Maruti","model":"Swift","variant":"VXi"})", "2019 Maruti Swift VXi"},
      {R"({"year":2019,"make":"Maruti","model":"Swift","variant":""})", "2019 Maruti Swift"},
      {R"({"make":"","model":"Swift"})", "Swift"},
      {R"({"reg_no":"HR26 AB 1234"})", "HR26 AB 1234"},
      {R"({"reg_no":"HR26 AB 1234","make":""})", "HR26 AB 1234"},
      {R"({})", "Vehicle"},
  };
  for (const auto& c : cases) {
    auto v = Vehicle::fromJson(parsed(c.json));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->title(), c.title) << c.json;
  }
  Vehicle v;
  // The default acquisition mode is "purchase", so a new Vehicle is not on consignment.
  EXPECT_FALSE(v.isConsignment());
  v.acqMode = "consignment";
  EXPECT_TRUE(v.isConsignment());
  v.acqMode = "Consignment";
  // The comparison is case-sensitive: "Consignment" does not count.
  EXPECT_FALSE(v.isConsignment());
}

TEST_F(Records, CareVehicleReminderFlagAndIntervals) {
  struct Case {
    const char* json;
    bool remindOn;
    int64_t months;
    int64_t km;
  };
  // remind_on defaults to true only when the key is missing or null; 0, false and any text other
  // than "true" turn it off. Intervals accept whole numbers written as text, fall back to 6 months
  // and 5000 km for fractional values (even 12.0), and keep 0 as given.
  const Case cases[] = {
      {R"({})", true, 6, 5000},
      {R"({"remind_on":null})", true, 6, 5000},
      {R"({"remind_on":0})", false, 6, 5000},
      {R"({"remind_on":"no"})", false, 6, 5000},
      {R"({"remind_on":false})", false, 6, 5000},
      {R"({"remind_on":"true"})", true, 6, 5000},
      {R"({"service_every_months":"12","service_every_km":10000})", true, 12, 10000},
      {R"({"service_every_months":12.0,"service_every_km":"7500.5"})", true, 6, 5000},
      {R"({"service_every_months":0,"service_every_km":0})", true, 0, 0},
  };
  for (const auto& c : cases) {
    auto r = CareVehicle::fromJson(parsed(c.json));
    ASSERT_TRUE(r) << c.json;
    EXPECT_EQ(r->remindOn, c.remindOn) << c.json;
    EXPECT_EQ(r->serviceEveryMonths, c.months) << c.json;
    EXPECT_EQ(r->serviceEveryKm, c.km) << c.json;
  }
}

TEST_F(Records, QuantityDefaultsToOneOnlyWhenMissing) {
  struct Case {
    const char* json;
    double qty;
  };
  // qty is 1 when missing, null or unreadable ("x"), but an explicit 0 stays 0 and "2.5" reads as
  // 2.5.
  const Case cases[] = {{R"({})", 1}, {R"({"qty":null})", 1}, {R"({"qty":0})", 0}, {R"({"qty":"2.5"})", 2.5},
                        {R"({"qty":"x"})", 1}};
  for (const auto& c : cases) {
    JsonValue v = parsed(c.json);
    // The three kinds with a qty field all follow this rule; fromJson is expected to accept every
    // case here.
    EXPECT_EQ(JobPart::fromJson(v)->qty, c.qty) << c.json;
    EXPECT_EQ(POLine::fromJson(v)->qty, c.qty) << c.json;
    EXPECT_EQ(Enquiry::fromJson(v)->qty, c.qty) << c.json;
  }
}

TEST_F(Records, EnquiryWithoutVehicleOrCreationTime) {
  auto e = Enquiry::fromJson(parsed(R"({"id":3})"));
  ASSERT_TRUE(e);
  // An Enquiry with no vehicle reads vehicle_id as 0, not null.
  EXPECT_EQ(e->vehicleId, 0);
  // Unlike a Vehicle, an Enquiry is not stamped with the clock: its created_at stays absent.
  EXPECT_EQ(e->createdAt, std::nullopt);
  // The absent time is written as null, as the last key of the object.
  EXPECT_NE(e->toJson().find(R"("created_at":null})"), std::string::npos);
}

TEST_F(Records, PurchaseOrderAutoFlagUsesItsOwnKey) {
  // The flag is read from the key "auto", with the same flag rules as other boolean fields.
  EXPECT_TRUE(PurchaseOrder::fromJson(parsed(R"({"auto":"true"})"))->isAuto);
  EXPECT_TRUE(PurchaseOrder::fromJson(parsed(R"({"auto":1})"))->isAuto);
  // "is_auto" is just an unknown key and is ignored, so the flag stays false.
  EXPECT_FALSE(PurchaseOrder::fromJson(parsed(R"({"is_auto":true})"))->isAuto);
}

TEST_F(Records, NewVehicleIsStampedWithTheCurrentTime) {
  Vehicle v;
  // A Vehicle made with the default constructor takes its created_at from the clock, here the
  // fixed one from SetUp.
  EXPECT_EQ(v.createdAt, LocalDateTime::fromParts(2025, 1, 31, 10, 0));
  EXPECT_EQ(v.uid, "");
  // It starts with an empty uid and the status "available".
  EXPECT_EQ(v.status, "available");
}

}  // namespace
}  // namespace motors
