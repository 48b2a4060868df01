/*
 * Exercises the app's small widgets one behaviour at a time with Qt Test and GoogleTest: a date
 * row and its picker dialog, money and plain number reading, the form sheet's shared field rules,
 * the message bar, stat cards and section cards. Each test builds its widgets on the stack or
 * under a local window and drives them with synthetic key, mouse and wheel events. Results are
 * read back through object names such as "date-text", "money-problem" or "stat-label". Several
 * tests show a window first, because visibility, focus and wheel handling only come into play for
 * shown widgets.
 */
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <QWheelEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app/theme/glow_label.h"
#include "app/theme/icons.h"
#include "app/widgets/date_pick_row.h"
#include "app/widgets/decor.h"
#include "app/widgets/empty_state.h"
#include "app/widgets/form_guards.h"
#include "app/widgets/form_sheet.h"
#include "app/widgets/message_bar.h"
#include "app/widgets/money_field.h"
#include "app/widgets/stat_card.h"
#include "app/widgets/section_card.h"

namespace motors {
namespace {

// Each case builds a fresh row with an empty callback, so only the constructor's date decides the
// text; an empty optional and a default-constructed QDate both fall back to the prompt.
TEST(DatePickRow, ShowsTheDateAsDayMonthYearOrAskForOne) {
  struct Case {
    std::optional<QDate> date;
    QString shown;
  };
  const Case cases[] = {
      {std::nullopt, QString::fromUtf8("Select…")},
      {QDate(2024, 3, 5), "05/03/2024"},
      {QDate(1990, 1, 1), "01/01/1990"},
      {QDate(), QString::fromUtf8("Select…")},  // an invalid date counts as none
  };
  for (const Case& c : cases) {
    DatePickRow row("Due", c.date, {});
    EXPECT_EQ(row.displayText(), c.shown);
    // The painted label is checked as well as displayText(), so the accessor and what the user
    // sees cannot drift apart.
    EXPECT_EQ(row.findChild<QLabel*>("date-text")->text(), c.shown);
  }
}

TEST(DatePickRow, PickerStartsAtTheRowsDateAndOnlyOkReportsIt) {
  // The row is parented to a shown window so the picker dialog has a visible owner to open over.
  QWidget window;
  std::vector<QDate> picked;
  auto* row = new DatePickRow(
      "Due", QDate(2024, 3, 5), [&](const QDate& d) { picked.push_back(d); }, &window);
  window.show();

  // openPicker is called afresh for each round and the QPointer is reassigned each time, so no
  // step relies on a dialog that may already have been closed or deleted.
  QPointer<QDialog> picker = row->openPicker();
  auto* calendar = picker->findChild<QCalendarWidget*>();
  ASSERT_NE(calendar, nullptr);
  EXPECT_EQ(calendar->selectedDate(), QDate(2024, 3, 5));
  // The calendar is bounded from 1 Jan 1990 to 1 Jan 2100 inclusive.
  EXPECT_EQ(calendar->minimumDate(), QDate(1990, 1, 1));
  EXPECT_EQ(calendar->maximumDate(), QDate(2100, 1, 1));
  calendar->setSelectedDate(QDate(2024, 4, 9));
  // Cancel after changing the selection to 9 Apr must not report anything: picked stays empty.
  QTest::mouseClick(picker->findChild<QPushButton*>("date-picker-cancel"), Qt::LeftButton);
  EXPECT_TRUE(picked.empty());

  picker = row->openPicker();
  picker->findChild<QCalendarWidget*>()->setSelectedDate(QDate(2024, 4, 9));
  QTest::mouseClick(picker->findChild<QPushButton*>("date-picker-ok"), Qt::LeftButton);
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0], QDate(2024, 4, 9));
  EXPECT_EQ(row->displayText(), "05/03/2024");  // the owner decides what the row shows

  // With no date set, the picker opens on today's date rather than an invalid one.
  row->setDate(std::nullopt);
  picker = row->openPicker();
  EXPECT_EQ(picker->findChild<QCalendarWidget*>()->selectedDate(), QDate::currentDate());
}

