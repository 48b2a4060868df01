/*
 * Renders each kind of shop paper for records built in the fixture, writes it to a PDF with
 * writePaperPdf, and reads it back through the pdftotext, pdfinfo and pdffonts command-line tools.
 * ShopPapersTest gives each test its own store holding a shop profile, a job with a stocked part,
 * a sold car with two payments, a consigned car and a purchase order. It also pins the language to
 * English and the shop clock to a fixed moment. GstPapersTest adds a GST registration, a customer
 * GSTIN and delivery of the job, so the same job bill prints as a tax invoice. Every test skips
 * where pdftotext is not installed.
 */
#include "app/app_entry.h"
#include "app/papers/shop_papers.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/i18n/i18n.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"

namespace motors {
namespace {

// A small shop with a bill, a sale with two payments, a consignment vehicle and
// a purchase order, rendered to PDF and read back with pdftotext.
class ShopPapersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every check reads the PDF back as text, so without pdftotext the fixture skips before it
    // touches the i18n catalogue or the shop clock; TearDown relies on that order.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "pdftotext missing";
    ASSERT_TRUE(dir.isValid());
    initI18n(&langPrefs);
    setLang(QStringLiteral("en"));
    // A fixed shop clock keeps every date the papers print the same from run to run; the year part
    // of the GST tests' invoice number follows from it.
    setShopClock([] { return LocalDateTime::fromParts(2026, 12, 10, 11, 0); });
    prefs = std::make_shared<MemoryPreferences>();
    // Seeding the store key with an empty JSON object before init gives each test a blank shop to
    // build on.
    prefs->setString(kStoreKey, "{}");
    store.init(prefs);
    // The last argument is the GSTIN that the first test expects on every paper after the label
    // "GSTIN: ".
    store.saveProfile("Sharma Motors", std::string("Cars you can trust"), std::string("9812345678"),
                      std::string("Pataudi Road, Gurugram"), std::string(), std::string("06ABCDE1234F1Z5"));

    Part oil;
    oil.name = "Engine oil";
    oil.stock = 10;
    oil.sellPrice = 450;
    // The part's id ties the job line below to this stock item.
    const int64_t oilId = store.addPart(oil).id;
    Job job;
    job.customerName = "Ishaan Gill";
    job.vehicleReg = "HR26 XY 4321";
    job.labourCharge = 1200;
    job.discount = 100;
    job.paid = 1000;
    jobId = store.addJob(job).id;
    JobPart line;
    line.jobId = jobId;
    line.name = "Engine oil";
    // Two at 450 make the ₹900 parts figure that the bill case expects.
    line.qty = 2;
    line.rate = 450;
    store.addJobPart(line, oilId);

    Vehicle car;
    car.make = "Maruti";
    car.model = "Swift";
    car.regNo = "HR 26 AB 1234";
    carId = store.addVehicle(car).id;
    Sale sale;
    sale.buyerName = "Ram Kumar";
    sale.salePrice = 450000;
    // The third argument, 100,000, and the 50,000 payment below together make the ₹1,50,000
    // figure, leaving ₹3,00,000 of the ₹4,50,000 price; the receipt case expects all three.
    auto sold = store.sellVehicle(carId, sale, 100000);
    // Later tests use saleId, so a refused sale stops the set-up here instead of leaving it unset.
    ASSERT_TRUE(sold);
    saleId = sold->id;
    Payment more;
    more.vehicleId = carId;
    more.amount = 50000;
    store.addPayment(more);

    Vehicle consigned;
    consigned.make = "Honda";
    consigned.model = "City";
    // Only this consignment vehicle gets a custody note; the failure test shows the car sold above
    // is refused one.
    consigned.acqMode = "consignment";
    consigned.sourceName = "Owner Singh";
    consigned.priceFloor = 300000;
    custodyId = store.addVehicle(consigned).id;

    Vendor vendor;
    vendor.name = "Auto Parts Depot";
    vendor.gstin = "07PQRSX9876K1Z2";
    PurchaseOrder po;
    po.vendorId = store.addVendor(vendor).id;
    poId = store.addPO(po).id;
    POLine pl;
    pl.poId = poId;
    pl.name = "Brake pads";
    // Four pads at 1,250 give the ₹5,000 total and its words in the purchase-order case.
    pl.qty = 4;
    pl.rate = 1250;
    store.addPOLine(pl);
  }
  void TearDown() override {
    // A set-up skipped before initI18n leaves the catalogue with another test's preferences.
    if (IsSkipped()) return;
    // Language and clock are process-wide, so they are put back for the tests that run after this
    // one.
    setLang(QStringLiteral("en"));
    setShopClock({});
  }

