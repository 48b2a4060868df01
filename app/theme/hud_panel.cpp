/*
 * Paints a HUD card: the panel's own paintEvent draws the body, and a GlowUnderlay paints the
 * shadows through a callback. Strength, tint and theme all reach the painting through panelStyle.
 * Every change goes through themeChanged, which resets the underlay's reach and repaints both.
 */
#include "app/theme/hud_panel.h"

#include <QPainter>

#include <cmath>

#include "app/theme/glow_underlay.h"

namespace motors {

HudPanel::HudPanel(qreal glowStrength, std::optional<QColor> tint, QWidget* parent)
    : QFrame(parent), strength_(glowStrength), tint_(tint) {
  setAttribute(Qt::WA_StyledBackground, false);
  glow_ = new GlowUnderlay(this, [this](QPainter& p, const QRectF& rect) {
    const HudPanelStyle style = panelStyle();
    paintShadows(p, rect, style.radius, style.shadows);
  });
  connect(&hudThemeNotifier(), &HudThemeNotifier::changed, this, &HudPanel::themeChanged);
  themeChanged();
}

// If the underlay is already gone, the QPointer is null and the delete does nothing.
HudPanel::~HudPanel() { delete glow_.data(); }

void HudPanel::setGlowStrength(qreal strength) {
  strength_ = strength;
  themeChanged();
}

void HudPanel::setTint(std::optional<QColor> tint) {
  tint_ = tint;
  themeChanged();
}

HudPanelStyle HudPanel::panelStyle() const { return hudPanel(currentHudTheme(), strength_, tint_); }

void HudPanel::themeChanged() {
  if (glow_) {
    glow_->setReach(static_cast<int>(std::ceil(shadowReach(panelStyle().shadows))));
    glow_->update();
  }
  update();
}

void HudPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintHudPanelBody(p, QRectF(rect()), panelStyle());
}

}  // namespace motors
