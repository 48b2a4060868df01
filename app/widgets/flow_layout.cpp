/*
 * Places items in left-to-right rows that wrap at the available width, and reports the height that
 * needs so a parent can size the widget by its width. One private pass, arrange, serves both the
 * height query (measuring only) and setGeometry (moving items), so the measured and applied
 * layouts cannot differ.
 */
#include "app/widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace motors {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), spacing_(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::itemAt(int index) const { return items_.value(index); }

QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  return items_.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::sizeHint() const { return minimumSize(); }

QSize FlowLayout::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
  return size;
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
  int x = rect.x();
  int y = rect.y();
  int rowHeight = 0;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    // An item wider than the row is clamped to the row's width; max(1, …) keeps a zero-width rect
    // from giving items no width at all.
    const int w = std::min(hint.width(), std::max(1, rect.width()));
    // Wraps only when the row already holds an item, so an item never starts an empty row.
    // Example: x 0, width 100, spacing 6, items 60 wide: the first goes at 0, x becomes 66, and 66
    // + 60 > 100 wraps the second.
    if (x > rect.x() && x + w > rect.right() + 1) {
      x = rect.x();
      y += rowHeight + spacing_;
      rowHeight = 0;
    }
    if (apply) item->setGeometry(QRect(QPoint(x, y), QSize(w, hint.height())));
    x += w + spacing_;
    rowHeight = std::max(rowHeight, hint.height());
  }
  // Height from the top of the rect to the bottom of the last row; 0 when no item is visible.
  return y + rowHeight - rect.y();
}

}  // namespace motors
