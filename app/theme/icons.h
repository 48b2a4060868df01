#pragma once

// Monochrome icons bundled as ":/icons/<name>.svg" (a PNG mask where Qt has no
// SVG module), drawn in any colour.
// Names: calendar, delete, zoom_out_map, inbox.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include "app/app_export.h"

class QPainter;

namespace motors {

// The icon in the theme's foreground role (muted when disabled, primary when
// active), taken from the theme each time it is painted.
APP_EXPORT QIcon hudIcon(const QString& name);
// The colour hudIcon() paints in for that mode, in the current theme.
APP_EXPORT QColor iconColour(QIcon::Mode mode);
// The icon at size × size logical pixels, every opaque pixel in the colour.
APP_EXPORT QPixmap tintedIcon(const QIcon& icon, int size, const QColor& colour, qreal dpr);
APP_EXPORT void paintIcon(QPainter& painter, const QRectF& rect, const QIcon& icon, const QColor& colour);

}  // namespace motors
