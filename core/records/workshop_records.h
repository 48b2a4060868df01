#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json_value.h"
#include "core/records/gst_fields.h"
#include "core/time/local_date_time.h"

namespace motors {

class JsonWriter;

// A stocked spare part.
struct Part {
  int64_t id = 0;
  std::string uid;
  std::string name;
  std::optional<std::string> partNo;
  std::string condition = "new";
  std::optional<std::string> category;
  std::optional<std::string> fits;
  std::string unit = "pcs";
  double stock = 0;
  double reorderLevel = 0;
  double costPrice = 0;
  double sellPrice = 0;
  std::optional<std::string> location;
  std::optional<int64_t> vendorId;
  std::optional<int64_t> sourceVehicleId;
  bool publicOn = false;
  bool online = false;
  GstCode gst;  // written only when set

  static std::optional<Part> fromJson(const JsonValue& o);
  void writeJson(JsonWriter& w) const;
  std::string toJson() const;
  bool operator==(const Part&) const = default;
};

// One stock movement of a part.
struct PartMove {
  int64_t id = 0;
  std::string uid;
  int64_t partId = 0;
  std::string mtype = "receipt";
  double qty = 0;
  double rate = 0;
  std::optional<std::string> party;
  std::optional<int64_t> jobId;
  OptDate onDate;
  std::optional<std::string> note;
  GstInvoice gst;  // a counter sale's tax invoice; written only when set

  static std::optional<PartMove> fromJson(const JsonValue& o);
  void writeJson(JsonWriter& w) const;
  std::string toJson() const;
  bool operator==(const PartMove&) const = default;
};

// One payment taken against a job card. The job's paid total stays the sum the
// bill reads; older jobs carry that total without these entries.
struct JobPayment {
  double amount = 0;
  std::optional<std::string> mode;  // as a sale payment's: cash, upi, bank, finance
  OptDate onDate;

  bool operator==(const JobPayment&) const = default;
};

// A service job card.
struct Job {
  int64_t id = 0;
  std::string uid;
  std::optional<std::string> jobNo;
  std::optional<std::string> shareToken;
  std::optional<std::string> customerName;
  std::optional<std::string> contact;
  std::optional<std::string> vehicleReg;
  std::optional<std::string> vehicleDesc;
  std::optional<int64_t> odometer;
  std::optional<std::string> complaints;
  std::string status = "open";
  double labourCharge = 0;
  double discount = 0;
  double paid = 0;
  OptDate inDate;
  OptDate outDate;
  std::optional<std::string> notes;
  // Written only when there are any, so a job without them keeps its stored text.
  std::vector<JobPayment> payments;
  GstInvoice gst;  // the bill's tax invoice; written only when set

  static std::optional<Job> fromJson(const JsonValue& o);
  void writeJson(JsonWriter& w) const;
  std::string toJson() const;
  bool operator==(const Job&) const = default;
};

// A part or item used on a job card.
struct JobPart {
  int64_t id = 0;
  std::string uid;
  int64_t jobId = 0;
  std::optional<int64_t> partId;
  std::string name;
  double qty = 1;
  double rate = 0;
  double cost = 0;
  GstCode gst;  // written only when set

  static std::optional<JobPart> fromJson(const JsonValue& o);
  void writeJson(JsonWriter& w) const;
  std::string toJson() const;
  bool operator==(const JobPart&) const = default;
};

struct Vendor {
  int64_t id = 0;
  std::string uid;
  std::string name;
  std::optional<std::string> phone;
  std::optional<std::string> address;
  std::optional<std::string> gstin;
  std::optional<std::string> notes;

  static std::optional<Vendor> fromJson(const JsonValue& o);
  void writeJson(JsonWriter& w) const;
  std::string toJson() const;
  bool operator==(const Vendor&) const = default;
};

struct PurchaseOrder {
  int64_t id = 0;
  std::string uid;
  std::optional<int64_t> vendorId;
  std::optional<std::string> poNo;
  OptDate date;
  std::string status = "draft";
  bool isAuto = false;
  std::optional<std::string> notes;

  static std::optional<PurchaseOrder> fromJson(const JsonValue& o);
  void writeJson(JsonWriter& w) const;
  std::string toJson() const;
  bool operator==(const PurchaseOrder&) const = default;
};

struct POLine {
  int64_t id = 0;
  std::string uid;
  int64_t poId = 0;
  std::optional<int64_t> partId;
  std::string name;
  double qty = 1;
  double rate = 0;

  static std::optional<POLine> fromJson(const JsonValue& o);
  void writeJson(JsonWriter& w) const;
  std::string toJson() const;
  bool operator==(const POLine&) const = default;
};

struct Expense {
  int64_t id = 0;
  std::string uid;
  std::string category = "other";
  double amount = 0;
  OptDate onDate;
  std::optional<std::string> note;

  static std::optional<Expense> fromJson(const JsonValue& o);
  void writeJson(JsonWriter& w) const;
  std::string toJson() const;
  bool operator==(const Expense&) const = default;
};

}  // namespace motors
