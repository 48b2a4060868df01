/*
 * Builds the synthetic shop documents the benchmarks load, one JSON text per size, and the helpers
 * around them. build fills every record list with patterned values and random uids from a seeded
 * generator, then writes the lists through JsonWriter. shopDocument keeps one text per size.
 * loadShop puts that text into a store's preferences and initialises the store, and sharedShop
 * keeps one loaded store per size for the whole run. The rest reads resident memory from /proc and
 * makes and removes scratch folders under /tmp.
 */
#include "synthetic_shop.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <random>

#include "core/json/json_writer.h"
#include "core/prefs/memory_preferences.h"

namespace motors::bench {

namespace {

// The text has the length base64 gives for rawBytes bytes: rounded up to whole groups of three,
// four characters per group. For 250 KiB, 256000 bytes make 85334 groups, so 341336 characters.
// Each character comes from the low six bits of one draw, so the text carries no image.
std::string base64Photo(std::mt19937& rng, size_t rawBytes) {
  static const char* kB64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out((rawBytes + 2) / 3 * 4, 'A');
  for (auto& c : out) c = kB64[rng() & 63];
  return out;
}

// The key comes first, then each record's own writeJson output in vector order; an empty vector
// still writes an empty array.
template <class T>
void writeList(JsonWriter& w, const char* key, const std::vector<T>& items) {
  w.key(key);
  w.beginArray();
  for (const auto& r : items) r.writeJson(w);
  w.endArray();
}

// Shop L takes k = 1, so it has S's counts plus photos.
std::string build(ShopSize size) {
  // 8S and 32S: every list of S that many times over, references spread the same way.
  const int k = size == ShopSize::S8 ? 8 : size == ShopSize::S32 ? 32 : 1;
  // The fixed seed and the fixed order of draws make each size's text the same on every run. Any
  // draw added earlier shifts every uid and photo after it.
  std::mt19937 rng(42);
  const LocalDateTime base = LocalDateTime::fromParts(2025, 6, 15, 10, 30);
  // day(n) is midnight of base moved by n days; negative n goes back.
  auto day = [&](int n) { return base.startOfDay().addDays(n); };
  // Sixteen hex characters, four bits from each of sixteen draws.
  auto uid = [&rng] {
    static const char* kHex = "0123456789abcdef";
    std::string s(16, '0');
    for (auto& c : s) c = kHex[rng() & 15];
    return s;
  };
  static const char* kMakes[] = {"Maruti", "Hyundai", "Tata", "Honda", "Mahindra", "Kia"};
  static const char* kModels[] = {"Swift", "i20", "Nexon", "City", "XUV300", "Seltos"};

  std::vector<Vehicle> vehicles;
  for (int i = 1; i <= 300 * k; ++i) {
    Vehicle v;
    v.id = i;
    v.uid = uid();
    v.regNo = "HR26 AB " + std::to_string(1000 + i);
    // Make and model share the index i % 6, so vehicle 1 is a Hyundai i20 and vehicle 6 a Maruti
    // Swift.
    v.make = kMakes[i % 6];
    v.model = kModels[i % 6];
    v.variant = "VXi";
    v.year = 2015 + i % 9;
    v.fuel = "petrol";
    v.km = 10000 + i * 137;
    v.ownersCount = 1 + i % 3;
    v.color = "White";
    v.acqMode = i % 7 == 0 ? "consignment" : "purchase";
    v.acqDate = day(-(i % 120));
    v.acqCost = 300000 + i * 1250.5;
    v.refurbCost = 15000;
    v.askPrice = 420000 + i * 1500;
    // Every third vehicle is marked sold; the sales list below still gives sale i the vehicle id
    // i.
    v.status = i % 3 == 0 ? "sold" : "available";
    v.notes = "Synthetic vehicle with \"quotes\" and ₹ signs";
    v.createdAt = base.addDays(-(i % 200));
    v.papers.push_back({{"uid", JsonValue(uid())}, {"item", JsonValue("RC transfer form")},
                        {"status", JsonValue("pending")}});
    // Only L carries photos: 8 per vehicle of about 333 KiB of text each, so 300 vehicles add
    // about 781 MiB.
    if (size == ShopSize::L) {
      for (int p = 0; p < 8; ++p) {
        v.photos.push_back(base64Photo(rng, 250 * 1024));
        v.photoUids.push_back(uid());
      }
    }
    vehicles.push_back(std::move(v));
  }
  std::vector<Sale> sales;
  for (int i = 1; i <= 300 * k; ++i) {
    Sale s;
    s.id = i;
    s.uid = uid();
    s.vehicleId = i;
    s.buyerName = "Buyer " + std::to_string(i);
    s.buyerContact = "98" + std::to_string(10000000 + i);
    s.saleDate = day(-(i % 90));
    s.salePrice = 450000 + i * 900;
    s.payMode = "upi";
    sales.push_back(std::move(s));
  }
  std::vector<Part> parts;
  for (int i = 1; i <= 500 * k; ++i) {
    Part p;
    p.id = i;
    p.uid = uid();
    p.name = "Part " + std::to_string(i);
    p.partNo = "P-" + std::to_string(i);
    p.category = "consumables";
    p.stock = i % 17;
    p.reorderLevel = 5;
    p.costPrice = 100 + i;
    p.sellPrice = 150.75 + i;
    // Vendor ids cycle through 1 to 10k, the ids the vendor list below creates.
    p.vendorId = 1 + i % (10 * k);
    parts.push_back(std::move(p));
  }
  std::vector<PartMove> moves;
  for (int i = 1; i <= 20000 * k; ++i) {
    PartMove m;
    m.id = i;
    m.uid = uid();
    m.partId = 1 + i % (500 * k);
    // By i % 4: 0 gives a sale, 1 a receipt, and 2 and 3 an issue, so a quarter of the moves are
    // counter sales.
    m.mtype = i % 4 == 0 ? "sale" : (i % 4 == 1 ? "receipt" : "issue");
    m.qty = 1 + i % 5;
    m.rate = 120.5;
    // Only moves with i % 4 == 2, a subset of the issues, point at a job, with ids cycling through
    // 1 to 2000k.
    m.jobId = i % 4 == 2 ? std::optional<int64_t>(1 + i % (2000 * k)) : std::nullopt;
    m.onDate = day(-(i % 365));
    m.party = "Counter customer " + std::to_string(i % 97);
    m.note = "Moved for job or counter sale; checked against the bill by the store keeper";
    moves.push_back(std::move(m));
  }
  std::vector<Job> jobs;
  static const char* kStatus[] = {"open", "in_progress", "ready", "delivered", "cancelled"};
  for (int i = 1; i <= 2000 * k; ++i) {
    Job j;
    j.id = i;
    j.uid = uid();
    j.jobNo = "JOB-" + std::to_string(i);
    j.customerName = "Customer " + std::to_string(i);
    j.contact = "97" + std::to_string(10000000 + i);
    j.vehicleReg = "HR26 CD " + std::to_string(i);
    j.vehicleDesc = "Swift 2018";
    j.odometer = 20000 + i;
    j.complaints = "General service";
    j.status = kStatus[i % 5];
    j.labourCharge = 800;
    j.inDate = day(-(i % 200));
    // Only status index 3 is delivered, and only those jobs get an out date, one day after the in
    // date.
    if (j.status == "delivered") j.outDate = day(-(i % 200) + 1);
    j.notes = "Customer asked for a call before any extra work. Old parts to be kept in the boot. "
              "Wash and vacuum included; check tyre pressure and top up coolant.";
    jobs.push_back(std::move(j));
  }
  std::vector<JobPart> jobParts;
  for (int i = 1; i <= 6000 * k; ++i) {
    JobPart p;
    p.id = i;
    p.uid = uid();
    p.jobId = 1 + i % (2000 * k);
    p.partId = 1 + i % (500 * k);
    p.name = "Part " + std::to_string(1 + i % (500 * k)) + " (genuine, with fitting hardware)";
    p.qty = 1 + i % 3;
    p.rate = 450;
    p.cost = 300;
    jobParts.push_back(std::move(p));
  }
  std::vector<Vendor> vendors;
  for (int i = 1; i <= 10 * k; ++i) {
    Vendor v;
    v.id = i;
    v.uid = uid();
    v.name = "Vendor " + std::to_string(i);
    vendors.push_back(std::move(v));
  }
  std::vector<Expense> expenses;
  static const char* kCats[] = {"rent", "salaries", "advertising", "utilities", "transport", "tools", "other"};
  for (int i = 1; i <= 1500 * k; ++i) {
    Expense e;
    e.id = i;
    e.uid = uid();
    e.category = kCats[i % 7];
    e.amount = 1000 + i % 50 * 10.5;
    e.onDate = day(-(i % 365));
    e.note = "Expense " + std::to_string(i);
    expenses.push_back(std::move(e));
  }
  std::vector<CareVehicle> cares;
  for (int i = 1; i <= 1000 * k; ++i) {
    CareVehicle c;
    c.id = i;
    c.uid = uid();
    c.customerName = "Customer " + std::to_string(i);
    c.contact = "96" + std::to_string(10000000 + i);
    c.regNo = "HR26 EF " + std::to_string(i);
    c.source = i % 2 ? "sale" : "service";
    c.lastServiceDate = day(-(i % 300));
    c.lastServiceKm = 30000;
    // The next service is six months after the last.
    c.nextServiceDate = addMonths(*c.lastServiceDate, 6);
    c.nextServiceKm = 35000;
    // Insurance runs from 100 days back to 299 ahead, and PUC from 50 back to 149 ahead, so some
    // of each have lapsed.
    c.insuranceTill = day(i % 400 - 100);
    c.pucTill = day(i % 200 - 50);
    c.vehicleDesc = "2019 Maruti Swift VXi, white, petrol";
    c.notes = "Prefers a reminder on WhatsApp in the evening; second car in the family is serviced here too.";
    cares.push_back(std::move(c));
  }
  std::vector<Reminder> reminders;
  for (int i = 1; i <= 3000 * k; ++i) {
    Reminder r;
    r.id = i;
    r.uid = uid();
    r.careId = 1 + i % (1000 * k);
    r.what = i % 2 ? "service" : "insurance";
    r.dueDate = day(i % 60 - 30);
    r.onDate = day(-(i % 30));
    r.note = "Customer said they will come next week; call again if not seen by then.";
    reminders.push_back(std::move(r));
  }
  std::vector<Appointment> appointments;
  for (int i = 1; i <= 60 * k; ++i) {
    Appointment a;
    a.id = i;
    a.uid = uid();
    a.kind = i % 2 ? "test_drive" : "service";
    a.vehicleId = 1 + i % (300 * k);
    a.name = "Visitor " + std::to_string(i);
    a.prefDate = day(i % 30 - 5);
    a.slot = "morning";
    appointments.push_back(std::move(a));
  }
  std::vector<Enquiry> enquiries;
  for (int i = 1; i <= 100 * k; ++i) {
    Enquiry e;
    e.id = i;
    e.uid = uid();
    e.vehicleId = 1 + i % (300 * k);
    e.name = "Lead " + std::to_string(i);
    e.createdAt = base.addDays(-(i % 60));
    enquiries.push_back(std::move(e));
  }

  std::string out;
  JsonWriter w(out);
  w.beginObject();
  writeList(w, "vehicles", vehicles);
  writeList(w, "sales", sales);
  writeList(w, "parts", parts);
  writeList(w, "partMoves", moves);
  writeList(w, "jobs", jobs);
  writeList(w, "jobParts", jobParts);
  writeList(w, "appointments", appointments);
  writeList(w, "expenses", expenses);
  writeList(w, "vendors", vendors);
  // The empty lists are still written so that every list key is present in the document.
  writeList(w, "purchaseOrders", std::vector<PurchaseOrder>{});
  writeList(w, "poLines", std::vector<POLine>{});
  writeList(w, "enquiries", enquiries);
  writeList(w, "payments", std::vector<Payment>{});
  writeList(w, "cares", cares);
  writeList(w, "reminders", reminders);
  w.key("profile");
  w.beginObject();
  w.field("shopName", "Synthetic Motors");
  w.field("shopTagline", "");
  w.field("shopPhone", "");
  w.field("shopAddress", "");
  w.field("shopLogo", "");
  w.endObject();
  w.endObject();
  return out;
}

}  // namespace

std::string buildShopDocument(ShopSize size) { return build(size); }

// Each size has its own static, built on the first call and then returned by reference. Any size
// other than S, 8S and 32S gets L's text.
const std::string& shopDocument(ShopSize size) {
  // Each made on first use only: L alone is most of a gigabyte.
  if (size == ShopSize::S) {
    static const std::string s = build(ShopSize::S);
    return s;
  }
  if (size == ShopSize::S8) {
    static const std::string s8 = build(ShopSize::S8);
    return s8;
  }
  if (size == ShopSize::S32) {
    static const std::string s32 = build(ShopSize::S32);
    return s32;
  }
  static const std::string l = build(ShopSize::L);
  return l;
}

void loadShop(MotorStore& store, ShopSize size, std::shared_ptr<Preferences> prefs) {
  // Without prefs the document goes into fresh in-memory preferences, so the load touches no file.
  if (!prefs) prefs = std::make_shared<MemoryPreferences>();
  prefs->setString(kStoreKey, shopDocument(size));
  store.init(prefs);
}

// One slot for each of the first four values of the size, filled by its first call.
MotorStore& sharedShop(ShopSize size) {
  // Never freed: the benchmarks read them until the program ends.
  static MotorStore* stores[4] = {};
  MotorStore*& store = stores[static_cast<int>(size)];
  if (!store) {
    store = new MotorStore;
    loadShop(*store, size);
  }
  return *store;
}

MotorStore& sharedShopS() {
  // Never freed: the benchmarks read it until the program ends.
  static MotorStore* store = [] {
    auto* s = new MotorStore;
    loadShop(*s, ShopSize::S);
    return s;
  }();
  return *store;
}

namespace {

// Finds the first line of /proc/self/status that starts with field and turns its number from kB to
// bytes. For example, "VmRSS:  12345 kB" gives 12641280. A missing field or unreadable file gives
// 0.
size_t statusBytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return static_cast<size_t>(std::strtoull(line.c_str() + n, nullptr, 10)) * 1024;
  return 0;
}

}  // namespace

size_t residentBytes() { return statusBytes("VmRSS:"); }
size_t peakResidentBytes() { return statusBytes("VmHWM:"); }

void resetPeakResident() {
  // On Linux, writing 5 to clear_refs resets the process's peak resident size (VmHWM) to its
  // current size, so the next peak read covers only what follows.
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
}

std::string makeTempDir(const std::string& tag) {
  // mkdtemp replaces the six X's in place and creates the folder. If it fails, the run aborts,
  // because the callers take the path as made.
  std::string tmpl = "/tmp/motors-bench-" + tag + "-XXXXXX";
  if (!::mkdtemp(tmpl.data())) std::abort();
  return tmpl;
}

void removeTree(const std::string& dir) {
  std::error_code ec;
  // The error_code form ignores a missing or partly removable tree rather than throwing.
  std::filesystem::remove_all(dir, ec);
}

}  // namespace motors::bench
