/*
 * Paints a round avatar: a translucent disc and ring in the given colour, with the icon centred in
 * it at 55 percent of the diameter.
 */
#include "app/screens/icon_avatar.h"

#include <QPainter>
#include <cmath>

#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"

namespace motors {

IconAvatar::IconAvatar(const QIcon& icon, const QColor& colour, int diameter, QWidget* parent)
    : QWidget(parent), icon_(icon), colour_(colour), diameter_(diameter) {
  setFixedSize(diameter, diameter);
}

void IconAvatar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(withOpacity(colour_, 0.35), 1));
  p.setBrush(withOpacity(colour_, 0.15));
  // The circle is drawn half a pixel in, so the one-pixel pen stays inside the widget.
  p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  const qreal side = std::round(diameter_ * 0.55);
  // For a diameter of 32, the icon side is round(17.6), which is 18, and its offset is (32 - 18) /
  // 2 = 7.
  const qreal at = (diameter_ - side) / 2;
  paintIcon(p, QRectF(at, at, side, side), icon_, colour_);
}

}  // namespace motors
