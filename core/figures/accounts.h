#pragma once

// The one place a sale's, a job's or an order's money is worked out. Every
// screen, sheet, paper, share message, CSV row and command line shows these
// figures, so a customer's paper always agrees with the screen. Sums are made
// in whole paise (see paise.h).

#include <cstdint>
#include <vector>

#include "core/records/records.h"

namespace motors {

class MotorStore;

// Amounts are shown in whole rupees: a balance below half a rupee would show
// as ₹0, so it is not shown as owed.
bool showsAmount(double rupees);

struct SaleAccount {
  bool hasSale = false;
  double price = 0;     // the sale price; 0 without a sale
  double paid = 0;      // every payment against the vehicle
  double balance = 0;   // what the buyer still owes; never below 0
  double overpaid = 0;  // paid above the price: money the shop owes back
  bool showsBalance = false;
  bool showsOverpaid = false;
  int payments = 0;
  double profit = 0;    // the shop's earning on the sale; 0 without a sale
  double invested = 0;  // purchase and refurbishment of a bought vehicle; 0 on consignment
  // A GST shop's sale of a bought vehicle: the price is the tax invoice's total
  // and this is the tax in it (on the margin). 0 otherwise.
  double tax = 0;
  bool canSell = false;            // a sale may still be recorded
  bool canTakePayment = false;     // there is a sale to pay against
  // What the payment form offers: the balance when one shows, else nothing.
  double paymentPrefill() const { return showsBalance ? balance : 0; }
  // True when a payment of this amount would leave the buyer overpaid.
  bool paymentWouldOverpay(double amount) const;
};
// Of the vehicle with this id; all zero and false when it is gone.
SaleAccount saleAccount(const MotorStore& store, int64_t vehicleId);
// The same figures for a vehicle and its sale and payments given directly
// (the sale form before saving, the CSV export's own look-ups).
SaleAccount saleAccountOf(const Vehicle& vehicle, const Sale* sale, const std::vector<const Payment*>& payments);

// The sale form's question: is what is paid now more than the price?
bool paidNowOverpays(double price, double paidNow);

struct JobAccount {
  double parts = 0;     // the lines' amounts
  double labour = 0;
  double discount = 0;
  double total = 0;     // parts + labour - discount; below 0 when the discount is larger
  double paid = 0;
  double balance = 0;   // never below 0
  double overpaid = 0;  // paid above the bill
  bool showsBalance = false;
  bool showsOverpaid = false;
  double profit = 0;    // the bill less the lines' cost
  // A GST shop's job: the total is the tax invoice's (tax and round-off in it)
  // and this is the tax; profit stays before tax. 0 otherwise.
  double tax = 0;
  // What the payment form offers: the balance, never above the bill.
  double paymentPrefill() const;
  bool paymentWouldOverpay(double amount) const;
};
// lines may hold other jobs' lines; they are skipped.
JobAccount jobAccountOf(const Job& job, const std::vector<JobPart>& lines);
JobAccount jobAccount(const MotorStore& store, const Job& job);

struct POAccount {
  double total = 0;  // the lines' amounts
  int lines = 0;
};
POAccount poAccountOf(const PurchaseOrder& po, const std::vector<POLine>& lines);
POAccount poAccount(const MotorStore& store, const PurchaseOrder& po);

}  // namespace motors
