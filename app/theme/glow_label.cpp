/*
 * Draws one elided line of text and gives a GlowUnderlay sibling a blurred copy of it, so the glow
 * can spill past the label's rectangle. style() derives font and colour from the label's own
 * colour or the current HUD theme. restyle() reapplies them whenever the text, colour or theme
 * changes, and resizes the underlay to the glow's reach. The glow image is rebuilt lazily in the
 * underlay's paint callback and cached under a key.
 */
#include "app/theme/glow_label.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "app/theme/glow_underlay.h"

namespace motors {

GlowLabel::GlowLabel(const QString& text, qreal size, QWidget* parent)
    : QWidget(parent), text_(text), size_(size) {
  // The height is fixed to the font height from sizeHint, while the width may shrink, and
  // shownText then elides the text.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  glow_ = new GlowUnderlay(this, [this](QPainter& p, const QRectF& rect) {
    const GlowTextStyle s = style();
    const qreal dpr = devicePixelRatioF();
    // A change in any field forces a new blur. A resize from 100 to 120 wide changes the key and
    // possibly the elided text as well.
    const QString key = QStringLiteral("%1|%2|%3|%4x%5|%6")
                            .arg(shownText())
                            .arg(s.glow.color.rgba())
                            .arg(s.size)
                            .arg(width())
                            .arg(height())
                            .arg(dpr);
    if (key != glowKey_) {
      QImage mask((QSizeF(this->size()) * dpr).toSize(), QImage::Format_Alpha8);
      mask.setDevicePixelRatio(dpr);
      mask.fill(0);
      {
        QPainter mp(&mask);
        mp.setFont(s.font());
        mp.setPen(Qt::black);
        mp.drawText(QRectF(0, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, shownText());
      }
      // blurredMask stores its margin in glowMargin_. Drawing at the owner's top-left minus that
      // margin lines the glow up with the text.
      glowCache_ = blurredMask(mask, s.glow.blur, s.glow.color, &glowMargin_);
      glowKey_ = key;
    }
    p.drawImage(rect.topLeft() - QPointF(glowMargin_, glowMargin_), glowCache_);
  });
  connect(&hudThemeNotifier(), &HudThemeNotifier::changed, this, &GlowLabel::restyle);
  restyle();
}

// The underlay belongs to this label's parent, so it is not deleted with the label. If that parent
// already destroyed it, the QPointer is null and the delete does nothing.
GlowLabel::~GlowLabel() { delete glow_.data(); }

void GlowLabel::setText(const QString& text) {
  if (text_ == text) return;
  text_ = text;
  // The width hint depends on the text, so the layout must ask for it again.
  updateGeometry();
  restyle();
}

void GlowLabel::setColor(std::optional<QColor> colour) {
  colour_ = colour;
  restyle();
}

GlowTextStyle GlowLabel::style() const {
  return glowText(colour_.value_or(currentHudTheme().colors.text), size_);
}

QString GlowLabel::shownText() const {
  return QFontMetricsF(style().font()).elidedText(text_, Qt::ElideRight, width());
}

void GlowLabel::restyle() {
  const GlowTextStyle s = style();
  setFont(s.font());
  // glow_ becomes null once the underlay's parent has deleted it.
  if (glow_) {
    // The reach is the shadow's extent rounded up, so 7.2 becomes a border of 8 pixels.
    glow_->setReach(static_cast<int>(std::ceil(shadowReach({s.glow}))));
    glow_->update();
  }
  update();
}

QSize GlowLabel::sizeHint() const {
  const QFontMetricsF fm(style().font());
  return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(text_))) + 1,
               static_cast<int>(std::ceil(fm.height())));
}

// A minimum width of 0 lets layouts squeeze the label, and shownText elides whatever no longer
// fits.
QSize GlowLabel::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void GlowLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const GlowTextStyle s = style();
  p.setFont(s.font());
  p.setPen(s.color);
  p.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

}  // namespace motors
