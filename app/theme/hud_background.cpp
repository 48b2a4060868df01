/*
 * Paints the window backdrop behind one content widget: a vertical wash toward the primary colour,
 * two radial glows in opposite corners and a one-pixel grid. The picture is rendered into a pixmap
 * and redrawn only when the Key of size, pixel ratio, palette colours and brightness changes. Each
 * paint copies only the exposed rectangle. setContent swaps the single child of the zero-margin
 * layout.
 */
#include "app/theme/hud_background.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <algorithm>

#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"

namespace motors {

HudBackground::HudBackground(QWidget* content, QWidget* parent) : QWidget(parent) {
  // The cached pixmap covers every exposed pixel, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  setContent(content);
  // A theme change only schedules a repaint, and paintEvent compares keys to decide whether to
  // render again.
  connect(&hudThemeNotifier(), &HudThemeNotifier::changed, this, qOverload<>(&QWidget::update));
}

void HudBackground::setContent(QWidget* content) {
  if (content_ == content) return;
  if (content_) {
    layout()->removeWidget(content_);
    // deleteLater frees the old content only after control returns to the event loop, not in the
    // middle of the current call.
    content_->deleteLater();
  }
  content_ = content;
  if (content) layout()->addWidget(content);
}

std::vector<int> HudBackground::gridLines(int extent) {
  std::vector<int> lines;
  // Lines start at 0 and stop before extent. Were the step 40, a width of 100 would give 0, 40 and
  // 80.
  for (int at = 0; at < extent; at += hud::kBackgroundGridStep) lines.push_back(at);
  return lines;
}

HudBackground::Key HudBackground::currentKey() const {
  const HudPalette& p = currentHudTheme().colors;
  return Key{size(), devicePixelRatioF(), p.primary.rgb(), p.secondary.rgb(), p.window.rgb(), p.brightness};
}

void HudBackground::render(const Key& key) {
  ++renders_;
  cacheKey_ = key;
  const HudPalette& p = currentHudTheme().colors;
  const bool dark = p.isDark();
  const qreal w = key.size.width();
  const qreal h = key.size.height();
  cache_ = QPixmap((QSizeF(key.size) * key.dpr).toSize());
  cache_.setDevicePixelRatio(key.dpr);
  cache_.fill(p.window);
  // An empty area has nothing more to draw, so the pixmap keeps just the window colour.
  if (w <= 0 || h <= 0) return;

  QPainter painter(&cache_);
  painter.setRenderHint(QPainter::Antialiasing, false);

  QLinearGradient wash(0, 0, 0, h);
  wash.setColorAt(0, p.window);
  wash.setColorAt(1, blendOver(p.window, p.primary, dark ? 0.05 : 0.04));
  painter.fillRect(QRectF(0, 0, w, h), wash);

  // The first glow's radius is 55% of the longer side. For 1000x600 that is 550, and the second
  // glow gets 495.
  const qreal r1 = 0.55 * std::max(w, h);
  auto glow = [&](QPointF centre, qreal radius, const QColor& colour) {
    QRadialGradient g(centre, radius);
    g.setColorAt(0, colour);
    g.setColorAt(1, withOpacity(colour, 0));
    painter.fillRect(QRectF(0, 0, w, h), g);
  };
  // The glows are primary at top-left and secondary at bottom-right. Dark palettes get the
  // stronger opacity.
  glow(QPointF(0.08 * w, 0.02 * h), r1, withOpacity(p.primary, dark ? 0.16 : 0.07));
  glow(QPointF(0.95 * w, 0.92 * h), 0.9 * r1, withOpacity(p.secondary, dark ? 0.12 : 0.05));

  const QColor line =
      dark ? withOpacity(QColor::fromRgb(hud::prim::kWhite), 0.035) : withOpacity(p.primary, 0.05);
  for (int x : gridLines(key.size.width())) painter.fillRect(QRectF(x, 0, 1, h), line);
  for (int y : gridLines(key.size.height())) painter.fillRect(QRectF(0, y, w, 1), line);
}

void HudBackground::paintEvent(QPaintEvent* event) {
  const Key key = currentKey();
  // The backdrop is rendered only when nothing is cached or some key field differs.
  if (cache_.isNull() || !(key == cacheKey_)) render(key);
  QPainter p(this);
  // The pixmap is in device pixels, so the source rectangle is scaled by the pixel ratio. At ratio
  // 2, an exposed 10x10 at (5,5) reads 20x20 from (10,10).
  p.drawPixmap(event->rect(), cache_,
               QRectF(QPointF(event->rect().topLeft()) * key.dpr, QSizeF(event->rect().size()) * key.dpr));
}

}  // namespace motors
