#pragma once

#include <QWidget>

#include "app/app_export.h"

namespace motors {

class AutoBackups;
struct ScreenContext;

// The app's own backups, newest first: when, what kind, size and what each
// holds, with "Restore this" (asks first, like any restore) and "Open folder".
APP_EXPORT QWidget* createBackupsScreen(ScreenContext& ctx, AutoBackups* backups);

}  // namespace motors
