// Amounts in forms read with Indian grouping while they are typed, and the
// caret stays after the digit it was after.
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "app/widgets/money_field.h"

namespace motors {
namespace {

// Each case types into a fresh field and checks the shown text, the parsed value and a caret at
// the end; Indian grouping puts the first comma after three digits, then every two, e.g. 12345678
// becomes 1,23,45,678.
TEST(MoneyFieldGrouping, WholeRupeesAreGroupedAsTyped) {
  struct Case {
    const char* typed;
    const char* shown;
    double value;
  };
  const Case cases[] = {
      {"4", "4", 4},
      {"4500", "4,500", 4500},
      {"450000", "4,50,000", 450000},
      {"12345678", "1,23,45,678", 12345678},
      {"1234.56", "1,234.56", 1234.56},
      {"4,5,0,0", "4,500", 4500},  // commas typed in odd places are put right
      {".5", ".5", 0.5},
  };
  for (const Case& c : cases) {
    MoneyField field(QStringLiteral("Price"));
    QTest::keyClicks(field.lineEdit(), QString::fromLatin1(c.typed));
    EXPECT_EQ(field.text(), QString::fromLatin1(c.shown)) << c.typed;
    EXPECT_DOUBLE_EQ(field.value(), c.value) << c.typed;
    EXPECT_EQ(field.lineEdit()->cursorPosition(), field.text().size()) << c.typed;
  }
}

TEST(MoneyFieldGrouping, EditsInTheMiddleKeepTheCaretAfterTheSameDigit) {
  MoneyField field(QStringLiteral("Price"));
  QLineEdit* edit = field.lineEdit();
  // setText goes through the same grouping as typing.
  field.setText(QStringLiteral("450000"));
  EXPECT_EQ(field.text(), QStringLiteral("4,50,000"));
  EXPECT_DOUBLE_EQ(field.value(), 450000);

  // Inserting 9 after the 5 gives the digits 4590000, regrouped to 45,90,000; the caret follows
  // the 9 to position 4 though a comma moved before it.
  edit->setCursorPosition(3);  // 4,5|0,000
  QTest::keyClick(edit, Qt::Key_9);
  EXPECT_EQ(field.text(), QStringLiteral("45,90,000"));
  EXPECT_EQ(edit->cursorPosition(), 4);  // 45,9|0,000
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(field.text(), QStringLiteral("4,50,000"));
  EXPECT_EQ(edit->cursorPosition(), 3);

  edit->end(false);
  // Three backspaces from the end remove three zeros: 450000 becomes 450, too short for a comma.
  for (int i = 0; i < 3; ++i) QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(field.text(), QStringLiteral("450"));
  QTest::keyClick(edit, Qt::Key_Home);
  QTest::keyClick(edit, Qt::Key_1);
  EXPECT_EQ(field.text(), QStringLiteral("1,450"));
  EXPECT_EQ(edit->cursorPosition(), 1);
  // Empty text reads back as value 0.
  field.setText(QString());
  EXPECT_EQ(field.text(), QString());
  EXPECT_DOUBLE_EQ(field.value(), 0);
}

}  // namespace
}  // namespace motors
