/*
 * Turns HUD decoration values into pictures: soft shadows of rounded rectangles and blurred,
 * coloured copies of alpha masks. A shape is drawn as an antialiased alpha mask, softened by
 * gaussApprox (three boxPass blurs, each along rows then columns), tinted by colourise, and kept
 * in a process-wide pixmap cache keyed by a string of its inputs. paintShadows draws those pixmaps
 * and splits a large shape into nine slices, so only a small shape is ever blurred.
 * paintHudPanelBody fills and outlines the panel itself, and hudPanel, neonGlow and glowText only
 * build the style values these painters consume.
 */
#include "app/theme/hud_effects.h"

#include <QCache>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "app/theme/hud_metrics.h"

namespace motors {

namespace {

// Blur radius to Gaussian sigma, the usual convention for soft shadows.
qreal sigmaFor(qreal blur) { return blur > 0 ? blur * 0.57735 + 0.5 : 0; }

// How far a blur spreads beyond its shape, in logical pixels: three sigmas, rounded up. For blur
// 18, sigma is 18 * 0.57735 + 0.5 ≈ 10.89 and the reach is ceil(32.68) = 33; a blur of 0 reaches
// 0.
int reachFor(qreal blur) { return static_cast<int>(std::ceil(sigmaFor(blur) * 3)); }

// One pass of a box blur of width 2r+1 along rows (stride 1) or columns (stride w).
void boxPass(std::vector<float>& src, std::vector<float>& dst, int w, int h, int r, bool rows) {
  const int lines = rows ? h : w;
  const int len = rows ? w : h;
  const int step = rows ? 1 : w;
  const float scale = 1.0f / static_cast<float>(2 * r + 1);
  for (int line = 0; line < lines; ++line) {
    const int base = rows ? line * w : line;
    // A running sum over the 2r+1 window slides one sample per step, so each line costs the same
    // whatever r is; src and dst must be distinct buffers of w*h values.
    float acc = 0;
    // Samples outside the line count as zero, which fades content toward transparent at the image
    // edges.
    auto at = [&](int i) { return (i < 0 || i >= len) ? 0.0f : src[base + i * step]; };
    for (int i = -r; i <= r; ++i) acc += at(i);
    for (int i = 0; i < len; ++i) {
      dst[base + i * step] = acc * scale;
      acc += at(i + r + 1) - at(i - r);
    }
  }
}

// Three box blurs approximate a Gaussian of the given sigma.
void gaussApprox(std::vector<float>& a, int w, int h, qreal sigma) {
  if (sigma <= 0) return;
  // Picks two odd box widths, wl and wu = wl + 2, and uses wl for the first m passes so that the
  // three passes together match the requested sigma. For sigma 2: ideal = sqrt(17) ≈ 4.12, so wl =
  // 3, wu = 5, mIdeal = 1.5 and m = 2, giving radii 1, 1 and 2.
  const double ideal = std::sqrt(12.0 * sigma * sigma / 3 + 1);
  int wl = static_cast<int>(std::floor(ideal));
  if (wl % 2 == 0) --wl;
  const int wu = wl + 2;
  const double mIdeal = (12 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9) / (-4.0 * wl - 4);
  const int m = static_cast<int>(std::round(mIdeal));
  std::vector<float> tmp(a.size());
  for (int pass = 0; pass < 3; ++pass) {
    const int r = ((pass < m ? wl : wu) - 1) / 2;
    // A width of 1 (radius 0) would copy the data unchanged, so that pass is skipped.
    if (r <= 0) continue;
    // The row pass writes into tmp and the column pass writes back, so after every pass the result
    // is in a again.
    boxPass(a, tmp, w, h, r, true);
    boxPass(tmp, a, w, h, r, false);
  }
}

QImage colourise(const std::vector<float>& alpha, int w, int h, const QColor& colour) {
  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  const float ca = static_cast<float>(colour.alphaF());
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      // Coverage is clamped to 0..1 and scaled by the colour's own alpha, then premultiplied to
      // match the image format.
      const float a = std::clamp(alpha[y * w + x], 0.0f, 1.0f) * ca;
      line[x] = qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), qRound(a * 255)));
    }
  }
  return out;
}

