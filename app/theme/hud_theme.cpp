/*
 * Turns a brightness into a complete widget theme: the role palette, a QPalette mapped from it,
 * and a style sheet made by filling a template with the palette's colours and the metric
 * constants. One process-wide HudTheme lives in current(). applyHudTheme rebuilds it, pushes
 * style, palette, font and sheet into the QApplication, then emits the notifier's changed signal
 * so widgets such as HudPanel restyle themselves. hudFont turns the metrics' pixel sizes into
 * fonts, directly or by text role.
 */
#include "app/theme/hud_theme.h"

#include <QApplication>
#include <QMap>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include "app/theme/hud_metrics.h"

namespace motors {

namespace {

QString css(const QColor& c) {
  // Every channel, alpha included, is written as an integer from 0 to 255, so 35 % opacity comes
  // out as alpha 89.
  return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QPalette makePalette(const HudPalette& p) {
  QPalette pal;
  pal.setColor(QPalette::Window, p.window);
  pal.setColor(QPalette::WindowText, p.text);
  pal.setColor(QPalette::Base, p.fieldFill);
  pal.setColor(QPalette::AlternateBase, p.surfaceHighest);
  pal.setColor(QPalette::Text, p.text);
  pal.setColor(QPalette::Button, p.surface);
  pal.setColor(QPalette::ButtonText, p.text);
  pal.setColor(QPalette::BrightText, p.danger);
  pal.setColor(QPalette::Highlight, p.primary);
  pal.setColor(QPalette::HighlightedText, p.onPrimary);
  pal.setColor(QPalette::ToolTipBase, p.surface);
  pal.setColor(QPalette::ToolTipText, p.text);
  pal.setColor(QPalette::PlaceholderText, p.muted);
  pal.setColor(QPalette::Link, p.primary);
  pal.setColor(QPalette::LinkVisited, p.primary);
  pal.setColor(QPalette::Light, p.surfaceHighest);
  pal.setColor(QPalette::Midlight, p.surfaceHighest);
  pal.setColor(QPalette::Mid, p.outline);
  pal.setColor(QPalette::Dark, p.outline);
  pal.setColor(QPalette::Shadow, QColor::fromRgb(hud::prim::kBlack));
  // Disabled text of all three kinds uses the muted colour at 60 % opacity instead of the default
  // disabled colours.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    pal.setColor(QPalette::Disabled, role, withOpacity(p.muted, 0.6));
  return pal;
}

// The style sheet is written with @role placeholders; longest names are replaced first.
const char* kSheetTemplate = R"(
QWidget { color: @text; }
QMainWindow { background: @window; }
QDialog { background: @surface; }
QDialog#form-sheet { background: transparent; }
QFrame[hudRole="card"] { background: @cardFill; border: 1px solid @cardBorder; border-radius: @cardRadiuspx; }
QToolTip { background: @surface; color: @text; border: 1px solid @outline; border-radius: 6px; padding: 4px 8px; }

QToolBar { background: @bar; border: none; border-bottom: 1px solid @primary35; spacing: 4px; }
QFrame[hudRole="divider"] { background: @outline; border: none; min-width: 1px; min-height: 1px; max-width: 1px; }
QFrame[hudRole="hdivider"] { background: @outline; border: none; min-height: 1px; max-height: 1px; }
QFrame[hudRole="drawer"] { background: @drawer; }
QFrame[hudRole="rail"] { background: @bar; }

QPushButton {
  background: @primary; color: @onPrimary; border: none;
  border-radius: @buttonRadiuspx; padding: @buttonPadVpx @buttonPadHpx; font-weight: 800;
}
QPushButton:hover { background: @primaryHover; }
QPushButton:pressed { background: @primaryPressed; }
QPushButton:disabled { background: @outline; color: @muted; }
QPushButton[hudVariant="outlined"] {
  background: transparent; color: @primary; border: 1px solid @primary60; font-weight: 700;
}
QPushButton[hudVariant="outlined"]:hover { background: @primary10; }
QPushButton[hudVariant="text"] { background: transparent; color: @primary; padding: 8px 12px; font-weight: 700; }
QPushButton[hudVariant="text"]:hover { background: @primary10; }
QPushButton[hudVariant="danger"] { background: @danger; color: @onDanger; }
QPushButton[hudVariant="danger"]:hover { background: @dangerHover; }

QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit {
  background: @fieldFill; color: @text; border: 1px solid @outline;
  border-radius: @fieldRadiuspx; padding: 8px @fieldPaddingpx;
  selection-background-color: @primary; selection-color: @onPrimary;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus, QSpinBox:focus,
QDoubleSpinBox:focus, QDateEdit:focus { border: 2px solid @primary; padding: 7px 11px; }
QComboBox QAbstractItemView { background: @surface; border: 1px solid @outline; selection-background-color: @primary10; selection-color: @primary; }
/* A plain list under (or, near the window's bottom, over) the field: the menu-like
   popup came out a few pixels short of its rows and scrolled them. */
QComboBox { combobox-popup: 0; }
QWidget#date-box { background: @fieldFill; border: 1px solid @outline; border-radius: @fieldRadiuspx; }
QWidget#date-box:focus { border: 2px solid @primary; }
QLabel[hudRole="fieldLabel"] { color: @muted; }
QLabel[hudRole="muted"] { color: @muted; }

QMenu { background: @surface; border: 1px solid @outline; border-radius: @menuRadiuspx; padding: 6px; }
QMenu::item { padding: 8px 18px; border-radius: 8px; }
QMenu::item:selected { background: @primary10; color: @primary; }
QMenu::separator { height: 1px; background: @outline; margin: 4px 8px; }

QListView, QListWidget, QTreeView { background: transparent; border: none; }
QListView::item:selected, QListWidget::item:selected, QTreeView::item:selected { background: @primary10; color: @primary; }

QProgressBar { background: @outline; border: none; border-radius: 3px; max-height: 6px; }
QProgressBar::chunk { background: @primary; border-radius: 3px; }

QCheckBox::indicator:checked { background: @primary; border: 1px solid @primary; border-radius: 4px; }
QCheckBox::indicator:unchecked { background: @fieldFill; border: 1px solid @outline; border-radius: 4px; }

QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }
QScrollBar::handle { background: @outline; border-radius: 4px; min-height: 24px; min-width: 24px; }
QScrollBar::handle:hover { background: @muted; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

QCalendarWidget QWidget { alternate-background-color: @surfaceHighest; }
QCalendarWidget QToolButton { color: @text; background: transparent; border: none; padding: 4px 8px; }
QCalendarWidget QAbstractItemView:enabled { background: @surface; color: @text; selection-background-color: @primary; selection-color: @onPrimary; }
QCalendarWidget QAbstractItemView:disabled { color: @outline; }
)";

QString makeStyleSheet(const HudPalette& p) {
  // Names map to CSS colours or to bare numbers, and the template adds the units itself, so
  // @buttonRadiuspx becomes 12px.
  const QMap<QString, QString> values{
      {"text", css(p.text)},
      {"muted", css(p.muted)},
      {"window", css(p.window)},
      {"surfaceHighest", css(p.surfaceHighest)},
      {"surface", css(p.surface)},
      {"outline", css(p.outline)},
      {"bar", css(p.bar)},
      {"drawer", css(p.drawer)},
      {"fieldFill", css(p.fieldFill)},
      {"primary10", css(withOpacity(p.primary, 0.10))},
      {"primary35", css(withOpacity(p.primary, 0.35))},
      {"primary60", css(withOpacity(p.primary, 0.60))},
      {"primaryHover", css(p.primary.lighter(112))},
      {"primaryPressed", css(p.primary.darker(115))},
      {"primary", css(p.primary)},
      {"onPrimary", css(p.onPrimary)},
      {"danger", css(p.danger)},
      {"onDanger", css(p.onDanger)},
      {"dangerHover", css(p.isDark() ? p.danger.lighter(110) : p.danger.darker(110))},
      {"buttonRadius", QString::number(hud::kButtonRadius)},
      {"buttonPadV", QString::number(hud::kButtonPadV)},
      {"buttonPadH", QString::number(hud::kButtonPadH)},
      {"fieldRadius", QString::number(hud::kFieldRadius)},
      {"fieldPadding", QString::number(hud::kFieldPadding)},
      {"menuRadius", QString::number(hud::kMenuRadius)},
      {"cardRadius", QString::number(hud::kCardRadius)},
      {"cardFill", css(p.isDark() ? withOpacity(p.surface, 0.92) : p.surface)},
      {"cardBorder", css(withOpacity(p.primary, p.isDark() ? 0.30 : 0.22))},
  };
  // Longest first matters because some names begin with others. Replacing @primary before
  // @primary10 would leave a stray 10 after a colour, and @surface would break @surfaceHighest.
  // Names of equal length cannot be prefixes of each other, so their order does not matter.
  QStringList names = values.keys();
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return a.size() > b.size(); });
  QString sheet = QString::fromUtf8(kSheetTemplate);
  // Each name is replaced throughout the sheet; any @word without an entry stays in the text as
  // written.
  for (const QString& name : names) sheet.replace(QLatin1Char('@') + name, values.value(name));
  return sheet;
}

HudTheme& current() {
  // Holds the dark theme until applyHudTheme is called. The object is reassigned in place, so
  // references from currentHudTheme stay valid and see the new values.
  static HudTheme theme = buildHudTheme(Brightness::Dark);
  return theme;
}

}  // namespace

