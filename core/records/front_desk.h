/*
 * Declares the appointment and enquiry records of the front desk, each with its JSON reading,
 * writing and text form defined in front_desk.cpp.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/json/json_value.h"
#include "core/time/local_date_time.h"

namespace motors {

class JsonWriter;

struct Appointment {
  int64_t id = 0;
  std::string uid;
  std::string kind = "test_drive";
  // Optional on an appointment but a plain integer on an Enquiry, which reads it with asInt.
  std::optional<int64_t> vehicleId;
  std::optional<std::string> name;
  std::optional<std::string> contact;
  std::optional<std::string> vehicleDesc;
  OptDate prefDate;
  std::optional<std::string> slot;
  std::optional<std::string> message;
  std::string status = "requested";
  std::optional<std::string> assignedTo;
  std::optional<std::string> leadSrc;
  std::optional<std::string> need;

  static std::optional<Appointment> fromJson(const JsonValue& o);
  void writeJson(JsonWriter& w) const;
  std::string toJson() const;
  bool operator==(const Appointment&) const = default;
};

struct Enquiry {
  int64_t id = 0;
  std::string uid;
  int64_t vehicleId = 0;
  std::optional<int64_t> partId;
  double qty = 1;
  std::optional<std::string> name;
  std::optional<std::string> contact;
  std::optional<std::string> message;
  std::string kind = "enquiry";
  std::string status = "new";
  std::optional<std::string> leadSrc;
  // Both default to none: an amount of 0, not paid.
  double depositAmount = 0;
  bool depositPaid = false;
  std::optional<std::string> payRef;
  // Stored under created_at as the date's isoString, unlike the other records' dates.
  OptDate createdAt;

  static std::optional<Enquiry> fromJson(const JsonValue& o);
  void writeJson(JsonWriter& w) const;
  std::string toJson() const;
  // Defaulted: compares every member, createdAt and id included.
  bool operator==(const Enquiry&) const = default;
};

}  // namespace motors
