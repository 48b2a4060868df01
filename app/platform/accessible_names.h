#pragma once

#include <QString>

#include "app/app_export.h"

class QWidget;

namespace motors {

// Gives every control of the application an accessible name when its own text
// gives none: a button that shows only an icon takes its tool tip, a field
// without a label buddy its placeholder. Names set explicitly are left alone.
// Safe to call more than once; needs a QApplication.
APP_EXPORT void ensureAccessibleNames();

// Whether a screen reader and UI automation treat widget as a control.
APP_EXPORT bool isAccessibleControl(const QWidget* widget);
// The name a screen reader announces for widget.
APP_EXPORT QString announcedName(QWidget* widget);

}  // namespace motors
