#pragma once

#include <QString>

#include "app/app_export.h"

class QAbstractButton;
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

// Makes a checkable button read as one tab of a set: a page tab, selected
// while checked, whose accessible actions (press, or the toggle a reader may
// still send) click it, so activating it switches the page as a click does.
// Call before anything asks for the button's accessible interface.
APP_EXPORT void markAsTab(QAbstractButton* button);

}  // namespace motors
