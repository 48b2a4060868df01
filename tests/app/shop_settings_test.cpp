/*
 * Drives the shop settings sheet and the image picker it uses, with the platform's open-image
 * dialog replaced by a stub that returns a set path and counts its calls. ImagePickTest checks
 * pickImageBase64 on its own: a file's bytes come back as one line of standard base64, a cancel
 * gives nothing, and an unreadable file gives nothing plus one debug-log line. ShopSettingsTest
 * opens the sheet over a shown window, on a store with a known profile and logo. It edits fields
 * through simulated keys and clicks and checks what the store holds after a save or an escape.
 * ShopGstSettingsTest covers the GST section: when it shows, how its fields are checked and what
 * is saved.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "app/platform/dialogs.h"
#include "app/platform/image_picker.h"
#include "app/screens/shop_settings.h"
#include "app/widgets/form_sheet.h"
#include "app/widgets/logo_avatar.h"
#include "app/widgets/message_bar.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"

namespace motors {
namespace {

// Collects what the image picker writes to the debug log.
QStringList* gLog = nullptr;
// Installed as the Qt message handler for one test; it appends each message while gLog points at a
// list and drops them otherwise.
void collect(QtMsgType, const QMessageLogContext&, const QString& msg) {
  if (gLog) gLog->append(msg);
}

class ImagePickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The stub replaces a process-wide hook, so the real one is kept here and put back in
    // TearDown.
    saved = platformDialogs().openImage;
  }
  void TearDown() override { platformDialogs().openImage = saved; }

  // The picker answers with path (empty: the user cancelled) and remembers being asked.
  void pickerReturns(const QString& path) {
    // Capturing this lets each test count through asked how many times the dialog was opened.
    platformDialogs().openImage = [this, path](QWidget*, const QString&) {
      ++asked;
      return path;
    };
  }
  QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  QString writePng(const QString& name, Qt::GlobalColor colour) {
    // A tiny 4 by 3 image is enough to give a real PNG whose bytes the tests compare.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
  }
  static QByteArray fileBytes(const QString& path) {
    QFile f(path);
    // Reads the whole file, to compare with what the picker or the store returns.
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }

  QTemporaryDir dir;
  std::function<QString(QWidget*, const QString&)> saved;
  int asked = 0;
};

TEST_F(ImagePickTest, ReturnsTheFileBytesUnchangedAsOneLineOfBase64) {
  // Not resized or re-encoded: even bytes that are no picture come back as they are,
  // and a large file is neither refused nor wrapped.
  QByteArray big(300000, '\0');
  // Byte i is i*7 mod 251 (byte 40 is 280 mod 251 = 29), so no long run of equal bytes hides a
  // truncated or altered copy.
  for (int i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
  // The cases are a real PNG, bytes that are no image, and the large block; the middle one passes
  // its length, 16, so its leading zero byte does not end the array.
  const QByteArray cases[] = {fileBytes(writePng("a.png", Qt::red)), QByteArray("\x00\xff not an image", 16), big};
  int n = 0;
  for (const QByteArray& bytes : cases) {
    pickerReturns(writeFile(QStringLiteral("f%1.bin").arg(n++), bytes));
    const std::optional<std::string> picked = pickImageBase64(nullptr, false);
    ASSERT_TRUE(picked.has_value());
    // The picker may not insert line breaks, however long the file.
    EXPECT_EQ(picked->find('\n'), std::string::npos);
    // Strict decoding fails on any stray character, so a match proves the text is valid base64 of
    // exactly these bytes.
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(*picked), QByteArray::AbortOnBase64DecodingErrors),
              bytes);
    // It is also exactly what Qt's own toBase64 gives: standard alphabet with padding.
    EXPECT_EQ(QByteArray::fromStdString(*picked), bytes.toBase64());
  }
}

TEST_F(ImagePickTest, CancelGivesNoneAndAnUnreadableFileIsLogged) {
  QStringList log;
  gLog = &log;
  // The previous handler is kept so it can be restored once the checks are done.
  QtMessageHandler previous = qInstallMessageHandler(collect);

  pickerReturns(QString());
  EXPECT_FALSE(pickImageBase64(nullptr, false).has_value());
  // A cancel is not an error, so nothing is logged.
  EXPECT_TRUE(log.isEmpty());

  pickerReturns(dir.filePath("missing.png"));
  EXPECT_FALSE(pickImageBase64(nullptr, true).has_value());
  // Handler and gLog are restored before the assertions, so a failing ASSERT cannot leave the
  // handler writing to this list on the stack.
  qInstallMessageHandler(previous);
  gLog = nullptr;
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].startsWith("pickImageBase64 failed: ")) << log[0].toStdString();
  // The cancel and the missing file each went through the dialog once.
  EXPECT_EQ(asked, 2);
}

class ShopSettingsTest : public ImagePickTest {
 protected:
  void SetUp() override {
    ImagePickTest::SetUp();
    // A fresh store over empty in-memory preferences for each test.
    store = std::make_unique<MotorStore>();
    store->init(std::make_shared<MemoryPreferences>());
    // The logo is stored as base64 of a PNG's bytes, the same form the picker returns, so tests
    // compare stored logos with it directly.
    oldLogo = fileBytes(writePng("old.png", Qt::blue)).toBase64().toStdString();
    store->saveProfile("Varlo Motors", "Trusted used cars", "+91 98xxxxxx00", "Pataudi Road", oldLogo);
    screen.resize(800, 700);
    screen.show();
    // The sheet opens over this window, so it must be shown and exposed before any test opens it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
  }
  void TearDown() override {
    // A test may leave the sheet open; rejecting it and flushing deferred deletes disposes of it
    // before the picker hook is restored.
    if (sheet) sheet->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ImagePickTest::TearDown();
  }

  void open() {
    showShopSettings(&screen, *store);
    // The sheet is found as a child of the window; the QPointer turns null once the sheet is
    // deleted, which is how tests see that it closed.
    sheet = screen.findChild<FormSheet*>();
    ASSERT_FALSE(sheet.isNull());
  }
  QLineEdit* field(const char* name) { return sheet->findChild<QLineEdit*>(QString::fromLatin1(name)); }
  QPushButton* button(const char* name) { return sheet->findChild<QPushButton*>(QString::fromLatin1(name)); }
  LogoAvatar* preview() { return sheet->findChild<LogoAvatar*>("shopSettings.logo"); }
  // Clearing first and then typing key by key makes the field react as it would to a user.
  void retype(const char* name, const QString& text) {
    field(name)->clear();
    QTest::keyClicks(field(name), text);
  }

  std::unique_ptr<MotorStore> store;
  std::string oldLogo;
  QWidget screen;
  QPointer<FormSheet> sheet;
};

TEST_F(ShopSettingsTest, OpensWithTheCurrentProfile) {
  open();
  EXPECT_EQ(field("shopSettings.name")->text(), "Varlo Motors");
  EXPECT_EQ(field("shopSettings.tagline")->text(), "Trusted used cars");
  EXPECT_EQ(field("shopSettings.phone")->text(), "+91 98xxxxxx00");
  EXPECT_EQ(field("shopSettings.address")->text(), "Pataudi Road");
  EXPECT_TRUE(preview()->showsImage());
  EXPECT_FALSE(button("shopSettings.removeLogo")->isHidden());
  EXPECT_EQ(button("shopSettings.chooseLogo")->text(), "Choose logo");
}

TEST_F(ShopSettingsTest, ClosingWithoutSaveDiscardsTextsAndLogo) {
  open();
  pickerReturns(writePng("new.png", Qt::green));
  retype("shopSettings.name", "Other Name");
  QTest::mouseClick(button("shopSettings.chooseLogo"), Qt::LeftButton);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(preview()->showsImage());
  // Escape closes without saving; posted deletes are flushed so the QPointer can show the sheet is
  // gone.
  QTest::keyClick(sheet.data(), Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  EXPECT_TRUE(sheet.isNull());
  EXPECT_EQ(store->shopName(), "Varlo Motors");
  EXPECT_EQ(store->shopLogo(), oldLogo);
}

TEST_F(ShopSettingsTest, SaveStoresTrimmedTextsAndTheChosenLogo) {
  open();
  const QString logoPath = writePng("new.png", Qt::green);
  pickerReturns(logoPath);
  // Leading and trailing spaces and a tab are typed so the saved values prove trimming.
  retype("shopSettings.name", "  Sharma Autos \t");
  field("shopSettings.tagline")->clear();  // an emptied field clears its value
  retype("shopSettings.phone", " +91 97xxxxxx12 ");
  QTest::mouseClick(button("shopSettings.chooseLogo"), Qt::LeftButton);
  QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  EXPECT_TRUE(sheet.isNull());
  EXPECT_EQ(store->shopName(), "Sharma Autos");
  EXPECT_EQ(store->shopTagline(), "");
  EXPECT_EQ(store->shopPhone(), "+91 97xxxxxx12");
  // The untouched address keeps its old value.
  EXPECT_EQ(store->shopAddress(), "Pataudi Road");
  // The stored logo is the new file's own bytes in base64.
  EXPECT_EQ(store->shopLogo(), fileBytes(logoPath).toBase64().toStdString());
}

TEST_F(ShopSettingsTest, RemovedLogoIsSavedAsEmpty) {
  open();
  QTest::mouseClick(button("shopSettings.removeLogo"), Qt::LeftButton);
  EXPECT_FALSE(preview()->showsImage());
  // The remove button hides once there is no logo to remove.
  EXPECT_TRUE(button("shopSettings.removeLogo")->isHidden());
  QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);

  EXPECT_EQ(store->shopLogo(), "");
  EXPECT_EQ(store->shopName(), "Varlo Motors");
}

TEST_F(ShopSettingsTest, CancelledChooserChangesNothingAndSaysNothing) {
  // Starts from a shop without a logo, so the remove button is hidden from the start.
  store->saveProfile("Varlo Motors", std::nullopt, std::nullopt, std::nullopt, "");
  open();
  EXPECT_TRUE(button("shopSettings.removeLogo")->isHidden());
  pickerReturns(QString());
  QTest::mouseClick(button("shopSettings.chooseLogo"), Qt::LeftButton);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(preview()->showsImage());
  EXPECT_TRUE(button("shopSettings.removeLogo")->isHidden());
  // A cancelled chooser puts no message bar on the sheet.
  EXPECT_EQ(MessageBar::current(sheet.data()), nullptr);
  QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
  EXPECT_EQ(store->shopLogo(), "");
}


// ---- the GST section ----

class ShopGstSettingsTest : public ShopSettingsTest {
 protected:
  QWidget* gstDetails() {
    auto* section = sheet->findChild<QWidget*>("shopSettings.gst");
    // The details are the parent of the state combo inside the shopSettings.gst section, the
    // widget that shows and hides with the GSTIN; null when there is no section.
    return section ? section->findChild<QComboBox*>("shopSettings.state")->parentWidget() : nullptr;
  }
  QLabel* label(const char* name) { return sheet->findChild<QLabel*>(QString::fromLatin1(name)); }
  QComboBox* combo(const char* name) { return sheet->findChild<QComboBox*>(QString::fromLatin1(name)); }
  // Moves the combo with arrow keys from its current entry to the one whose data equals rate, so
  // it changes as it would for a user; from index 1 to index 3 it presses Down twice.
  void pickRate(const char* name, double rate) {
    QComboBox* box = combo(name);
    box->setFocus();
    const int want = box->findData(rate);
    while (box->currentIndex() != want) QTest::keyClick(box, want > box->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
  }
};

TEST_F(ShopGstSettingsTest, AShopWithoutAGstinSeesNoneOfItUntilOneIsTyped) {
  open();
  ASSERT_NE(gstDetails(), nullptr);
  EXPECT_FALSE(gstDetails()->isVisible());
  // Typed in lower case.
  retype("shopSettings.gstin", "27aapfu0939f1zv");
  EXPECT_TRUE(gstDetails()->isVisible());
  // The state is taken from the GSTIN's first two digits and locked while a GSTIN is there.
  EXPECT_EQ(combo("shopSettings.state")->currentData().toString(), "27");
  EXPECT_FALSE(combo("shopSettings.state")->isEnabled());
  // Saving a shop that never typed one leaves no GST in its document.
  field("shopSettings.gstin")->clear();
  EXPECT_FALSE(gstDetails()->isVisible());
  QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
  // Nothing under a "gst" key is written to the store's JSON.
  EXPECT_EQ(store->toJson().find("\"gst\":"), std::string::npos);
  EXPECT_FALSE(store->gstActive());
}

TEST_F(ShopGstSettingsTest, ARefusedFieldShowsItsReasonThereAndNothingIsSaved) {
  // The whole document before any attempt, to show afterwards that not even the changed name was
  // saved.
  const std::string before = store->toJson();
  struct Case {
    const char* gstin;
    const char* sac;
    const char* prefix;
    const char* errorLabel;
    QString reason;
  } cases[] = {
      {"27AAPFU0939F1ZW", "9987", "", "shopSettings.gstinError",
       "The last character of this GSTIN is not its check character; look for a typing mistake."},
      {"27AAPFU0939F1Z", "9987", "", "shopSettings.gstinError", "A GSTIN has 15 characters."},
      {"27AAPFU0939F1ZV", "LABR", "", "shopSettings.labourSacError", "An HSN or SAC code has digits only."},
      {"27AAPFU0939F1ZV", "9987", "SHOP1", "shopSettings.invoicePrefixError",
       "The invoice prefix has at most 4 characters."},
  };
  // Each case breaks one field: a wrong last character, one character short, letters in the labour
  // code and a five-character prefix.
  for (const Case& c : cases) {
    open();
    // A valid change goes in with the bad field, so an unchanged document shows the save was
    // refused as a whole.
    retype("shopSettings.name", "Changed Name");
    retype("shopSettings.gstin", c.gstin);
    retype("shopSettings.labourSac", c.sac);
    retype("shopSettings.invoicePrefix", c.prefix);
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    // A refused save keeps the sheet open.
    ASSERT_FALSE(sheet.isNull()) << c.gstin;
    EXPECT_TRUE(label(c.errorLabel)->isVisible()) << c.errorLabel;
    EXPECT_EQ(label(c.errorLabel)->text(), c.reason);
    EXPECT_EQ(store->toJson(), before) << "saved half for " << c.errorLabel;
    // The sheet is rejected and deleted before the next case, so open finds the new sheet and not
    // this one.
    sheet->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(ShopGstSettingsTest, SaveStoresTheGstinWithItsSettings) {
  open();
  // Lower case with spaces round it; it is saved trimmed and upper-cased, and state 29 is taken
  // from it.
  retype("shopSettings.gstin", " 29aabcu9603r1zj ");
  auto* inclusive = sheet->findChild<QCheckBox*>("shopSettings.inclusive");
  inclusive->setFocus();
  // Space toggles the focused checkbox on.
  QTest::keyClick(inclusive, Qt::Key_Space);
  pickRate("shopSettings.partsRate", 28);
  // Saved upper-cased as "B/".
  retype("shopSettings.invoicePrefix", "b/");
  QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(sheet.isNull());
  EXPECT_EQ(store->shopGstin(), "29AABCU9603R1ZJ");
  EXPECT_EQ(store->gstSettings().state, "29");
  EXPECT_TRUE(store->gstSettings().inclusive);
  EXPECT_FALSE(store->gstSettings().composition);
  EXPECT_EQ(store->gstSettings().partsRate, 28);
  // The labour rate was not touched and is saved as 18.
  EXPECT_EQ(store->gstSettings().labourRate, 18);
  EXPECT_EQ(store->gstSettings().invoicePrefix, "B/");
  // A GST save leaves the shop name unchanged.
  EXPECT_EQ(store->shopName(), "Varlo Motors");
  // Opened again, the form shows what was saved.
  open();
  EXPECT_TRUE(gstDetails()->isVisible());
  EXPECT_EQ(combo("shopSettings.partsRate")->currentData().toDouble(), 28);
  EXPECT_EQ(field("shopSettings.invoicePrefix")->text(), "B/");
}

}  // namespace
}  // namespace motors
