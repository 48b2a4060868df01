/*
 * Drives one screenshot run of the app: it builds the main window, waits for the store to load and
 * the window to paint, can switch tab and open a named screen, then writes a PNG and can check for
 * missing glyphs. Readiness rests on paints_, a count per top-level window that the event filter
 * raises on each Paint event; paintAll compares it with the counts taken just before it asks for
 * repaints. waitFor spins a local event loop, polling every 5 ms until a condition holds or a
 * timeout fires. useOffscreenPlatform only sets QT_QPA_PLATFORM, so it must run before the
 * QApplication exists.
 */
#include "tools/snapshot/snapshot_run.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

#include "app/app_entry.h"
#include "app/i18n/i18n.h"
#include "app/shell/home_shell.h"
#include "app/shell/motors_app.h"
#include "core/store/motor_store.h"
#include "tools/snapshot/capture.h"
#include "tools/snapshot/glyph_check.h"
#include "tools/snapshot/screen_openers.h"

namespace motors::snapshot {

namespace {

// These add up to the budget in exec: 60 s of loading plus four paint waits of 10 s plus the extra
// wait.
constexpr int kLoadTimeoutMs = 60'000;
constexpr int kPaintTimeoutMs = 10'000;
// Margins on both sides: a 1280x800 window gets a 1300x820 screen.
constexpr int kWindowMargin = 10;  // the host places the window at (10, 10)

void printErr(const QString& text) {
  std::fprintf(stderr, "snapshot: %s\n", text.toLocal8Bit().constData());
  std::fflush(stderr);
}

}  // namespace

void useOffscreenPlatform(const QString& scratchDir, QSize windowSize) {
  const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
  // A platform other than offscreen is left as asked; an unset variable or a plain "offscreen"
  // gets the sized screen.
  if (!asked.isEmpty() && asked != "offscreen") return;
  // The default offscreen screen is 800 pixels wide: dialogs would be pushed
  // aside to fit it, so the screen is made to hold the whole window.
  const QJsonObject screen{
      {QStringLiteral("name"), QStringLiteral("snapshot")},
      {QStringLiteral("x"), 0},
      {QStringLiteral("y"), 0},
      {QStringLiteral("width"), windowSize.width() + 2 * kWindowMargin},
      {QStringLiteral("height"), windowSize.height() + 2 * kWindowMargin},
      {QStringLiteral("logicalDpi"), 96},
      {QStringLiteral("logicalBaseDpi"), 96},
      {QStringLiteral("dpr"), 1.0},
  };
  const QJsonObject config{
      {QStringLiteral("synchronousWindowSystemEvents"), false},
      {QStringLiteral("windowFrameMargins"), false},
      {QStringLiteral("screens"), QJsonArray{screen}},
  };
  const QString path = QDir(scratchDir).filePath(QStringLiteral("offscreen.json"));
  QFile file(path);
  // A path with ':' would split the platform's arguments; the plain platform then serves.
  if (!path.contains(QLatin1Char(':')) && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
      file.write(QJsonDocument(config).toJson()) > 0) {
    file.close();
    // encodeName gives the path in the local file name encoding the environment variable needs.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
  } else {
    // If the file cannot be opened or written, the default 800-wide offscreen screen is used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
}

SnapshotRun::SnapshotRun(Options options) : options_(std::move(options)) {}

// Every early return in exec comes through here, so each failure prints one line and yields
// kExitFailed.
int SnapshotRun::fail(const QString& message) {
  printErr(message);
  return kExitFailed;
}

// Counts go to window(), so a paint of any child widget counts for its top-level window; returning
// false lets every event through.
bool SnapshotRun::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint && watched->isWidgetType())
    ++paints_[static_cast<QWidget*>(watched)->window()];
  return false;
}

// A condition already met returns before any loop runs. The last done() call lets a condition met
// just as the timeout fires still count as success.
bool SnapshotRun::waitFor(const std::function<bool()>& done, int timeoutMs) {
  if (done()) return true;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(5);
  connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  bool timedOut = false;
  QTimer::singleShot(timeoutMs, &loop, [&] {
    timedOut = true;
    loop.quit();
  });
  poll.start();
  loop.exec();
  return !timedOut || done();
}

// Counts are taken before update(), so only a paint after this call counts: a window at 3 paints
// needs 4.
bool SnapshotRun::paintAll(QWidget& main, int timeoutMs) {
  QList<QWidget*> windows = windowsOver(main);
  windows.prepend(&main);
  QHash<const QWidget*, int> before;
  for (QWidget* w : windows) {
    before[w] = paints_.value(w);
    w->update();
  }
  return waitFor(
      [&] {
        for (QWidget* w : windows)
          if (paints_.value(w) <= before.value(w)) return false;
        return true;
      },
      timeoutMs);
}