  // The text of the PDF, one line per printed line.
  QString pdfText(PaperKind kind, int64_t id, PaperWidth width = PaperWidth::A4) {
    // Each call takes a new numbered file name, so a test that renders several papers never reads
    // back an earlier one.
    const QString path = dir.filePath(QStringLiteral("paper-%1.pdf").arg(++files));
    QString error;
    // A failed write is reported but not fatal; the content checks that follow then fail as well.
    EXPECT_TRUE(writePaperPdf(store, kind, id, width, path, &error)) << error.toStdString();
    // -layout keeps the cells of a printed row on one line, and "-" sends the text to standard
    // output for run to collect.
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
  }
  static QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // Waits at most 30 seconds; a tool still running then fails the test, and only what it wrote
    // to standard output so far is returned.
    EXPECT_TRUE(p.waitForFinished(30000));
    return QString::fromUtf8(p.readAllStandardOutput());
  }

  // Holds the language setting that initI18n is given; it lives as long as the fixture, across
  // every setLang in a test.
  MemoryPreferences langPrefs;
  QTemporaryDir dir;
  std::shared_ptr<MemoryPreferences> prefs;
  MotorStore store;
  // Ids of the records SetUp creates, so each test can name the record a paper is for.
  int64_t jobId = 0, carId = 0, saleId = 0, custodyId = 0, poId = 0;
  int files = 0;
};

TEST_F(ShopPapersTest, EachPaperCarriesTheShopItsFiguresAndTheAmountInWords) {
  struct Case {
    PaperKind kind;
    int64_t id;
    QStringList expected;
  };
  const Case cases[] = {
      // Parts 900 + labour 1,200 - discount 100 = 2,000; paid 1,000.
      {PaperKind::JobBill, jobId,
       {"Job card bill", "Ishaan Gill", "HR26 XY 4321", "Engine oil", "₹900", "₹1,200", "₹2,000", "₹1,000",
        "Rupees Two Thousand Only"}},
      {PaperKind::SaleReceipt, saleId,
       {"Sale receipt and delivery note", "Ram Kumar", "HR 26 AB 1234", "Chassis no.", "Engine no.", "₹4,50,000",
        "₹1,50,000", "₹3,00,000", "Rupees Four Lakh Fifty Thousand Only", "Buyer's signature"}},
      {PaperKind::CustodyNote, custodyId,
       {"Custody note", "CONSIGNMENT / CUSTODY AGREEMENT", "Owner Singh", "Honda City"}},
      {PaperKind::PurchaseOrder, poId,
       {"Purchase order", "Auto Parts Depot", "07PQRSX9876K1Z2", "Brake pads", "₹5,000", "Rupees Five Thousand Only"}},
  };
  for (const Case& c : cases) {
    const QString text = pdfText(c.kind, c.id);
    SCOPED_TRACE(text.toStdString());
    // The profile's name, address, phone and GSTIN must head every kind of paper.
    for (const QString& shop : {QStringLiteral("Sharma Motors"), QStringLiteral("Pataudi Road, Gurugram"),
                                QStringLiteral("9812345678"), QStringLiteral("GSTIN: 06ABCDE1234F1Z5")}) {
      EXPECT_TRUE(text.contains(shop)) << shop.toStdString();
    }
    for (const QString& want : c.expected) EXPECT_TRUE(text.contains(want)) << want.toStdString();
  }
}

TEST_F(ShopPapersTest, WithoutAGstinThePaperLeavesTheLineOut) {
  store.saveProfile("Sharma Motors", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::string());
  // With the GSTIN emptied the whole line goes, label included.
  EXPECT_FALSE(pdfText(PaperKind::JobBill, jobId).contains(QStringLiteral("GSTIN")));
}

