// carvane: creates the main window of the app library and runs the event loop.

#include <QApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

#include "app/app_entry.h"
#include "host/win_host.h"
#include "motors_version.h"

#ifndef _WIN32
#include <QDir>

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef _WIN32
#include <QAbstractNativeEventFilter>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

// Follows the user's app mode in the title bar while the program runs.
class TitleBarThemeFilter : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "windows_generic_MSG") return false;
    const MSG* msg = static_cast<const MSG*>(message);
    if (carvane::isColourChangeMessage(msg->message)) carvane::applyTitleBarTheme(msg->hwnd);
    return false;
  }
};

}  // namespace
#endif

namespace {

bool hasArg(int argc, char** argv, const char* wanted) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], wanted) == 0) return true;
  }
  return false;
}

// Ends the program once the window has painted its first frame: lets an
// install check start the real program without anyone closing it.
class QuitAfterFirstFrame : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !done_) {
      done_ = true;
      std::puts("first frame painted");
      QTimer::singleShot(0, qApp, [] { QApplication::exit(0); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool done_ = false;
};

#ifndef _WIN32
// Qt aborts without a display with advice to reinstall, which misleads; the
// plain reason is said instead. A platform chosen by hand (offscreen, vnc...)
// needs no display.
bool hasDisplay(int argc, char** argv) {
  if (hasArg(argc, argv, "-platform") || qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return true;
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The path of this very program, for advice that names it; argv[0] when the
// system does not tell.
std::string programPath(const char* argv0) {
  std::string buf(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return argv0 ? argv0 : "carvane";
  buf.resize(static_cast<size_t>(n));
  return buf;
}

// Without XDG_RUNTIME_DIR (a root shell, a bare Xvfb) Qt picks a private
// folder in the temporary folder itself and warns about it at every start.
// The same folder is named here, made private first, so the start is quiet.
void ensureRuntimeDir() {
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
  const QByteArray dir = QDir::tempPath().toLocal8Bit() + "/runtime-" + QByteArray::number(::getuid());
  if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST) return;
  struct stat st{};
  // Someone else's folder, or a link planted there, is never taken: Qt's own warning stays then.
  if (::lstat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return;
  if ((st.st_mode & 0777) != 0700 && ::chmod(dir.constData(), 0700) != 0) return;
  qputenv("XDG_RUNTIME_DIR", dir);
}

// X servers without a full keyboard description (Xvfb, remote desktops) make
// Qt's keyboard layer warn at every start; the keys still work.
void quietKeyboardNoise() {
  // libxkbcommon reports missing keymap files itself, through its own level.
  if (!qEnvironmentVariableIsSet("XKB_LOG_LEVEL")) qputenv("XKB_LOG_LEVEL", "critical");
  QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.xkeyboard.warning=false\nqt.qpa.xkeyboard.debug=false"));
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  carvane::attachConsole();
  carvane::installCrashTrace(motors::storeFolder().c_str());
  carvane::ComApartment com;
#endif
  if (hasArg(argc, argv, "--version")) {
    std::printf("carvane %s\n", MOTORS_VERSION_TEXT);
    return 0;
  }
  const bool quitAfterFirstFrame = hasArg(argc, argv, "--quit-after-first-frame");
#ifndef _WIN32
  if (!hasDisplay(argc, argv)) {
    std::fprintf(stderr,
                 "carvane: no display to open the window on. Start it from a desktop session, or, without one, "
                 "under a virtual display:\n  xvfb-run -a %s\n",
                 programPath(argc > 0 ? argv[0] : nullptr).c_str());
    return 1;
  }
  quietKeyboardNoise();
  ensureRuntimeDir();
#endif
  QApplication app(argc, argv);
  // One window per store: a second start brings the open one to the front.
  if (motors::raiseRunningCopy()) return 0;
  std::unique_ptr<QWidget> window = motors::createMainWindow();
  if (!window) return 1;
  QuitAfterFirstFrame firstFrame;
  if (quitAfterFirstFrame) {
    window->installEventFilter(&firstFrame);
    // A window that never paints is a failed start.
    QTimer::singleShot(60000, &app, [] { QApplication::exit(1); });
  }
#ifdef _WIN32
  TitleBarThemeFilter themeFilter;
  app.installNativeEventFilter(&themeFilter);
  carvane::applyTitleBarTheme(reinterpret_cast<void*>(window->winId()));
#endif
  motors::showMainWindow(*window);
  return app.exec();
}