// With no extra wait this is 100 s; _Exit ends the process without running destructors, and the
// timer can fire inside any nested event loop.
int SnapshotRun::exec() {
  // Last resort against a dialog that runs its own blocking loop.
  const int budgetMs = kLoadTimeoutMs + 4 * kPaintTimeoutMs + options_.waitMs;
  QTimer::singleShot(budgetMs, this, [] {
    printErr(QStringLiteral("gave up: the window did not get ready in time"));
    std::_Exit(kExitFailed);
  });

  std::unique_ptr<QWidget> window = createMainWindow();
  if (!window) return fail(QStringLiteral("the main window could not be made"));
  auto* shellApp = window->findChild<MotorsApp*>();
  auto* shell = window->findChild<HomeShell*>();
  if (!shellApp || !shell) return fail(QStringLiteral("the main window holds no home shell"));

  if (!options_.lang.isEmpty()) {
    // For this run only: the language saved in the preferences stays as it is.
    initI18n(nullptr);
    setLang(options_.lang);
  }
  shellApp->setThemeMode(options_.theme, false);
  // Installed before the window is shown, so its first paints are counted.
  qApp->installEventFilter(this);

  showMainWindow(*window);
  window->resize(options_.size);

  // The store must report loaded before any tab or screen is opened.
  if (!waitFor([&] { return shellApp->isLoaded(); }, kLoadTimeoutMs))
    return fail(QStringLiteral("the store did not load within %1 s").arg(kLoadTimeoutMs / 1000));
  const MotorStore& store = shellApp->store();
  if (!store.problemText().empty())
    printErr(QStringLiteral("note: the saved data could not be read, the shot shows an empty store"));

  if (options_.tab) {
    if (*options_.tab >= shell->tabCount())
      return fail(QStringLiteral("--tab %1: this build has %2 tab(s), numbered from 0")
                      .arg(*options_.tab)
                      .arg(shell->tabCount()));
    shell->selectTab(*options_.tab);
  }
  // Waits for the paint after any tab change, so the shot shows the chosen tab.
  if (!paintAll(*window, kPaintTimeoutMs)) return fail(QStringLiteral("the window did not paint"));

  if (!options_.dialog.isEmpty()) {
    const ScreenOpener* opener = findScreenOpener(options_.dialog);
    if (!opener) return fail(QStringLiteral("--dialog: unknown name \"%1\"").arg(options_.dialog));
    const QString problem = opener->open(*shell);
    if (!problem.isEmpty()) return fail(QStringLiteral("--dialog %1: %2").arg(options_.dialog, problem));
    // windowsOver is asked again here, so windows the opener has just shown must paint too.
    if (!paintAll(*window, kPaintTimeoutMs))
      return fail(QStringLiteral("--dialog %1: the window did not paint").arg(options_.dialog));
  }

  // Runs the event loop for waitMs more before the capture.
  if (options_.waitMs > 0) {
    QEventLoop loop;
    QTimer::singleShot(options_.waitMs, &loop, &QEventLoop::quit);
    loop.exec();
  }

  // Only the glyph check changes this; capture failures return at once.
  int code = kExitOk;
  if (!options_.out.isEmpty()) {
    const QImage shot = captureWindow(*window);
    if (shot.isNull() || !shot.save(options_.out, "PNG"))
      return fail(QStringLiteral("could not write %1").arg(options_.out));
    std::printf("snapshot: wrote %s (%dx%d)\n", options_.out.toLocal8Bit().constData(), shot.width(),
                shot.height());
    std::fflush(stdout);
  }

  // Runs after the PNG is written, so a shot with missing glyphs is still saved, but the exit code
  // is 1.
  if (options_.checkGlyphs) {
    QList<QWidget*> windows = windowsOver(*window);
    windows.prepend(window.get());
    const QList<MissingGlyphs> missing = findMissingGlyphs(windows);
    for (const MissingGlyphs& m : missing) {
      QStringList chars;
      for (char32_t c : m.chars) chars << describeChar(c);
      // An empty list means no single character was named, so the whole text is reported.
      const QString what = chars.isEmpty() ? QStringLiteral("a glyph (the text as a whole)") : chars.join(QStringLiteral(", "));
      printErr(QStringLiteral("missing %1 in %2: \"%3\"").arg(what, m.where, m.text));
    }
    if (!missing.isEmpty()) {
      printErr(QStringLiteral("%1 text(s) with missing glyphs").arg(missing.size()));
      code = kExitFailed;
    }
  }

  // Removed before teardown, so the destroyed windows no longer reach the filter.
  qApp->removeEventFilter(this);
  window.reset();  // ends the store's writes while the preference folder is still there
  return code;
}

}  // namespace motors::snapshot
