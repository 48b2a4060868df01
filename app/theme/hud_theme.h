#pragma once

// The HUD theme of one brightness: palette, Qt palette, style sheet and fonts.
// applyHudTheme() makes a theme the application's one; custom-painted widgets read
// currentHudTheme() when they paint and repaint on hudThemeNotifier().changed.
//
// The style sheet styles widgets by dynamic properties, so screens need no colours:
//   QPushButton  hudVariant: (none) filled, "outlined", "text", "danger"
//   QFrame       hudRole: "card", "divider" (vertical), "hdivider", "drawer", "rail"
//   QLabel       hudRole: "muted", "fieldLabel"
// Set them before the widget is shown (or re-polish it afterwards).

#include <QFont>
#include <QObject>
#include <QPalette>
#include <QString>

#include "app/app_export.h"
#include "app/theme/hud_palette.h"

class QWidget;

namespace motors {

enum class TextRole {
  Body,
  Small,
  TitleLarge,  // sheet titles, large headings
  TitleMedium,
  LabelMedium,  // muted, spaced labels
  AppBarTitle,
  NavLabel,
  NavLabelSelected,
  Button,
  OutlinedButton,
  StatLabel,
  SectionTitle,
};

struct HudTheme {
  HudPalette colors;
  QPalette palette;
  QString styleSheet;

  Brightness brightness() const { return colors.brightness; }
};

APP_EXPORT HudTheme buildHudTheme(Brightness brightness);

// A font of the given size in logical pixels, weight and letter spacing.
APP_EXPORT QFont hudFont(qreal pixelSize, int weight = QFont::Normal, qreal letterSpacing = 0);
APP_EXPORT QFont hudFont(TextRole role);
// Sets the font and, where the role has one, the colour of a widget's text.
APP_EXPORT void applyTextRole(QWidget* widget, TextRole role);

// Makes the theme of that brightness the application's: palette, style sheet,
// fonts; then notifies. Needs a QApplication.
APP_EXPORT void applyHudTheme(Brightness brightness);
APP_EXPORT const HudTheme& currentHudTheme();

class APP_EXPORT HudThemeNotifier : public QObject {
  Q_OBJECT
 signals:
  void changed();
};
APP_EXPORT HudThemeNotifier& hudThemeNotifier();

}  // namespace motors