qreal devicePixelRatioOf(const QPainter& painter) {
  // Prefers the painted device's ratio, then the application's, then 1 when no application exists
  // yet.
  if (painter.device()) return painter.device()->devicePixelRatioF();
  return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

// The blurred shadow of a rounded rectangle, cached by everything that shapes it.
QPixmap shadowPixmap(QSizeF size, qreal radius, const HudShadow& s, qreal dpr, int* reachOut) {
  const int reach = reachFor(s.blur);
  *reachOut = reach;
  const QSizeF shape(std::max<qreal>(0, size.width() + 2 * s.spread),
                     std::max<qreal>(0, size.height() + 2 * s.spread));
  const QString key = QStringLiteral("%1x%2 r%3 b%4 c%5 d%6")
                          .arg(shape.width())
                          .arg(shape.height())
                          .arg(radius)
                          .arg(s.blur)
                          .arg(s.color.rgba())
                          .arg(dpr);
  static QCache<QString, QPixmap> cache(48 * 1024 * 1024);
  // A hit hands back a copy of the stored pixmap. QCache owns its entries and evicts the least
  // recently used ones once their total cost passes the budget. Cost is counted here as four bytes
  // per device pixel, so the budget is about 48 MiB.
  if (QPixmap* hit = cache.object(key)) return *hit;

  // The image holds the shape plus the reach on each side, in device pixels, so the blur can fade
  // out inside it. A zero-size shape with no blur gives a null pixmap, which callers skip.
  const int w = static_cast<int>(std::ceil((shape.width() + 2 * reach) * dpr));
  const int h = static_cast<int>(std::ceil((shape.height() + 2 * reach) * dpr));
  if (w <= 0 || h <= 0) return {};
  QImage mask(w, h, QImage::Format_Alpha8);
  mask.fill(0);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    // Scaling lets the shape and its reach offset be given in logical pixels while the mask is
    // drawn at device resolution. The corner radius grows or shrinks with the spread, but never
    // goes below 0.
    p.scale(dpr, dpr);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const qreal r = std::max<qreal>(0, radius + s.spread);
    p.drawRoundedRect(QRectF(QPointF(reach, reach), shape), r, r);
  }
  std::vector<float> alpha(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const uchar* line = mask.constScanLine(y);
    for (int x = 0; x < w; ++x) alpha[y * w + x] = line[x] / 255.0f;
  }
  // Sigma is scaled by dpr because the alpha buffer is in device pixels; setting the ratio below
  // makes the pixmap draw at its logical size.
  gaussApprox(alpha, w, h, sigmaFor(s.blur) * dpr);
  QPixmap pix = QPixmap::fromImage(colourise(alpha, w, h, s.color));
  pix.setDevicePixelRatio(dpr);
  cache.insert(key, new QPixmap(pix), std::max(1, w * h * 4));
  return pix;
}

}  // namespace

// Both layers have negative spread, so they start just inside the shape, and the strength scales
// opacity and blur together. At s = 0.5 the layers are 14 % with blur 9 and 6 % with blur 18.
std::vector<HudShadow> neonGlow(const QColor& colour, qreal s) {
  return {
      {withOpacity(colour, 0.28 * s), 18 * s, -2, {}},
      {withOpacity(colour, 0.12 * s), 36 * s, -4, {}},
  };
}

QFont GlowTextStyle::font() const { return hudFont(size, weight, letterSpacing); }

GlowTextStyle glowText(const QColor& colour, qreal size) {
  GlowTextStyle style;
  style.color = colour;
  style.size = size;
  style.weight = hud::kWeightHeavy;
  style.letterSpacing = 0.3;
  style.glow = {withOpacity(colour, 0.55), 12, 0, {}};
  return style;
}

HudPanelStyle hudPanel(const HudTheme& theme, qreal strength, std::optional<QColor> tint) {
  const HudPalette& p = theme.colors;
  const QColor c = tint.value_or(p.primary);
  HudPanelStyle style;
  style.radius = hud::kCardRadius;
  // Dark panels get a stronger tint, a slightly see-through end colour and the neon glow. Light
  // panels keep an opaque surface and one faint shadow whose blur ignores strength.
  if (p.isDark()) {
    style.gradientStart = blendOver(p.surface, c, 0.10);
    style.gradientEnd = withOpacity(p.surface, 0.92);
    style.border = withOpacity(c, 0.38);
    style.shadows = neonGlow(c, strength);
  } else {
    style.gradientStart = blendOver(p.surface, c, 0.06);
    style.gradientEnd = p.surface;
    style.border = withOpacity(c, 0.30);
    style.shadows = {{withOpacity(c, 0.10), 14, 0, {}}};
  }
  return style;
}

qreal shadowReach(const std::vector<HudShadow>& shadows) {
  qreal reach = 0;
  // The widest shadow decides: its blur reach, plus its spread, plus its larger offset component.
  // For neonGlow at strength 0.5 the two layers give 18 - 2 = 16 and 33 - 4 = 29, so the reach is
  // 29.
  for (const HudShadow& s : shadows)
    reach = std::max(reach,
                     reachFor(s.blur) + s.spread + std::max(std::abs(s.offset.x()), std::abs(s.offset.y())));
  return std::max<qreal>(0, reach);
}

