/*
 * Checks that ResponsiveGrid picks its column count from its width, lays cards out row by row with
 * a 12-pixel gap, gives each row the height of its tallest card, and reports a matching
 * heightForWidth. It also checks that setCards gets rid of the cards it replaces.
 */
#include "app/widgets/responsive_grid.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

namespace motors {
namespace {

// A card with a fixed natural height, so the row height is predictable.
QWidget* card(int height) {
  auto* w = new QWidget;
  w->setMinimumHeight(height);
  return w;
}

TEST(ResponsiveGrid, ColumnsFollowTheWidthAndCellsShareEachRow) {
  struct Case {
    int width;
    int columns;
  };
  // The cases pin the boundaries: 399 still gives one column and 400 gives two, 600 gives three,
  // and 800 and anything wider give four.
  const Case cases[] = {{199, 1}, {200, 1}, {399, 1}, {400, 2}, {600, 3}, {800, 4}, {1000, 4}, {2400, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const QList<int> heights{40, 90, 60, 50, 70};
    QList<QWidget*> cards;
    for (int h : heights) cards.append(card(h));
    ResponsiveGrid grid(cards);
    grid.resize(c.width, grid.heightForWidth(c.width));
    grid.show();
    EXPECT_EQ(grid.columns(), c.columns);

    // The expected cell width is the width minus the gaps between columns, split evenly: at 600
    // with 3 columns, (600 - 24) / 3 = 192. Integer division is why the width and x checks allow 1
    // pixel.
    const int cell = (c.width - 12 * (c.columns - 1)) / c.columns;
    int rowTop = 0;
    for (int start = 0; start < cards.size(); start += c.columns) {
      int tallest = 0;
      for (int i = start; i < std::min<int>(start + c.columns, cards.size()); ++i)
        tallest = std::max(tallest, heights[i]);
      for (int i = start; i < std::min<int>(start + c.columns, cards.size()); ++i) {
        const QRect g = cards[i]->geometry();
        EXPECT_EQ(g.y(), rowTop) << "card " << i;
        EXPECT_EQ(g.height(), tallest) << "card " << i;
        EXPECT_NEAR(g.width(), cell, 1) << "card " << i;  // the last row keeps the same widths
        EXPECT_NEAR(g.x(), (i - start) * (cell + 12), 1) << "card " << i;
      }
      rowTop += tallest + 12;
    }
    // The gap after the last row is not counted: at 400 the rows (40, 90), (60, 50) and (70) give
    // 90 + 12 + 60 + 12 + 70 = 244.
    EXPECT_EQ(grid.heightForWidth(c.width), rowTop - 12);
  }
}

TEST(ResponsiveGrid, ReplacingCardsDropsTheOldOnes) {
  QPointer<QWidget> old = card(10);
  ResponsiveGrid grid(QList<QWidget*>{old.data(), card(10)});
  grid.setCards({card(30)});
  // The old cards are expected to be removed by a deferred delete, so posted DeferredDelete events
  // are run before the QPointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(old.isNull());
  grid.resize(500, grid.heightForWidth(500));
  // Only the new 30-pixel card is laid out, so the height is just that card's.
  EXPECT_EQ(grid.heightForWidth(500), 30);
}

}  // namespace
}  // namespace motors