HudTheme buildHudTheme(Brightness brightness) {
  HudTheme theme;
  // Builds a fresh theme without touching current(); only applyHudTheme installs one.
  theme.colors = hudPalette(brightness);
  theme.palette = makePalette(theme.colors);
  theme.styleSheet = makeStyleSheet(theme.colors);
  return theme;
}

QFont hudFont(qreal pixelSize, int weight, qreal letterSpacing) {
  // Starts from the application font, so its other attributes carry over. kBodySize 14 becomes
  // 10.5 pt.
  QFont f = QApplication::font();
  // Logical pixels to points at the reference 96 dpi, so sizes follow the screen's scale.
  f.setPointSizeF(pixelSize * 72.0 / 96.0);
  f.setWeight(static_cast<QFont::Weight>(weight));
  // A spacing of 0 leaves the base font's letter spacing as it is rather than setting it.
  if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return f;
}

QFont hudFont(TextRole role) {
  using namespace hud;
  switch (role) {
    case TextRole::Body:
      return hudFont(kBodySize);
    case TextRole::Small:
      return hudFont(kSmallSize);
    case TextRole::TitleLarge:
      return hudFont(kTitleLargeSize, kWeightHeavy, 0.6);
    case TextRole::TitleMedium:
      return hudFont(kTitleMediumSize, kWeightBold, 0.4);
    case TextRole::LabelMedium:
      return hudFont(kLabelSize, kWeightBold, 1.1);
    case TextRole::AppBarTitle:
      return hudFont(kAppBarTitleSize, kWeightHeavy, 1.2);
    case TextRole::NavLabel:
      return hudFont(kNavLabelSize, QFont::Normal, 0.4);
    case TextRole::NavLabelSelected:
      return hudFont(kNavLabelSize, kWeightHeavy, 0.6);
    case TextRole::Button:
      return hudFont(kBodySize, kWeightHeavy, 1.0);
    case TextRole::OutlinedButton:
      return hudFont(kBodySize, kWeightBold, 0.6);
    case TextRole::StatLabel:
      return hudFont(kStatLabelSize, kWeightBold, 1.1);
    case TextRole::SectionTitle:
      return hudFont(kSectionTitleSize, kWeightHeavy, 1.1);
  }
  // The switch covers every role, so this line is reached only for a value outside the
  // enumeration.
  return hudFont(kBodySize);
}