void paintShadows(QPainter& painter, const QRectF& shape, qreal radius,
                  const std::vector<HudShadow>& shadows) {
  const qreal dpr = devicePixelRatioOf(painter);
  for (const HudShadow& s : shadows) {
    if (s.color.alpha() == 0) continue;
    // A large shape's shadow is the shadow of a small one with the same
    // corners, its straight middle stretched: blurring the whole area of a
    // tall panel (a long list) would take seconds.
    const int blurReach = reachFor(s.blur);
    // margin spans a blur reach inside the shape, the corner, a blur reach outside and one pixel,
    // so each corner slice holds the whole softened corner and the middle strip is uniform. With
    // radius 16, spread -2 and blur 9: blurReach is 18, margin is 18 + 14 + 18 + 1 = 51 and
    // compactShape is 2 * 33 + 2 = 68.
    const qreal margin = blurReach + std::ceil(std::max<qreal>(0, radius + s.spread)) + blurReach + 1;
    const qreal compactShape = 2 * (margin - blurReach) + 2;
    const QSizeF full(shape.width() + 2 * s.spread, shape.height() + 2 * s.spread);
    const bool stretchX = full.width() > compactShape;
    const bool stretchY = full.height() > compactShape;
    // Only an axis longer than compactShape is shortened. The spread is taken off again here
    // because shadowPixmap adds it back.
    const QSizeF size(stretchX ? compactShape - 2 * s.spread : shape.width(),
                      stretchY ? compactShape - 2 * s.spread : shape.height());
    int reach = 0;
    const QPixmap pix = shadowPixmap(size, radius, s, dpr, &reach);
    if (pix.isNull()) continue;
    const QPointF at = shape.topLeft() + s.offset - QPointF(reach + s.spread, reach + s.spread);
    if (!stretchX && !stretchY) {
      painter.drawPixmap(at, pix);
      continue;
    }
    // Continuing the example at dpr 1 for a 300 x 1000 panel: the pixmap is 104 logical pixels
    // square and the target is 332 x 1032. Source columns 0, 51, 53 and 104 map to 0, 51, 281 and
    // 332, so a 2-pixel strip stretches across the middle.
    const QSizeF source = QSizeF(pix.size()) / dpr;
    const QSizeF target(full.width() + 2 * reach, full.height() + 2 * reach);
    // An axis that is not stretched is split in half with an empty middle slice, which the loop
    // skips, so on that axis the pixmap lands at its own size.
    const qreal mx = stretchX ? margin : source.width() / 2;
    const qreal my = stretchY ? margin : source.height() / 2;
    const qreal sx[] = {0, mx, source.width() - mx, source.width()};
    const qreal sy[] = {0, my, source.height() - my, source.height()};
    const qreal tx[] = {0, mx, target.width() - mx, target.width()};
    const qreal ty[] = {0, my, target.height() - my, target.height()};
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) {
        const QRectF to(at.x() + tx[col], at.y() + ty[row], tx[col + 1] - tx[col], ty[row + 1] - ty[row]);
        // Source rectangles are in the pixmap's device pixels, hence the dpr factor; target
        // rectangles are logical.
        const QRectF from(sx[col] * dpr, sy[row] * dpr, (sx[col + 1] - sx[col]) * dpr, (sy[row + 1] - sy[row]) * dpr);
        if (to.isEmpty() || from.isEmpty()) continue;
        painter.drawPixmap(to, pix, from);
      }
  }
}

void paintHudPanelBody(QPainter& painter, const QRectF& rect, const HudPanelStyle& style) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient fill(rect.topLeft(), rect.bottomRight());
  fill.setColorAt(0, style.gradientStart);
  fill.setColorAt(1, style.gradientEnd);
  // The half-pixel inset keeps the 1-pixel border inside rect with its stroke on pixel centres.
  // save and restore hand the caller back its pen, brush and hints unchanged.
  const QRectF body = rect.adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(style.border, 1));
  painter.setBrush(fill);
  painter.drawRoundedRect(body, style.radius, style.radius);
  painter.restore();
}

QImage blurredMask(const QImage& alphaMask, qreal blur, const QColor& colour, int* margin) {
  const qreal dpr = alphaMask.devicePixelRatio();
  // The padding is in device pixels, while margin reports it in logical pixels so the caller can
  // offset the image when drawing it. At dpr 2 and blur 12 the reach is 23: the image grows by 46
  // device pixels per side and margin is 23. margin may be null.
  const int reach = qRound(reachFor(blur) * dpr);
  if (margin) *margin = reachFor(blur);
  const QImage src = alphaMask.convertToFormat(QImage::Format_Alpha8);
  const int w = src.width() + 2 * reach;
  const int h = src.height() + 2 * reach;
  std::vector<float> alpha(static_cast<size_t>(w) * h, 0.0f);
  for (int y = 0; y < src.height(); ++y) {
    const uchar* line = src.constScanLine(y);
    for (int x = 0; x < src.width(); ++x) alpha[(y + reach) * w + x + reach] = line[x] / 255.0f;
  }
  gaussApprox(alpha, w, h, sigmaFor(blur) * dpr);
  QImage out = colourise(alpha, w, h, colour);
  out.setDevicePixelRatio(dpr);
  return out;
}

}  // namespace motors
