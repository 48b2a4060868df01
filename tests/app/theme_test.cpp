#include "app/theme/hud_background.h"

#include <QTest>

#include <gtest/gtest.h>

#include "app/theme/hud_theme.h"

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
