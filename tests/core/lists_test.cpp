/*
 * Checks the list helpers: vehicles filtered by status chip and ordered by id, highest first;
 * sales ordered by date, with undated ones counted as the year 2000; care vehicles searched
 * through one lowercased key; and reminders reversed. Each test builds plain rows in memory and
 * compares the order of ids that a helper returns, so a change in sorting or matching shows up as
 * a different id sequence.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/figures/lists.h"

namespace motors {
namespace {

// Turns the row pointers a helper returns into their ids, so a whole order can be compared in one
// EXPECT_EQ; it works for any row type with an id field.
template <class T>
std::vector<int64_t> ids(const std::vector<const T*>& rows) {
  std::vector<int64_t> out;
  for (const T* r : rows) out.push_back(r->id);
  return out;
}

TEST(VehicleList, FilterAndNewestFirst) {
  std::vector<Vehicle> vehicles;
  // Stored out of id order, as sync can leave them.
  for (auto [id, status] : std::vector<std::pair<int64_t, const char*>>{{3, "available"},
                                                                        {7, "sold"},
                                                                        {1, "reserved"},
                                                                        {9, "returned"},
                                                                        {4, "dismantled"},
                                                                        {12, "available"},
                                                                        {5, "sold"}}) {
    Vehicle v;
    v.id = id;
    v.status = status;
    vehicles.push_back(v);
  }
  // InStock keeps "available" and "reserved" (12, 3, 1) and drops "returned" and "dismantled";
  // Sold keeps only "sold". Each list comes back highest id first, whatever order the rows were
  // stored in.
  struct Case {
    VehicleFilter filter;
    std::vector<int64_t> ids;
  } cases[] = {
      {VehicleFilter::InStock, {12, 3, 1}},
      {VehicleFilter::Sold, {7, 5}},
      {VehicleFilter::All, {12, 9, 7, 5, 4, 3, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(ids(vehicleList(vehicles, c.filter)), c.ids);

  // A shop with only sold vehicles has nothing in stock.
  std::vector<Vehicle> soldOnly(1);
  // The one row keeps its default id; only its status matters here.
  soldOnly[0].status = "sold";
  EXPECT_TRUE(vehicleList(soldOnly, VehicleFilter::InStock).empty());
  EXPECT_EQ(vehicleList(soldOnly, VehicleFilter::Sold).size(), 1u);
}

TEST(VehicleList, ChipsInScreenOrderStartingInStock) {
  // The chip table is read by index, so its order is the order the chips are shown in. The first
  // entry is the starting filter.
  ASSERT_EQ(kVehicleFilters.size(), 3u);
  EXPECT_EQ(kVehicleFilters[0].filter, VehicleFilter::InStock);
  EXPECT_STREQ(kVehicleFilters[0].value, "available");
  EXPECT_STREQ(kVehicleFilters[0].chipText, "In stock");
  EXPECT_STREQ(kVehicleFilters[1].chipText, "Sold");
  EXPECT_STREQ(kVehicleFilters[2].value, "all");
  EXPECT_STREQ(kVehicleFilters[2].chipText, "All");
}

TEST(SalesList, NewestFirstUndatedAsTheYear2000) {
  auto sale = [](int64_t id, OptDate d) {
    Sale s;
    s.id = id;
    s.saleDate = d;
    return s;
  };
  // Expected order 3, 8, 4, 1, 2, 5, 6, 7: 3 and 8 share a date and keep stored order; 4 at 18:00
  // comes before 1 at 10:00; the undated 2 and 5 rank equal to 6 at 2000-01-01 and stay ahead of
  // it by stored order; 7 from 1999 is last.
  const std::vector<Sale> sales = {
      sale(1, LocalDateTime::fromParts(2024, 5, 1, 10, 0)),
      sale(2, std::nullopt),
      sale(3, LocalDateTime::fromParts(2025, 1, 20)),
      sale(4, LocalDateTime::fromParts(2024, 5, 1, 18, 0)),  // later the same day
      sale(5, std::nullopt),
      sale(6, LocalDateTime::fromParts(2000, 1, 1)),   // the same moment as an undated one
      sale(7, LocalDateTime::fromParts(1999, 12, 31)),  // before 2000: after the undated ones
      sale(8, LocalDateTime::fromParts(2025, 1, 20)),   // ties keep the stored order
  };
  EXPECT_EQ(ids(salesNewestFirst(sales)), (std::vector<int64_t>{3, 8, 4, 1, 2, 5, 6, 7}));
  EXPECT_TRUE(salesNewestFirst({}).empty());
}

// Each field is optional so that a case can pass an absent value (nullopt) apart from an empty
// string, which the search key treats differently.
CareVehicle care(int64_t id, std::optional<std::string> name, std::optional<std::string> contact,
                 std::optional<std::string> reg, std::optional<std::string> desc) {
  CareVehicle c;
  c.id = id;
  c.customerName = std::move(name);
  c.contact = std::move(contact);
  c.regNo = std::move(reg);
  c.vehicleDesc = std::move(desc);
  return c;
}

TEST(CareVehicleSearch, SearchAcrossNamePhoneRegistrationAndDescription) {
  const std::vector<CareVehicle> cares = {
      care(1, "Karan Batra", "99xxxxxx22", "HR26 JK 7788", "2018 Maruti Baleno Delta"),
      care(2, "anjali Rao", "97xxxxxx44", "HR26 LM 8899", "Activa 5G"),
      care(3, std::nullopt, "9810012345", "DL3C AB 1200", std::nullopt),
      care(4, "Zoya", std::nullopt, std::nullopt, "Swift"),
      care(5, "Bhavesh", "", std::nullopt, "Dzire"),
  };
  // The key joins name, phone, registration and description with single spaces and skips absent
  // parts. For 5 the empty phone stays, giving "bhavesh  dzire" with two spaces, while for 4 "zoya
  // swift" has one. A search is trimmed at both ends but keeps its inner spaces.
  struct Case {
    const char* search;
    std::vector<int64_t> ids;
  } cases[] = {
      {"", {3, 2, 5, 1, 4}},             // everyone, by name ignoring case; no name first
      {"   ", {3, 2, 5, 1, 4}},          // blanks are no search
      {"hr26 ", {2, 1}},                 // trimmed: a registration's start
      {"  HR26 jk 77", {1}},             // the stored spaces are matched as typed
      {"baleno", {1}},                   // description
      {"9810", {3}},                     // phone
      {"rao 97", {2}},                   // across the join of name and phone
      {"5g", {2}},
      {"swift", {4}},
      {"rao97", {}},                     // the parts are joined with a space
      {"nobody", {}},
      {"zoya swift", {4}},               // an absent phone and registration leave no gap
      {"bhavesh  dzire", {5}},           // an empty phone still takes its place
  };
  for (const auto& c : cases) EXPECT_EQ(ids(careList(cares, c.search)), c.ids) << '"' << c.search << '"';
  // Tabs are trimmed as well as spaces, and the text is lowercased.
  EXPECT_EQ(careSearchKey("  Ab Cd \t"), "ab cd");
}

TEST(CareVehicleSearch, EqualNamesKeepStoredOrder) {
  const std::vector<CareVehicle> cares = {
      care(1, "ravi", "1", std::nullopt, std::nullopt),
      care(2, "Amit", "2", std::nullopt, std::nullopt),
      care(3, "RAVI", "3", std::nullopt, std::nullopt),
      care(4, "Ravi", "4", std::nullopt, std::nullopt),
  };
  // "ravi", "RAVI" and "Ravi" compare equal when case is ignored, so they keep stored order 1, 3,
  // 4 after "Amit".
  EXPECT_EQ(ids(careList(cares, "")), (std::vector<int64_t>{2, 1, 3, 4}));
}

TEST(CareVehicleSearch, RemindersNewestFirstIsTheStoredOrderReversed) {
  std::vector<Reminder> reminders(3);
  for (size_t i = 0; i < reminders.size(); ++i) reminders[i].id = static_cast<int64_t>(i + 1);
  EXPECT_EQ(ids(remindersNewestFirst(reminders)), (std::vector<int64_t>{3, 2, 1}));
}

}  // namespace
}  // namespace motors
