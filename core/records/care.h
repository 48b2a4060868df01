/*
 * Declares the two record types the shop keeps for vehicle care, with the JSON reading and writing
 * that care.cpp defines for them.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/json/json_value.h"
#include "core/time/local_date_time.h"

namespace motors {

// Declared only; writeJson takes it by reference, so the header need not include it.
class JsonWriter;

// A customer's vehicle whose service and paper due dates the shop follows.
struct CareVehicle {
  int64_t id = 0;
  std::string uid;
  std::optional<std::string> customerName;
  std::optional<std::string> contact;
  std::optional<std::string> regNo;
  std::string vtype = "car";
  std::optional<std::string> vehicleDesc;
  std::string source = "manual";
  std::optional<int64_t> vehicleId;
  OptDate lastServiceDate;
  std::optional<int64_t> lastServiceKm;
  int64_t serviceEveryMonths = 6;
  int64_t serviceEveryKm = 5000;
  OptDate nextServiceDate;
  std::optional<int64_t> nextServiceKm;
  OptDate insuranceTill;
  OptDate pucTill;
  OptDate rcTill;
  OptDate fitnessTill;
  OptDate permitTill;
  OptDate taxTill;
  // On by default; fromJson also reads an absent or null remind_on as on.
  bool remindOn = true;
  std::optional<std::string> notes;

  static std::optional<CareVehicle> fromJson(const JsonValue& o);
  void writeJson(JsonWriter& w) const;
  std::string toJson() const;
  // The defaulted comparison covers every member, id and uid included, so two copies of one
  // vehicle differ once any date or text changes.
  bool operator==(const CareVehicle&) const = default;
};

// One reminder given for a customer vehicle.
struct Reminder {
  int64_t id = 0;
  std::string uid;
  int64_t careId = 0;
  std::string what = "service";
  OptDate dueDate;
  std::string channel = "whatsapp";
  std::string status = "sent";
  OptDate onDate;
  std::optional<std::string> note;

  static std::optional<Reminder> fromJson(const JsonValue& o);
  void writeJson(JsonWriter& w) const;
  std::string toJson() const;
  bool operator==(const Reminder&) const = default;
};

}  // namespace motors
