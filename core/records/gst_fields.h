#pragma once

// The GST details a record may carry. Each is written under one "gst" key and
// only when something is set, so the records of a shop that never bills with
// GST keep their stored text.

#include <optional>
#include <string>

#include "core/time/local_date_time.h"

namespace motors {

class JsonValue;
class JsonWriter;

// The tax code and rates of a part or a job line; unset members fall back to
// the part's, then the shop's defaults.
struct GstCode {
  std::string hsn;            // HSN of goods or SAC of a service, digits only
  std::optional<double> rate;  // percent: 0, 5, 12, 18 or 28
  std::optional<double> cess;  // percent, on the same taxable value

  bool empty() const { return hsn.empty() && !rate && !cess; }
  bool operator==(const GstCode&) const = default;
};

// The tax invoice a job bill, a vehicle sale or a counter sale was given.
struct GstInvoice {
  std::string number;         // "2026-27/0001", with the device's prefix in front
  OptDate date;               // the invoice date; its financial year is the series
  std::string customerGstin;  // empty for a customer without one
  std::string placeOfSupply;  // two-digit state code; empty: the shop's own state
  bool cancelled = false;     // stays in the series, carries no tax

  bool empty() const { return number.empty() && customerGstin.empty() && placeOfSupply.empty() && !cancelled; }
  bool operator==(const GstInvoice&) const = default;
};

// Reads the "gst" member (absent, null or not an object: nothing set).
GstCode readGstCode(const JsonValue* v);
GstInvoice readGstInvoice(const JsonValue* v);
// Write the "gst" key only when something is set.
void writeGstCode(JsonWriter& w, const GstCode& code);
void writeGstInvoice(JsonWriter& w, const GstInvoice& invoice);

}  // namespace motors