// A sign or a letter stays as typed and is named under the field: an amount
// is never read as some other amount.
TEST(MoneyField, KeepsWhatIsTypedAndNamesASignOrALetter) {
  // Both messages are compared word for word; any change in MoneyField's wording must also be made
  // here and in the workshop form tests.
  const QString sign = QString::fromUtf8("Enter the number without a sign: it cannot be below 0.");
  const QString letters = QString::fromUtf8("Use digits only, with grouping commas and one decimal point.");
  struct Case {
    const char* typed;
    double value;
    QString problem;
  };
  // A case with a problem expects value 0 and the text kept exactly as typed; "5,65,000" uses lakh
  // grouping and still reads as 565000, and empty text reads as 0 with no problem.
  const Case cases[] = {
      {"565000", 565000, {}}, {"5,65,000", 565000, {}}, {"1250.50", 1250.5, {}}, {"", 0, {}},
      {"-1500", 0, sign},     {"-5abc", 0, sign},       {"12a3.5", 0, letters},  {"1.2.3", 0, letters},
  };
  for (const Case& c : cases) {
    // A fresh window for each case keeps the problem label's visibility from carrying over between
    // cases.
    QWidget window;
    auto* field = new MoneyField("Price", false, &window);
    window.show();
    // keyClicks sends real key events, so any filtering the line edit applies to keystrokes is
    // exercised, unlike setText.
    QTest::keyClicks(field->lineEdit(), c.typed);
    if (!c.problem.isEmpty()) EXPECT_EQ(field->text(), QString::fromUtf8(c.typed)) << c.typed;
    EXPECT_DOUBLE_EQ(field->value(), c.value) << c.typed;
    EXPECT_EQ(field->problem(), c.problem) << c.typed;
    auto* shown = field->findChild<QLabel*>("money-problem");
    ASSERT_NE(shown, nullptr);
    // isVisible can only be true because the window was shown; without a problem the label must be
    // hidden.
    EXPECT_EQ(shown->isVisible(), !c.problem.isEmpty()) << c.typed;
    if (!c.problem.isEmpty()) EXPECT_EQ(shown->text(), c.problem);
  }
  // A field that is never shown still parses text set directly, and the surrounding spaces are
  // ignored: " 5,65,000 " reads as 565000.
  MoneyField field("Price");
  field.setText(" 5,65,000 ");
  EXPECT_DOUBLE_EQ(field.value(), 565000);
  EXPECT_EQ(field.findChild<QLabel*>("money-prefix")->text(), QString::fromUtf8("₹"));
}

