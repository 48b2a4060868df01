/*
 * Tests the snapshot tool's parts: its command-line parser, its check for characters the fonts
 * cannot draw, the capture that flattens a window and the windows over it into one image, and the
 * openers that put a named menu, dialog or page on screen in a real HomeShell. Parser tests feed
 * space-split argument strings to parseArgs and read back the options or the error. Glyph tests
 * use private-use characters as text that cannot be drawn. Screen-opener tests build a MotorsApp
 * on in-memory preferences, start it, and wrap it in a shell that each test sizes and shows.
 */
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

#include "app/shell/home_shell.h"
#include "app/shell/motors_app.h"
#include "core/prefs/memory_preferences.h"
#include "tools/snapshot/capture.h"
#include "tools/snapshot/glyph_check.h"
#include "tools/snapshot/options.h"
#include "tools/snapshot/screen_openers.h"

namespace motors::snapshot {
namespace {

// No installed font maps the private-use area: these always draw as boxes.
const QString kNoFont = QString(QChar(0xE000));

// Splits on single spaces and drops empty pieces, so an empty string gives no arguments at all.
QStringList split(const char* args) { return QString::fromUtf8(args).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// ---- arguments ----

TEST(SnapshotArgs, DefaultsAndEveryOptionInBothForms) {
  ParseResult r = parseArgs(split("--out a.png"));
  ASSERT_TRUE(r.options) << r.error.toStdString();
  EXPECT_EQ(r.options->out, "a.png");
  // With only --out given, every other option keeps its default.
  EXPECT_EQ(r.options->size, QSize(1280, 720));
  EXPECT_EQ(r.options->theme, Brightness::Dark);
  EXPECT_TRUE(r.options->lang.isEmpty());
  EXPECT_FALSE(r.options->tab);
  EXPECT_TRUE(r.options->prefsDir.isEmpty());
  EXPECT_EQ(r.options->waitMs, 0);
  EXPECT_FALSE(r.options->checkGlyphs);

  // Mixes the --name value and --name=value forms across every option.
  r = parseArgs(split("--out=b.png --size=799x600 --theme light --lang=ta --tab 2 --dialog=side-menu "
                      "--prefs /tmp/p --wait=250 --check-glyphs"));
  ASSERT_TRUE(r.options) << r.error.toStdString();
  EXPECT_EQ(r.options->out, "b.png");
  EXPECT_EQ(r.options->size, QSize(799, 600));
  EXPECT_EQ(r.options->theme, Brightness::Light);
  EXPECT_EQ(r.options->lang, "ta");
  EXPECT_EQ(r.options->tab, 2);
  EXPECT_EQ(r.options->dialog, "side-menu");
  EXPECT_EQ(r.options->prefsDir, "/tmp/p");
  EXPECT_EQ(r.options->waitMs, 250);
  EXPECT_TRUE(r.options->checkGlyphs);

  // A glyph check alone needs no picture.
  EXPECT_TRUE(parseArgs(split("--check-glyphs --lang hi")).options);
  // --help is reported through help rather than options.
  EXPECT_TRUE(parseArgs(split("--help")).help);
}

TEST(SnapshotArgs, BadArgumentsAreRefusedWithTheReason) {
  struct Case {
    const char* args;
    const char* reason;
  };
  const Case cases[] = {
      {"", "--out is required"},
      {"--theme light", "--out is required"},
      {"--out", "--out needs a value"},
      {"--out=", "--out needs a file name"},
      {"--out a.png --size 1280", "--size takes WxH"},
      {"--out a.png --size 0x720", "--size takes WxH"},
      {"--out a.png --size 1280x-1", "--size takes WxH"},
      {"--out a.png --size 9000x100", "--size takes WxH"},
      {"--out a.png --theme blue", "--theme is dark or light"},
      {"--out a.png --lang fr", "unknown language code \"fr\""},
      {"--out a.png --tab -1", "--tab takes a tab number"},
      {"--out a.png --tab two", "--tab takes a tab number"},
      {"--out a.png --dialog settings", "unknown name \"settings\" (one of about, shop"},
      {"--out a.png --wait 1.5", "--wait takes milliseconds"},
      {"--out a.png --prefs", "--prefs needs a value"},
      {"--out a.png extra", "unknown argument \"extra\""},
      {"--out a.png --outfile b.png", "unknown argument \"--outfile\""},
  };
  // The reason is matched as a substring, so a long one such as the list of dialog names need only
  // be given up to its start; zero, negative and oversized sizes all share one reason.
  for (const Case& c : cases) {
    const ParseResult r = parseArgs(split(c.args));
    EXPECT_FALSE(r.options) << c.args;
    EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.reason))) << c.args << " -> " << r.error.toStdString();
  }
}

// ---- glyphs ----

