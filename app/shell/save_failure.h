#pragma once

#include <QString>

#include "app/app_export.h"

class QWidget;

namespace motors {

class MotorsApp;

// The lasting message shown while the store's writes fail.
APP_EXPORT QString saveFailedText();

// Shows saveFailedText() in shell's message bar, with "Export backup" as its
// action, after every write that failed; the next write that succeeds takes it
// away. Lasts as long as shell.
APP_EXPORT void watchSaveFailures(MotorsApp& app, QWidget* shell);

// Asked before the window closes: waits for the last write and, when it
// failed, asks whether to save a backup first. True when the window may close.
APP_EXPORT bool confirmCloseAfterWrites(MotorsApp& app, QWidget* window);

}  // namespace motors
