#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

#include "app/app_export.h"
#include "core/backup/rolling_backups.h"

class QThreadPool;
class QWidget;

namespace motors {

class BackupPieces;
class MotorStore;
class MotorsApp;

// The app's own backups: today's, written once a day, and a safety copy taken
// before a restore, reset or clear. The store's snapshot is taken on the UI
// thread (pointers to its cached record texts and photos) and its text is
// written out on a worker thread one file at a time, so the window never waits
// on the text or the disk. A
// failure is told in the message bar and never stops the work it came with.
class APP_EXPORT AutoBackups : public QObject {
  Q_OBJECT
 public:
  // folder: the backups folder; empty when the store keeps no files (then
  // nothing is written). messages: the window whose message bar tells failures.
  AutoBackups(MotorStore& store, QString folder, QWidget* messages, QObject* parent = nullptr);
  ~AutoBackups() override;

  QString folder() const { return folder_; }
  // Writes today's backup unless the folder has it.
  void dailyIfDue();
  // Writes a copy of the store as it is now.
  void safetyCopy(rolling::Kind kind);
  // Waits until every write asked for so far is done (tests, closing).
  void waitForWrites();

 signals:
  void written(const QString& path);
  void failed(const QString& message);

 private:
  void write(rolling::Kind kind, BackupPieces backup);

  MotorStore& store_;
  QString folder_;
  QWidget* messages_;
  std::unique_ptr<QThreadPool> pool_;
  QTimer dayCheck_;
};

// The backups folder beside the app's store; empty when the store is not kept
// in files.
APP_EXPORT QString backupsFolderOf(const MotorsApp& app);

// Starts the app's backups for the shell once the store has loaded: the daily
// one now and on later days while the app stays open. The object is a child of
// shell, found again by autoBackupsOf.
APP_EXPORT AutoBackups* startAutoBackups(MotorsApp& app, QWidget* shell);
APP_EXPORT AutoBackups* autoBackupsOf(QWidget* shell);

}  // namespace motors
