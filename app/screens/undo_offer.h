#pragma once

#include <QString>

#include "app/app_export.h"
#include "core/store/removal.h"

class QWidget;

namespace motors {

class MotorStore;

// Says in the window's message bar what was removed, with Undo for at least
// MessageBar::kUndoMs (longer while the pointer rests on it). Undo puts the
// records back through the store; when that cannot be done it says why.
// Nothing is shown for an empty removal.
APP_EXPORT void offerUndo(QWidget* screen, MotorStore& store, Removal removal, const QString& text);

}  // namespace motors
