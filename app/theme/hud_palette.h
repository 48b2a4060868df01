#pragma once

// The HUD colours in two tiers: primitive colours by name, then the roles each
// brightness gives them. Nothing outside theme/ writes a colour literal.

#include <QColor>
#include <QRgb>

#include "app/app_export.h"

namespace motors {

enum class Brightness { Dark, Light };

namespace hud::prim {
inline constexpr QRgb kElectricBlue = 0xFF6C8CFF;   // the accent
inline constexpr QRgb kDeepBlue = 0xFF3B4D8C;       // the accent mixed 45 % toward black
inline constexpr QRgb kCyan = 0xFF22D3EE;
inline constexpr QRgb kRose = 0xFFFF4D6D;           // danger
inline constexpr QRgb kMint = 0xFF2BF0A0;           // linked and in sync
inline constexpr QRgb kAmber = 0xFFFFB547;          // warning
inline constexpr QRgb kGold = 0xFFF4D35E;           // value and bookings highlights
inline constexpr QRgb kInk = 0xFF04070D;
inline constexpr QRgb kNight = 0xFF070A12;
inline constexpr QRgb kNightBar = 0xFF090D18;
inline constexpr QRgb kNightDrawer = 0xFF0A0F1C;
inline constexpr QRgb kNightSurface = 0xFF0E1424;
inline constexpr QRgb kNightField = 0xFF111A2E;
inline constexpr QRgb kNightHigh = 0xFF172036;
inline constexpr QRgb kNightLine = 0xFF26324D;
inline constexpr QRgb kMist = 0xFF93A0BE;
inline constexpr QRgb kFrost = 0xFFE7ECFA;
inline constexpr QRgb kSlate = 0xFF55607A;
inline constexpr QRgb kInkBlue = 0xFF0B1020;
inline constexpr QRgb kDayLine = 0xFFD5DBEA;
inline constexpr QRgb kDayHigh = 0xFFE9EDF7;
inline constexpr QRgb kDayWindow = 0xFFF3F5FB;
inline constexpr QRgb kDayField = 0xFFF6F8FD;
inline constexpr QRgb kDayChip = 0xFFF1F4FB;
inline constexpr QRgb kDayMessage = 0xFF1A2236;
inline constexpr QRgb kWhite = 0xFFFFFFFF;
// The light variant's status colours: deep enough to read on white and on the
// light containers (4.5:1), and as badges on their own 15 % tint (3:1).
inline constexpr QRgb kDayBlue = 0xFF3652C9;
inline constexpr QRgb kDayRose = 0xFFB4233C;
inline constexpr QRgb kDayGreen = 0xFF047857;
inline constexpr QRgb kDayAmber = 0xFF8A5300;
inline constexpr QRgb kDayGold = 0xFF7A5E00;
inline constexpr QRgb kBlack = 0xFF000000;
}  // namespace hud::prim

// The roles of one brightness.
struct HudPalette {
  Brightness brightness = Brightness::Dark;
  QColor primary;         // the accent in this brightness
  QColor onPrimary;       // text on primary
  QColor secondary;       // decoration only (gradients, glows), never text
  QColor surface;         // cards, dialogs, sheets, menus
  QColor text;
  QColor muted;           // muted text and unselected icons
  QColor outline;         // outlines, dividers, field borders
  QColor surfaceHighest;  // highest surface container
  QColor window;
  QColor bar;             // app bar, navigation rail, bottom bar
  QColor drawer;          // side menu
  QColor fieldFill;
  QColor chip;
  QColor messageBar;
  QColor messageText;     // the same in both brightnesses
  QColor accent;          // #6C8CFF in dark, a deeper blue that reads on white in light
  QColor danger;
  QColor onDanger;        // text on danger
  QColor success;
  QColor warning;
  QColor gold;

  bool isDark() const { return brightness == Brightness::Dark; }
};

APP_EXPORT const HudPalette& hudPalette(Brightness brightness);

// The contrast ratio of two opaque colours (1 to 21), from their relative luminance.
APP_EXPORT double contrastRatio(const QColor& a, const QColor& b);

// colour with its alpha replaced by opacity (0..1).
APP_EXPORT QColor withOpacity(const QColor& colour, double opacity);
// over at the given opacity laid on an opaque base: the result is opaque.
APP_EXPORT QColor blendOver(const QColor& base, const QColor& over, double opacity);

}  // namespace motors
