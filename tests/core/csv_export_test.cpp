/*
 * Checks the CSV export end to end. csvExport builds named files from a shop set up in the
 * fixture, and parseCsv reads each file back strictly, so quoting, line ends and the leading byte
 * order mark are checked along with the values. The fixture adds one sold vehicle with two
 * payments, two expenses a day apart across a year end, and one part, which the range cases then
 * filter. Field and number formatting are checked on their own. writeCsvFiles is checked writing
 * into a folder twice, then failing under a path that runs through a file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/export/csv_export.h"
#include "core/platform/files.h"
#include "core/platform/system.h"
#include "shop_fixture.h"

namespace motors {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// A strict reader of RFC 4180 text, as a spreadsheet program reads it.
Rows parseCsv(const std::string& text) {
  // Every file must start with the UTF-8 byte order mark, and reading starts just after it.
  const std::string bom = "\xEF\xBB\xBF";
  EXPECT_EQ(text.rfind(bom, 0), 0u) << "no byte order mark";
  // Starts with one open row. Each CR LF closes it and opens the next, so a well-formed file
  // leaves one empty row at the end, which is dropped after the loop.
  Rows rows(1);
  std::string field;
  bool quoted = false, wasQuoted = false;
  for (size_t i = bom.size(); i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes a doubled quote is one literal quote, and any other quote ends the quoted
      // part. Commas, CR and LF stay in the field here, which is how a note with a line break
      // survives.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field.push_back('"');
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field.push_back(c);
      }
    } else if (c == '"') {
      // A quote may only open a field. wasQuoted remembers that one did, so an empty quoted field
      // left without a line end is still caught after the loop.
      EXPECT_TRUE(field.empty()) << "quote inside an unquoted field";
      quoted = wasQuoted = true;
    } else if (c == ',') {
      rows.back().push_back(field);
      field.clear();
      wasQuoted = false;
    } else if (c == '\r') {
      // A CR must be followed by LF. A CR as the last byte reads the terminating null of
      // std::string and fails this check.
      EXPECT_EQ(text[i + 1], '\n');
      rows.back().push_back(field);
      field.clear();
      wasQuoted = false;
      rows.emplace_back();
      ++i;
    } else {
      EXPECT_NE(c, '\n') << "bare line feed";
      field.push_back(c);
    }
  }
  EXPECT_FALSE(quoted);
  // The text must end on a CR LF, with no quote left open and no field begun after the last line
  // end.
  EXPECT_TRUE(field.empty() && !wasQuoted);
  rows.pop_back();  // after the last CR LF
  return rows;
}

// Throws when the export has no file of that name, and gtest reports the exception as a failure of
// the test.
const CsvFile& fileNamed(const std::vector<CsvFile>& files, const std::string& name) {
  for (const CsvFile& f : files)
    if (f.name == name) return f;
  throw std::runtime_error("no file " + name);
}

class CsvExportTest : public ShopTest {
 protected:
  void SetUp() override {
    ShopTest::SetUp();
    Vehicle v;
    v.make = "Maruti";
    v.model = "Swift";
    v.regNo = "HR 26 AB 1234";
    v.askPrice = 450000;
    const int64_t vid = s().addVehicle(v).id;
    Sale sale;
    sale.buyerName = "राम कुमार";
    sale.buyerContact = "9812345678";
    sale.saleDate = LocalDateTime::fromParts(2025, 1, 20);
    sale.salePrice = 450000;
    // The third argument is the payment taken with the sale. With the later 50000.5 it gives paid
    // 150000.50 and balance 450000 - 150000.50 = 299999.50 in the sales row.
    ASSERT_TRUE(s().sellVehicle(vid, sale, 100000));
    Payment later;
    later.vehicleId = vid;
    later.amount = 50000.5;
    later.onDate = LocalDateTime::fromParts(2025, 2, 2);
    // The note holds a comma, quotes and a line feed, and each of them needs quoting.
    later.note = "cheque, \"HDFC\"\nsecond line";
    s().addPayment(later);

    Expense rent;
    rent.category = "rent";
    rent.amount = 15000;
    rent.onDate = LocalDateTime::fromParts(2025, 1, 5);
    rent.note = "=HYPERLINK(\"http://x\")";
    s().addExpense(rent);
    Expense old = rent;
    // The same expense dated one day earlier, in the year before, so the range cases can tell the
    // two apart.
    old.onDate = LocalDateTime::fromParts(2024, 12, 31);
    old.note = "December";
    s().addExpense(old);

    Part oil;
    oil.name = "Engine oil, 1 L";
    oil.stock = 2;
    oil.reorderLevel = 5;
    oil.costPrice = 310;
    // Stock 2 at cost 310 gives the value 620, and the stock sits under its reorder level of 5.
    s().addPart(oil);
  }
};

TEST_F(CsvExportTest, FilesReadBackWithTheirColumnsScriptsAndQuoting) {
  // An empty range exports everything.
  const auto files = csvExport(s(), CsvRange{});
  std::vector<std::string> names;
  for (const CsvFile& f : files) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"sales.csv", "payments.csv", "job_bills.csv", "expenses.csv",
                                             "purchase_orders.csv", "parts_stock.csv"}));

  const Rows sales = parseCsv(fileNamed(files, "sales.csv").text);
  ASSERT_EQ(sales.size(), 2u);
  EXPECT_EQ(sales[0][0], "Sale date");
  // Every row has as many fields as the header.
  for (const auto& row : sales) EXPECT_EQ(row.size(), sales[0].size());
  EXPECT_EQ(sales[1][0], "2025-01-20");
  EXPECT_EQ(sales[1][2], "HR 26 AB 1234");
  EXPECT_EQ(sales[1][3], "राम कुमार");
  EXPECT_EQ(sales[1][5], "450000");
  EXPECT_EQ(sales[1][8], "150000.50");   // paid: first payment and the later one
  EXPECT_EQ(sales[1][9], "299999.50");   // balance

  const Rows payments = parseCsv(fileNamed(files, "payments.csv").text);
  ASSERT_EQ(payments.size(), 3u);
  EXPECT_EQ(payments[2][6], "cheque, \"HDFC\"\nsecond line");

  const Rows expenses = parseCsv(fileNamed(files, "expenses.csv").text);
  ASSERT_EQ(expenses.size(), 3u);
  // A note that a spreadsheet would run as a formula stays text.
  EXPECT_EQ(expenses[1][3], "'=HYPERLINK(\"http://x\")");

  const Rows parts = parseCsv(fileNamed(files, "parts_stock.csv").text);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[1][1], "Engine oil, 1 L");
  EXPECT_EQ(parts[1][9], "620");
  EXPECT_EQ(parts[1][11], "yes");
}

TEST_F(CsvExportTest, ARangeKeepsTheDatedRowsOfItsDaysOnly) {
  struct RangeCase {
    CsvRange range;
    size_t expenses;
    size_t payments;
  };
  const LocalDateTime jan1 = LocalDateTime::fromParts(2025, 1, 1);
  const LocalDateTime jan31 = LocalDateTime::fromParts(2025, 1, 31, 23, 59);
  // The payment taken with the sale counts in January, the later payment falls on 2 February, the
  // rent on 5 January and the older expense on 31 December 2024.
  const RangeCase cases[] = {
      {{jan1, jan31}, 1, 1},
      {{std::nullopt, jan31}, 2, 1},
      {{LocalDateTime::fromParts(2025, 2, 2), std::nullopt}, 0, 1},  // both ends count
      {{LocalDateTime::fromParts(2024, 12, 31), LocalDateTime::fromParts(2024, 12, 31)}, 1, 0},
  };
  for (const RangeCase& c : cases) {
    const auto files = csvExport(s(), c.range);
    // size() - 1 leaves out the header row.
    EXPECT_EQ(parseCsv(fileNamed(files, "expenses.csv").text).size() - 1, c.expenses);
    EXPECT_EQ(parseCsv(fileNamed(files, "payments.csv").text).size() - 1, c.payments);
    // The stock is as it stands, whatever the range.
    EXPECT_EQ(parseCsv(fileNamed(files, "parts_stock.csv").text).size() - 1, 1u);
  }
}

// Quoting is added only for a comma, a quote or a leading space. A leading - or @ gets an
// apostrophe instead, as the = note does. Fractions print with two places, and a tiny negative
// prints as 0.
TEST(CsvField, QuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(csvField("plain"), "plain");
  EXPECT_EQ(csvField("a,b"), "\"a,b\"");
  EXPECT_EQ(csvField("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(csvField(" padded"), "\" padded\"");
  EXPECT_EQ(csvField("-5 off"), "'-5 off");
  EXPECT_EQ(csvField("@sum"), "'@sum");
  EXPECT_EQ(csvNumber(-0.001), "0");
  EXPECT_EQ(csvNumber(1234.5), "1234.50");
}

TEST_F(CsvExportTest, WritingIntoAFileInsteadOfAFolderFailsWithAMessage) {
  // The folder name carries the process id, so runs side by side do not share it.
  const auto dir = std::filesystem::temp_directory_path() / ("csv-" + std::to_string(platform::currentProcessId()));
  std::filesystem::remove_all(dir);
  std::string error;
  // A second export into the same folder replaces the first one's files.
  for (int round = 0; round < 2; ++round)
    ASSERT_TRUE(writeCsvFiles(csvExport(s(), CsvRange{}), platform::fromPath(dir), &error)) << error;
  {
    // Closed before the folder goes: Windows deletes no file that is open.
    std::ifstream in(dir / "sales.csv", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(parseCsv(text.str()).size(), 2u);
  }

  // sales.csv is a file, so no folder can be made under it.
  const auto blocked = dir / "sales.csv" / "inside";
  EXPECT_FALSE(writeCsvFiles(csvExport(s(), CsvRange{}), platform::fromPath(blocked), &error));
  EXPECT_NE(error.find("could not make the folder"), std::string::npos) << error;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace motors
