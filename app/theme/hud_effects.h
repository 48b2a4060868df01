#pragma once

// The HUD's decorations as values (neonGlow, glowText, hudPanel) and the painting
// that draws them. Soft shadows are blurred once into pixmaps and kept in a cache,
// so a repaint only blits them.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>

#include <optional>
#include <vector>

#include "app/app_export.h"
#include "app/theme/hud_theme.h"

class QPainter;

namespace motors {

// A soft shadow around a shape: blur radius and spread in logical pixels.
struct HudShadow {
  QColor color;
  qreal blur = 0;
  qreal spread = 0;
  QPointF offset;
};

// Two soft shadows that make a glow of the colour; s is the strength.
APP_EXPORT std::vector<HudShadow> neonGlow(const QColor& colour, qreal s);

struct GlowTextStyle {
  QColor color;
  qreal size = 14;
  int weight = 800;
  qreal letterSpacing = 0.3;
  HudShadow glow;

  QFont font() const;
};

// Bold text in the colour with a glow of its own colour.
APP_EXPORT GlowTextStyle glowText(const QColor& colour, qreal size);

struct HudPanelStyle {
  qreal radius = 16;
  QColor gradientStart;  // top left
  QColor gradientEnd;    // bottom right
  QColor border;
  std::vector<HudShadow> shadows;
};

// The decoration of a HUD panel in the theme; tint defaults to the primary colour.
APP_EXPORT HudPanelStyle hudPanel(const HudTheme& theme, qreal strength,
                                  std::optional<QColor> tint = std::nullopt);

// How far the shadows reach beyond the shape they surround.
APP_EXPORT qreal shadowReach(const std::vector<HudShadow>& shadows);

// Paints the shadows of a rounded rectangle from cached blurred pixmaps.
APP_EXPORT void paintShadows(QPainter& painter, const QRectF& shape, qreal radius,
                             const std::vector<HudShadow>& shadows);
// Paints a panel body: the gradient fill and the border (shadows are separate).
APP_EXPORT void paintHudPanelBody(QPainter& painter, const QRectF& rect, const HudPanelStyle& style);

// A blurred copy of an alpha mask, coloured; the image grows by the blur's reach on
// every side. Used for text glows, which cache the result themselves.
APP_EXPORT QImage blurredMask(const QImage& alphaMask, qreal blur, const QColor& colour, int* margin);

}  // namespace motors
