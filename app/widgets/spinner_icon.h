#pragma once

#include <QColor>
#include <QIcon>

#include "app/app_export.h"

namespace motors {

// A three-quarter ring turned by angle degrees, size × size logical pixels:
// the busy look of a button while its work runs.
APP_EXPORT QIcon spinnerIcon(int angle, const QColor& colour, qreal dpr, int size = 18);

}  // namespace motors
