/*
 * Keeps the app's rolling backups. An hourly timer checks whether today's backup exists and writes
 * it if not, and safetyCopy writes one on demand. Both paths take the store's backup pieces on the
 * calling thread and queue the writing on a private pool limited to one thread, so files are
 * written in the order asked. Each result comes back to the application thread as written or
 * failed, and failed shows in the message bar of messages_. startAutoBackups makes at most one
 * such object per shell, found again by its object name.
 */
#include "app/shell/auto_backups.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>

#include "app/i18n/i18n.h"
#include "app/shell/motors_app.h"
#include "app/widgets/message_bar.h"
#include "core/prefs/file_preferences.h"
#include "core/store/motor_store.h"
#include "core/time/local_date_time.h"

namespace motors {

namespace {

// A day that passes while the app stays open is noticed within the hour.
constexpr int kDayCheckMs = 60 * 60 * 1000;
constexpr const char* kObjectName = "shell.autoBackups";

}  // namespace

AutoBackups::AutoBackups(MotorStore& store, QString folder, QWidget* messages, QObject* parent)
    : QObject(parent), store_(store), folder_(std::move(folder)), messages_(messages),
      pool_(std::make_unique<QThreadPool>()) {
  // The name is how autoBackupsOf finds this object among the shell's direct children.
  setObjectName(QLatin1String(kObjectName));
  // One writer: files are written and pruned in the order asked.
  pool_->setMaxThreadCount(1);
  dayCheck_.setInterval(kDayCheckMs);
  connect(&dayCheck_, &QTimer::timeout, this, &AutoBackups::dailyIfDue);
  dayCheck_.start();
  connect(this, &AutoBackups::failed, this, [this](const QString& message) {
    if (messages_) MessageBar::show(messages_, message, 8000);
  });
}

// Blocks until every queued write has finished, so destroying this object never cuts off a backup
// in progress.
AutoBackups::~AutoBackups() { pool_->waitForDone(); }

void AutoBackups::dailyIfDue() {
  // Nothing is written before the store has loaded, or when there is no folder to write to.
  if (folder_.isEmpty() || !store_.loaded()) return;
  const LocalDateTime today = LocalDateTime::now();
  if (rolling::hasDaily(folder_.toStdString(), today)) return;
  write(rolling::Kind::Daily, store_.exportBackupPieces());
}

void AutoBackups::safetyCopy(rolling::Kind kind) {
  if (folder_.isEmpty()) return;
  write(kind, store_.exportBackupPieces());
}

void AutoBackups::waitForWrites() { pool_->waitForDone(); }

void AutoBackups::write(rolling::Kind kind, BackupPieces backup) {
  const std::string folder = folder_.toStdString();
  const LocalDateTime at = LocalDateTime::now();
  // The result is delivered through self, which becomes null if this object is destroyed before
  // the write finishes; then nothing is emitted.
  QPointer<AutoBackups> self(this);
  // Only the snapshot's pieces are taken here; the text is made as it goes
  // to the file, on the worker.
  pool_->start([self, folder, kind, at, backup = std::move(backup)] {
    std::string error;
    const bool ok = rolling::write(folder, kind, at, backup.parts(), &error);
    const QString path = QString::fromStdString(folder + "/" + rolling::fileName(kind, at));
    const QString message = QString::fromStdString(error);
    // Posted to the application object so written and failed are emitted on its thread, not on the
    // worker's.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [self, ok, path, message] {
      if (!self) return;
      if (ok) {
        emit self->written(path);
      } else {
        emit self->failed(t("The automatic backup could not be written: %1").arg(message));
      }
    });
  });
}

QString backupsFolderOf(const MotorsApp& app) {
  const auto* files = dynamic_cast<const FilePreferences*>(app.preferences().get());
  if (!files) return {};
  return QString::fromStdString(rolling::folderFor(files->dir()));
}

AutoBackups* startAutoBackups(MotorsApp& app, QWidget* shell) {
  // A second call for the same shell returns the existing object instead of starting another timer
  // and pool.
  if (AutoBackups* existing = autoBackupsOf(shell)) return existing;
  auto* backups = new AutoBackups(app.store(), backupsFolderOf(app), shell, shell);
  backups->dailyIfDue();
  return backups;
}

AutoBackups* autoBackupsOf(QWidget* shell) {
  return shell ? shell->findChild<AutoBackups*>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace motors
