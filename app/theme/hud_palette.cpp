/*
 * Builds the two fixed role palettes from the primitive colours and provides the colour arithmetic
 * used across the theme. The light palette starts as a copy of the dark one and overrides the
 * roles that must change. hudPalette builds each palette once and hands out references that live
 * for the rest of the program.
 */
#include "app/theme/hud_palette.h"

#include <algorithm>
#include <cmath>

namespace motors {

namespace {

HudPalette makeDark() {
  using namespace hud::prim;
  HudPalette p;
  p.brightness = Brightness::Dark;
  p.primary = QColor::fromRgb(kElectricBlue);
  p.onPrimary = QColor::fromRgb(kInk);
  p.secondary = QColor::fromRgb(kCyan);
  p.surface = QColor::fromRgb(kNightSurface);
  p.text = QColor::fromRgb(kFrost);
  p.muted = QColor::fromRgb(kMist);
  p.outline = QColor::fromRgb(kNightLine);
  p.surfaceHighest = QColor::fromRgb(kNightHigh);
  p.window = QColor::fromRgb(kNight);
  p.bar = QColor::fromRgb(kNightBar);
  p.drawer = QColor::fromRgb(kNightDrawer);
  p.fieldFill = QColor::fromRgb(kNightField);
  p.chip = QColor::fromRgb(kNightField);
  p.messageBar = QColor::fromRgb(kNightField);
  p.messageText = QColor::fromRgb(kFrost);
  p.accent = QColor::fromRgb(kElectricBlue);
  p.danger = QColor::fromRgb(kRose);
  p.onDanger = QColor::fromRgb(kInk);
  p.success = QColor::fromRgb(kMint);
  p.warning = QColor::fromRgb(kAmber);
  p.gold = QColor::fromRgb(kGold);
  return p;
}

HudPalette makeLight() {
  using namespace hud::prim;
  // Roles not reassigned below, secondary and messageText, keep their dark values in the light
  // palette too.
  HudPalette p = makeDark();
  p.brightness = Brightness::Light;
  p.primary = QColor::fromRgb(kDeepBlue);
  p.onPrimary = QColor::fromRgb(kWhite);
  p.surface = QColor::fromRgb(kWhite);
  p.text = QColor::fromRgb(kInkBlue);
  p.muted = QColor::fromRgb(kSlate);
  p.outline = QColor::fromRgb(kDayLine);
  p.surfaceHighest = QColor::fromRgb(kDayHigh);
  p.window = QColor::fromRgb(kDayWindow);
  p.bar = QColor::fromRgb(kWhite);
  p.drawer = QColor::fromRgb(kWhite);
  p.fieldFill = QColor::fromRgb(kDayField);
  p.chip = QColor::fromRgb(kDayChip);
  p.messageBar = QColor::fromRgb(kDayMessage);
  // The dark variant's neon colours fade out on white.
  p.accent = QColor::fromRgb(kDayBlue);
  p.danger = QColor::fromRgb(kDayRose);
  p.onDanger = QColor::fromRgb(kWhite);
  p.success = QColor::fromRgb(kDayGreen);
  p.warning = QColor::fromRgb(kDayAmber);
  p.gold = QColor::fromRgb(kDayGold);
  return p;
}

}  // namespace

const HudPalette& hudPalette(Brightness brightness) {
  // Each palette is built on first call, and the language makes that initialisation thread-safe.
  static const HudPalette dark = makeDark();
  static const HudPalette light = makeLight();
  return brightness == Brightness::Dark ? dark : light;
}

double contrastRatio(const QColor& a, const QColor& b) {
  auto luminance = [](const QColor& c) {
    // Linearises each sRGB channel before weighting; alpha is ignored. Black against white gives
    // (1 + 0.05) / (0 + 0.05) = 21, and the argument order does not matter.
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor withOpacity(const QColor& colour, double opacity) {
  QColor c = colour;
  c.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
  return c;
}

QColor blendOver(const QColor& base, const QColor& over, double opacity) {
  const double a = std::clamp(opacity, 0.0, 1.0);
  // Each channel is rounded to nearest by adding 0.5: with base 0, over 255 and opacity 0.10, the
  // channel is 0 + 25.5 + 0.5, giving 26. The result keeps QColor's default full alpha whatever
  // the inputs' alpha.
  auto mix = [a](int b, int o) { return static_cast<int>(b + (o - b) * a + 0.5); };
  return QColor(mix(base.red(), over.red()), mix(base.green(), over.green()),
                mix(base.blue(), over.blue()));
}

}  // namespace motors