TEST(GlyphCheck, TextsOfTheShopsLanguagesRenderAndBoxesAreFound) {
  // Every case is judged against the application's default font.
  const QFont font;
  struct Case {
    QString text;
    bool renders;
  };
  const Case cases[] = {
      {QStringLiteral("Vehicles"), true},
      {QStringLiteral("डैशबोर्ड"), true},
      {QStringLiteral("டாஷ்போர்டு"), true},
      {QStringLiteral("ଓଡ଼ିଆ"), true},
      {QStringLiteral("☁️ Website link"), true},
      {QStringLiteral("₹5,98,000"), true},
      {QStringLiteral("two\nlines"), true},
      {kNoFont, false},
      {QStringLiteral("வாகனங்கள் ") + kNoFont, false},
  };
  // A text passes only if every character has a glyph; the newline case shows line breaks are not
  // counted, and one unmapped character spoils an otherwise drawable Tamil word.
  for (const Case& c : cases) EXPECT_EQ(rendersFully(c.text, font), c.renders) << c.text.toStdString();

  const QString mixed = QStringLiteral("ab") + kNoFont + QChar(0xE001) + kNoFont + QStringLiteral("த");
  // Each missing code point is reported once, in the order first met: U+E000 twice and U+E001 once
  // give {0xE000, 0xE001}, and the Latin and Tamil letters are not listed.
  EXPECT_EQ(missingChars(mixed, font), (QList<char32_t>{0xE000, 0xE001}));
  // The form is U+, four upper-case hex digits, and the character in quotes.
  EXPECT_EQ(describeChar(0xE000), QString::fromUtf8("U+E000 '\uE000'"));
  EXPECT_EQ(describeChar(0x0B95), QString::fromUtf8("U+0B95 'க'"));
}

TEST(GlyphCheck, FindsBoxesInLabelsButtonsMenusAndToolTipsHiddenOnesToo) {
  QWidget window;
  window.setObjectName(QStringLiteral("window"));
  auto* col = new QVBoxLayout(&window);
  auto* fine = new QLabel(QStringLiteral("हिंदी"));
  // Text and tooltip both draw, so this label gives no report.
  fine->setToolTip(QStringLiteral("भाषा"));
  col->addWidget(fine);
  auto* label = new QLabel(QStringLiteral("Label ") + kNoFont);
  label->setObjectName(QStringLiteral("bad.label"));
  col->addWidget(label);
  auto* twin = new QLabel(label->text());  // the same text again: one report
  col->addWidget(twin);
  auto* rich = new QLabel(QStringLiteral("<b>Rich ") + QChar(0xE003) + QStringLiteral("</b>"));
  rich->setObjectName(QStringLiteral("bad.rich"));
  col->addWidget(rich);
  auto* button = new QPushButton(QStringLiteral("Button ") + QChar(0xE001));
  button->setObjectName(QStringLiteral("bad.button"));
  // Hidden, yet still checked.
  button->hide();
  col->addWidget(button);
  auto* tipped = new QToolButton;
  tipped->setObjectName(QStringLiteral("bad.tip"));
  tipped->setToolTip(QStringLiteral("Tip ") + QChar(0xE004));
  col->addWidget(tipped);
  auto* menu = new QMenu(&window);
  menu->setObjectName(QStringLiteral("menu"));
  // An entry that draws fully gives no report.
  menu->addAction(QStringLiteral("📘 Business guide"));
  menu->addAction(QStringLiteral("Entry ") + QChar(0xE002))->setObjectName(QStringLiteral("bad.entry"));

  // From the window the search reaches its children, their tooltips and its menu; five reports are
  // expected: label, rich label, button, tooltip and menu entry.
  const QList<MissingGlyphs> found = findMissingGlyphs({&window});
  QMap<QString, MissingGlyphs> byPlace;
  // Reports are keyed by where, so each can be looked up by place.
  for (const MissingGlyphs& m : found) byPlace.insert(m.where, m);
  // On failure the places found are printed.
  ASSERT_EQ(found.size(), 5) << QStringList(byPlace.keys()).join(QLatin1Char(',')).toStdString();
  EXPECT_EQ(byPlace.value("bad.label").chars, QList<char32_t>{0xE000});
  EXPECT_EQ(byPlace.value("bad.rich").text, QStringLiteral("Rich ") + QChar(0xE003));  // the words, not the markup
  EXPECT_EQ(byPlace.value("bad.rich").chars, QList<char32_t>{0xE003});
  EXPECT_EQ(byPlace.value("bad.button").chars, QList<char32_t>{0xE001});
  EXPECT_EQ(byPlace.value("bad.tip").chars, QList<char32_t>{0xE004});
  // A menu entry's place is the menu's name, " > ", then the action's name.
  EXPECT_EQ(byPlace.value("menu > bad.entry").chars, QList<char32_t>{0xE002});
}

// ---- capture ----

QWidget* filled(QWidget* w, QColor colour) {
  // Fills the background with one colour, so each pixel of the capture tells which widget drew it.
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, colour);
  w->setPalette(pal);
  w->setAutoFillBackground(true);
  return w;
}

