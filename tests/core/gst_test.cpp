// GST: GSTIN checks, tax on bills worked to the paisa, the margin scheme,
// invoice numbers, stored fields and the month's returns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/figures/accounts.h"
#include "core/gst/gstin.h"
#include "core/gst/invoices.h"
#include "core/gst/returns.h"
#include "core/gst/series.h"
#include "core/gst/tax.h"
#include "core/json/json_value.h"
#include "core/sync/wire.h"
#include "shop_fixture.h"

namespace motors {
namespace {

using gst::Bill;
using gst::BillIn;
using gst::LineIn;

// Two GSTINs that pass every check and differ in their first two characters: 29 is the shop's
// state in these tests and 27 is another state, so swapping them switches a bill between
// same-state and other-state supply.
constexpr const char* kKarnataka = "29AABCU9603R1ZJ";
constexpr const char* kMaharashtra = "27AAPFU0939F1ZV";

// ---- GSTIN, codes, rates ----

TEST(GstinTest, AcceptsValidNumbersAndRefusesEachFaultWithItsReason) {
  // Each case pairs a GSTIN with the exact refusal text, so a case also fixes which check fires
  // first; for example "27AAPFU09391F1Z" has 15 characters and passes the length check, then fails
  // on the PAN part.
  struct Case {
    const char* gstin;
    // An empty reason means the number must be accepted.
    const char* reason;  // empty: accepted
  } cases[] = {
      {"27AAPFU0939F1ZV", ""},
      {"29AABCU9603R1ZJ", ""},
      {"07AAACR5055K1Z9", ""},
      {"27AAPFU0939F1ZW", "The last character of this GSTIN is not its check character; look for a typing mistake."},
      {"27AAPFU0939F1Z", "A GSTIN has 15 characters."},
      {"27AAPFU0939F1ZVX", "A GSTIN has 15 characters."},
      {"40AAPFU0939F1ZV", "A GSTIN starts with a state code: 01 to 38, 97 or 99."},
      {"00AAPFU0939F1ZV", "A GSTIN starts with a state code: 01 to 38, 97 or 99."},
      {"27AAPF10939F1ZV", "Characters 3 to 12 of a GSTIN are a PAN: five letters, four digits, one letter."},
      {"27AAPFU09391F1Z", "Characters 3 to 12 of a GSTIN are a PAN: five letters, four digits, one letter."},
      {"27AAPFU0939F0ZV", "Character 13 of a GSTIN is a digit from 1 to 9 or a letter."},
  };
  for (const Case& c : cases) {
    const gst::Check r = gst::validateGstin(c.gstin);
    // ok must be true exactly when the reason is empty, and the reason is compared too, so an
    // accepted number must also come with an empty reason.
    EXPECT_EQ(r.ok, std::string(c.reason).empty()) << c.gstin;
    EXPECT_EQ(r.reason, c.reason) << c.gstin;
  }
  // Surrounding spaces are trimmed and letters raised to capitals before any check.
  EXPECT_EQ(gst::normalGstin("  27aapfu0939f1zv "), "27AAPFU0939F1ZV");
  // Given the first 14 characters, this returns the 15th that makes the number valid; 'V' is the
  // last character of kMaharashtra.
  EXPECT_EQ(gst::gstinCheckChar("27AAPFU0939F1Z"), 'V');
  EXPECT_EQ(gst::gstinState(kMaharashtra), "27");
  // The label joins code and name with a hyphen, the form that appears later in the Place Of
  // Supply column of the return files.
  EXPECT_EQ(gst::stateLabel("29"), "29-Karnataka");
  // 38 is the top of the 01 to 38 range named in the refusal message, so 39 falls outside it.
  EXPECT_TRUE(gst::knownState("38"));
  EXPECT_FALSE(gst::knownState("39"));
}

TEST(GstinTest, CodesRatesAndPrefixesAreRefusedWithTheReason) {
  // Codes of 4, 6 and 8 digits all pass.
  EXPECT_TRUE(gst::validateHsn("8708"));
  EXPECT_TRUE(gst::validateHsn("998714"));
  EXPECT_TRUE(gst::validateHsn("87089900"));
  // "ABCD" has a valid length yet fails, and "87 08" would also fail on length but reports digits.
  // So the digits check runs before the length check.
  EXPECT_EQ(gst::validateHsn("ABCD").reason, "An HSN or SAC code has digits only.");
  EXPECT_EQ(gst::validateHsn("87 08").reason, "An HSN or SAC code has digits only.");
  EXPECT_EQ(gst::validateHsn("870").reason, "An HSN or SAC code has 4, 6 or 8 digits.");
  // Only these five slab rates pass; a fractional, negative or out-of-slab rate gets the same
  // message.
  for (double r : {0.0, 5.0, 12.0, 18.0, 28.0}) EXPECT_TRUE(gst::validateRate(r)) << r;
  for (double r : {17.0, -5.0, 18.5, 100.0}) EXPECT_EQ(gst::validateRate(r).reason, "The GST rate is 0, 5, 12, 18 or 28 %.") << r;
  // A cess of 22 passes; below zero and above 100 are refused.
  EXPECT_TRUE(gst::validateCess(22));
  EXPECT_FALSE(gst::validateCess(-1));
  EXPECT_FALSE(gst::validateCess(101));
  // A short prefix ending in a slash passes. Five characters is over the limit of 4, and small
  // letters and spaces are refused.
  EXPECT_TRUE(gst::validatePrefix("A/"));
  EXPECT_FALSE(gst::validatePrefix("SHOP1"));
  EXPECT_FALSE(gst::validatePrefix("a"));
  EXPECT_FALSE(gst::validatePrefix("A B"));
}

// ---- bills worked by hand ----

LineIn line(double qty, double price, double rate, double cess = 0) {
  // Builds one bill line with a placeholder description; cess defaults to zero, so most cases
  // carry no cess.
  LineIn l;
  l.description = "item";
  l.qty = qty;
  l.unitPrice = price;
  l.rate = rate;
  l.cess = cess;
  return l;
}

TEST(GstBillTest, TotalsAgreeWithAHandCalculationToThePaisa) {
  // A BillIn is written as {lines, discount, inclusive, other state, bill of supply}. The last
  // three flags are read from the case names.
  struct Case {
    const char* what;
    BillIn in;
    // All amounts are in paise. exact is the sum before rounding, total is rounded to the whole
    // rupee, and roundOff = total - exact; for example 10.40 gives 1040, 1000 and -40.
    int64_t taxable, cgst, sgst, igst, cess, exact, total, roundOff;
  } cases[] = {
      {"exclusive, same state", {{line(2, 450, 18)}, 0, false, false, false}, 90000, 8100, 8100, 0, 0, 106200, 106200, 0},
      {"exclusive, other state", {{line(2, 450, 18)}, 0, false, true, false}, 90000, 0, 0, 16200, 0, 106200, 106200, 0},
      {"inclusive, even", {{line(1, 1180, 18)}, 0, true, false, false}, 100000, 9000, 9000, 0, 0, 118000, 118000, 0},
      // 999 / 1.18 = 846.6101… -> 846.61; 9 % of it 76.1949 -> 76.19 a head
      {"inclusive, rounded", {{line(1, 999, 18)}, 0, true, false, false}, 84661, 7619, 7619, 0, 0, 99899, 99900, 1},
      // 100 @5: 2.50 a head; 3 x 33.33 @28: 13.9986 -> 14.00 a head; 250.50 @18: 22.545 -> 22.55 a head
      {"mixed rates", {{line(1, 100, 5), line(3, 33.33, 28), line(1, 250.50, 18)}, 0, false, false, false},
       45049, 3905, 3905, 0, 0, 52859, 52900, 41},
      {"cess, other state", {{line(1, 10000, 28, 22)}, 0, false, true, false}, 1000000, 0, 0, 280000, 220000, 1500000,
       1500000, 0},
      {"cess, same state", {{line(1, 10000, 28, 22)}, 0, false, false, false}, 1000000, 140000, 140000, 0, 220000,
       1500000, 1500000, 0},
      // 100 off 600 + 400 is 60 off the first and 40 off the second, before tax
      {"discount before tax", {{line(1, 600, 18), line(1, 400, 18)}, 100, false, false, false}, 90000, 8100, 8100, 0, 0,
       106200, 106200, 0},
      // 540 @28: 75.60 a head; 360 @18: 32.40 a head
      {"discount over two rates", {{line(1, 600, 28), line(1, 400, 18)}, 100, false, false, false}, 90000, 10800, 10800,
       0, 0, 111600, 111600, 0},
      {"round-off down", {{line(1, 10.40, 0)}, 0, false, false, false}, 1040, 0, 0, 0, 0, 1040, 1000, -40},
      {"round-off half up", {{line(1, 10.50, 0)}, 0, false, false, false}, 1050, 0, 0, 0, 0, 1050, 1100, 50},
      {"discount larger than the bill", {{line(1, 100, 18)}, 500, false, false, false}, 0, 0, 0, 0, 0, 0, 0, 0},
      {"bill of supply", {{line(1, 1000, 18)}, 0, false, false, true}, 100000, 0, 0, 0, 0, 100000, 100000, 0},
  };
  // Each head is compared on its own, so a failure names both the case and the head that differs.
  for (const Case& c : cases) {
    const Bill b = gst::computeBill(c.in);
    EXPECT_EQ(b.taxable, c.taxable) << c.what;
    EXPECT_EQ(b.cgst, c.cgst) << c.what;
    EXPECT_EQ(b.sgst, c.sgst) << c.what;
    EXPECT_EQ(b.igst, c.igst) << c.what;
    EXPECT_EQ(b.cess, c.cess) << c.what;
    EXPECT_EQ(b.exact, c.exact) << c.what;
    EXPECT_EQ(b.total, c.total) << c.what;
    EXPECT_EQ(b.roundOff, c.roundOff) << c.what;
  }
}

TEST(GstBillTest, TaxSummaryGroupsTheLinesByRate) {
  // The rate-5 lines, 100 and 2 x 10, are grouped into one row: 12000 paise taxable, with 2.50 +
  // 0.50 = 300 paise central tax.
  const Bill b = gst::computeBill({{line(1, 100, 5), line(3, 33.33, 28), line(1, 250.50, 18), line(2, 10, 5)}, 0,
                                   false, false, false});
  // Three distinct rates give three rows, and they come out in ascending order 5, 18, 28, not in
  // line order.
  ASSERT_EQ(b.rates.size(), 3u);
  EXPECT_EQ(b.rates[0].rate, 5);
  EXPECT_EQ(b.rates[0].taxable, 12000);
  EXPECT_EQ(b.rates[0].cgst, 300);
  EXPECT_EQ(b.rates[1].rate, 18);
  EXPECT_EQ(b.rates[2].rate, 28);
  // 3 x 33.33 = 99.99, so 9999 paise.
  EXPECT_EQ(b.rates[2].taxable, 9999);
  // The discount shares add up to the discount exactly, whatever the rounding.
  const Bill d = gst::computeBill({{line(1, 33.33, 18), line(1, 33.33, 18), line(1, 33.34, 18)}, 10, false, false, false});
  // 10.00 off lines of 33.33, 33.33 and 33.34 cannot be split into equal whole-paisa shares, yet
  // the shares must still sum to exactly 1000 paise, leaving 9000 taxable.
  int64_t shared = 0;
  for (const auto& l : d.lines) shared += l.discount;
  EXPECT_EQ(shared, 1000);
  EXPECT_EQ(d.taxable, 9000);
}

TEST(GstBillTest, MarginSchemeTaxesTheMarginOnly) {
  // The margin is the sale price less the cost, in rupees, and never below zero: a loss sale gives
  // 0. The third call shows a fractional margin of 0.10 is kept, not rounded to the rupee.
  EXPECT_EQ(gst::marginValue(450000, 400000), 50000);
  EXPECT_EQ(gst::marginValue(390000, 400000), 0);
  EXPECT_EQ(gst::marginValue(400000.10, 400000), 0.10);
}

// A financial year starts on 1 April, so the last minute of 31 March still belongs to the year
// before. The second half of the label is two digits, which is why 2099 gives "2099-00".
TEST(GstSeriesTest, FinancialYearRunsAprilToMarch) {
  EXPECT_EQ(gst::financialYear(LocalDateTime::fromParts(2026, 4, 1)), "2026-27");
  EXPECT_EQ(gst::financialYear(LocalDateTime::fromParts(2027, 3, 31, 23, 59)), "2026-27");
  EXPECT_EQ(gst::financialYear(LocalDateTime::fromParts(2099, 12, 1)), "2099-00");
  // The number is prefix + year + "/" + sequence, padded to at least four digits; 12345 is not cut
  // short.
  EXPECT_EQ(gst::invoiceNumber("A/", "2026-27", 1), "A/2026-27/0001");
  EXPECT_EQ(gst::invoiceNumber("", "2026-27", 12345), "2026-27/12345");
  // The sequence is read back only when both the prefix and the year match and the tail is a
  // non-empty run of digits; anything else gives nullopt.
  EXPECT_EQ(gst::invoiceSeq("A/2026-27/0042", "A/", "2026-27"), 42);
  EXPECT_EQ(gst::invoiceSeq("B/2026-27/0042", "A/", "2026-27"), std::nullopt);
  EXPECT_EQ(gst::invoiceSeq("A/2025-26/0042", "A/", "2026-27"), std::nullopt);
  EXPECT_EQ(gst::invoiceSeq("A/2026-27/", "A/", "2026-27"), std::nullopt);
  EXPECT_EQ(gst::invoiceSeq("A/2026-27/00x2", "A/", "2026-27"), std::nullopt);
}

// ---- a GST shop's store ----

class GstShopTest : public ShopTest {
 protected:
  // Registers the shop under kKarnataka, leaving every setting at its default except the optional
  // invoice prefix.
  void registerShop(const std::string& prefix = "") {
    GstSettings s;
    s.invoicePrefix = prefix;
    ASSERT_TRUE(s_saveGst(kKarnataka, s));
  }
  // Only the ok flag of the save is passed back.
  bool s_saveGst(const std::string& gstin, const GstSettings& st) { return s().saveGstProfile(gstin, st).ok; }

