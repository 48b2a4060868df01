#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include "app/app_export.h"

namespace motors {

// The lines of text that fit in width, at most maxLines; the last one shown
// ends in an ellipsis when the text goes on. Long words break anywhere.
APP_EXPORT QStringList fittedLines(const QString& text, const QFont& font, qreal width, int maxLines);

}  // namespace motors
