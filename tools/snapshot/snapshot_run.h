#pragma once

#include <QHash>
#include <QObject>

#include <functional>

#include "tools/snapshot/options.h"

class QWidget;

namespace motors::snapshot {

// Exit codes of the tool.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // could not render or write, or glyphs are missing
inline constexpr int kExitUsage = 2;

// Points Qt at the offscreen platform with a screen that holds the window,
// unless another platform was asked for. Call before the QApplication exists;
// scratchDir keeps the platform's settings file.
void useOffscreenPlatform(const QString& scratchDir, QSize windowSize);

// One run: makes the app's main window, waits until the store has loaded and
// the window has painted, opens what was asked for, checks and writes the shot.
// Needs a QApplication. Messages go to stderr.
class SnapshotRun : public QObject {
  Q_OBJECT
 public:
  explicit SnapshotRun(Options options);
  int exec();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int fail(const QString& message);
  bool waitFor(const std::function<bool()>& done, int timeoutMs);
  // Asks every shown window for a fresh paint and waits until each has painted.
  bool paintAll(QWidget& main, int timeoutMs);

  Options options_;
  QHash<const QWidget*, int> paints_;  // paint events per top-level window
};

}  // namespace motors::snapshot
