#pragma once

// The shop's GST settings. They apply only while the shop has a GSTIN; a shop
// without one bills and stores exactly as before.

#include <string>
#include <vector>

namespace motors {

class JsonValue;
class JsonWriter;

// An invoice taken out of the series by deleting what it billed: the number
// is never issued again and the month's documents count it as cancelled.
struct CancelledInvoice {
  std::string number;
  std::string date;  // "2026-05-04"
  bool operator==(const CancelledInvoice&) const = default;
};

struct GstSettings {
  std::string state;         // two-digit code; from the GSTIN when one is given
  bool composition = false;  // bills of supply, no tax collected
  bool inclusive = false;    // prices are entered with the tax in them
  double partsRate = 18;
  double labourRate = 18;
  double marginRate = 18;      // used vehicles, on the margin
  double commissionRate = 18;  // consignment sales, on the commission
  std::string labourSac = "9987";
  std::string commissionSac = "9961";
  std::string invoicePrefix;  // this device's, see MotorStore::issueInvoiceNumber
  std::vector<CancelledInvoice> cancelled;

  bool operator==(const GstSettings&) const = default;
  // Nothing differs from a new shop's settings: nothing is stored.
  bool isDefault() const { return *this == GstSettings{}; }
};

// Reads the profile's "gst" member; absent or not an object gives the defaults.
GstSettings readGstSettings(const JsonValue* v);
// Writes "gst" with only the members that differ from the defaults; nothing
// when all are default.
void writeGstSettings(JsonWriter& w, const GstSettings& s);

}  // namespace motors
