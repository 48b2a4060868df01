#pragma once

#include "app/app_export.h"

class QLayout;

namespace motors {

// Empties a layout, also the layouts inside it. Its widgets leave the window at
// once (tab order, child look-ups) and are deleted later: a handler of one of
// them may be what is running.
APP_EXPORT void clearLayout(QLayout* layout);

}  // namespace motors
