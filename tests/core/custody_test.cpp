/*
 * Tests the custody side of the vehicle store: seeding and updating each vehicle's papers
 * checklist, returning consignment vehicles, dismantling bought ones and taking used parts off
 * them. It also covers the free functions that list, time and describe vehicles held in custody
 * and print the custody note. Store tests run on the VehicleStoreTest fixture. Most of them zero
 * its commits counter just before the action, so each check counts only the commits that action
 * makes. The free functions get a fixed now of 31 January 2025 at 10:00, so day counts and dates
 * can be checked exactly.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/store/motor_store.h"
#include "core/vehicles/custody.h"
#include "tests/core/vehicle_fixture.h"

namespace motors {
namespace {

using CustodyTest = VehicleStoreTest;

// Splits on each line feed and keeps empty lines. A trailing line feed yields a final empty
// string, and empty text yields one empty string, so counts and indices match the printed lines.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t nl = text.find('\n', start);
    out.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) return out;
    start = nl + 1;
  }
}

// ---- papers checklist ----

TEST_F(CustodyTest, PapersAreSeededOnceFromTheTemplateOfTheVehiclesMode) {
  // One vehicle of each acquisition mode, so each template is seeded once.
  int64_t consignment = s().addVehicle(consigned()).id;
  int64_t purchase = s().addVehicle(bought()).id;
  commits = 0;

  ASSERT_TRUE(s().seedPapers(consignment));
  ASSERT_TRUE(s().seedPapers(purchase));
  EXPECT_EQ(commits, 2);

  const struct {
    int64_t id;
    size_t count;
    const char* first;
    const char* last;
  } cases[] = {
      {consignment, 9, "Written authority-to-sell / consignment note signed by owner",
       "Handover vehicle, keys & papers to buyer; close custody"},
      {purchase, 10, "RC transfer application (Form 29 & 30)", "Handover: RC, keys, service book, spare"},
  };
  for (const auto& c : cases) {
    const auto& papers = vehicle(c.id).papers;
    // The consignment template has 9 items and the purchase one has 10, and every item starts as
    // pending.
    ASSERT_EQ(papers.size(), c.count);
    EXPECT_EQ(paperText(papers.front(), "item"), c.first);
    EXPECT_EQ(paperText(papers.back(), "item"), c.last);
    for (const auto& p : papers) EXPECT_EQ(paperText(p, "status"), "pending");
  }
  EXPECT_EQ(paperText(vehicle(consignment).papers[5], "item"),
            "RC transfer DIRECT owner→buyer (Form 29/30) — no dealer transfer");

  // A checklist in use is never replaced, even after the mode changed.
  ASSERT_TRUE(s().setPaperStatus(consignment, 0, "done"));
  Vehicle changed = vehicle(consignment);
  changed.acqMode = "purchase";
  s().saveVehicle(changed);
  commits = 0;
  // Seeding again returns false and commits nothing. The 9 items and the done status stay, though
  // a purchase vehicle would now get 10.
  EXPECT_FALSE(s().seedPapers(consignment));
  EXPECT_EQ(commits, 0);
  EXPECT_EQ(vehicle(consignment).papers.size(), 9u);
  EXPECT_EQ(paperText(vehicle(consignment).papers[0], "status"), "done");

  reopen();
  // After reopening, each item of the purchase list carries a 16-character uid.
  for (const auto& p : vehicle(purchase).papers) EXPECT_EQ(paperText(p, "uid").size(), 16u);
  // No vehicle has id 77, so there is nothing to seed.
  EXPECT_FALSE(s().seedPapers(77));
}

TEST_F(CustodyTest, PaperStatusAcceptsOnlyTheThreeValuesWithinTheList) {
  // A bought vehicle gets the 10-item list, so indices 0 to 9 are valid.
  int64_t id = s().addVehicle(bought()).id;
  s().seedPapers(id);
  commits = 0;

  // Only pending, in_progress and done are taken, matched exactly. A different case, an unknown
  // word, an empty string and the indices 10 and -1 are all refused.
  const struct {
    int64_t index;
    const char* status;
    bool applied;
  } cases[] = {
      {0, "done", true},      {9, "in_progress", true}, {3, "pending", true}, {1, "finished", false},
      {1, "Done", false},     {1, "", false},           {10, "done", false},  {-1, "done", false},
  };
  int expectedCommits = 0;
  for (const auto& c : cases) {
    // The expected list is the one before the call with only the applied change made, so a refused
    // call must leave every status as it was.
    std::vector<std::string> before;
    for (const auto& p : vehicle(id).papers) before.push_back(paperText(p, "status"));
    EXPECT_EQ(s().setPaperStatus(id, c.index, c.status), c.applied) << c.index << " " << c.status;
    if (c.applied) {
      ++expectedCommits;
      before[static_cast<size_t>(c.index)] = c.status;
    }
    std::vector<std::string> after;
    for (const auto& p : vehicle(id).papers) after.push_back(paperText(p, "status"));
    EXPECT_EQ(after, before) << c.index << " " << c.status;
  }
  // Only the three applied calls commit, one each.
  EXPECT_EQ(commits, expectedCommits);
}

TEST(PaperStatusLabel, ReadsTheValueAsWords) {
  EXPECT_EQ(paperStatusLabel("pending"), "Pending");
  EXPECT_EQ(paperStatusLabel("in_progress"), "In progress");
  EXPECT_EQ(paperStatusLabel("done"), "Done");
}

// ---- return, dismantle, harvest ----

TEST_F(CustodyTest, ReturningToTheOwnerNotesANonBlankNote) {
  // The note is trimmed and added on its own line after any earlier notes, with the return date. A
  // note of spaces adds nothing, but the vehicle is still returned and still commits once.
  const struct {
    const char* name;
    std::optional<std::string> notes;
    const char* note;
    std::optional<std::string> expected;
  } cases[] = {
      {"blank note", "Old", "   ", "Old"},
      {"no notes before", std::nullopt, "  keys handed over  ", "Returned to owner 2025-01-31: keys handed over"},
      {"notes before", "Old", "keys handed over", "Old\nReturned to owner 2025-01-31: keys handed over"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Vehicle v = consigned();
    v.notes = c.notes;
    int64_t id = s().addVehicle(v).id;
    commits = 0;
    ASSERT_TRUE(s().returnVehicle(id, c.note));
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(vehicle(id).status, "returned");
    EXPECT_EQ(vehicle(id).notes, c.expected);
  }
}

TEST_F(CustodyTest, OnlyAConsignmentVehicleInStockGoesBackToItsOwner) {
  // Vehicle 1 is reserved, which still counts as in stock.
  open(R"({"vehicles":[{"id":1,"acq_mode":"consignment","status":"reserved"},
                       {"id":2,"acq_mode":"consignment","status":"sold"},
                       {"id":3,"acq_mode":"purchase","status":"available"}],
           "sales":[{"id":1,"vehicle_id":2,"sale_price":800}]})");
  EXPECT_TRUE(s().returnVehicle(1, ""));
  EXPECT_EQ(vehicle(1).status, "returned");
  EXPECT_EQ(commits, 1);

  // Each is refused: 2 is sold, 3 was bought, 1 has just been returned and 9 does not exist. None
  // of them changes a vehicle or commits.
  for (int64_t id : {2, 3, 1, 9}) EXPECT_FALSE(s().returnVehicle(id, "keys")) << id;
  EXPECT_EQ(vehicle(2).status, "sold");
  EXPECT_EQ(vehicle(3).status, "available");
  EXPECT_EQ(vehicle(2).notes, std::nullopt);
  EXPECT_EQ(commits, 1);
}

TEST_F(CustodyTest, OnlyABoughtVehicleInStockIsDismantled) {
  open(R"({"vehicles":[{"id":1,"acq_mode":"purchase","status":"available"},
                       {"id":2,"acq_mode":"purchase","status":"reserved"},
                       {"id":3,"acq_mode":"consignment","status":"available"},
                       {"id":4,"acq_mode":"purchase","status":"sold"},
                       {"id":5,"acq_mode":"purchase","status":"dismantled"}]})");
  // Bought vehicles that are available or reserved are dismantled. A consignment, a sold vehicle
  // and one already dismantled are refused, and an unknown id creates nothing.
  const struct {
    int64_t id;
    bool dismantled;
    const char* status;  // afterwards; null: there is no such vehicle, and none is made
  } cases[] = {{1, true, "dismantled"}, {2, true, "dismantled"}, {3, false, "available"},
               {4, false, "sold"},      {5, false, "dismantled"}, {6, false, nullptr}};
  for (const auto& c : cases) {
    EXPECT_EQ(s().dismantle(c.id), c.dismantled) << c.id;
    const Vehicle* v = s().vehicleById(c.id);
    if (!c.status) {
      EXPECT_EQ(v, nullptr) << c.id;
    } else {
      ASSERT_NE(v, nullptr) << c.id;
      EXPECT_EQ(v->status, c.status) << c.id;
    }
  }
  EXPECT_EQ(s().vehicles().size(), 5u);
  // Two commits, one per vehicle dismantled, and the store still holds its 5 vehicles.
  EXPECT_EQ(commits, 2);
}

TEST_F(CustodyTest, HarvestedPartIsReceivedIntoStockFromItsVehicle) {
  // fits joins make and model, or uses the make alone when the model is empty. The move's party
  // names the registration, else the make, else the id, and an empty registration counts as none.
  const struct {
    const char* name;
    std::optional<std::string> regNo, make, model;
    std::optional<std::string> fits;
    std::string party;  // "#" stands for the vehicle's id
  } cases[] = {
      {"registered", "KA05MN7777", "Maruti", "Swift", "Maruti Swift", "Dismantled: KA05MN7777"},
      {"make only", std::nullopt, "Maruti", "", "Maruti", "Dismantled: Maruti"},
      {"nothing to name it by", "", std::nullopt, std::nullopt, std::nullopt, "Dismantled: vehicle #"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty store, so the new part gets id 1.
    open("{}");
    // The vehicle added first keeps the harvested one's id from being 1, so sourceVehicleId is
    // checked against the right vehicle.
    s().addVehicle(bought());  // the harvested vehicle is not the first
    Vehicle v = bought();
    v.regNo = c.regNo;
    v.make = c.make;
    v.model = c.model;
    v.status = "dismantled";
    int64_t id = s().addVehicle(v).id;
    commits = 0;

    // Name and part number are trimmed. As the checks below show, 1200 is the cost, 2 the quantity
    // and 2500 the sell price.
    auto part = s().harvestPart(id, "  Left headlamp ", " HL-22 ", 1200, 2, 2500);
    ASSERT_TRUE(part);
    EXPECT_EQ(commits, 1);
    ASSERT_EQ(s().parts().size(), 1u);
    EXPECT_EQ(s().parts()[0], *part);
    EXPECT_EQ(part->id, 1);
    EXPECT_EQ(part->name, "Left headlamp");
    EXPECT_EQ(part->partNo, "HL-22");
    EXPECT_EQ(part->condition, "used");
    EXPECT_EQ(part->fits, c.fits);
    EXPECT_EQ(part->unit, "pcs");
    EXPECT_EQ(part->stock, 2);
    EXPECT_EQ(part->reorderLevel, 0);
    EXPECT_EQ(part->costPrice, 1200);
    EXPECT_EQ(part->sellPrice, 2500);
    EXPECT_EQ(part->sourceVehicleId, id);
    EXPECT_FALSE(part->publicOn);
    EXPECT_FALSE(part->online);
    EXPECT_EQ(part->category, std::nullopt);
    EXPECT_EQ(part->location, std::nullopt);
    EXPECT_EQ(part->vendorId, std::nullopt);

    // Harvesting also records one receipt move of the same quantity at the cost price.
    ASSERT_EQ(s().partMoves().size(), 1u);
    const PartMove& m = s().partMoves()[0];
    EXPECT_EQ(m.partId, part->id);
    EXPECT_EQ(m.mtype, "receipt");
    EXPECT_EQ(m.qty, 2);
    EXPECT_EQ(m.rate, 1200);
    std::string party = c.party;
    // A trailing # in the expected party is replaced by the vehicle's id.
    if (party.back() == '#') party += std::to_string(id);
    EXPECT_EQ(m.party, party);
    EXPECT_EQ(m.note, "Harvested used part");
  }
}

TEST_F(CustodyTest, HarvestNeedsANameAndTakesAtLeastOne) {
  Vehicle v = bought();
  v.status = "dismantled";
  int64_t id = s().addVehicle(v).id;
  commits = 0;

  // A name of spaces and an unknown vehicle both fail, with nothing stored and no commit.
  EXPECT_FALSE(s().harvestPart(id, "   ", "", 100, 1, 200));
  EXPECT_FALSE(s().harvestPart(99, "Door", "", 100, 1, 200));
  EXPECT_TRUE(s().parts().empty());
  EXPECT_TRUE(s().partMoves().empty());
  EXPECT_EQ(commits, 0);

  // Quantity 0 is raised to 1, both in the part's stock and in the move, and a blank part number
  // is stored as none.
  auto part = s().harvestPart(id, "Door", "   ", 100, 0, 200);
  ASSERT_TRUE(part);
  EXPECT_EQ(part->partNo, std::nullopt);
  EXPECT_EQ(part->stock, 1);
  ASSERT_EQ(s().partMoves().size(), 1u);
  EXPECT_EQ(s().partMoves()[0].qty, 1);

  // Any number of parts may come from one vehicle.
  ASSERT_TRUE(s().harvestPart(id, "Bonnet", "", 900, 1, 1500));
  EXPECT_EQ(s().parts().size(), 2u);
  EXPECT_EQ(s().parts()[1].id, 2);
}

// ---- the custody register ----

TEST(CustodyRegister, ListsConsignmentVehiclesInStockOldestFirst) {
  const LocalDateTime now = LocalDateTime::fromParts(2025, 1, 31, 10, 0);
  auto make = [](int64_t id, const char* mode, const char* status, OptDate acq) {
    Vehicle v;
    v.id = id;
    v.acqMode = mode;
    v.status = status;
    v.acqDate = acq;
    return v;
  };
  // Only consignment vehicles that are available or reserved are kept. They are ordered by intake
  // date, with no date taken as now: 2 (1 Dec), then 1 (20 Jan), then 6 (now), then 7 (5 Feb,
  // after now).
  const std::vector<Vehicle> vehicles = {
      make(1, "consignment", "available", LocalDateTime::fromParts(2025, 1, 20)),
      make(2, "consignment", "reserved", LocalDateTime::fromParts(2024, 12, 1)),
      make(3, "consignment", "sold", LocalDateTime::fromParts(2024, 1, 1)),
      make(4, "consignment", "returned", LocalDateTime::fromParts(2024, 1, 1)),
      make(5, "purchase", "available", LocalDateTime::fromParts(2024, 1, 1)),
      make(6, "consignment", "available", std::nullopt),  // counts as taken in now
      make(7, "consignment", "available", LocalDateTime::fromParts(2025, 2, 5)),
      make(8, "consignment", "booked", LocalDateTime::fromParts(2024, 1, 1)),
  };
  std::vector<int64_t> ids;
  for (const Vehicle* v : custodyRegister(vehicles, now)) ids.push_back(v->id);
  EXPECT_EQ(ids, (std::vector<int64_t>{2, 1, 6, 7}));
  EXPECT_TRUE(custodyRegister({}, now).empty());
}

TEST(CustodyRegister, DaysInCustodyAreWholeDaysCutDown) {
  const LocalDateTime now = LocalDateTime::fromParts(2025, 1, 31, 10, 0);
  // addMicros counts microseconds, so one hour is 3600 × 10^6.
  const int64_t hour = 3600LL * 1000000LL;
  // Days are whole 24-hour spans, cut down: 23 hours gives 0, 36 and 47 hours give 1, and 48 gives
  // 2.
  const struct {
    int64_t hoursAgo;
    int64_t days;
  } cases[] = {{0, 0}, {23, 0}, {36, 1}, {47, 1}, {48, 2}, {24 * 400, 400}};
  for (const auto& c : cases) {
    Vehicle v;
    v.acqDate = now.addMicros(-c.hoursAgo * hour);
    EXPECT_EQ(daysInCustody(v, now), c.days) << c.hoursAgo;
  }
  // Without an intake date there is no day count.
  EXPECT_EQ(daysInCustody(Vehicle{}, now), std::nullopt);
}

TEST(CustodyRegister, OverdueFromTheFirstMomentOfTheReturnByDay) {
  const LocalDateTime now = LocalDateTime::fromParts(2025, 1, 31, 10, 0);
  // A vehicle is overdue from the start of its return-by day, so at 10:00 that day it already is.
  // A date one day later is not overdue, and neither is no date.
  const struct {
    OptDate until;
    bool overdue;
  } cases[] = {
      {now.startOfDay(), true},
      {now.startOfDay().addDays(-3), true},
      {now.startOfDay().addDays(1), false},
      {std::nullopt, false},
  };
  for (const auto& c : cases) {
    Vehicle v;
    v.custodyUntil = c.until;
    EXPECT_EQ(custodyOverdue(v, now), c.overdue) << (c.until ? c.until->isoString() : "none");
  }
}

TEST(CustodyRegister, CardShowsOwnerDaysAndReturnDate) {
  const LocalDateTime now = LocalDateTime::fromParts(2025, 1, 31, 10, 0);
  Vehicle v;
  v.year = 2019;
  v.make = "Honda";
  v.model = "City";
  v.regNo = "KA01AB1234";
  v.sourceName = "Ravi Kumar";
  v.sourceContact = "9876543210";
  v.acqDate = now.addMicros(-36LL * 3600 * 1000000);
  v.custodyUntil = LocalDateTime::fromParts(2025, 3, 1);
  EXPECT_EQ(custodyCardTitle(v), "2019 Honda City · KA01AB1234");
  // 36 hours ago counts as 1 day, and the return date prints as day, short month and year.
  EXPECT_EQ(custodyCardLines(v, now),
            (std::vector<std::string>{"Owner: Ravi Kumar · 9876543210", "1 days in custody", "Return by 1 Mar 2025"}));

  Vehicle bare;
  bare.make = "Bajaj";
  // With only a make, the separator still shows before the empty registration, and the card has
  // just the owner line with a dash.
  EXPECT_EQ(custodyCardTitle(bare), "Bajaj · ");
  EXPECT_EQ(custodyCardLines(bare, now), std::vector<std::string>{"Owner: —"});
  auto brackets = [](const std::string& s) { return "[" + s + "]"; };
  // The translator wraps only the fixed labels; names, numbers, dates and separators stay outside
  // it.
  EXPECT_EQ(custodyCardLines(v, now, brackets),
            (std::vector<std::string>{"[Owner]: Ravi Kumar · 9876543210", "1 [days in custody]",
                                      "[Return by] 1 Mar 2025"}));
}

// ---- the custody note ----

TEST_F(CustodyTest, CustodyNoteOfAFullyDescribedVehicle) {
  // Profile name and phone are trimmed before printing.
  s().saveProfile("  Sai Motors ", std::nullopt, " 98450 12345 ");
  // The argument is the commission percent. The owner, vehicle, registration and both prices in
  // the expected text come from this fixture vehicle.
  Vehicle v = consigned(2.5);
  v.year = 2019;
  v.km = 45210;
  v.acqDate = LocalDateTime::fromParts(2025, 1, 11, 9, 30);
  v.custodyUntil = LocalDateTime::fromParts(2025, 3, 1);
  v.custodyFee = 1500;
  v.conditionIn = "Minor scratch on rear bumper";

  // Amounts use Indian digit grouping, as in ₹5,00,000, and km uses thousands, as in 45,210. The
  // Date line is now, not the intake date.
  EXPECT_EQ(custodyNoteText(s(), v, now()),
            "Sai Motors\n"
            "📞 98450 12345\n"
            "CONSIGNMENT / CUSTODY AGREEMENT\n"
            "Date: 31 Jan 2025\n"
            "\n"
            "The vehicle below is placed by its owner in the custody of the above dealer to be offered for sale on "
            "the owner’s behalf. The dealer does NOT purchase the vehicle; on a successful sale the Registration "
            "Certificate (RC) is transferred DIRECTLY from the owner to the buyer, and the dealer retains the agreed "
            "commission only.\n"
            "\n"
            "Owner: Ravi Kumar · 9876543210\n"
            "Vehicle: 2019 Honda City\n"
            "Reg. no.: KA01AB1234 · 45,210 km\n"
            "In custody since: 11 Jan 2025 · until 1 Mar 2025\n"
            "Owner’s floor price: ₹5,00,000 · listed at ₹5,50,000\n"
            "Dealer commission: 2.5% · custody/parking fee ₹1,500\n"
            "Condition at handover: Minor scratch on rear bumper\n"
            "\n"
            "• The dealer holds the vehicle only in custody; ownership remains with the owner until sold.\n"
            "• The dealer may not sell below the owner’s floor price without consent.\n"
            "• On sale, RC transfer is owner→buyer directly; the dealer keeps the commission and pays the owner "
            "the balance.\n"
            "• If unsold by the agreed date, the vehicle is returned to the owner.\n"
            "\n"
            "Owner signature: ____________        Dealer signature: ____________");
}

TEST_F(CustodyTest, CustodyNoteLeavesOutWhatIsNotKnown) {
  // A blank profile name falls back to Used Vehicles, and a blank phone drops the phone line.
  s().saveProfile("   ", std::nullopt, "  ");
  Vehicle v;
  v.acqMode = "consignment";
  auto lines = splitLines(custodyNoteText(s(), v, now()));
  // The full note has 21 lines. Without the phone and condition lines it has 19, and every later
  // index shifts down.
  ASSERT_EQ(lines.size(), 19u);  // no phone, no condition
  EXPECT_EQ(lines[0], "Used Vehicles");
  EXPECT_EQ(lines[1], "CONSIGNMENT / CUSTODY AGREEMENT");
  EXPECT_EQ(lines[6], "Owner: —");
  // With no make or model the vehicle reads as Vehicle, and a missing owner, registration and
  // intake date each show a dash.
  EXPECT_EQ(lines[7], "Vehicle: Vehicle");
  EXPECT_EQ(lines[8], "Reg. no.: —");
  EXPECT_EQ(lines[9], "In custody since: —");
  EXPECT_EQ(lines[10], "Owner’s floor price: ₹0");
  EXPECT_EQ(lines[11], "Dealer commission: 0.0%");
  // There is no condition line, so the blank line follows the commission.
  EXPECT_EQ(lines[12], "");
  EXPECT_EQ(lines[13].rfind("• The dealer holds", 0), 0u);
}

TEST_F(CustodyTest, CustodyNoteFiguresAreRoundedForPrint) {
  // The floor price is rounded to whole rupees and the commission to one decimal. So 99.6 prints
  // 100, 1234567.5 prints 12,34,568, 2.25 prints 2.3, 0.15 prints 0.1 and 12.96 prints 13.0.
  const struct {
    double pct, floor;
    const char* commissionLine;
    const char* floorLine;
  } cases[] = {
      {2.5, 99.6, "Dealer commission: 2.5%", "Owner’s floor price: ₹100"},
      {5, 0, "Dealer commission: 5.0%", "Owner’s floor price: ₹0"},
      {2.25, 1234567.5, "Dealer commission: 2.3%", "Owner’s floor price: ₹12,34,568"},
      {0.15, 99.4, "Dealer commission: 0.1%", "Owner’s floor price: ₹99"},
      {12.96, 100000, "Dealer commission: 13.0%", "Owner’s floor price: ₹1,00,000"},
  };
  for (const auto& c : cases) {
    Vehicle v = consigned(c.pct);
    v.priceFloor = c.floor;
    v.askPrice = 0;  // not listed: no asking price after the floor
    auto lines = splitLines(custodyNoteText(s(), v, now()));
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[10], c.floorLine) << c.floor;
    EXPECT_EQ(lines[11], c.commissionLine) << c.pct;
  }
}

TEST_F(CustodyTest, CustodyNoteTranslatesEveryFixedTextButNotTheSeparators) {
  // An empty name with a phone: the fallback name is translated, the phone line is not.
  s().saveProfile("", std::nullopt, "98450 12345");
  Vehicle v = consigned(5);
  v.custodyUntil = LocalDateTime::fromParts(2025, 3, 1);
  v.custodyFee = 1500;
  v.conditionIn = "Good";
  auto t = [](const std::string& s) { return "<" + s + ">"; };
  auto lines = splitLines(custodyNoteText(s(), v, now(), t));
  // 21 lines, since the phone and condition are both present.
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[0], "<Used Vehicles>");
  EXPECT_EQ(lines[1], "📞 98450 12345");
  EXPECT_EQ(lines[2], "<CONSIGNMENT / CUSTODY AGREEMENT>");
  EXPECT_EQ(lines[3], "<Date>: 31 Jan 2025");
  // The paragraph is translated as one whole line.
  EXPECT_EQ(lines[5].front(), '<');
  EXPECT_EQ(lines[7], "<Owner>: Ravi Kumar · 9876543210");
  EXPECT_EQ(lines[8], "<Vehicle>: Honda City");
  EXPECT_EQ(lines[9], "<Reg. no.>: KA01AB1234");
  // Only labels are wrapped; the colon, the middle dot, the bullet and the values are not.
  EXPECT_EQ(lines[10], "<In custody since>: 11 Jan 2025 · <until> 1 Mar 2025");
  EXPECT_EQ(lines[11], "<Owner’s floor price>: ₹5,00,000 · <listed at> ₹5,50,000");
  EXPECT_EQ(lines[12], "<Dealer commission>: 5.0% · <custody/parking fee> ₹1,500");
  EXPECT_EQ(lines[13], "<Condition at handover>: Good");
  EXPECT_EQ(lines[15], "• <The dealer holds the vehicle only in custody; ownership remains with the owner until sold.>");
  EXPECT_EQ(lines[20], "<Owner signature>: ____________        <Dealer signature>: ____________");
}

}  // namespace
}  // namespace motors