TEST_F(ShopPapersTest, TheRollIsEightyMillimetresWideAndA4IsA4) {
  const QString a4 = dir.filePath(QStringLiteral("a4.pdf"));
  const QString roll = dir.filePath(QStringLiteral("roll.pdf"));
  QString error;
  ASSERT_TRUE(writePaperPdf(store, PaperKind::JobBill, jobId, PaperWidth::A4, a4, &error));
  ASSERT_TRUE(writePaperPdf(store, PaperKind::JobBill, jobId, PaperWidth::Roll80mm, roll, &error));
  // pdfinfo names a standard page size in brackets after the points, which is what this looks for.
  EXPECT_TRUE(run(QStringLiteral("pdfinfo"), {a4}).contains(QStringLiteral("(A4)")));
  // 80 mm is 226.8 points; the roll is one page as long as its text.
  const QString info = run(QStringLiteral("pdfinfo"), {roll});
  const QRegularExpression size(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"));
  const auto match = size.match(info);
  ASSERT_TRUE(match.hasMatch()) << info.toStdString();
  EXPECT_NEAR(match.captured(1).toDouble(), 226.8, 1.0);
  // A4 is about 841 points tall, so this shows the roll is cut to its text rather than to a full
  // page.
  EXPECT_LT(match.captured(2).toDouble(), 841.0);
  // pdfinfo pads its labels with spaces to one column, so the spacing here must match exactly.
  EXPECT_TRUE(info.contains(QStringLiteral("Pages:           1")));
  EXPECT_TRUE(pdfText(PaperKind::JobBill, jobId, PaperWidth::Roll80mm).contains(QStringLiteral("₹2,000")));
}

TEST_F(ShopPapersTest, AHindiPaperIsInHindiWithADevanagariFontEmbedded) {
  setLang(QStringLiteral("hi"));
  const QString path = dir.filePath(QStringLiteral("hindi.pdf"));
  QString error;
  ASSERT_TRUE(writePaperPdf(store, PaperKind::JobBill, jobId, PaperWidth::A4, path, &error));
  // Read without -layout; the checks only need the words to be present.
  const QString text = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
  EXPECT_TRUE(text.contains(t("Total"))) << text.toStdString();
  // Without this, a catalogue that fell back to English would let the check above pass on an
  // English paper.
  EXPECT_NE(t("Total"), QStringLiteral("Total"));
  // The amount in words stays English, as the bill's legal line.
  EXPECT_TRUE(text.contains(QStringLiteral("Rupees Two Thousand Only")));
  const QString fonts = run(QStringLiteral("pdffonts"), {path});
  // pdffonts lists the fonts embedded in the PDF; a Devanagari one there shows the Hindi was drawn
  // in a font for its script.
  EXPECT_TRUE(fonts.contains(QStringLiteral("Devanagari"))) << fonts.toStdString();
}

TEST_F(ShopPapersTest, AMissingRecordOrAnUnwritableFileIsRefusedWithAMessage) {
  QString error;
  // No job has id 999: the call fails, gives a message and leaves no file behind.
  EXPECT_FALSE(writePaperPdf(store, PaperKind::JobBill, 999, PaperWidth::A4, dir.filePath(QStringLiteral("x.pdf")),
                             &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.pdf"))));
  // A vehicle bought outright has no custody note.
  EXPECT_FALSE(writePaperPdf(store, PaperKind::CustodyNote, carId, PaperWidth::A4,
                             dir.filePath(QStringLiteral("y.pdf")), &error));
  // Cleared so the check below proves that the unwritable path sets a message of its own.
  error.clear();
  EXPECT_FALSE(writePaperPdf(store, PaperKind::JobBill, jobId, PaperWidth::A4,
                             dir.filePath(QStringLiteral("no/such/folder/z.pdf")), &error));
  EXPECT_FALSE(error.isEmpty());
}


// ---- a shop registered for GST ----

class GstPapersTest : public ShopPapersTest {
 protected:
  void SetUp() override {
    // GTEST_SKIP in the base set-up returns only from that function, so the skip is checked here
    // before GST is added to a store that was never built.
    ShopPapersTest::SetUp();
    if (IsSkipped()) return;
    // The shop's GSTIN starts 29 and the customer's 27, two different states, so the job becomes
    // an interstate supply taxed with IGST; each step must succeed or every GST test stops here.
    ASSERT_TRUE(store.saveGstProfile("29AABCU9603R1ZJ", GstSettings{}));
    ASSERT_TRUE(store.setJobInvoiceParty(jobId, "27AAPFU0939F1ZV", ""));
    ASSERT_TRUE(store.deliverJob(jobId));
  }
};

TEST_F(GstPapersTest, TheJobBillBecomesATaxInvoiceWithEveryFieldTheRulesAsk) {
  // The 100 discount splits in proportion: parts 900 - 42.86 = 857.14 and labour 1,200 - 57.14 =
  // 1,142.86; at 18% each they give 154.29 and 205.71, which add to 360 on top of the 2,000.
  const QString text = pdfText(PaperKind::JobBill, jobId);
  SCOPED_TRACE(text.toStdString());
  // Parts 900 and labour 1,200 less 100 before tax: 2,000 taxable; IGST to
  // Maharashtra 154.29 + 205.71.
  for (const char* want : {"Tax invoice", "2026-27/0001", "GSTIN: 29AABCU9603R1ZJ", "27AAPFU0939F1ZV", "27-Maharashtra",
                           "29-Karnataka", "9987", "Taxable value", "IGST", "₹154.29", "₹205.71", "₹360",
                           "₹2,000", "₹2,360", "Authorised signatory", "Customer's signature"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(want))) << want;
  // Neither the CGST split nor the plain bill heading may appear once the job is a tax invoice.
  EXPECT_FALSE(text.contains(QStringLiteral("CGST")));
  EXPECT_FALSE(text.contains(QStringLiteral("Job card bill")));
}

TEST_F(GstPapersTest, AUsedVehicleSaleSaysItIsTaxedOnTheMarginAndACompositionShopGivesABillOfSupply) {
  QString text = pdfText(PaperKind::SaleReceipt, saleId);
  // The used-car sale is marked as taxed on the margin only.
  EXPECT_TRUE(text.contains(QStringLiteral("Tax on the margin — input credit not taken"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("8703")));
  // Unlike the interstate job bill, the sale is expected to show CGST.
  EXPECT_TRUE(text.contains(QStringLiteral("CGST")));
  GstSettings composition;
  composition.composition = true;
  // The same job is rendered again under a composition registration.
  ASSERT_TRUE(store.saveGstProfile("29AABCU9603R1ZJ", composition));
  text = pdfText(PaperKind::JobBill, jobId);
  EXPECT_TRUE(text.contains(QStringLiteral("Bill of supply"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("not eligible to collect tax")));
  // A bill of supply adds no tax, so no IGST appears and the total stays at the untaxed ₹2,000.
  EXPECT_FALSE(text.contains(QStringLiteral("IGST")));
  EXPECT_TRUE(text.contains(QStringLiteral("₹2,000")));
}

TEST_F(GstPapersTest, HindiAndTamilTaxInvoicesRenderInTheirScripts) {
  struct Case {
    const char* lang;
    const char* font;
  } cases[] = {{"hi", "Devanagari"}, {"ta", "Tamil"}};
  // Each language is set in turn; TearDown puts English back.
  for (const Case& c : cases) {
    setLang(QString::fromLatin1(c.lang));
    const QString path = dir.filePath(QStringLiteral("gst-%1.pdf").arg(QLatin1String(c.lang)));
    QString error;
    ASSERT_TRUE(writePaperPdf(store, PaperKind::JobBill, jobId, PaperWidth::A4, path, &error)) << error.toStdString();
    // Text pulled back out of a PDF does not keep Tamil's reordered vowel
    // signs: the paper's own text says what it prints, the PDF that it printed.
    const QString text = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    // The invoice number is digits and punctuation, which come back out of the PDF unchanged in
    // either script.
    EXPECT_TRUE(text.contains(QStringLiteral("2026-27/0001"))) << c.lang;
    // The paper's HTML, built from the same arguments, keeps each label's characters in order, so
    // the translated labels are checked there.
    const std::optional<QString> html = paperHtml(store, PaperKind::JobBill, jobId, PaperWidth::A4, &error);
    ASSERT_TRUE(html);
    // Proves the catalogue really translates, so the label checks below are not passing on
    // English.
    EXPECT_NE(t("Tax invoice"), QStringLiteral("Tax invoice")) << c.lang;
    for (const char* label : {"Tax invoice", "Place of supply", "Taxable value", "Authorised signatory"})
      EXPECT_TRUE(html->contains(t(label))) << c.lang << " " << label;
    // The PDF must embed a font named for the script.
    EXPECT_TRUE(run(QStringLiteral("pdffonts"), {path}).contains(QLatin1String(c.font))) << c.lang;
  }
}

}  // namespace
}  // namespace motors
