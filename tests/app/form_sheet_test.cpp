/*
 * Drives FormSheet through a miniature form whose builder and save callbacks are handed to
 * showFormSheet. The builder runs on every build and refresh. It creates its widgets on the first
 * run only and returns the ones to show, so typed values survive a refresh. The save callback
 * refuses a blank name through the sheet's message bar. The tests check that a refused save keeps
 * the sheet and its input, that refresh hides and restores fields, where the sheet is drawn, and
 * that the keyboard stays inside it.
 */
#include "app/widgets/form_sheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "app/widgets/message_bar.h"
#include "app/widgets/money_field.h"

namespace motors {
namespace {

// A vehicle form in miniature: a name that must be filled, a price, and a
// checkbox that shows a commission field.
struct Form {
  // QPointer, since the sheet takes these widgets and they go when it is deleted.
  QPointer<QLineEdit> name;
  QPointer<MoneyField> price;
  QPointer<QCheckBox> consignment;
  QPointer<MoneyField> commission;
  // Counts builder runs: one when the sheet opens and one more per refresh.
  int builds = 0;
  int saves = 0;

  FormSheet::FieldBuilder builder() {
    return [this](FormSheet& sheet) {
      ++builds;
      if (!name) {
        name = new QLineEdit;
        price = new MoneyField("Price");
        consignment = new QCheckBox("Consignment");
        commission = new MoneyField("Commission");
        // Toggling the checkbox asks the sheet to rebuild, which calls this builder again.
        QObject::connect(consignment, &QCheckBox::toggled, &sheet, [&sheet] { sheet.refresh(); });
      }
      QList<QWidget*> fields{name, price, consignment};
      if (consignment->isChecked()) fields.append(commission);
      return fields;
    };
  }

  // Returning false keeps the sheet open; returning true lets it emit saved and close.
  FormSheet::SaveAction save() {
    return [this](FormSheet& sheet) {
      ++saves;
      if (name->text().trimmed().isEmpty()) {
        sheet.showMessage("Enter the name");
        return false;
      }
      return true;
    };
  }
};

class FormSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen.resize(800, 600);
    screen.show();
    // The sheet is drawn inside this window, so the window must be exposed first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
  }
  QWidget screen;
  Form form;
};

TEST_F(FormSheetTest, RefusedSaveKeepsTheSheetOpenWithEverythingTyped) {
  QPointer<FormSheet> sheet = showFormSheet(&screen, form.builder(), form.save(), "Add vehicle");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.data()));
  QSignalSpy saved(sheet.data(), &FormSheet::saved);

  // Grouped in the Indian way: 5,65,000 is read as 565000, while the text stays as typed.
  QTest::keyClicks(form.price->lineEdit(), "5,65,000");
  QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);

  ASSERT_FALSE(sheet.isNull());
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(form.saves, 1);
  EXPECT_EQ(saved.count(), 0);
  EXPECT_EQ(form.price->text(), "5,65,000");
  EXPECT_DOUBLE_EQ(form.price->value(), 565000);
  MessageBar* bar = MessageBar::current(sheet.data());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->text(), "Enter the name");
  // The message floats above the sheet, leaving Save uncovered.
  EXPECT_LT(bar->geometry().bottom(), sheet->findChild<QWidget*>("form-sheet-panel")->y());

  QTest::keyClicks(form.name, "Swift VXi");
  QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
  EXPECT_EQ(form.saves, 2);
  EXPECT_EQ(saved.count(), 1);
  // The sheet goes through deleteLater, so pending deletions are flushed before the QPointer is
  // checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(sheet.isNull());  // closed and gone
}

TEST_F(FormSheetTest, RefreshShowsAndHidesFieldsWithoutLosingValues) {
  QPointer<FormSheet> sheet = showFormSheet(&screen, form.builder(), form.save(), "Add vehicle");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.data()));
  EXPECT_FALSE(form.commission->isVisible());

  QTest::keyClicks(form.name, "Activa");
  form.consignment->setChecked(true);
  // Two runs: the opening build plus the refresh caused by the toggle.
  EXPECT_EQ(form.builds, 2);
  ASSERT_TRUE(form.commission->isVisible());
  QTest::keyClicks(form.commission->lineEdit(), "2500");

  form.consignment->setChecked(false);
  EXPECT_FALSE(form.commission->isVisible());
  EXPECT_EQ(form.name->text(), "Activa");
  form.consignment->setChecked(true);
  // Typed as 2500 and shown grouped, so the hidden field kept its value across two refreshes.
  EXPECT_EQ(form.commission->text(), "2,500");  // the same field comes back
}

TEST_F(FormSheetTest, SheetIsDrawnInsideTheWindowOverItAndSitsAtItsBottom) {
  QPointer<FormSheet> sheet = showFormSheet(&screen, form.builder(), form.save(), "Add vehicle");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.data()));
  // No window of its own: without a compositor a translucent window blacks out the desktop.
  EXPECT_FALSE(sheet->isWindow());
  EXPECT_EQ(sheet->window(), &screen);
  EXPECT_EQ(sheet->geometry(), screen.rect());
  QWidget* panel = sheet->findChild<QWidget*>("form-sheet-panel");
  ASSERT_NE(panel, nullptr);
  // QRect::bottom() is y plus height minus 1, so this puts the panel flush with the sheet's lower
  // edge.
  EXPECT_EQ(panel->geometry().bottom(), sheet->height() - 1);
  EXPECT_GT(panel->y(), 0);  // a short form leaves the window above it visible
  EXPECT_EQ(sheet->saveButton()->text(), "Save");

  screen.resize(900, 700);  // the sheet follows its window
  EXPECT_EQ(sheet->geometry(), screen.rect());
  EXPECT_EQ(panel->geometry().bottom(), sheet->height() - 1);

  QTest::keyClick(sheet, Qt::Key_Escape);  // dismissing never saves
  EXPECT_EQ(form.saves, 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(sheet.isNull());
}

TEST_F(FormSheetTest, KeyboardStaysInTheSheetAndEnterSaves) {
  auto* behind = new QLineEdit(&screen);  // a field of the window under the sheet
  behind->show();
  behind->setFocus();
  QPointer<FormSheet> sheet = showFormSheet(&screen, form.builder(), form.save(), "Add vehicle");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.data()));
  ASSERT_EQ(QApplication::focusWidget(), form.name.data());  // the first field takes the typing

  // There are more tabs than fields, so focus has to wrap; every stop must stay inside the sheet.
  for (int i = 0; i < 8; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(sheet->isAncestorOf(QApplication::focusWidget())) << "tab " << i;
  }
  form.name->setFocus();
  QTest::keyClicks(form.name, "Activa");
  QTest::keyClick(form.name, Qt::Key_Return);
  EXPECT_EQ(form.saves, 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(sheet.isNull());
  // The typing and the Return went to the sheet's field, never to the field behind it.
  EXPECT_TRUE(behind->text().isEmpty());
}

}  // namespace
}  // namespace motors
