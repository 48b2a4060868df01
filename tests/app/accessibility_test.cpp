// Every control of every tab, page, sheet and dialog has a name a screen reader
// can say and UI automation can find: its label, or its tool tip when it shows
// only an icon.
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/i18n/i18n.h"
#include "app/platform/accessible_names.h"
#include "app/platform/dialogs.h"
#include "app/shell/home_shell.h"
#include "app/shell/motors_app.h"
#include "core/prefs/memory_preferences.h"

namespace motors {
namespace {

// Lists each visible accessible control under root, root included, whose announced name is empty,
// as its class name followed by the nearest objectName up its parent chain, e.g. "QToolButton in
// saveBar".
QStringList unnamedControls(QWidget* root) {
  QStringList out;
  QList<QWidget*> all = root->findChildren<QWidget*>();
  all.prepend(root);
  for (QWidget* w : all) {
    // Hidden widgets are skipped, since only what the current tab or page shows is checked.
    if (!w->isVisible() || !isAccessibleControl(w)) continue;
    if (announcedName(w).isEmpty()) {
      QString path = QString::fromLatin1(w->metaObject()->className());
      for (QWidget* p = w; p; p = p->parentWidget())
        if (!p->objectName().isEmpty()) {
          path += QStringLiteral(" in ") + p->objectName();
          break;
        }
      out << path;
    }
  }
  return out;
}

// Dialogs and sheets a step opened: the visible windows besides the shell's.
QList<QWidget*> openWindows(QWidget* shell) {
  QList<QWidget*> out;
  // Only visible top-level QDialogs count; other top-level widgets, such as menus, are left out.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != shell && w->isVisible() && qobject_cast<QDialog*>(w)) out << w;
  return out;
}

class AccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The real dialog hooks are kept and restored in TearDown, so the stubs do not leak into other
    // tests.
    saved_ = platformDialogs();
    // Nothing may block: the file dialogs and questions answer "cancel".
    platformDialogs().saveFile = [](QWidget*, const QString&, const QString&) { return QString(); };
    platformDialogs().openFile = [](QWidget*, const QString&, const QString&) { return QString(); };
    platformDialogs().confirm = [](QWidget*, const QString&, const QString&, const QString&, const QString&) {
      return false;
    };
    // In-memory preferences keep the test away from stored settings.
    prefs = std::make_shared<MemoryPreferences>();
    initI18n(prefs.get());
    app = std::make_unique<MotorsApp>(prefs);
    app->startNow();
    shell = std::make_unique<HomeShell>(*app);
    shell->resize(1280, 720);
    shell->show();
    // An ASSERT in SetUp stops the test before its body runs when the window never appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
  }
  void TearDown() override {
    // Dialogs left open by a step are closed before the shell they belong to is destroyed.
    for (QWidget* w : openWindows(shell.get())) w->close();
    shell.reset();
    app.reset();
    platformDialogs() = saved_;
  }
  void settle() {
    QApplication::processEvents();
    // Widgets scheduled with deleteLater are deleted here, so controls from a closed page are gone
    // before the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }
  void expectAllNamed(const char* where) {
    settle();
    QStringList missing = unnamedControls(shell.get());
    for (QWidget* w : openWindows(shell.get())) missing << unnamedControls(w);
    EXPECT_TRUE(missing.isEmpty()) << where << ": " << missing.join(QStringLiteral("; ")).toStdString();
  }

  std::shared_ptr<MemoryPreferences> prefs;
  std::unique_ptr<MotorsApp> app;
  std::unique_ptr<HomeShell> shell;
  PlatformDialogs saved_;
};

TEST_F(AccessibilityTest, EveryTabWideAndNarrowHasOnlyNamedControls) {
  // Both a wide and a narrow size are checked, since the shell may show different controls at each
  // width.
  for (const QSize size : {QSize(1280, 720), QSize(700, 900)}) {
    shell->resize(size);
    for (int i = 0; i < shell->tabCount(); ++i) {
      shell->selectTab(i);
      expectAllNamed(QStringLiteral("%1 at %2 wide").arg(shell->tabLabel(i)).arg(size.width()).toUtf8().constData());
    }
  }
}

TEST_F(AccessibilityTest, EveryPageSheetAndDialogOfTheMenuHasOnlyNamedControls) {
  // The overflow menu's entries that open something to look at (the rest change data).
  for (const char* id :
       {"link", "care", "enquiries", "calendar", "custody", "trips", "owed", "guide", "shop", "backups", "about"}) {
    shell->triggerOverflowAction(QString::fromLatin1(id));
    expectAllNamed(id);
    // Everything the action opened is closed, dropped or rejected before the next id, so each
    // check sees only what its own action opened.
    for (QWidget* w : openWindows(shell.get())) w->close();
    while (shell->pageDepth() > 0) shell->popPage();
    for (QDialog* d : shell->findChildren<QDialog*>())
      if (d->isVisible()) d->reject();
    settle();
  }
}

TEST(AccessibleNames, AnIconOnlyButtonTakesItsToolTipAndFollowsItsChanges) {
  ensureAccessibleNames();
  QWidget window;
  auto* icon = new QToolButton(&window);
  // The empty icon leaves the button with no text, so the tool tip is its only source of a name.
  icon->setIcon(QIcon());
  icon->setToolTip("More");
  auto* labelled = new QPushButton("Save", &window);
  labelled->setToolTip("Saves the form");
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(announcedName(icon), "More");
  EXPECT_EQ(announcedName(labelled), "Save") << "a label wins over the tool tip";
  icon->setToolTip("Sync now");
  EXPECT_EQ(announcedName(icon), "Sync now");
  // A name set by hand takes precedence, and later tool tip changes no longer replace it.
  icon->setAccessibleName("Website sync");
  icon->setToolTip("Synced");
  EXPECT_EQ(announcedName(icon), "Website sync") << "a name set by hand stays";
}

}  // namespace
}  // namespace motors
