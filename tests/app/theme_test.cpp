#include "app/theme/hud_background.h"

#include <QTest>

#include <gtest/gtest.h>

#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"

namespace motors {
namespace {

TEST(HudBackground, GridLinesEvery36PixelsInsideTheArea) {
  const std::vector<int> across = HudBackground::gridLines(1000);
  const std::vector<int> down = HudBackground::gridLines(700);
  ASSERT_EQ(across.size(), 28u);
  ASSERT_EQ(down.size(), 20u);
  EXPECT_EQ(across.front(), 0);
  EXPECT_EQ(across.back(), 972);
  EXPECT_EQ(down.back(), 684);
  EXPECT_EQ(HudBackground::gridLines(36).size(), 1u);
  EXPECT_TRUE(HudBackground::gridLines(0).empty());
}

TEST(HudBackground, RendersAgainOnlyWhenSizeOrThemeChanges) {
  applyHudTheme(Brightness::Dark);
  HudBackground bg;
  bg.resize(1000, 700);
  bg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bg));
  bg.repaint();
  const int first = bg.renderCount();
  ASSERT_GE(first, 1);

  bg.repaint();
  applyHudTheme(Brightness::Dark);  // rebuilt with the same colours
  bg.repaint();
  EXPECT_EQ(bg.renderCount(), first);

  applyHudTheme(Brightness::Light);
  bg.repaint();
  EXPECT_EQ(bg.renderCount(), first + 1);

  bg.resize(900, 700);
  bg.repaint();
  EXPECT_EQ(bg.renderCount(), first + 2);

  // The light background is the light window colour at the top, not the dark one.
  const QImage shot = bg.grab().toImage();
  const QColor corner = shot.pixelColor(shot.width() / 2, 1);
  EXPECT_GT(corner.lightness(), 200);
  applyHudTheme(Brightness::Dark);
}

}  // namespace
}  // namespace motors

namespace motors {
namespace {

// Every colour the screens write text in, against every background text sits on,
// in both palettes: 4.5:1 for text, 3:1 for badges (text on the colour's own
// 15 % tint) and for icons.
TEST(HudPalette, EveryTextRoleReadsOnEveryBackgroundInBothPalettes) {
  for (Brightness b : {Brightness::Dark, Brightness::Light}) {
    const HudPalette& p = hudPalette(b);
    SCOPED_TRACE(b == Brightness::Dark ? "dark" : "light");
    const std::pair<const char*, QColor> texts[] = {
        {"text", p.text},       {"muted", p.muted},     {"primary", p.primary}, {"accent", p.accent},
        {"danger", p.danger},   {"success", p.success}, {"warning", p.warning}, {"gold", p.gold},
    };
    // Cards are the surface tinted by up to 10 % of the primary colour.
    const std::pair<const char*, QColor> grounds[] = {
        {"surface", p.surface},
        {"window", p.window},
        {"surfaceHighest", p.surfaceHighest},
        {"fieldFill", p.fieldFill},
        {"chip", p.chip},
        {"bar", p.bar},
        {"drawer", p.drawer},
        {"tinted card", blendOver(p.surface, p.primary, 0.10)},
    };
    for (const auto& [textName, fg] : texts) {
      for (const auto& [groundName, bg] : grounds) {
        EXPECT_GE(contrastRatio(fg, bg), 4.5) << textName << " on " << groundName;
        // A status badge: the colour's text on its own tint over the card.
        EXPECT_GE(contrastRatio(fg, blendOver(bg, fg, 0.15)), 3.0) << textName << " badge on " << groundName;
      }
    }
    const std::tuple<const char*, QColor, QColor> pairs[] = {
        {"on primary", p.onPrimary, p.primary},
        {"on danger", p.onDanger, p.danger},
        {"message bar", p.messageText, p.messageBar},
    };
    for (const auto& [name, fg, bg] : pairs) EXPECT_GE(contrastRatio(fg, bg), 4.5) << name;
  }
}

TEST(HudPalette, ContrastRatioFollowsRelativeLuminance) {
  EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
  EXPECT_NEAR(contrastRatio(Qt::white, Qt::white), 1.0, 1e-9);
  EXPECT_NEAR(contrastRatio(QColor("#767676"), Qt::white), 4.54, 0.01);  // the classic 4.5:1 grey
  EXPECT_DOUBLE_EQ(contrastRatio(QColor("#6C8CFF"), QColor("#0E1424")),
                   contrastRatio(QColor("#0E1424"), QColor("#6C8CFF")));
}

// Icon-only buttons take the foreground role: they must stand out of the app bar.
TEST(HudIcons, IconsArePaintedInTheThemeForegroundAndFollowASwitch) {
  const QIcon icon = hudIcon(QStringLiteral("more_vert"));
  for (Brightness b : {Brightness::Dark, Brightness::Light}) {
    applyHudTheme(b);
    const HudPalette& p = hudPalette(b);
    const QImage image = icon.pixmap(QSize(24, 24), 1.0).toImage();
    QColor ink;
    for (int y = 0; y < image.height() && !ink.isValid(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) == 255) {
          ink = QColor::fromRgb(image.pixel(x, y));
          break;
        }
    ASSERT_TRUE(ink.isValid());
    EXPECT_EQ(ink.rgb(), p.text.rgb());
    EXPECT_GE(contrastRatio(ink, p.bar), 3.0);
  }
  applyHudTheme(Brightness::Dark);
}

}  // namespace
}  // namespace motors
