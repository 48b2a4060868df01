#pragma once

// The tax invoice of a job bill, a vehicle sale or a counter sale, worked out
// from the records and the shop's settings. The papers, the GST page, the
// month's returns and the command line all read these.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/gst/tax.h"
#include "core/records/records.h"

namespace motors {

class MotorStore;

namespace gst {

enum class InvoiceKind { JobBill, VehicleSale, CounterSale };

struct Invoice {
  InvoiceKind kind = InvoiceKind::JobBill;
  int64_t recordId = 0;
  GstInvoice mark;            // number, date, the customer's GSTIN, chosen place
  std::string customerName;
  std::string placeOfSupply;  // the state code the tax follows
  bool interState = false;
  bool composition = false;   // a bill of supply
  bool margin = false;        // a used vehicle taxed on its margin
  bool consignment = false;   // tax on the commission only
  double sellingPrice = 0, purchasePrice = 0;  // of a margin sale
  Bill bill;
  bool b2b() const { return !mark.customerGstin.empty(); }
};

// The shop's own state: the settings', else its GSTIN's.
std::string shopState(const MotorStore& store);
// Where a supply goes: the chosen state, else the customer GSTIN's, else the shop's.
std::string placeOfSupply(const MotorStore& store, const GstInvoice& mark);

// Each works out the bill whether or not it has a number yet; none when the
// shop has no GSTIN (or, for a sale, its vehicle is gone; for a movement, it
// is not a counter sale or its part is gone).
std::optional<Invoice> jobInvoice(const MotorStore& store, const Job& job);
std::optional<Invoice> saleInvoice(const MotorStore& store, const Sale& sale);
std::optional<Invoice> counterInvoice(const MotorStore& store, const PartMove& move);

// What is left to pay on an invoice: never below 0; paid above the total is
// the shop's to give back.
struct InvoiceBalance {
  double balance = 0, overpaid = 0;
};
InvoiceBalance invoiceBalance(const Invoice& inv, double paid);

// The HSN of a used vehicle by its type.
std::string vehicleHsn(const std::string& vtype);

}  // namespace gst
}  // namespace motors
