/*
 * Lays cards out row by row in equal-width columns, where the column count comes from the
 * available width. arrange does both jobs: it only measures for heightForWidth and sizeHint, and
 * it also places the cards for setGeometry. ResponsiveGrid wraps the layout in a height-for-width
 * widget, so parent layouts ask for its height at a given width.
 */
#include "app/widgets/responsive_grid.h"

#include <algorithm>
#include <cmath>

#include "app/theme/hud_metrics.h"

namespace motors {

ResponsiveGridLayout::ResponsiveGridLayout(QWidget* parent) : QLayout(parent) {
  setContentsMargins(0, 0, 0, 0);
  setSpacing(hud::kGridGap);
}

// The layout owns its QLayoutItem wrappers and deletes them. The widgets stay with their parent
// widget.
ResponsiveGridLayout::~ResponsiveGridLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

int ResponsiveGridLayout::columnsFor(int width) {
  // Example: with 200-pixel columns and at most 4 of them, a width of 650 gives 3, a width of 150
  // gives 1, and a width of 1000 gives 4.
  return std::clamp(width / hud::kGridColumnWidth, 1, hud::kGridMaxColumns);
}

void ResponsiveGridLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* ResponsiveGridLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* ResponsiveGridLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize ResponsiveGridLayout::sizeHint() const {
  const int width = hud::kGridMaxColumns * hud::kGridColumnWidth;
  return QSize(width, heightForWidth(width));
}

QSize ResponsiveGridLayout::minimumSize() const {
  const QMargins m = contentsMargins();
  // Only the margins, so the grid can narrow to any width; its height comes from heightForWidth.
  return QSize(m.left() + m.right(), m.top() + m.bottom());
}

// A zero-height rect is enough, because arrange uses only the width and the top edge.
int ResponsiveGridLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

void ResponsiveGridLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int ResponsiveGridLayout::arrange(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  QList<QLayoutItem*> cards;
  // Hidden items report isEmpty and take no cell.
  for (QLayoutItem* item : items_)
    if (!item->isEmpty()) cards.append(item);

  const int gap = hud::kGridGap;
  const int cols = columnsFor(area.width());
  const double cell = std::max(0.0, (area.width() - gap * (cols - 1)) / double(cols));
  // Each edge is rounded from its exact fractional position, so the rounding errors do not add up.
  // At 650 wide with a 12-pixel gap, the cells are 208.67 wide, column 0 spans 0 to 209, column 1
  // spans 221 to 429, and the last column ends at exactly 650.
  auto left = [&](int col) { return area.x() + static_cast<int>(std::lround(col * (cell + gap))); };
  auto right = [&](int col) { return area.x() + static_cast<int>(std::lround(col * (cell + gap) + cell)); };

  int y = area.y();
  for (int start = 0; start < cards.size(); start += cols) {
    const int end = std::min<int>(start + cols, cards.size());
    int rowHeight = 0;
    for (int i = start; i < end; ++i) {
      QLayoutItem* item = cards[i];
      const int w = right(i - start) - left(i - start);
      const int h = item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height();
      rowHeight = std::max({rowHeight, h, item->minimumSize().height()});
    }
    if (apply)
      for (int i = start; i < end; ++i)
        cards[i]->setGeometry(QRect(left(i - start), y, right(i - start) - left(i - start), rowHeight));
    y += rowHeight + gap;
  }
  // The gap after the last row is removed. With no cards, only the margins are returned.
  if (!cards.isEmpty()) y -= gap;
  const QMargins m = contentsMargins();
  return y - area.y() + m.top() + m.bottom();
}

ResponsiveGrid::ResponsiveGrid(const QList<QWidget*>& cards, QWidget* parent)
    : QWidget(parent), grid_(new ResponsiveGridLayout(this)) {
  setObjectName(QStringLiteral("responsive-grid"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Tells parent layouts that this widget's height depends on its width.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setCards(cards);
}

void ResponsiveGrid::setCards(const QList<QWidget*>& cards) {
  while (QLayoutItem* item = grid_->takeAt(0)) {
    // Widgets that also appear in the new list survive and are added again. The deletion of the
    // others waits for the event loop.
    if (QWidget* w = item->widget(); w && !cards.contains(w)) w->deleteLater();
    delete item;
  }
  for (QWidget* card : cards) addCard(card);
}

void ResponsiveGrid::addCard(QWidget* card) { grid_->addWidget(card); }

}  // namespace motors