  // A delivered job: one part line 2 x 450 and labour 400.
  Job billedJob(std::string customer = "Ravi") {
    // Labour of 400 plus a part line of 2 x 450 gives a 1,300 taxable bill. Delivery is the step
    // after which the job carries its invoice number in the tests below.
    Job j;
    j.customerName = customer;
    j.labourCharge = 400;
    Job added = s().addJob(j);
    JobPart l;
    l.jobId = added.id;
    l.name = "Brake pads";
    l.qty = 2;
    l.rate = 450;
    s().addJobPart(l);
    s().deliverJob(added.id);
    // The job is read back from the store so that the GST mark written on delivery is included.
    return *s().jobs().byId(added.id);
  }

  // A stocked part that the counter-sale and receipt moves below act on.
  static Part bulb() {
    Part p;
    p.name = "Bulb";
    p.stock = 5;
    return p;
  }

  // acqMode chooses between a bought vehicle and a consignment. commissionPct of 5 is used only by
  // sell() for consignments.
  Vehicle boughtFor(double cost, std::string mode = "purchase") {
    Vehicle v;
    v.make = "Maruti";
    v.model = "Swift";
    v.acqMode = mode;
    v.acqCost = cost;
    v.commissionPct = 5;
    return s().addVehicle(v);
  }
  Sale sell(const Vehicle& v, double price) {
    Sale sale;
    sale.buyerName = "Asha";
    sale.saleDate = LocalDateTime::now();
    sale.salePrice = price;
    // For a consignment, the commission is price x pct / 100. At 800000 and 5 % that is 40000,
    // with 760000 paid to the owner; the 40000 later becomes the 4000000-paise taxable value.
    if (v.isConsignment()) {
      sale.commission = price * v.commissionPct / 100;
      sale.ownerPayout = price - sale.commission;
    }
    return *s().sellVehicle(v.id, sale, 0);
  }
};

TEST_F(GstShopTest, PlaceOfSupplyDecidesBetweenIgstAndCgstPlusSgst) {
  // With no customer GSTIN or chosen state, the place of supply is the shop's own state, 29.
  registerShop();
  const Job walkIn = billedJob();
  auto inv = gst::jobInvoice(s(), walkIn);
  ASSERT_TRUE(inv);
  EXPECT_FALSE(inv->interState);
  EXPECT_EQ(inv->placeOfSupply, "29");
  // 900 of parts and 400 of labour at 18 %: 117.00 a head
  EXPECT_EQ(inv->bill.taxable, 130000);
  EXPECT_EQ(inv->bill.cgst, 11700);
  EXPECT_EQ(inv->bill.sgst, 11700);
  EXPECT_EQ(inv->bill.igst, 0);
  EXPECT_EQ(inv->bill.total, 153400);

  // A customer GSTIN from state 27 makes the supply inter-state. Both heads then move into IGST
  // (23400 = 11700 x 2), and the invoice becomes business-to-business.
  ASSERT_TRUE(s().setJobInvoiceParty(walkIn.id, kMaharashtra, ""));
  inv = gst::jobInvoice(s(), *s().jobs().byId(walkIn.id));
  EXPECT_TRUE(inv->interState);
  EXPECT_EQ(inv->placeOfSupply, "27");
  EXPECT_EQ(inv->bill.igst, 23400);
  EXPECT_EQ(inv->bill.cgst + inv->bill.sgst, 0);
  EXPECT_TRUE(inv->b2b());

  // A customer without a GSTIN from another state: chosen on the bill.
  ASSERT_TRUE(s().setJobInvoiceParty(walkIn.id, "", "33"));
  inv = gst::jobInvoice(s(), *s().jobs().byId(walkIn.id));
  EXPECT_TRUE(inv->interState);
  EXPECT_FALSE(inv->b2b());
}

TEST_F(GstShopTest, BadPartyIsRefusedAndNothingChanges) {
  registerShop();
  const Job j = billedJob();
  // The commit counter is zeroed so the test can prove that refused parties write nothing.
  commits = 0;
  EXPECT_EQ(s().setJobInvoiceParty(j.id, "27AAPFU0939F1ZW", "").reason,
            "The last character of this GSTIN is not its check character; look for a typing mistake.");
  // A state code outside the list gets its own message, different from a GSTIN fault.
  EXPECT_EQ(s().setJobInvoiceParty(j.id, "", "45").reason, "Choose the state of supply from the list.");
  EXPECT_EQ(commits, 0);
  // The job's stored GST mark is unchanged after both refusals.
  EXPECT_EQ(s().jobs().byId(j.id)->gst, j.gst);
}

TEST_F(GstShopTest, JobLinesTakeTheirOwnThenThePartsThenTheShopsRates) {
  GstSettings st;
  st.partsRate = 28;
  st.labourRate = 18;
  // The shop's parts rate is 28 here, the same as the part's, so the first line's HSN, not its
  // rate, shows that the part's code was used.
  ASSERT_TRUE(s().saveGstProfile(kKarnataka, st));
  Part p;
  p.name = "Tyre";
  p.gst.hsn = "4011";
  p.gst.rate = 28;
  p.gst.cess = 0;
  p.stock = 10;
  const Part part = s().addPart(p);
  Job j;
  j.customerName = "Ravi";
  const Job job = s().addJob(j);
  JobPart fromStock;
  fromStock.jobId = job.id;
  fromStock.partId = part.id;
  fromStock.name = "Tyre";
  fromStock.rate = 1000;
  // Passing the part id links the line to the stocked part, whose code 4011 @ 28 it takes.
  s().addJobPart(fromStock, part.id);
  JobPart free;
  free.jobId = job.id;
  free.name = "Coolant";
  free.rate = 100;
  // A line with its own code keeps it over both the part's code and the shop's rates.
  free.gst.rate = 5;
  free.gst.hsn = "3820";
  s().addJobPart(free);
  const auto inv = gst::jobInvoice(s(), *s().jobs().byId(job.id));
  ASSERT_EQ(inv->bill.lines.size(), 2u);
  EXPECT_EQ(inv->bill.lines[0].in.hsn, "4011");
  EXPECT_EQ(inv->bill.lines[0].in.rate, 28);
  EXPECT_EQ(inv->bill.lines[1].in.hsn, "3820");
  EXPECT_EQ(inv->bill.lines[1].in.rate, 5);
  // 1000 at 28 % = 280.00 and 100 at 5 % = 5.00, so 28000 + 500 paise.
  EXPECT_EQ(inv->bill.tax(), 28000 + 500);
}

TEST_F(GstShopTest, UsedVehicleIsTaxedOnItsMarginAndConsignmentOnTheCommission) {
  registerShop();
  // Bought at 400000 and sold at 450000, so only the 50000 margin is taxed.
  const Sale profit = sell(boughtFor(400000), 450000);
  auto inv = gst::saleInvoice(s(), profit);
  ASSERT_TRUE(inv);
  EXPECT_TRUE(inv->margin);
  // 50000 rupees = 5000000 paise taxable, and 18 % of it is 900000.
  EXPECT_EQ(inv->bill.taxable, 5000000);
  EXPECT_EQ(inv->bill.cgst + inv->bill.sgst, 900000);
  // The cost sits in an untaxed field, so total = 40000000 + 5000000 + 900000 = 45900000 paise.
  EXPECT_EQ(inv->bill.untaxed, 40000000);
  EXPECT_EQ(inv->bill.total, 45900000);
  EXPECT_EQ(inv->bill.lines.front().in.hsn, "8703");

  // A sale below cost has a margin of zero, so there is no tax and the total is just the sale
  // price.
  const Sale loss = sell(boughtFor(400000), 390000);
  inv = gst::saleInvoice(s(), loss);
  EXPECT_EQ(inv->bill.taxable, 0);
  EXPECT_EQ(inv->bill.tax(), 0);
  EXPECT_EQ(inv->bill.total, 39000000);

  // A consignment is taxed only on the commission line (HSN 9961): 40000 rupees taxable at 18 %
  // gives 720000 paise.
  const Sale consigned = sell(boughtFor(0, "consignment"), 800000);
  inv = gst::saleInvoice(s(), consigned);
  EXPECT_TRUE(inv->consignment);
  EXPECT_EQ(inv->bill.lines.front().in.hsn, "9961");
  EXPECT_EQ(inv->bill.taxable, 4000000);
  EXPECT_EQ(inv->bill.tax(), 720000);
}

TEST_F(GstShopTest, InvoiceNumbersRunPerFinancialYearWithoutGaps) {
  registerShop();
  // Jobs, vehicle sales and counter part sales draw from one series, here 0001 to 0003. The
  // fixture's clock sits in the 2024-25 financial year.
  EXPECT_EQ(billedJob().gst.number, "2024-25/0001");
  const Sale sale = sell(boughtFor(100000), 120000);
  EXPECT_EQ(sale.gst.number, "2024-25/0002");
  s().movePart(s().addPart(bulb()).id, "sale", 1, 80, "Walk-in");
  EXPECT_EQ(s().partMoves().items().back().gst.number, "2024-25/0003");
  // Receipts and issues are not sales: no number.
  s().movePart(s().parts().items().back().id, "receipt", 1, 50);
  EXPECT_TRUE(s().partMoves().items().back().gst.number.empty());
  // A new financial year starts again at 1.
  setNow(LocalDateTime::fromParts(2025, 4, 1, 9, 0));
  EXPECT_EQ(billedJob().gst.number, "2025-26/0001");
  // Delivering again keeps the number.
  const Job again = *s().jobs().byId(1);
  // Job 1 is set back to ready and delivered again after the year changed, and it still keeps its
  // first number.
  s().setJobStatus(again.id, "ready");
  s().deliverJob(again.id);
  EXPECT_EQ(s().jobs().byId(1)->gst.number, "2024-25/0001");
}

TEST_F(GstShopTest, DeletedInvoicesStayInTheSeriesAsCancelled) {
  registerShop();
  billedJob();
  const Job second = billedJob();
  // Deleting a numbered job does not free its number, so the next job is 0003, not 0002.
  ASSERT_TRUE(s().deleteJob(second.id));
  EXPECT_EQ(billedJob().gst.number, "2024-25/0003");
  // removeJob gives back a Removal that undoRemoval can later reverse.
  const Removal r = s().removeJob(1);
  EXPECT_EQ(billedJob().gst.number, "2024-25/0004");
  // In January 2025 the document summary covers 0001 to 0004. Two of the four are cancelled: the
  // deleted 0002 and the removed 0001.
  const gst::MonthFigures f = gst::monthFigures(s(), 2025, 1);
  ASSERT_EQ(f.docs.size(), 1u);
  EXPECT_EQ(f.docs[0].from, "2024-25/0001");
  EXPECT_EQ(f.docs[0].to, "2024-25/0004");
  EXPECT_EQ(f.docs[0].total, 4);
  EXPECT_EQ(f.docs[0].cancelled, 2);
  // Undoing the removal brings the invoice back out of the cancelled ones.
  ASSERT_TRUE(s().undoRemoval(r));
  EXPECT_EQ(gst::monthFigures(s(), 2025, 1).docs[0].cancelled, 1);
  // A cancelled job keeps its number, marked cancelled.
  s().setJobStatus(1, "cancelled");
  EXPECT_TRUE(s().jobs().byId(1)->gst.cancelled);
  EXPECT_EQ(gst::monthFigures(s(), 2025, 1).docs[0].cancelled, 2);
  // So does a deleted sold vehicle's sale.
  const Vehicle v = boughtFor(1000);
  EXPECT_EQ(sell(v, 2000).gst.number, "2024-25/0005");
  // Deleting the sold vehicle keeps its sale's 0005 used, so the next job is 0006.
  s().deleteVehicle(v.id);
  EXPECT_EQ(billedJob().gst.number, "2024-25/0006");
}

TEST_F(GstShopTest, RestoringAnOlderBackupNeverTakesTheSeriesBack) {
  registerShop();
  billedJob();
  // The backup is taken after invoice 0001 only. Then 0002 and 0003 are issued.
  const std::string older = s().exportBackup();
  billedJob();
  billedJob();
  // The restore brings back a single job, yet the next number is 0004. The series never falls back
  // to what the backup recorded.
  ASSERT_TRUE(s().restoreBackup(older).ok());
  EXPECT_EQ(s().jobs().size(), 1u);
  EXPECT_EQ(billedJob().gst.number, "2024-25/0004");
  // And after the app starts again on the same device.
  reopen();
  EXPECT_EQ(billedJob().gst.number, "2024-25/0005");
}

TEST_F(GstShopTest, TwoLinkedDevicesKeepApartByTheirPrefixes) {
  registerShop("A/");
  const Job onA = billedJob("on A");
  // The second device: same shop, its own prefix, its own preferences.
  auto otherPrefs = std::make_shared<MemoryPreferences>();
  // The second device starts from an empty document in its own preferences, so the two stores
  // share no series state.
  otherPrefs->setString(kStoreKey, "{}");
  MotorStore b;
  b.init(otherPrefs);
  GstSettings st;
  st.invoicePrefix = "B/";
  ASSERT_TRUE(b.saveGstProfile(kKarnataka, st));
  Job j;
  j.customerName = "on B";
  const Job onB = b.addJob(j);
  b.deliverJob(onB.id);
  // Each prefix keeps its own series, so both devices can issue 0001 in the same year without a
  // clash.
  EXPECT_EQ(onA.gst.number, "A/2024-25/0001");
  EXPECT_EQ(b.jobs().byId(onB.id)->gst.number, "B/2024-25/0001");
  // A record arriving from the other device with this device's prefix moves
  // the series past it rather than repeating it.
  Job arrived = *s().jobs().byId(onA.id);
  // Given its own id and uid, the arriving record is separate from onA but carries this device's
  // prefix at sequence 0007.
  arrived.id = 50;
  arrived.uid = "feedfacefeedface";
  arrived.gst.number = "A/2024-25/0007";
  s().syncPut(arrived, std::nullopt);
  // The local series jumps past the arrived number to 0008 rather than reissuing 0002 to 0007.
  EXPECT_EQ(billedJob().gst.number, "A/2024-25/0008");
}

TEST_F(GstShopTest, GstFieldsSurviveSaveReloadAndBackup) {
  GstSettings st;
  st.inclusive = true;
  st.partsRate = 28;
  st.invoicePrefix = "W-";
  ASSERT_TRUE(s().saveGstProfile(kKarnataka, st));
  Part p;
  p.name = "Battery";
  // A part code is {hsn, rate, cess}.
  p.gst = GstCode{"8507", 28, 0};
  s().addPart(p);
  const Job job = billedJob();
  ASSERT_TRUE(s().setJobInvoiceParty(job.id, kMaharashtra, ""));
  // reopen reloads from storage, so every check below reads saved values, not in-memory ones.
  reopen();
  EXPECT_EQ(s().shopGstin(), kKarnataka);
  // The state is taken from the first two characters of the shop's GSTIN.
  EXPECT_EQ(s().gstSettings().state, "29");
  EXPECT_TRUE(s().gstSettings().inclusive);
  EXPECT_EQ(s().gstSettings().partsRate, 28);
  EXPECT_EQ(s().parts().items().front().gst, (GstCode{"8507", 28, 0}));
  const GstInvoice mark = s().jobs().byId(job.id)->gst;
  EXPECT_EQ(mark.number, "W-2024-25/0001");
  EXPECT_EQ(mark.customerGstin, kMaharashtra);
  const std::string backup = s().exportBackup();
  // The backup is restored into a fresh empty document, so the job mark and prefix can only come
  // from the backup text.
  open("{}");
  ASSERT_TRUE(s().restoreBackup(backup).ok());
  EXPECT_EQ(s().jobs().byId(job.id)->gst, mark);
  EXPECT_EQ(s().gstSettings().invoicePrefix, "W-");
  // A full download from the website leaves the GST settings on the device.
  s().clearForSync();
  EXPECT_EQ(s().shopGstin(), kKarnataka);
  EXPECT_EQ(s().gstSettings().invoicePrefix, "W-");
}

TEST_F(GstShopTest, RecordsCarryGstOnlyWhenSetSoOtherShopsKeepTheirText) {
  // Without a GSTIN the same work leaves no trace of GST in the document or
  // in what the website is sent.
  const std::string before = s().toJson();
  const Job j = billedJob();
  const Sale sale = sell(boughtFor(1000), 2000);
  s().movePart(s().addPart(bulb()).id, "sale", 1, 80, "Walk-in");
  EXPECT_TRUE(j.gst.empty());
  EXPECT_TRUE(sale.gst.empty());
  // With no shop GSTIN, jobs, vehicle sales and part sales gain no "gst" field in the document,
  // the backup or the outgoing sync items.
  EXPECT_EQ(s().toJson().find("\"gst\""), std::string::npos);
  EXPECT_EQ(s().exportBackup().find("\"gst\""), std::string::npos);
  for (const SyncWireItem& item : syncOutgoing(s())) EXPECT_EQ(item.wire.find("\"gst\""), std::string::npos);
  EXPECT_EQ(before, R"({"vehicles":[],"sales":[],"parts":[],"partMoves":[],"jobs":[],"jobParts":[],"appointments":[],"expenses":[],"vendors":[],"purchaseOrders":[],"poLines":[],"enquiries":[],"payments":[],"cares":[],"reminders":[],"profile":{"shopName":"","shopTagline":"","shopPhone":"","shopAddress":"","shopLogo":""}})");
  // Without GST there is no invoice and the month's figures are inactive.
  EXPECT_FALSE(gst::jobInvoice(s(), j));
  EXPECT_FALSE(gst::monthFigures(s(), 2025, 1).active);
  // A GSTIN typed before GSTINs were checked, failing the check, bills as before too.
  s().saveProfile("Old Shop", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "06ABCDE1234F1Z5");
  EXPECT_FALSE(s().gstActive());
  EXPECT_TRUE(billedJob().gst.empty());
  EXPECT_EQ(s().toJson().find("\"gst\""), std::string::npos);
}

TEST_F(GstShopTest, StoredFieldsReadBackAndOddValuesReadAsUnset) {
  const char* doc =
      R"({"parts":[{"id":1,"uid":"a","name":"Tyre","gst":{"hsn":"4011","rate":28}},{"id":2,"uid":"b","name":"X","gst":"junk"}],)"
      R"("jobs":[{"id":1,"uid":"c","status":"delivered","gst":{"invoice_no":"2024-25/0009","invoice_date":"2025-01-05","cancelled":true}}],)"
      R"("profile":{"shopName":"S","shopGstin":"29AABCU9603R1ZJ","gst":{"composition":true,"labour_rate":5,"cancelled":[{"no":"2024-25/0010","date":"2025-01-06"}]}}})";
  open(doc);
  // A missing cess is read as unset (nullopt), not as zero.
  EXPECT_EQ(s().parts().byId(1)->gst, (GstCode{"4011", 28, std::nullopt}));
  // A malformed gst value reads as an empty code rather than failing the load.
  EXPECT_TRUE(s().parts().byId(2)->gst.empty());
  EXPECT_EQ(s().jobs().byId(1)->gst.number, "2024-25/0009");
  EXPECT_TRUE(s().jobs().byId(1)->gst.cancelled);
  EXPECT_TRUE(s().gstSettings().composition);
  EXPECT_EQ(s().gstSettings().labourRate, 5);
  // An absent parts rate falls back to 18, while the stored labour rate of 5 is kept.
  EXPECT_EQ(s().gstSettings().partsRate, 18);
  ASSERT_EQ(s().gstSettings().cancelled.size(), 1u);
  // The series continues past both stored numbers, 0009 on the job and 0010 in the cancelled list,
  // so the next number is 0011.
  EXPECT_EQ(billedJob().gst.number, "2024-25/0011");
  // Written back, only what is set.
  const std::string text = s().toJson();
  // Rates are written back as doubles (28.0), and unset fields such as the cess are left out.
  EXPECT_NE(text.find(R"("gst":{"hsn":"4011","rate":28.0}})"), std::string::npos);
  EXPECT_NE(text.find(R"("gst":{"composition":true,"labour_rate":5.0,"cancelled":[{"no":"2024-25/0010","date":"2025-01-06"}]})"),
            std::string::npos);
}

TEST_F(GstShopTest, BadShopSettingsAreRefusedWithTheReasonAndNothingIsSaved) {
  registerShop();
  const std::string before = s().toJson();
  // The commit counter and the document snapshot together prove that each refusal leaves storage
  // untouched.
  commits = 0;
  struct Case {
    std::string gstin;
    GstSettings settings;
    const char* reason;
  };
  GstSettings rate17;
  rate17.partsRate = 17;
  GstSettings letters;
  letters.labourSac = "SAC1";
  GstSettings longPrefix;
  longPrefix.invoicePrefix = "SHOP1";
  // Each case breaks one thing: a bad GSTIN check character, a rate outside the slabs, letters in
  // the labour SAC code, or a five-character prefix.
  const Case cases[] = {
      {"29AABCU9603R1ZK", {}, "The last character of this GSTIN is not its check character; look for a typing mistake."},
      {kKarnataka, rate17, "The GST rate is 0, 5, 12, 18 or 28 %."},
      {kKarnataka, letters, "An HSN or SAC code has digits only."},
      {kKarnataka, longPrefix, "The invoice prefix has at most 4 characters."},
  };
  for (const Case& c : cases) EXPECT_EQ(s().saveGstProfile(c.gstin, c.settings).reason, c.reason) << c.gstin;
  EXPECT_EQ(commits, 0);
  EXPECT_EQ(s().toJson(), before);
  // Clearing the GSTIN switches GST off; a typed one in small letters is kept in capitals.
  EXPECT_TRUE(s().saveGstProfile("", {}));
  EXPECT_FALSE(s().gstActive());
  // A small-letter GSTIN with a leading space is saved in its normal form.
  EXPECT_TRUE(s().saveGstProfile(" 29aabcu9603r1zj", {}));
  EXPECT_EQ(s().shopGstin(), kKarnataka);
}


TEST_F(GstShopTest, WhatTheCustomerOwesIsTheTaxInvoice) {
  registerShop();
  // The job account is in rupees: 1,300 taxable plus 234 tax gives 1,534.
  const Job job = billedJob();  // 1,300 + 18 %: 1,534
  JobAccount a = jobAccount(s(), job);
  EXPECT_EQ(a.total, 1534);
  EXPECT_EQ(a.tax, 234);
  // Profit leaves the tax out: 1534 - 234 = 1300.
  EXPECT_EQ(a.profit, 1300);  // the tax is not the shop's earning
  ASSERT_TRUE(s().recordJobPayment(job.id, 1300, std::string("cash")));
  a = jobAccount(s(), *s().jobs().byId(job.id));
  // Paying the pre-tax 1,300 leaves the tax of 234 owing, so the job stays unlocked.
  EXPECT_EQ(a.balance, 234);
  EXPECT_FALSE(s().jobLocked(*s().jobs().byId(job.id)));
  ASSERT_TRUE(s().recordJobPayment(job.id, 234, std::string("cash")));
  // The job locks only after the full invoice total is paid.
  EXPECT_TRUE(s().jobLocked(*s().jobs().byId(job.id)));

  // A bought vehicle: the margin's tax is in the price; a consignment sale's
  // buyer owes the agreed price, its commission invoice is the owner's.
  const Vehicle bought = boughtFor(400000);
  sell(bought, 450000);
  // The bought vehicle's price adds the margin tax: 450000 + 18 % of 50000 = 459000.
  EXPECT_EQ(saleAccount(s(), bought.id).price, 459000);
  EXPECT_EQ(saleAccount(s(), bought.id).tax, 9000);
  const Vehicle consigned = boughtFor(0, "consignment");
  sell(consigned, 800000);
  // A consignment buyer owes just the agreed price, because the commission tax is on the owner's
  // invoice.
  EXPECT_EQ(saleAccount(s(), consigned.id).price, 800000);
  // Prices with the tax in them: the bill stays what was asked.
  GstSettings inclusive;
  inclusive.inclusive = true;
  // With inclusive prices, the job total and the sale price stay at what was asked, 1,300 and
  // 450000.
  ASSERT_TRUE(s().saveGstProfile(kKarnataka, inclusive));
  EXPECT_EQ(jobAccount(s(), job).total, 1300);
  EXPECT_EQ(saleAccount(s(), bought.id).price, 450000);
}

// ---- the month's returns ----

TEST_F(GstShopTest, MonthFiguresSplitB2bB2cHsnAndNetPayable) {
  // Two 1,300 jobs are set up, one to the shop's state and one to state 27, plus a bought vehicle
  // sold at a 50000 margin.
  registerShop();
  const Job walkIn = billedJob("Walk-in");         // 1,300 @18 same state
  const Job business = billedJob("Patil Motors");  // the same to Maharashtra
  ASSERT_TRUE(s().setJobInvoiceParty(business.id, kMaharashtra, ""));
  sell(boughtFor(400000), 450000);  // margin 50,000 @18 same state
  // Input credit: a received order from a vendor with a GSTIN in the state.
  Vendor v;
  v.name = "Spares Co";
  // The vendor has a GSTIN in the shop's state, so the input tax it brings is split into central
  // and state heads.
  v.gstin = "29AAGCB7383J1Z4";
  const Vendor vendor = s().addVendor(v);
  PurchaseOrder po;
  po.vendorId = vendor.id;
  const PurchaseOrder order = s().addPO(po);
  POLine pl;
  pl.poId = order.id;
  pl.name = "Oil";
  pl.qty = 10;
  pl.rate = 100;
  s().addPOLine(pl);
  // Receiving the order of 10 x 100 brings 1,000 of purchases in at 18 %, giving 90.00 per head
  // (9000 paise) as input credit.
  ASSERT_TRUE(s().receivePO(order.id));

  const gst::MonthFigures f = gst::monthFigures(s(), 2025, 1);
  ASSERT_TRUE(f.active);
  ASSERT_EQ(f.invoices.size(), 3u);
  // Output taxable is 130000 per job plus 5000000 for the margin.
  EXPECT_EQ(f.output.taxable, 130000 + 130000 + 5000000);
  EXPECT_EQ(f.output.igst, 23400);
  // The central and state heads each hold one job's 11700 plus half the margin tax, 450000.
  EXPECT_EQ(f.output.cgst, 11700 + 450000);
  EXPECT_EQ(f.output.sgst, 11700 + 450000);
  EXPECT_EQ(f.input.cgst, 9000);
  EXPECT_EQ(f.input.sgst, 9000);
  // The net payable tax is output minus input.
  EXPECT_EQ(f.payable.tax(), f.output.tax() - f.input.tax());
  ASSERT_EQ(f.b2cs.size(), 1u);
  EXPECT_EQ(f.b2cs[0].placeOfSupply, "29");
  // The walk-in job and the margin sale share state 29 and rate 18, so they form one consumer row:
  // 5130000 paise, written as 51300.00.
  EXPECT_EQ(f.b2cs[0].taxable, 130000 + 5000000);
  ASSERT_EQ(f.margins.size(), 1u);
  EXPECT_EQ(f.margins[0].margin, 5000000);
  EXPECT_EQ(f.margins[0].tax, 900000);
  // Another month has none of it.
  EXPECT_TRUE(gst::monthFigures(s(), 2025, 2).invoices.empty());

  const auto files = gst::returnCsvFiles(f);
  // The five files come out in this order: b2b, consumer summary, HSN, documents and summary, so
  // the indexes used below rely on it.
  ASSERT_EQ(files.size(), 5u);
  EXPECT_EQ(files[0].name, "b2b.csv");
  // Lines end in CR LF, amounts carry two decimals, and dates are written like 31-Jan-2025.
  EXPECT_EQ(files[0].text,
            "GSTIN/UIN of Recipient,Receiver Name,Invoice Number,Invoice date,Invoice Value,Place Of Supply,Reverse "
            "Charge,Applicable % of Tax Rate,Invoice Type,E-Commerce GSTIN,Rate,Taxable Value,Cess Amount\r\n"
            "27AAPFU0939F1ZV,Patil Motors,2024-25/0002,31-Jan-2025,1534.00,27-Maharashtra,N,,Regular B2B,,18,1300.00,0.00\r\n");
  EXPECT_EQ(files[1].text,
            "Type,Place Of Supply,Applicable % of Tax Rate,Rate,Taxable Value,Cess Amount,E-Commerce GSTIN\r\n"
            "OE,29-Karnataka,,18,51300.00,0.00,\r\n");
  EXPECT_EQ(files[3].text,
            "Nature of Document,Sr. No. From,Sr. No. To,Total Number,Cancelled\r\n"
            "Invoices for outward supply,2024-25/0001,2024-25/0003,3,0\r\n");
  // The HSN summary adds up to the same taxable value as the return.
  EXPECT_NE(files[2].text.find("HSN,Description,UQC,Total Quantity,Total Value,Rate,Taxable Value,Integrated Tax "
                               "Amount,Central Tax Amount,State/UT Tax Amount,Cess Amount\r\n"),
            std::string::npos);
  int64_t hsnTaxable = 0;
  for (const auto& h : f.hsn) hsnTaxable += h.heads.taxable;
  // The HSN rows add up to the output taxable value plus nil-rated supplies.
  EXPECT_EQ(hsnTaxable, f.output.taxable + f.nilRated);
  // The summary's row 6.1 carries 234.00, the same as the inter-state job's IGST.
  EXPECT_NE(files[4].text.find("6.1,Tax payable after input credit,,234.00,"), std::string::npos);
}

}  // namespace
}  // namespace motors