void applyTextRole(QWidget* widget, TextRole role) {
  widget->setFont(hudFont(role));
  // Label roles are also marked muted so the sheet's QLabel[hudRole="muted"] rule colours them;
  // every other role sets only the font.
  if (role == TextRole::LabelMedium) widget->setProperty("hudRole", QStringLiteral("muted"));
}

void applyHudTheme(Brightness brightness) {
  HudTheme& theme = current();
  // The stored theme is replaced first, so anything reading currentHudTheme during the later
  // steps, or from the changed signal, sees the new colours.
  theme = buildHudTheme(brightness);
  // Style, palette, font and sheet are applied only when a QApplication exists; without one only
  // the stored theme changes, and the signal is still emitted.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    // Fusion draws the same on every platform, so the palette decides the look.
    if (app->style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
      app->setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app->setPalette(theme.palette);
    QApplication::setFont(hudFont(TextRole::Body));
    app->setStyleSheet(theme.styleSheet);
  }
  emit hudThemeNotifier().changed();
}

const HudTheme& currentHudTheme() { return current(); }

HudThemeNotifier& hudThemeNotifier() {
  // Created on first use and kept for the life of the program, so connections made to it in
  // constructors such as HudPanel's remain in place whenever applyHudTheme emits.
  static HudThemeNotifier notifier;
  return notifier;
}

}  // namespace motors
