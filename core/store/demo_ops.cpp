/*
 * Fills the store with a demo shop: a profile, stock vehicles, one sale, parts and their vendors,
 * workshop jobs with the parts they use, appointments, vehicles under care and expenses. Each kind
 * of record is laid out in a local table of literals, then copied field by field into a record
 * that is appended to its list. Ids are set by hand, and records refer to each other by them: the
 * sale and a care entry point at vehicle 5, job parts at jobs and parts, and appointments at
 * vehicles 1 and 4. Every date is a day offset from the start of today, so the data stays current
 * whenever it is seeded.
 */
#include "core/store/motor_store.h"

namespace motors {

void MotorStore::seedDemo() {
  const LocalDateTime now = LocalDateTime::now();
  const LocalDateTime today = now.startOfDay();
  // Turns a day offset into a date at the start of that day, so day(-25) is midnight 25 days ago
  // and day(2) is midnight two days ahead.
  auto day = [&today](int n) { return today.addDays(n); };

  shopName_ = "Varlo Motors";
  shopTagline_ = "Trusted used cars & service";
  shopPhone_ = "+91 98xxxxxx00";
  shopAddress_ = "Pataudi Road, Haryana";
  shopLogo_.clear();

  struct DemoVehicle {
    int id;
    const char* vtype;
    const char* reg;
    const char* make;
    const char* model;
    const char* variant;
    int year;
    const char* fuel;
    int km;
    int owners;
    const char* color;
    const char* mode;
    int acqDay;
    double cost, refurb, ask;
    const char* status;
  };
  const DemoVehicle vs[] = {
      {1, "car", "HR26 AB 1234", "Maruti", "Swift", "VXi", 2019, "petrol", 42000, 1, "White", "purchase", -25, 480000,
       22000, 565000, "available"},
      {2, "car", "HR26 CD 5678", "Hyundai", "i20", "Sportz", 2020, "petrol", 31000, 1, "Red", "purchase", -18, 620000,
       15000, 715000, "available"},
      {3, "bike", "HR26 EF 9012", "Honda", "Activa 6G", nullptr, 2021, "petrol", 12000, 1, "Grey", "consignment", -10,
       0, 1500, 78000, "available"},
      {4, "car", "HR26 GH 3456", "Tata", "Nexon", "XZ+", 2021, "diesel", 28000, 1, "Blue", "purchase", -40, 890000,
       18000, 1020000, "available"},
      {5, "car", "HR26 JK 7788", "Maruti", "Baleno", "Delta", 2018, "petrol", 55000, 2, "Silver", "purchase", -55,
       520000, 28000, 610000, "sold"},
  };
  for (const auto& d : vs) {
    Vehicle v;
    v.id = d.id;
    v.vtype = d.vtype;
    v.regNo = d.reg;
    v.make = d.make;
    v.model = d.model;
    if (d.variant) v.variant = d.variant;
    v.year = d.year;
    v.fuel = d.fuel;
    v.km = d.km;
    v.ownersCount = d.owners;
    v.color = d.color;
    v.acqMode = d.mode;
    // acqDay is relative to today. Vehicle 5 at -55 was acquired 55 days ago, 47 days before its
    // sale at day(-8).
    v.acqDate = day(d.acqDay);
    v.acqCost = d.cost;
    v.refurbCost = d.refurb;
    v.askPrice = d.ask;
    v.status = d.status;
    v.createdAt = now;
    // Record 3, the consignment bike, keeps its default transmission and rcOk. Every other vehicle
    // is set to manual with rcOk true.
    if (d.id != 3) {
      v.transmission = "manual";
      v.rcOk = true;
    }
    if (d.id == 1 || d.id == 2 || d.id == 4) v.accidentFree = true;
    if (d.id == 1) v.sourceName = "Tarak";
    // Consignment terms for record 3: acquisition cost 0, 5 percent commission, and a price floor
    // of 72000 under its asking price of 78000.
    if (d.id == 3) {
      v.commissionPct = 5;
      v.priceFloor = 72000;
      v.sourceName = "Meera (owner)";
      v.sourceContact = "98xxxxxx01";
    }
    vehicles_.append(std::move(v));
  }

  // The sale of vehicle 5, the only vehicle whose status is "sold". It went for 598000 against an
  // asking price of 610000.
  Sale sale;
  sale.id = 1;
  sale.vehicleId = 5;
  sale.buyerName = "Karan Batra";
  sale.buyerContact = "99xxxxxx22";
  sale.saleDate = day(-8);
  sale.salePrice = 598000;
  sale.payMode = "finance";
  sale.notes = "Delivered";
  sales_.append(std::move(sale));

  struct DemoPart {
    int id;
    const char* name;
    const char* partNo;
    const char* condition;
    const char* category;
    const char* fits;
    const char* unit;
    double stock, reorder, cost, sell;
    const char* location;
  };
  const DemoPart ps[] = {
      {1, "Engine Oil 5W-30 (1L)", "EO-530", "new", "consumables", "petrol cars", "pcs", 24, 10, 320, 480, "Rack A1"},
      {2, "Brake Pad Set (front)", "BP-SWIFT", "new", "brakes", "Swift / Dzire", "set", 6, 4, 900, 1450, "Rack B2"},
      {3, "Air Filter", "AF-i20", "new", "engine", "i20 / Verna", "pcs", 3, 5, 260, 420, "Rack B1"},
      {4, "Wiper Blade 24\"", nullptr, "new", "consumables", "universal", "pcs", 15, 6, 180, 320, nullptr},
      {5, "Battery 35Ah (used)", nullptr, "used", "electrical", "small cars", "pcs", 2, 1, 1200, 2200, "Floor"},
  };
  for (const auto& d : ps) {
    Part p;
    p.id = d.id;
    p.name = d.name;
    // Parts 4 and 5 have no part number, and part 4 has no location. Those fields keep their
    // defaults.
    if (d.partNo) p.partNo = d.partNo;
    p.condition = d.condition;
    p.category = d.category;
    p.fits = d.fits;
    p.unit = d.unit;
    p.stock = d.stock;
    p.reorderLevel = d.reorder;
    p.costPrice = d.cost;
    p.sellPrice = d.sell;
    if (d.location) p.location = d.location;
    parts_.append(std::move(p));
  }

  Vendor v1;
  v1.id = 1;
  v1.name = "Auto Spares Co.";
  v1.phone = "+91 98xxxxxx11";
  v1.address = "Auto Market, Gurugram";
  v1.gstin = "06ABCDE1234F1Z5";
  vendors_.append(std::move(v1));
  Vendor v2;
  v2.id = 2;
  v2.name = "Bharat Parts Depot";
  v2.phone = "+91 97xxxxxx22";
  v2.address = "Delhi Road";
  vendors_.append(std::move(v2));
  // Brakes and engine parts come from the first vendor, the rest from the second.
  for (size_t i = 0; i < parts_.size(); ++i) {
    // Vendor ids 1 and 2 match v1 and v2 above, so the vendors must be appended before this loop
    // runs. Parts 2 (brakes) and 3 (engine) go to vendor 1; parts 1, 4 and 5 go to vendor 2.
    const auto& cat = parts_[i].category;
    // The category is read through operator[], and the change is made through edit(i).
    parts_.edit(i).vendorId = (cat == "brakes" || cat == "engine") ? 1 : 2;
  }

  struct DemoJob {
    int id;
    const char* no;
    const char* customer;
    const char* contact;
    const char* reg;
    const char* desc;
    int odometer;
    const char* complaints;
    const char* status;
    double labour;
    int inDay;
  };
  const DemoJob js[] = {
      {1, "JOB-0001", "Ishaan Gill", "98xxxxxx33", "HR26 XY 4321", "Swift 2017", 68000,
       "Periodic service + brake noise", "in_progress", 1200, -2},
      {2, "JOB-0002", "Anjali Rao", "97xxxxxx44", "HR26 LM 8899", "Activa 5G", 22000, "General service", "ready", 450,
       -1},
      {3, "JOB-0003", "Manav", "96xxxxxx55", "HR26 PQ 1200", "i20 2019", 51000, "AC not cooling", "open", 0, 0},
  };
  for (const auto& d : js) {
    Job j;
    j.id = d.id;
    j.jobNo = d.no;
    j.customerName = d.customer;
    j.contact = d.contact;
    j.vehicleReg = d.reg;
    j.vehicleDesc = d.desc;
    j.odometer = d.odometer;
    j.complaints = d.complaints;
    j.status = d.status;
    j.labourCharge = d.labour;
    j.inDate = day(d.inDay);
    jobs_.append(std::move(j));
  }

  struct DemoJobPart {
    int id, jobId, partId;
    const char* name;
    double qty, rate, cost;
  };
  // Each row carries its own name, rate and cost, matching the sell and cost prices of the part it
  // names. Job 1 uses three litres of oil at 480 each plus one brake pad set at 1450.
  const DemoJobPart jps[] = {
      {1, 1, 1, "Engine Oil 5W-30 (1L)", 3, 480, 320},
      {2, 1, 2, "Brake Pad Set (front)", 1, 1450, 900},
      {3, 2, 1, "Engine Oil 5W-30 (1L)", 1, 480, 320},
  };
  for (const auto& d : jps) {
    JobPart p;
    p.id = d.id;
    p.jobId = d.jobId;
    p.partId = d.partId;
    p.name = d.name;
    p.qty = d.qty;
    p.rate = d.rate;
    p.cost = d.cost;
    jobParts_.append(std::move(p));
  }

  struct DemoAppointment {
    int id;
    const char* kind;
    int vehicleId;  // 0 for none
    const char* name;
    const char* contact;
    const char* desc;
    int day;
    const char* slot;
    const char* message;
    const char* status;
  };
  const DemoAppointment as[] = {
      {1, "test_drive", 1, "Omkar", "95xxxxxx66", nullptr, 1, "morning", nullptr, "confirmed"},
      {2, "service", 0, "Pooja", "94xxxxxx77", "Baleno 2019", 2, "afternoon", "Oil change + wash", "requested"},
      {3, "inspection", 4, "Gautam", "93xxxxxx88", nullptr, 3, "evening", nullptr, "requested"},
  };
  for (const auto& d : as) {
    Appointment a;
    a.id = d.id;
    a.kind = d.kind;
    // Appointment 2 names no stock vehicle. It keeps the default vehicleId and describes the
    // customer's own vehicle in vehicleDesc instead.
    if (d.vehicleId) a.vehicleId = d.vehicleId;
    a.name = d.name;
    a.contact = d.contact;
    if (d.desc) a.vehicleDesc = d.desc;
    a.prefDate = day(d.day);
    a.slot = d.slot;
    if (d.message) a.message = d.message;
    a.status = d.status;
    appointments_.append(std::move(a));
  }

  CareVehicle c1;
  c1.id = 1;
  c1.customerName = "Karan Batra";
  c1.contact = "99xxxxxx22";
  // Same registration, buyer and contact as the sale of vehicle 5, linked to it through vehicleId.
  c1.regNo = "HR26 JK 7788";
  c1.vtype = "car";
  c1.vehicleDesc = "2018 Maruti Baleno Delta";
  c1.source = "sale";
  c1.vehicleId = 5;
  c1.lastServiceDate = day(-8);
  c1.lastServiceKm = 55000;
  // The next service is six calendar months after the last one on day(-8).
  c1.nextServiceDate = addMonths(day(-8), 6);
  c1.nextServiceKm = 60000;
  // Insurance runs out 12 days from today, and the PUC date already passed three days ago.
  c1.insuranceTill = day(12);
  c1.pucTill = day(-3);
  cares_.append(std::move(c1));
  CareVehicle c2;
  c2.id = 2;
  c2.customerName = "Anjali Rao";
  c2.contact = "97xxxxxx44";
  c2.regNo = "HR26 LM 8899";
  // Came from a workshop job, not a sale. It has no vehicleId and repeats the customer and
  // registration of job 2.
  c2.vtype = "scooter";
  c2.vehicleDesc = "Activa 5G";
  c2.source = "service";
  c2.lastServiceDate = day(-175);
  c2.lastServiceKm = 22000;
  // The last service was 175 days ago, so the six-month due date falls within a few days of today.
  c2.nextServiceDate = addMonths(day(-175), 6);
  c2.nextServiceKm = 27000;
  cares_.append(std::move(c2));

  struct DemoExpense {
    int id;
    const char* category;
    int day;
    const char* note;
    double amount;
  };
  const DemoExpense es[] = {
      {1, "rent", -5, "Showroom rent", 35000},
      {2, "salaries", -5, "2 mechanics + helper", 48000},
      {3, "advertising", -12, "OLX + local ads", 6000},
      {4, "utilities", -9, "Electricity", 4200},
  };
  // Expenses are dated in the past with the same day offsets: rent and salaries five days ago,
  // advertising twelve days ago.
  for (const auto& d : es) {
    Expense e;
    e.id = d.id;
    e.category = d.category;
    e.onDate = day(d.day);
    e.note = d.note;
    e.amount = d.amount;
    expenses_.append(std::move(e));
  }
}

}  // namespace motors
