#include "app/theme/icons.h"

#include <QPainter>

#include <cmath>

namespace motors {

QIcon hudIcon(const QString& name) { return QIcon(QStringLiteral(":/icons/%1.svg").arg(name)); }

QPixmap tintedIcon(const QIcon& icon, int size, const QColor& colour, qreal dpr) {
  const int px = static_cast<int>(std::ceil(size * dpr));
  QPixmap base = icon.pixmap(QSize(px, px));
  QPixmap out(px, px);
  out.fill(Qt::transparent);
  if (!base.isNull()) {
    QPainter p(&out);
    p.drawPixmap(QRect(0, 0, px, px), base);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRect(0, 0, px, px), colour);
  }
  out.setDevicePixelRatio(dpr);
  return out;
}

void paintIcon(QPainter& painter, const QRectF& rect, const QIcon& icon, const QColor& colour) {
  const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const int size = static_cast<int>(std::round(std::min(rect.width(), rect.height())));
  painter.drawPixmap(rect.topLeft(), tintedIcon(icon, size, colour, dpr));
}

}  // namespace motors
