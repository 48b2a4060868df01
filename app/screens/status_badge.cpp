/*
 * Draws a fixed-size pill behind a short text. sizeHint is the text's width and font height plus
 * padding, and minimumSizeHint returns the same, so layouts never shrink it. paintEvent fills a
 * rounded rectangle with a faint tint of the badge colour, outlines it at half opacity and writes
 * the text in the full colour.
 */
#include "app/screens/status_badge.h"

#include <QPainter>

#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"

namespace motors {

namespace {

constexpr int kBadgePadH = 8;
constexpr int kBadgePadV = 3;
constexpr qreal kBadgeTextSize = 11;

}  // namespace

StatusBadge::StatusBadge(const QString& text, const QColor& colour, QWidget* parent)
    : QWidget(parent), text_(text), colour_(colour) {
  setFont(hudFont(kBadgeTextSize, hud::kWeightHeavy, 0.6));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(text);
}

QSize StatusBadge::sizeHint() const {
  const QFontMetrics fm(font());
  // For text 30 px wide in a font 14 px high this gives 30 + 16 by 14 + 6, a 46 × 20 badge.
  return QSize(fm.horizontalAdvance(text_) + 2 * kBadgePadH, fm.height() + 2 * kBadgePadV);
}

void StatusBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the 1 px outline on pixel centres so it is not clipped at the
  // widget's edges; a radius of half the height gives fully round ends.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(withOpacity(colour_, 0.5), 1));
  p.setBrush(withOpacity(colour_, 0.15));
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  p.setPen(colour_);
  p.drawText(rect(), Qt::AlignCenter, text_);
}

}  // namespace motors
