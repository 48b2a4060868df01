#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json_value.h"
#include "core/records/gst_fields.h"
#include "core/records/photo_data.h"
#include "core/records/statuses.h"
#include "core/time/local_date_time.h"

namespace motors {

class JsonWriter;

// One line of a vehicle's papers checklist: "uid", "item", "status" and, from
// the website, "note". Held as a keyed map so unknown keys travel unchanged.
using PaperEntry = JsonValue::Object;

// A paper entry lies five levels down in a backup (envelope, data, list,
// vehicle, papers), deeper than anywhere else; one that nests more would make
// the backup unreadable, so no vehicle holding one can be read.
inline constexpr int kMaxPaperDepth = kMaxJsonDepth - 5;

// Text of a paper entry member, "" when missing or null.
std::string paperText(const PaperEntry& p, std::string_view key);
void setPaperText(PaperEntry& p, std::string_view key, std::string value);

struct Vehicle {
  int64_t id = 0;
  std::string uid;
  std::string vtype = "car";
  std::optional<std::string> regNo;
  std::optional<std::string> make;
  std::optional<std::string> model;
  std::optional<std::string> variant;
  std::optional<int64_t> year;
  std::optional<std::string> fuel;
  std::optional<int64_t> km;
  std::optional<int64_t> ownersCount;
  std::optional<std::string> color;
  std::string acqMode = "purchase";
  OptDate acqDate;
  double acqCost = 0;
  double refurbCost = 0;
  double askPrice = 0;
  double commissionPct = 0;
  double priceFloor = 0;
  std::optional<std::string> sourceName;
  std::optional<std::string> sourceContact;
  std::string status = "available";
  std::optional<std::string> transmission;
  bool rcOk = false;
  bool accidentFree = false;
  std::optional<std::string> notes;
  std::vector<PhotoData> photos;
  LocalDateTime createdAt = LocalDateTime::now();
  OptDate custodyUntil;
  double custodyFee = 0;
  std::optional<std::string> conditionIn;
  std::vector<PaperEntry> papers;
  std::vector<std::string> photoUids;
  bool publicOn = false;
  bool featured = false;
  double depositAmount = 0;
  std::optional<std::string> publicToken;
  OptDate insuranceExpiry;
  OptDate pucExpiry;
  OptDate rcValidTill;
  OptDate fitnessTill;
  OptDate mfgDate;
  OptDate rcDate;
  std::optional<std::string> insuranceType;
  bool hypothecation = false;
  bool serviceHistory = false;
  std::optional<int64_t> keysCount;
  bool ownerAuthorized = false;
  // When the receipt of the vehicle from its owner, and its delivery to the
  // buyer, were reported to the registering authority.
  OptDate receiptReportedOn;
  OptDate deliveryReportedOn;

  VehicleStatus state() const { return vehicleStatusOf(status); }
  AcqMode mode() const { return acqModeOf(acqMode); }
  bool isConsignment() const { return mode() == AcqMode::Consignment; }
  // Year, make, model and variant joined by spaces; else the registration, else "Vehicle".
  std::string title() const;
  // "in stock": available or reserved.
  bool inStock() const { return state() == VehicleStatus::Available || state() == VehicleStatus::Reserved; }
  // A sale may be recorded for any status but the three that end the
  // vehicle's time in the shop (an unknown status from sync included).
  bool canBeSold() const;
  // Only a bought vehicle in stock is taken apart; only a consignment one in
  // stock is handed back to its owner.
  bool canBeDismantled() const { return mode() == AcqMode::Purchase && inStock(); }
  bool canBeReturned() const { return isConsignment() && inStock(); }

  // Absent when "photos", "photo_uids" or "papers" has the wrong shape.
  static std::optional<Vehicle> fromJson(const JsonValue& o);
  // photosJson, when given, is the already encoded "photos" array.
  void writeJson(JsonWriter& w, const std::string* photosJson = nullptr) const;
  std::string toJson() const;
  // The JSON array of the photos, as writeJson writes it.
  std::string photosJson() const;
  // Where the photos array starts in a text writeJson made with "[]" for it:
  // the photos are spliced in there when the document is written.
  static size_t photosAt(std::string_view text);

  bool operator==(const Vehicle&) const = default;
};

// Value sets in the order forms offer them.
extern const std::vector<std::string> kVehicleTypes;
extern const std::vector<std::string> kFuels;

struct Sale {
  int64_t id = 0;
  std::string uid;
  int64_t vehicleId = 0;
  std::optional<std::string> buyerName;
  std::optional<std::string> buyerContact;
  OptDate saleDate;
  double salePrice = 0;
  std::optional<std::string> payMode;
  double commission = 0;
  double ownerPayout = 0;
  std::optional<std::string> notes;
  GstInvoice gst;  // the sale's tax invoice; written only when set

  static std::optional<Sale> fromJson(const JsonValue& o);
  void writeJson(JsonWriter& w) const;
  std::string toJson() const;
  bool operator==(const Sale&) const = default;
};

struct Payment {
  int64_t id = 0;
  std::string uid;
  int64_t vehicleId = 0;
  double amount = 0;
  std::optional<std::string> mode;
  OptDate onDate;
  std::optional<std::string> note;

  static std::optional<Payment> fromJson(const JsonValue& o);
  void writeJson(JsonWriter& w) const;
  std::string toJson() const;
  bool operator==(const Payment&) const = default;
};

}  // namespace motors
