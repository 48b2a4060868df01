// Start trip and End trip on the vehicle card, and the trip register page,
// driven through the real widgets and checked in the store and the files.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/screens/trip_register_screen.h"
#include "app/screens/vehicles_screen.h"
#include "app/widgets/date_pick_row.h"
#include "app/widgets/form_sheet.h"
#include "core/vehicles/custody.h"
#include "vehicles_tab_fixture.h"

namespace motors {
namespace {

// Adds helpers to the vehicles-tab fixture for finding a car in stock, reading a card's menu keys,
// saving a sheet and reading table rows.
class TripRegisterTest : public VehiclesTabTest {
 protected:
  // The demo shop's first vehicle in stock, its km set to a known reading.
  int64_t carInStock() {
    // Takes the first vehicle in store order whose inStock() is true. It saves a copy with km
    // 41000 and registration KA05MN4321 and returns the original's id. The copy keeps that id, so
    // later lookups see the new reading. The result is 0 when nothing is in stock, which callers
    // check with ASSERT_NE.
    for (const Vehicle& v : store().vehicles())
      if (v.inStock()) {
        Vehicle c = v;
        c.km = 41000;
        c.regNo = "KA05MN4321";
        store().saveVehicle(c);
        return v.id;
      }
    return 0;
  }
  QStringList menuActions(int64_t id) {
    QStringList out;
    // Only the action keys are kept, in menu order, as menuEntries builds them from the store's
    // current state.
    for (const VehicleMenuEntry& e : VehiclesScreen::menuEntries(store(), *store().vehicleById(id))) out << e.action;
    return out;
  }
  void save(FormSheet* s) {
    // Clicks Save instead of pressing Enter. pump() then lets validation, store writes and the
    // sheet's closing run before the caller checks errors or whether the sheet is gone.
    QTest::mouseClick(s->saveButton(), Qt::LeftButton);
    pump();
  }
  static QStringList rowOf(QTableWidget* table, int row) {
    QStringList out;
    // A cell with no item gives an empty string instead of dereferencing null. Each row therefore
    // has columnCount entries and compares as a whole.
    for (int c = 0; c < table->columnCount(); ++c) out << (table->item(row, c) ? table->item(row, c)->text() : QString());
    return out;
  }
};

TEST_F(TripRegisterTest, ATestDriveStartedAndEndedOnTheCardMovesTheKilometresAndRefusesBadReadings) {
  // Walks the whole trip flow through the card. Start is offered only while no trip is open, each
  // refused save leaves the store without a trip, and ending records the distance and raises the
  // vehicle's km.
  openVehicles();
  const int64_t car = carInStock();
  ASSERT_NE(car, 0);
  pump();
  EXPECT_TRUE(menuActions(car).contains(QStringLiteral("startTrip")));
  EXPECT_FALSE(menuActions(car).contains(QStringLiteral("endTrip")));

  pick(car, "startTrip");
  FormSheet* start = sheet("startTrip");
  ASSERT_NE(start, nullptr);
  // A test drive asks for the customer; Other asks what for instead.
  EXPECT_TRUE(start->findChild<QLineEdit*>("trip.customer")->isVisibleTo(start));
  EXPECT_FALSE(start->findChild<QLineEdit*>("trip.note")->isVisibleTo(start));
  // The odometer field is pre-filled from the 41000 km that carInStock saved.
  EXPECT_EQ(edit(start, "trip.odometerOut")->text(), QStringLiteral("41000"));
  type(start, "trip.driver", "Suresh");
  type(start, "trip.licence", "KA0120190001234");
  save(start);
  // Driver and licence are filled but the customer is not, so the save is refused, the message
  // sits at the customer field and the sheet stays open.
  EXPECT_EQ(errorOf(start, "trip.customer"), QStringLiteral("Enter the customer's name for a test drive."));
  type(start, "trip.customer", "Anil Rao");
  // 40000 is below the stored 41000, so the second refusal lands at the odometer. Neither refusal
  // created a trip.
  type(start, "trip.odometerOut", "40000");
  save(start);
  EXPECT_EQ(errorOf(start, "trip.odometerOut"), QStringLiteral("The odometer reading is below the vehicle's last reading."));
  EXPECT_TRUE(store().trips().empty());
  // A reading equal to the last one is accepted: the sheet closes and one trip holds the customer.
  type(start, "trip.odometerOut", "41000");
  save(start);
  EXPECT_EQ(sheet("startTrip"), nullptr);
  ASSERT_EQ(store().trips().size(), 1u);
  EXPECT_EQ(store().trips()[0].customer, "Anil Rao");
  EXPECT_TRUE(menuActions(car).contains(QStringLiteral("endTrip")));
  EXPECT_FALSE(menuActions(car).contains(QStringLiteral("startTrip")));
  // The card says so at once.
  auto* out = cardOf(car)->findChild<QLabel*>("register");
  ASSERT_NE(out, nullptr);
  // The register label appears on the card without reopening the screen, carrying the trip's time
  // out.
  EXPECT_EQ(out->text(), QStringLiteral("Out on a trip since 31 Jan 2025 10:00"));

  pick(car, "endTrip");
  FormSheet* end = sheet("endTrip");
  ASSERT_NE(end, nullptr);
  // 40990 is below the odometer out of 41000, so the end is refused and the trip stays open.
  type(end, "trip.odometerIn", "40990");
  save(end);
  EXPECT_EQ(errorOf(end, "trip.odometerIn"), QStringLiteral("The odometer in cannot be below the odometer out."));
  EXPECT_TRUE(store().trips()[0].open());
  // The thousands separator is accepted. "41,012" gives 41012, the distance is 41012 − 41000 = 12,
  // and the vehicle's km becomes 41012. With no open trip the register label leaves the card.
  type(end, "trip.odometerIn", "41,012");
  save(end);
  EXPECT_EQ(sheet("endTrip"), nullptr);
  EXPECT_EQ(store().trips()[0].distance(), 12);
  EXPECT_EQ(store().vehicleById(car)->km, 41012);
  EXPECT_EQ(cardOf(car)->findChild<QLabel*>("register"), nullptr);
}

TEST_F(TripRegisterTest, TheRegisterPageFiltersAndWritesItsCsvAndPdfInTheRegistersColumns) {
  // Builds two trips straight through the store: one ended in December 2024 and one still open
  // from January 2025. It then checks the register table, its two filters, live refresh and both
  // exports.
  const int64_t car = carInStock();
  int64_t other = 0;
  for (const Vehicle& v : store().vehicles())
    if (v.inStock() && v.id != car) other = v.id;
  ASSERT_NE(other, 0);
  // Only the purpose "other" gets a note, in line with the form, where Other asks what the trip is
  // for.
  auto out = [](int64_t km, LocalDateTime at, const char* purpose) {
    TripStart s;
    s.purpose = purpose;
    s.driver = "Suresh";
    s.licence = "DL-1";
    s.customer = "Anil";
    if (std::string(purpose) == "other") s.note = "RTO";
    s.odometer = km;
    s.timeOut = at;
    return s;
  };
  const LocalDateTime dec = LocalDateTime::fromParts(2024, 12, 20, 11, 0);
  ASSERT_TRUE(store().startTrip(car, out(41000, dec, "test_drive")).ok());
  // Ends one hour later (3600 × 1,000,000 µs). That gives time in 12:00 and 41015 − 41000 = 15 km.
  ASSERT_TRUE(store().endTrip(car, 41015, dec.addMicros(3600LL * 1000000)).ok());
  // The second trip starts at the vehicle's own km (0 if unset), so it is not refused as below the
  // last reading.
  const int64_t otherKm = store().vehicleById(other)->km.value_or(0);
  ASSERT_TRUE(store().startTrip(other, out(otherKm, LocalDateTime::fromParts(2025, 1, 30, 9, 5), "repair")).ok());

  auto* page = new TripRegisterScreen(*ctx);
  screen.reset(page);
  page->resize(1200, 700);
  page->show();
  QTableWidget* table = page->table();
  ASSERT_EQ(table->rowCount(), 2);
  QStringList headers;
  for (int c = 0; c < table->columnCount(); ++c) headers << table->horizontalHeaderItem(c)->text();
  EXPECT_EQ(headers, (QStringList{"Serial", "Date", "Registration no.", "Purpose", "Driver", "Licence", "Time out",
                                  "Time in", "Odometer out", "Odometer in", "Km"}));
  // The open trip first.
  EXPECT_EQ(rowOf(table, 0)[7], QStringLiteral("Out"));
  // Row 1 is the December trip. The driver is shown with the customer in brackets, and Km is 15.
  EXPECT_EQ(rowOf(table, 1), (QStringList{"1", "2024-12-20", "KA05MN4321", "Test drive", "Suresh (Anil)", "DL-1",
                                          "11:00", "12:00", "41000", "41015", "15"}));

  auto* month = page->findChild<QComboBox*>("tripRegister.month");
  auto* vehicle = page->findChild<QComboBox*>("tripRegister.vehicle");
  EXPECT_FALSE(month->accessibleName().isEmpty());
  EXPECT_FALSE(vehicle->accessibleName().isEmpty());
  // The month filter alone leaves only the December trip. Index 0 is then restored so the vehicle
  // filter is checked on its own.
  month->setCurrentIndex(month->findText(QStringLiteral("2024-12")));
  ASSERT_EQ(table->rowCount(), 1);
  EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("1"));
  month->setCurrentIndex(0);
  // Vehicle entries carry the vehicle id as qlonglong data, so the row is found by id rather than
  // by text.
  vehicle->setCurrentIndex(vehicle->findData(QVariant::fromValue<qlonglong>(other)));
  ASSERT_EQ(table->rowCount(), 1);
  EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("2"));
  vehicle->setCurrentIndex(0);