TEST(ReadNumber, WholeAndDecimalTextsAndWhatIsWrongWithThem) {
  struct Case {
    const char* text;
    bool decimals;
    double value;
    bool ok;
  };
  // With decimals false, "12.5" is refused rather than rounded; a leading plus, the Unicode minus
  // sign, exponent form, a lone "." or "," are refused too. Twelve nines are the largest accepted
  // value; thirteen digits are refused.
  const Case cases[] = {
      {" 1,20,000 ", false, 120000, true}, {"", false, 0, true},       {"12.5", true, 12.5, true},
      {"12.5", false, 0, false},          {"+4", true, 0, false},     {"\u22125", true, 0, false},
      {"5e3", true, 0, false},            {".", true, 0, false},      {",", false, 0, false},
      {"1000000000000", true, 0, false},  {"999999999999", true, 999999999999.0, true},
  };
  for (const Case& c : cases) {
    const NumberReading r = readNumber(QString::fromUtf8(c.text), c.decimals);
    // Every refused text is expected to carry value 0, so a caller never receives part of a
    // number.
    EXPECT_EQ(r.ok(), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(r.value, c.value) << c.text;
  }
}

// Whatever builds a form's fields, the sheet keeps their length, leaves the
// wheel to the page over an unfocused spin box and saves no number with a sign.
TEST(FormSheet, EveryFormGetsLengthsWheelAndNumberChecks) {
  QWidget window;
  window.resize(800, 700);
  window.show();
  // The window is made active so the setFocus calls below take effect and the wheel checks can
  // tell a focused box from an unfocused one.
  QApplication::setActiveWindow(&window);
  auto* note = new QLineEdit;
  auto* box = new QPlainTextEdit;
  auto* spin = new QSpinBox;
  auto* count = new QLineEdit;
  // count is marked as a whole-number input before the sheet is built, so the sheet's save checks
  // include it.
  markNumberInput(count, false);
  int saves = 0;
  // The builder lambda copies the raw widget pointers and hands them to the sheet; the save
  // callback counts its calls so the test can see whether a refused save ever reached it.
  FormSheet* sheet = showFormSheet(
      &window, [=](FormSheet&) { return QList<QWidget*>{note, box, spin, count}; },
      [&](FormSheet&) {
        ++saves;
        return true;
      },
      "Form");
  // Length caps are applied by the sheet to whatever the builder returned: kLineChars for a line
  // edit, kNoteChars for a plain text edit.
  EXPECT_EQ(textCap(note), kLineChars);
  EXPECT_EQ(textCap(box), kNoteChars);

  spin->setValue(5);
  note->setFocus();
  // One notch up (delta 120) over the spin box while the note holds focus; the value staying 5
  // shows the wheel was left to the page.
  QWheelEvent up(QPointF(5, 5), spin->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                 Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(spin, &up);
  EXPECT_EQ(spin->value(), 5);
  // StrongFocus means the wheel no longer gives the box focus; a click or Tab does.
  EXPECT_EQ(spin->focusPolicy(), Qt::StrongFocus);
  // A drop-down a form builds later (a list inside the sheet rebuilt) is no different.
  auto* late = new QComboBox(sheet->body());
  late->addItems({"Pending", "Done"});
  late->show();
  QWheelEvent down(QPointF(5, 5), late->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(late, &down);
  EXPECT_EQ(late->currentIndex(), 0);
  late->setFocus();
  QApplication::sendEvent(late, &down);
  EXPECT_EQ(late->currentIndex(), 1);

  count->setFocus();
  // "-3" in the whole-number field makes trySave fail before the save callback runs: saves stays
  // 0, focus stays on the field and the sheet's bar names the sign.
  QTest::keyClicks(count, "-3");
  EXPECT_FALSE(sheet->trySave());
  EXPECT_EQ(saves, 0);
  EXPECT_TRUE(count->hasFocus());
  ASSERT_NE(MessageBar::current(sheet), nullptr);
  EXPECT_TRUE(MessageBar::current(sheet)->text().contains("without a sign"));
  count->clear();
  QTest::keyClicks(count, "3");
  // With a plain "3" the save reaches the callback exactly once.
  EXPECT_TRUE(sheet->trySave());
  EXPECT_EQ(saves, 1);
}

TEST(MessageBar, ANewMessageReplacesTheOneShown) {
  QWidget window;
  window.resize(600, 400);
  auto* inner = new QWidget(&window);
  window.show();
  // The first call passes an inner child and the second the window itself, yet both return the
  // same bar: one window holds one bar and a later message replaces the text.
  MessageBar* first = MessageBar::show(inner, "Saved");
  MessageBar* second = MessageBar::show(&window, "Could not reach the website");
  EXPECT_EQ(first, second);
  EXPECT_EQ(window.findChildren<MessageBar*>().size(), 1);
  EXPECT_EQ(second->text(), "Could not reach the website");
  EXPECT_TRUE(second->isVisible());
  // 400 − 16 − 1 = 383: a 16-pixel gap above the window's bottom, less one because QRect::bottom()
  // is inclusive.
  EXPECT_EQ(second->geometry().bottom(), 400 - 16 - 1);  // floats above the bottom edge
}

TEST(StatCard, ShowsTheLabelInCapitalsAndTheSubLineOnlyWhenGiven) {
  StatCard card("Stock value", QString::fromUtf8("₹5,65,000"), {}, hudIcon("calendar"), QColor("#6C8CFF"));
  // The card upper-cases its label; fullText keeps the whole upper-cased text even where the
  // painted text is cut.
  EXPECT_EQ(card.findChild<ElidedLabel*>("stat-label")->fullText(), "STOCK VALUE");
  EXPECT_EQ(card.findChild<GlowLabel*>("stat-value")->text(), QString::fromUtf8("₹5,65,000"));
  // Shown so isVisible reflects the sub-line; an empty sub keeps it hidden until setSub gives it
  // text.
  card.show();
  EXPECT_FALSE(card.findChild<QLabel*>("stat-sub")->isVisible());
  card.setSub("3 vehicles");
  EXPECT_TRUE(card.findChild<QLabel*>("stat-sub")->isVisible());
  EXPECT_EQ(card.sub(), "3 vehicles");
}

TEST(StatCard, ALongLabelWrapsToTwoLinesBeforeItIsCutAndACutLabelTellsItAll) {
  struct Case {
    const char* name;
    int width;
    const char* label;
    int lines;
    bool cut;
  };
  // Widths are chosen so "Appointments" fits at 400 px, the medium label breaks once at 230 px,
  // the long label needs more than two lines at 200 px and is cut, and the Tamil label wraps at a
  // space.
  const Case cases[] = {
      {"fits on one line", 400, "Appointments", 1, false},
      {"wraps at a word", 230, "Stock value (owned) this month", 2, false},
      {"too long for two lines", 200, "Stock value of the vehicles owned by the shop this month and the last one", 2,
       true},
      {"Tamil wraps", 260, "இருப்பில் உள்ள வாகனங்கள்", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatCard card(QString::fromUtf8(c.label), "12", {}, hudIcon("car"), QColor("#6C8CFF"));
    // heightForWidth gives the height the card asks for at that width; processEvents lets the
    // label lay out before its text is read.
    card.resize(c.width, card.heightForWidth(c.width));
    card.show();
    QApplication::processEvents();
    auto* label = card.findChild<ElidedLabel*>("stat-label");
    const QString shown = label->text();
    // Lines are counted by the newlines the label inserts: one newline means two lines.
    EXPECT_EQ(shown.count(QLatin1Char('\n')) + 1, c.lines) << shown.toStdString();
    EXPECT_EQ(label->isCut(), c.cut) << shown.toStdString();
    // The tooltip carries the full upper-cased label only when the label is cut; otherwise it is
    // empty.
    EXPECT_EQ(label->toolTip(), c.cut ? QString::fromUtf8(c.label).toUpper() : QString());
    if (!c.cut) {
      // Joining the shown lines with spaces must give back the full text, so wrapping breaks only
      // at spaces and drops nothing.
      EXPECT_EQ(QString(shown).replace(QLatin1Char('\n'), QLatin1Char(' ')), label->fullText());
    }
    // The card is tall enough for every line shown.
    EXPECT_GE(label->height(), label->fontMetrics().lineSpacing() * c.lines - label->fontMetrics().leading());
  }
}

// A card hidden before its window is first shown takes its glow with it: a
// glow left behind showed as a stray rectangle at the top left of the page.
TEST(SectionCard, ACardHiddenBeforeItsWindowShowsLeavesNoGlowBehind) {
  QWidget page;
  page.resize(500, 400);
  // "later" is an unrelated sibling that stays visible throughout, so the checks below can tell it
  // apart from the card's own widgets.
  auto* card = new SectionCard("Online showroom", hudIcon("storefront"), new QLabel("body"), &page);
  auto* other = new QWidget(&page);
  other->setObjectName("later");
  // Hidden before the page is ever shown, so any companion widget the card made must follow that
  // state at the page's first show.
  card->hide();
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  for (QWidget* w : page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w != other) {
      // Every direct child but the sibling must be hidden, including a glow created as a separate
      // child of the page.
      EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
    }
  card->show();
  int shown = 0;
  // After the card is shown, at least two direct children are visible: the card and the sibling,
  // plus the glow when present.
  for (QWidget* w : page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) shown += w->isVisible() ? 1 : 0;
  EXPECT_GE(shown, 2);  // the card, its glow (and the other widget)
}

}  // namespace
}  // namespace motors
