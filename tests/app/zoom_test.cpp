/*
 * Tests the VeskZoom wrapper, which magnifies a page widget and shows it through a QGraphicsView
 * named "vesk-zoom-view". A scale change of 0.5% is ignored, while 150% shows a reset pill and
 * enables panning. Zoom stays between 1× and 4×, panning stops at the page edges, and tapping the
 * pill, like Ctrl+0, puts the page back at full size as a plain child. Clicks and wheel scrolls
 * still reach the magnified page. Before each test the fixture wraps a fresh Page, sizes the
 * wrapper to 400×400, shows it and waits until the window is exposed.
 */
#include "app/family/zoom.h"

#include <QAbstractButton>
#include <QGraphicsView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace motors {
namespace {

// A page with a button at a known place and a tall scrolling list.
struct Page {
  // Declared before button and scroll because their initializers pass root as the parent, and
  // members are initialised in declaration order.
  QWidget* root = new QWidget;
  QPushButton* button = new QPushButton("Tap", root);
  QScrollArea* scroll = new QScrollArea(root);

  Page() {
    // Places the button so that its centre is at (140, 115), the point that MagnifiedPageStaysLive
    // clicks.
    button->setGeometry(100, 100, 80, 30);
    auto* tall = new QWidget;
    // The content is 3000 px tall inside a viewport 200 px tall, so a wheel notch always has room
    // to scroll down.
    tall->setMinimumSize(300, 3000);
    scroll->setWidget(tall);
    scroll->setGeometry(0, 200, 400, 200);
  }
};

class ZoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // page is built by the fixture's constructor before SetUp runs, so its root already exists to
    // be wrapped.
    zoom = new VeskZoom(page.root);
    zoom->resize(400, 400);
    zoom->show();
    // The pill geometry and the mapped click points below assume a wrapper that is shown and laid
    // out, so the test stops here if the window never appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(zoom));
  }
  void TearDown() override { delete zoom; }

  bool pillShown() const { return zoom->resetPill()->isVisible(); }

  Page page;
  VeskZoom* zoom = nullptr;
};

TEST_F(ZoomTest, PillShowsOnlyAboveTheThresholdWithTheScaleAsText) {
  EXPECT_EQ(zoom->objectName(), "vesk-zoom");
  EXPECT_EQ(zoom->resetPill()->objectName(), "vesk-zoom-reset");
  EXPECT_FALSE(pillShown());

  // 1.005 is under the redraw threshold: the scale stays 1.0, with no pill and no panning.
  zoom->setTransformation(QTransform::fromScale(1.005, 1.005));
  EXPECT_FALSE(pillShown());
  EXPECT_FALSE(zoom->panEnabled());
  EXPECT_DOUBLE_EQ(zoom->scale(), 1.0);  // too small a change to redraw

  zoom->setTransformation(QTransform::fromScale(1.5, 1.5));
  EXPECT_TRUE(pillShown());
  EXPECT_TRUE(zoom->panEnabled());
  EXPECT_EQ(zoom->resetPill()->text(), QString::fromUtf8("150%  →  100%"));
  const QRect pill = zoom->resetPill()->geometry();
  // QRect::right() is inclusive, so right() + 1 is the pill's outer edge, 10 px inside the 400 px
  // width.
  EXPECT_EQ(pill.right() + 1, 400 - 10);
  EXPECT_EQ(pill.top(), 6);
}

TEST_F(ZoomTest, ScaleStaysBetweenOneAndTheMaximum) {
  struct Case {
    double factor;
    double expected;
  };
  // Each factor applied from 1× is clamped to [1, 4]: 10 becomes 4, and 0.5 or 0.01 becomes 1.
  const Case cases[] = {{10, 4}, {4, 4}, {2, 2}, {0.5, 1}, {0.01, 1}};
  for (const Case& c : cases) {
    // Resets first so that each factor starts from 1× instead of piling onto the previous case.
    zoom->reset();
    zoom->zoomBy(c.factor);
    EXPECT_DOUBLE_EQ(zoom->transformation().m11(), c.expected) << c.factor;
  }
  zoom->zoomBy(3);
  zoom->zoomBy(3);  // beyond 4× from 3×
  EXPECT_DOUBLE_EQ(zoom->transformation().m11(), 4);
}