  // A change in the store shows at once: the open trip ends.
  ASSERT_TRUE(store().endTrip(other, otherKm + 4, LocalDateTime::fromParts(2025, 1, 30, 10, 0)).ok());
  pump();
  EXPECT_EQ(rowOf(table, 0)[10], QStringLiteral("4"));

  QTemporaryDir dir;
  QString asked;
  // Replaces the save dialog with one that returns the suggested name inside the temporary
  // directory, so each export writes there without a dialog.
  platformDialogs().saveFile = [&](QWidget*, const QString&, const QString& name) {
    asked = name;
    return dir.filePath(name);
  };
  QTest::mouseClick(page->findChild<QPushButton*>("tripRegister.csv"), Qt::LeftButton);
  QFile csv(dir.filePath("trip-register.csv"));
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  // lines[0] is the header and lines[2] the December trip. In the CSV the column is "Registration"
  // and the driver appears without the customer.
  const QList<QByteArray> lines = csv.readAll().split('\n');
  ASSERT_GE(lines.size(), 3);
  EXPECT_TRUE(lines[0].contains("Serial,Date,Registration,Purpose,Driver,Licence,Time out,Time in,Odometer out,"
                                "Odometer in,Km"));
  EXPECT_TRUE(lines[2].startsWith("1,2024-12-20,KA05MN4321,Test drive,Suresh,DL-1,11:00,12:00,41000,41015,15"))
      << lines[2].toStdString();