TEST(Capture, DrawsDialogsAndMenusOverTheWindowAtTheirPlacesCutToTheWindow) {
  QWidget main;
  filled(&main, Qt::red);
  main.setGeometry(10, 10, 300, 200);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

  QDialog dialog(&main);
  filled(&dialog, Qt::blue);
  dialog.show();
  dialog.setGeometry(110, 60, 50, 40);  // (100, 50) inside the window
  QWidget popup(nullptr, Qt::Popup);
  filled(&popup, Qt::green);
  popup.show();
  popup.setGeometry(280, 150, 100, 100);  // hangs over the bottom right corner
  QWidget hidden;
  filled(&hidden, Qt::yellow);
  // Never shown, so it must not appear although it covers the main window exactly.
  hidden.setGeometry(10, 10, 300, 200);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));

  // Only the shown windows over main come back, dialog first and then popup.
  EXPECT_EQ(windowsOver(main), (QList<QWidget*>{&dialog, &popup}));
  const QImage shot = captureWindow(main);
  // The shot is cut to the main window's 300 by 200.
  EXPECT_EQ(shot.size(), QSize(300, 200));
  EXPECT_EQ(QColor(shot.pixel(5, 5)), QColor(Qt::red));
  // (120, 60) falls inside the dialog's 100–149 by 50–89 area; (99, 60) is one pixel left of it.
  EXPECT_EQ(QColor(shot.pixel(120, 60)), QColor(Qt::blue));
  EXPECT_EQ(QColor(shot.pixel(99, 60)), QColor(Qt::red));
  // The popup starts at (270, 140) inside the window, so (290, 190) is green, (260, 190) to its
  // left is red, and its part past 300 by 200 is cut off.
  EXPECT_EQ(QColor(shot.pixel(290, 190)), QColor(Qt::green));
  EXPECT_EQ(QColor(shot.pixel(260, 190)), QColor(Qt::red));
}

// ---- opening screens on the real shell ----

class ScreenOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<MotorsApp>(std::make_shared<MemoryPreferences>());
    app->startNow();
    shell = std::make_unique<HomeShell>(*app);
  }
  void TearDown() override {
    // Menus and dialogs a test opened are closed first; then the shell goes, before the app it was
    // built on.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != shell.get() && w->isVisible()) w->close();
    shell.reset();
    app.reset();
  }
  void showAt(int width) {
    shell->setGeometry(10, 10, width, 700);
    shell->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
  }
  QString open(const char* name) {
    const ScreenOpener* opener = findScreenOpener(QString::fromLatin1(name));
    EXPECT_NE(opener, nullptr) << name;
    // An opener gives an empty string on success and its message otherwise; a missing opener
    // yields a non-empty text, so the checks fail rather than crash.
    return opener ? opener->open(*shell) : QStringLiteral("no opener");
  }

  std::unique_ptr<MotorsApp> app;
  std::unique_ptr<HomeShell> shell;
};

TEST_F(ScreenOpenerTest, SideMenuOpensOnlyOnNarrowWindows) {
  showAt(HomeShell::kWideWidth);
  // At exactly kWideWidth the window counts as wide, so the opener refuses with a reason and the
  // menu stays shut.
  EXPECT_TRUE(open("side-menu").contains("narrow windows"));
  EXPECT_FALSE(shell->sideMenuOpen());

  // One pixel narrower and the side menu opens.
  shell->resize(HomeShell::kWideWidth - 1, 700);
  EXPECT_EQ(open("side-menu"), QString());
  EXPECT_TRUE(shell->sideMenuOpen());
}

TEST_F(ScreenOpenerTest, AppBarMenusDropInsideTheWindowWithoutBlocking) {
  // Narrower than the test screen, so the screen's edge does not hide a menu that overhangs the window.
  showAt(760);
  for (const char* name : {"overflow", "language-menu"}) {
    ASSERT_EQ(open(name), QString()) << name;
    QList<QWidget*> over = windowsOver(*shell);
    // Each menu must be the only window over the shell.
    ASSERT_EQ(over.size(), 1) << name;
    auto* menu = qobject_cast<QMenu*>(over.front());
    ASSERT_NE(menu, nullptr) << name;
    // The buttons sit at the right end of the bar: the menu hangs from their right edge.
    EXPECT_LE(menu->geometry().right(), shell->geometry().right()) << name;
    EXPECT_GE(menu->geometry().left(), shell->geometry().left()) << name;
    // Closed, so the next name finds only its own menu over the shell.
    menu->close();
  }
}

TEST_F(ScreenOpenerTest, OverflowEntriesOpenTheirDialogOrPage) {
  showAt(1280);
  ASSERT_EQ(open("about"), QString());
  QList<QWidget*> over = windowsOver(*shell);
  ASSERT_EQ(over.size(), 1);
  // The about entry opens a dialog, found by its object name.
  EXPECT_EQ(over.front()->objectName(), "shell.about");

  // Every page of the overflow menu that the tool names is in the menu and opens as a page.
  for (const char* name : {"link", "guide", "care", "enquiries", "calendar", "custody", "gst", "backups"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(shell->overflowActionIds().contains(QString::fromLatin1(name)));
    EXPECT_EQ(open(name), QString());
    // Each name opens one page on the shell's stack; popping back to the root keeps the next name
    // from stacking on it.
    EXPECT_EQ(shell->pageDepth(), 1);
    while (shell->pageDepth() > 0) shell->popPage();
  }
}

}  // namespace
}  // namespace motors::snapshot
