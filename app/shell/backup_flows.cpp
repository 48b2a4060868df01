/*
 * Runs the user-driven backup flows. Exporting takes the backup pieces, asks for a target file and
 * writes it on the global thread pool, reporting back on the application thread. Restoring asks
 * for a file and a confirmation, reads the whole file into a PaddedText, hands it to the caller's
 * restore function and turns the returned kind into a message-bar text. After each dialog a
 * QPointer guard is checked, so nothing is shown on a screen that was closed meanwhile.
 */
#include "app/shell/backup_flows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>

#include "app/i18n/i18n.h"
#include "app/platform/dialogs.h"
#include "app/widgets/message_bar.h"
#include "core/platform/files.h"

namespace motors {

void exportBackupFile(QWidget* screen, BackupPieces backup) {
  QPointer<QWidget> guard(screen);
  const QString name = QString::fromStdString(MotorStore::backupFileName(LocalDateTime::now()));
  const QString path = platformDialogs().saveFile(screen, t("Export backup"), name);
  // The dialog runs while the screen may be closed; guard is null then and the flow stops quietly.
  if (!guard) return;
  if (path.isEmpty()) return;
  showMessage(screen, t("Saving the backup…"));
  const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
  QThreadPool::globalInstance()->start([guard, backup = std::move(backup), path, shown] {
    // Written beside the target and renamed, so a failed save never leaves half a backup.
    const std::string target = path.toStdString();
    const bool ok = platform::replaceDurably(target, platform::tempNameFor(target), backup.parts());
    QMetaObject::invokeMethod(QCoreApplication::instance(), [guard, ok, shown] {
      if (!guard) return;
      // The user may have picked another folder and name than the one proposed.
      showMessage(guard, (ok ? t("Backup saved") : t("Could not save the backup")) + QStringLiteral(": ") + shown);
    });
  });
}

void restoreBackupFile(QWidget* screen, const std::function<RestoreResult(PaddedText)>& restore) {
  QPointer<QWidget> guard(screen);
  const QString path = platformDialogs().openFile(screen, t("Restore from backup"), QStringLiteral("json"));
  if (path.isEmpty() || !guard) return;
  restoreBackupFromPath(screen, path, restore);
}

void restoreBackupFromPath(QWidget* screen, const QString& path,
                           const std::function<RestoreResult(PaddedText)>& restore) {
  QPointer<QWidget> guard(screen);
  const bool yes = platformDialogs().confirm(screen, t("Restore from backup"),
                                             t("This replaces ALL data in the app with the backup. Continue?"),
                                             t("Cancel"), t("Restore"));
  if (!yes || !guard) return;

  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    showMessage(screen, t("Could not open the file") + QStringLiteral(": ") + file.errorString());
    return;
  }
  // Read once, into memory the restore takes over; text that is not UTF-8
  // is refused by its decoder as not a backup.
  PaddedText text(static_cast<size_t>(std::max<qint64>(file.size(), 0)));
  RestoreResult r;
  if (!text.valid()) {
    r = {RestoreResult::Kind::OutOfMemory, "not enough memory to read the backup"};
  } else {
    qint64 got = 0;
    // read may return fewer bytes than asked for, so the loop goes on until the buffer is full or
    // read returns 0 or -1.
    while (got < static_cast<qint64>(text.size())) {
      const qint64 n = file.read(text.data() + got, static_cast<qint64>(text.size()) - got);
      if (n <= 0) break;
      got += n;
    }
    // A short read, e.g. 1000 bytes expected but only 600 read, is reported like an open failure
    // and restore is never called.
    if (got != static_cast<qint64>(text.size())) {
      showMessage(screen, t("Could not open the file") + QStringLiteral(": ") + file.errorString());
      return;
    }
    file.close();
    r = restore(std::move(text));
  }
  // restore may take long; the screen is checked again before its result is reported.
  if (!guard) return;
  switch (r.kind) {
    case RestoreResult::Kind::Ok:
      showMessage(screen, t("Backup restored"));
      break;
    case RestoreResult::Kind::FormatError:
      showMessage(screen, t("This is not a valid backup file for this app."));
      break;
    case RestoreResult::Kind::StorageError:
      showMessage(screen,
                  t("Restored, but this device's storage is full — the data will not be kept after closing the app. Free some space (or delete photos) and restore again."));
      break;
    case RestoreResult::Kind::OutOfMemory:
      showMessage(screen, t("This backup is too large for the memory of this computer. Nothing was changed; close "
                            "other programs and try again."));
      break;
  }
}

}  // namespace motors