  QTest::mouseClick(page->findChild<QPushButton*>("tripRegister.pdf"), Qt::LeftButton);
  const QString pdf = dir.filePath("trip-register.pdf");
  ASSERT_TRUE(QFile::exists(pdf));
  // The PDF's existence is always checked. Its text is only read when pdftotext is on the PATH;
  // otherwise the rest of the test is skipped.
  const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  QProcess p;
  p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  // The columns in the register's order, and the drive in them.
  int at = 0;
  for (const char* head : {"Serial", "Date", "Registration", "Purpose", "Driver", "Licence", "Time out", "Time in",
                           "Odometer out", "Odometer in", "Km"}) {
    // Each header is searched from the previous match, so all of them must appear in order. A
    // missing one leaves at unchanged, so later headers are still checked.
    const int next = text.indexOf(QLatin1String(head), at);
    EXPECT_GE(next, at) << head << "\n" << text.toStdString();
    at = next < 0 ? at : next;
  }
  EXPECT_TRUE(text.contains(QStringLiteral("KA05MN4321"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("41015"))) << text.toStdString();
}

TEST_F(TripRegisterTest, ReportedDatesPickedInThePapersShowOnTheCardAndTheCustodyNote) {
  // Picks a reported date through the papers sheet's date row on a consigned vehicle in stock.
  openVehicles();
  int64_t consigned = 0;
  for (const Vehicle& v : store().vehicles())
    if (v.isConsignment() && v.inStock()) consigned = v.id;
  ASSERT_NE(consigned, 0);
  pick(consigned, "papers");
  FormSheet* papers = sheet("papers");
  ASSERT_NE(papers, nullptr);
  auto* row = papers->findChild<DatePickRow*>("papers.receiptReported");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->accessibleName(), QStringLiteral("Receipt from owner reported on"));
  // Accepting the picker stores the date at once. The delivery date stays unset.
  auto* picker = static_cast<DatePickerDialog*>(row->openPicker());
  picker->calendar()->setSelectedDate(QDate(2025, 1, 20));
  picker->accept();
  pump();
  EXPECT_EQ(store().vehicleById(consigned)->receiptReportedOn, LocalDateTime::fromParts(2025, 1, 20));
  EXPECT_FALSE(store().vehicleById(consigned)->deliveryReportedOn.has_value());
  // Rejecting the sheet afterwards does not undo the saved date, and the card's register label
  // shows it.
  papers->reject();
  pump();
  auto* line = cardOf(consigned)->findChild<QLabel*>("register");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), QStringLiteral("Receipt from owner reported on: 20 Jan 2025"));
  const std::string note =
      custodyNoteText(store(), *store().vehicleById(consigned), LocalDateTime::now(), [](const std::string& s) { return s; });
  EXPECT_NE(note.find("Receipt from owner reported on: 20 Jan 2025"), std::string::npos) << note;
}

}  // namespace
}  // namespace motors
