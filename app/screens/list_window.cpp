/*
 * Keeps a tall run of list items in which only the items in or near a requested range exist as
 * child widgets, each placed by hand. Each item's height, measured or estimated from the average
 * of measurements, is summed into a lazily rebuilt prefix array that maps between item index and
 * y. reset swaps in new content and drops live items whose key changed. realize builds and drops
 * by range, repeating while fresh measurements move the range. resizeEvent measures again at a new
 * width and calls the relayout callback so the owner can react.
 */
#include "app/screens/list_window.h"

#include <QApplication>
#include <QResizeEvent>
#include <algorithm>

namespace motors {

namespace {

// The height assumed for items of a run where nothing has been measured yet.
constexpr int kFirstEstimate = 120;

}  // namespace

ListWindow::ListWindow(std::function<void()> relayout, QWidget* parent)
    : QWidget(parent), relayout_(std::move(relayout)) {
  // Fixed vertically: the height is taken from sizeHint, the sum of all item slots.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

bool ListWindow::reset(int count, int spacing, Build build, Key key, bool force, const QWidget* popup) {
  // Compared before spacing_ is overwritten, so the geometry is only updated when the gap really
  // changed.
  const bool spacingChanged = spacing != spacing_;
  count_ = std::max(0, count);
  spacing_ = spacing;
  build_ = std::move(build);
  key_ = std::move(key);
  // Heights of indices that still exist are kept and new indices start at -1, meaning never
  // measured; shrinking discards the tail.
  heights_.resize(static_cast<size_t>(count_), -1);
  // The item count or spacing may have changed, so the prefix array is rebuilt on next use.
  prefixDirty_ = true;
  bool keptForPopup = false;
  std::vector<int> stale;
  for (auto& [i, item] : live_) {
    // An item survives only if not forced, not stale, a key function exists, it is still within
    // the count, and its current key equals the one recorded when it was built.
    if (!force && !item.stale && key_ && i < count_ && key_(i) == item.key) continue;
    bool holdsPopup = false;
    // Walks up from the popup's parent to see whether this item's card contains the popup.
    for (const QWidget* w = popup ? popup->parentWidget() : nullptr; w && item.card && !holdsPopup;
         w = w->parentWidget())
      holdsPopup = w == item.card;
    // Kept only while still in range; marking it stale makes the next reset drop it
    // unconditionally.
    if (holdsPopup && i < count_) {
      item.stale = true;
      keptForPopup = true;
    } else {
      stale.push_back(i);
    }
  }
  // Dropped after the loop, because drop erases from live_ and would invalidate the iteration.
  for (int i : stale) drop(i);
  if (spacingChanged) updateGeometry();
  return keptForPopup;
}

int ListWindow::total() const {
  ensurePrefix();
  // Every non-empty slot includes one trailing gap, so one spacing is taken off the sum. Example:
  // heights 40 and 60 with spacing 8 give prefix 0, 48, 116 and a total of 108.
  const int sum = prefix_.back();
  return sum > 0 ? sum - spacing_ : 0;
}

void ListWindow::ensurePrefix() const {
  if (!prefixDirty_ && prefix_.size() == static_cast<size_t>(count_) + 1) return;
  // Integer average of every measurement made so far (repeat measurements count too), or
  // kFirstEstimate when none.
  const int estimate = measuredCount_ > 0 ? static_cast<int>(measuredSum_ / measuredCount_) : kFirstEstimate;
  prefix_.assign(static_cast<size_t>(count_) + 1, 0);
  for (int i = 0; i < count_; ++i) {
    // A measured 0 (a live item without a card) stays 0 and is not replaced by the estimate.
    const int h = heights_[static_cast<size_t>(i)] >= 0 ? heights_[static_cast<size_t>(i)] : estimate;
    // An item with nothing to show takes no room, not even the gap.
    prefix_[static_cast<size_t>(i) + 1] = prefix_[static_cast<size_t>(i)] + (h > 0 ? h + spacing_ : 0);
  }
  prefixDirty_ = false;
}

int ListWindow::itemTop(int i) const {
  ensurePrefix();
  // Clamping to count_ lets itemTop(count_) return the end of the last slot.
  return prefix_[static_cast<size_t>(std::clamp(i, 0, count_))];
}

int ListWindow::itemHeight(int i) const {
  ensurePrefix();
  if (i < 0 || i >= count_) return 0;
  const int slot = prefix_[static_cast<size_t>(i) + 1] - prefix_[static_cast<size_t>(i)];
  // The slot minus its gap; an empty slot gives 0 rather than a negative height.
  return slot > 0 ? slot - spacing_ : 0;
}

int ListWindow::itemAt(int y) const {
  if (count_ == 0) return -1;
  ensurePrefix();
  // The first item whose slot ends below y.
  const auto it = std::upper_bound(prefix_.begin() + 1, prefix_.end(), y);
  // With prefix 0, 48, 116: y = 50 finds 116 and gives item 1; y = 48 also gives item 1, since
  // item 0 covers [0, 48); a negative y gives 0; y past the end gives count_ and is clamped to the
  // last item.
  return std::min(static_cast<int>(it - prefix_.begin()) - 1, count_ - 1);
}

QSize ListWindow::sizeHint() const { return QSize(0, total()); }

void ListWindow::build(int i) {
  Live item;
  // Without a build function the item has no card and measures 0.
  const Built made = build_ ? build_(i) : Built{};
  item.card = made.card;
  item.target = made.target;
  if (key_) item.key = key_(i);
  if (made.card) {
    // Parented and polished before measuring so the style's sizes are already in effect.
    made.card->setParent(this);
    made.card->ensurePolished();
    made.card->show();
  }
  // Stored before measure, which looks the item up in live_.
  live_[i] = std::move(item);
  measure(i);
}

void ListWindow::drop(int i) {
  auto it = live_.find(i);
  if (it == live_.end()) return;
  if (QWidget* card = it->second.card) {
    // The drop may happen inside a handler of this very card: it goes later,
    // out of the run at once so that nothing finds it meanwhile.
    card->hide();
    // Unparenting removes the card from this widget's children immediately, while deleteLater
    // postpones the destruction.
    card->setParent(nullptr);
    card->deleteLater();
  }
  live_.erase(it);
}

bool ListWindow::measure(int i) {
  const auto it = live_.find(i);
  if (it == live_.end()) return false;
  int h = 0;
  if (QWidget* card = it->second.card) {
    const int w = width();
    // Height for the run's current width when the card supports it and the width is known;
    // otherwise its preferred height.
    h = card->hasHeightForWidth() && w > 0 ? card->heightForWidth(w) : card->sizeHint().height();
    // At least 1, so a live card never reads as an empty item, which would take no room and no
    // gap.
    h = std::max({h, card->minimumSizeHint().height(), card->minimumHeight(), 1});
    measuredSum_ += h;
    ++measuredCount_;
  }
  int& known = heights_[static_cast<size_t>(i)];
  // Unchanged height returns false and leaves the prefix array as it is.
  if (known == h) return false;
  known = h;
  prefixDirty_ = true;
  return true;
}

void ListWindow::place() {
  const int w = width();
  for (auto& [i, item] : live_)
    if (item.card) item.card->setGeometry(0, itemTop(i), w, itemHeight(i));
}

bool ListWindow::realize(int y0, int y1, int keep) {
  // No items or no width: every live item is dropped. The iterator is advanced before drop erases
  // its entry.
  if (count_ == 0 || width() <= 0) {
    for (auto it = live_.begin(); it != live_.end();) drop((it++)->first);
    return false;
  }
  // Recorded so the geometry is only updated when the run's height actually changes.
  const int totalBefore = total();
  bool changed = false;
  // Measuring may move items into or out of the range: settle it, within a
  // bound (each round measures only items that were not live before).
  for (int round = 0; round < 4; ++round) {
    const int first = itemAt(y0);
    // y1 is exclusive; max keeps last at or after first when the range is empty.
    const int last = itemAt(std::max(y0, y1 - 1));
    std::vector<int> gone;
    for (const auto& [i, item] : live_)
      if ((i < first || i > last) && i != keep) gone.push_back(i);
    // The keep item survives even out of range.
    for (int i : gone) drop(i);
    bool more = false;
    for (int i = first; i <= last; ++i)
      if (!live_.count(i)) {
        build(i);
        more = true;
      }
    // Set by measure when a newly built item's height differed from what was known.
    if (prefixDirty_) changed = true;
    // No new builds means the range is settled; otherwise at most four rounds are run.
    if (!more) break;
  }
  place();
  if (total() != totalBefore) updateGeometry();
  return changed;
}

bool ListWindow::buildAfterLast(int n) {
  // With no live items lastLive is -1, so building starts at item 0.
  const int from = lastLive() + 1;
  if (from >= count_) return false;
  // Builds up to n items, fewer near the end of the list.
  for (int i = from; i < std::min(count_, from + n); ++i) build(i);
  place();
  updateGeometry();
  return true;
}

void ListWindow::ensureBuilt(int i) {
  // Out-of-range indices and items already live are left alone.
  if (i < 0 || i >= count_ || live_.count(i)) return;
  build(i);
  place();
  updateGeometry();
}

QWidget* ListWindow::target(int i) const {
  const auto it = live_.find(i);
  // QPointer yields null once the target widget has been deleted.
  return it == live_.end() ? nullptr : it->second.target.data();
}

int ListWindow::indexOf(const QWidget* w) const {
  if (!w) return -1;
  // The first live item, in index order, whose card is w or an ancestor of it.
  for (const auto& [i, item] : live_)
    if (item.card && (item.card == w || item.card->isAncestorOf(w))) return i;
  return -1;
}

std::optional<uint64_t> ListWindow::keyHead(int i) const {
  if (i < 0 || i >= count_) return std::nullopt;
  const auto it = live_.find(i);
  // Prefers the key recorded at build time; unbuilt items ask the key function.
  if (it != live_.end() && !it->second.key.empty()) return it->second.key.front();
  if (!key_) return std::nullopt;
  const std::vector<uint64_t> k = key_(i);
  if (k.empty()) return std::nullopt;
  return k.front();
}

int ListWindow::findKeyHead(uint64_t head) const {
  if (!key_) return -1;
  // Linear scan that calls the key function for each item until one matches.
  for (int i = 0; i < count_; ++i) {
    const std::vector<uint64_t> k = key_(i);
    if (!k.empty() && k.front() == head) return i;
  }
  return -1;
}

QList<QWidget*> ListWindow::targets() const {
  QList<QWidget*> out;
  for (const auto& [i, item] : live_)
    if (item.target) out.append(item.target);
  return out;
}

void ListWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only width changes trigger a new measurement; width_ starts at -1, so the first resize always
  // does.
  if (event->size().width() == width_) return;
  width_ = event->size().width();
  // Word-wrapped texts take another height at another width.
  bool changed = false;
  // measure is called before the ||, so every live item is measured even after one has changed.
  for (const auto& entry : live_) changed = measure(entry.first) || changed;
  place();
  if (changed) {
    updateGeometry();
    // Lets the owner redo its own layout after the run's height has changed.
    if (relayout_) relayout_();
  }
}

}  // namespace motors
