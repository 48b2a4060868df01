#pragma once

#include <QString>

#include <functional>

#include "app/app_export.h"
#include "core/store/motor_store.h"

class QWidget;

namespace motors {

// Saves a backup to a file the user chooses; reports in the message bar.
// The file is written on a worker thread, piece by piece, while the window
// goes on (a shop with photos takes a while).
APP_EXPORT void exportBackupFile(QWidget* screen, BackupPieces backup);

// Asks for a backup file and a confirmation, then restores it through restore;
// reports in the message bar. Cancelling anywhere changes nothing and says nothing.
// restore is handed the file's text, read straight into memory of its own.
APP_EXPORT void restoreBackupFile(QWidget* screen, const std::function<RestoreResult(PaddedText)>& restore);

// The same restore for a file already chosen (a backup of the app's own list):
// asks for the confirmation, then restores and reports.
APP_EXPORT void restoreBackupFromPath(QWidget* screen, const QString& path,
                                      const std::function<RestoreResult(PaddedText)>& restore);

}  // namespace motors
