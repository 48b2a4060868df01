/*
 * Paints an arc onto a transparent pixmap at the given device pixel ratio.
 */
#include "app/widgets/spinner_icon.h"

#include <QPainter>
#include <QPen>
#include <QPixmap>

namespace motors {

QIcon spinnerIcon(int angle, const QColor& colour, qreal dpr, int size) {
  QPixmap pm(QSize(size, size) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap));
  // Angles are in sixteenths of a degree. A span of 270 makes the three-quarter ring, and the
  // 2-pixel inset keeps the pen inside.
  p.drawArc(QRectF(2, 2, size - 4, size - 4), -angle * 16, 270 * 16);
  return QIcon(pm);
}

}  // namespace motors
