// snapshot: renders the app's main window offscreen to a PNG, for the README,
// reviews and the render checks. See README.md beside this file.

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

#include "core/prefs/file_preferences.h"
#include "tools/snapshot/options.h"
#include "tools/snapshot/snapshot_run.h"

using namespace motors::snapshot;

namespace {

QtMessageHandler standardHandler = nullptr;

// The offscreen platform notes every window feature it lacks (raise, keyboard
// grab, ...); they say nothing about the shot.
void quietPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("This plugin does not support"))) return;
  if (standardHandler) standardHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  const ParseResult parsed = parseArgs(args);
  if (parsed.help) {
    std::fputs(usageText().toLocal8Bit().constData(), stdout);
    return kExitOk;
  }
  if (!parsed.options) {
    std::fprintf(stderr, "snapshot: %s\nsee snapshot --help\n", parsed.error.toLocal8Bit().constData());
    return kExitUsage;
  }
  const Options& options = *parsed.options;

  // Holds the platform settings and, unless --prefs names a folder, the
  // preferences: the demo shop is seeded there and removed afterwards.
  QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/motors-snapshot-XXXXXX"));
  if (!scratch.isValid()) {
    std::fprintf(stderr, "snapshot: no temporary folder: %s\n", scratch.errorString().toLocal8Bit().constData());
    return kExitFailed;
  }
  const QString prefsDir = options.prefsDir.isEmpty() ? scratch.filePath(QStringLiteral("prefs")) : options.prefsDir;
  {
    motors::FilePreferences prefs(QFile::encodeName(prefsDir).toStdString());
    std::string error;
    if (!prefs.open(&error)) {
      std::fprintf(stderr, "snapshot: preference folder %s: %s\n", prefsDir.toLocal8Bit().constData(), error.c_str());
      return kExitFailed;
    }
  }
  // The app opens its preferences from here.
  qputenv("MOTORS_PREFS", QFile::encodeName(prefsDir));
  useOffscreenPlatform(scratch.path(), options.size);

  standardHandler = qInstallMessageHandler(quietPlatformNotes);
  QApplication app(argc, argv);
  SnapshotRun run(options);
  return run.exec();
}