TEST_F(ZoomTest, PanningStopsAtThePageEdges) {
  // At 2× the 400 px page is 800 px wide in a 400 px wrapper, so dx may range from −400 to 0. A dy
  // of −120 lies inside that range.
  zoom->setTransformation(QTransform::fromScale(2, 2));
  zoom->panBy({50, 50});  // nothing lies left of or above the page
  EXPECT_EQ(zoom->transformation().dx(), 0);
  EXPECT_EQ(zoom->transformation().dy(), 0);
  zoom->panBy({-10000, -120});
  EXPECT_EQ(zoom->transformation().dx(), -400);  // the page's right edge at the wrapper's
  EXPECT_EQ(zoom->transformation().dy(), -120);
}

TEST_F(ZoomTest, TappingThePillGoesBackToFullSize) {
  zoom->zoomBy(2.5, {200, 200});
  ASSERT_TRUE(pillShown());
  QTest::mouseClick(zoom->resetPill(), Qt::LeftButton);
  EXPECT_TRUE(zoom->transformation().isIdentity());
  EXPECT_FALSE(pillShown());
  EXPECT_EQ(page.root->parentWidget(), zoom);  // an ordinary child again
  EXPECT_EQ(page.root->geometry(), zoom->rect());
}

TEST_F(ZoomTest, MagnifiedPageStaysLive) {
  QSignalSpy clicked(page.button, &QPushButton::clicked);
  // Scale 2 with offset −100 sends a page point p to 2p − 100. The button centre (140, 115) shows
  // at (180, 130).
  zoom->setTransformation(QTransform(2, 0, 0, 2, -100, -100));
  auto* view = zoom->findChild<QGraphicsView*>("vesk-zoom-view");
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->isVisible());
  // The button's centre (140, 115) on the page shows at 2 × p − 100.
  const QPoint shown = zoom->transformation().map(QPointF(140, 115)).toPoint();
  // The click goes to the view's viewport, not to the button, and must still reach the button
  // underneath.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, shown);
  EXPECT_EQ(clicked.count(), 1);
}

TEST_F(ZoomTest, WheelScrollsThePageAndNeverZooms) {
  // One notch down (−120) with Ctrl held, the usual zoom gesture, which this wrapper must treat as
  // a plain scroll.
  auto wheel = [](QWidget* target, QPoint at) {
    QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &e);
  };
  wheel(page.scroll->viewport(), {50, 50});
  EXPECT_GT(page.scroll->verticalScrollBar()->value(), 0);
  EXPECT_TRUE(zoom->transformation().isIdentity());

  zoom->setTransformation(QTransform::fromScale(1.5, 1.5));
  const int before = page.scroll->verticalScrollBar()->value();
  auto* view = zoom->findChild<QGraphicsView*>("vesk-zoom-view");
  // Page point (100, 300) lies inside the scroll area at (0, 200, 400, 200). It is mapped through
  // the transform to the place where it shows in the view.
  wheel(view->viewport(), zoom->transformation().map(QPointF(100, 300)).toPoint());
  EXPECT_GT(page.scroll->verticalScrollBar()->value(), before);
  EXPECT_DOUBLE_EQ(zoom->transformation().m11(), 1.5);
}

TEST_F(ZoomTest, KeyboardZoomsInOutAndResets) {
  page.button->setFocus();
  QTest::keyClick(page.button, Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(zoom->transformation().m11(), VeskZoom::kStep);
  // Sends to whichever widget holds focus now, not to the button.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(zoom->transformation().m11(), VeskZoom::kStep * VeskZoom::kStep);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Minus, Qt::ControlModifier);
  // Zooming out divides by kStep, so floating rounding allows only a near match.
  EXPECT_NEAR(zoom->transformation().m11(), VeskZoom::kStep, 1e-9);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_0, Qt::ControlModifier);
  EXPECT_TRUE(zoom->transformation().isIdentity());
  EXPECT_FALSE(pillShown());
}

}  // namespace
}  // namespace motors
