#pragma once

#include "app/app_export.h"

class QWidget;

namespace motors {

// The real top-level window a widget is shown in. A page magnified by the zoom
// wrapper lives in a graphics scene, where window() is the page itself; this looks
// through the scene to the window that holds its view.
APP_EXPORT QWidget* hostWindow(QWidget* widget);

}  // namespace motors
