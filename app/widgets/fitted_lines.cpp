/*
 * Splits text into at most maxLines lines that fit the width. It wraps at word boundaries, or
 * anywhere inside a word too long for a line. The last allowed line takes all remaining text with
 * its whitespace simplified and is elided with an ellipsis. Empty text, a width of zero or less,
 * or maxLines of zero or less give an empty list.
 */
#include "app/widgets/fitted_lines.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

namespace motors {

QStringList fittedLines(const QString& text, const QFont& font, qreal width, int maxLines) {
  QStringList out;
  if (text.isEmpty() || width <= 0 || maxLines <= 0) return out;
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // For example, with maxLines 2, the first line is taken as laid out, and the second takes
    // everything left.
    if (out.size() + 1 == maxLines) {
      const QString rest = text.mid(line.textStart()).simplified();
      out << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
      break;
    }
    out << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return out;
}

}  // namespace motors
