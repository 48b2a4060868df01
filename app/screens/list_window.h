#pragma once

// One run of items of a list screen: a widget as tall as all its items
// together, in which only the items in and near the view exist, placed by
// hand. Heights not measured yet are estimated from those measured.

#include <QList>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace motors {

class ListWindow : public QWidget {
  Q_OBJECT
 public:
  // A built item: the widget placed in the run, and the one of it that takes
  // the keyboard focus (null when it is not part of the keyboard list).
  struct Built {
    QWidget* card = nullptr;
    QWidget* target = nullptr;
  };
  using Build = std::function<Built(int)>;
  using Key = std::function<std::vector<uint64_t>(int)>;

  explicit ListWindow(std::function<void()> relayout, QWidget* parent = nullptr);

  // New content. Live items past the new end are dropped; so is every live
  // item when there is no key or when forced, else each whose key differs
  // from the one it was built with. Dropped items are built again by realize.
  // An item that holds the open popup (a card's menu) stays as it is until
  // the next reset; true when one did.
  bool reset(int count, int spacing, Build build, Key key, bool force, const QWidget* popup);

  int count() const { return count_; }
  int itemTop(int i) const;
  int itemHeight(int i) const;
  // The item at y (own coordinates), clamped to the first and last.
  int itemAt(int y) const;

  // Builds the items that meet [y0, y1) and drops the others, except the
  // item at keep. True when a height changed (the run's own height or the
  // places of its items).
  bool realize(int y0, int y1, int keep);
  // Builds n more items after the last live one (they stay until the next
  // realize); false when there are none.
  bool buildAfterLast(int n);
  // Builds item i if it is not live, keeping the others.
  void ensureBuilt(int i);

  // The focus target of live item i, or null.
  QWidget* target(int i) const;
  // The live item holding w (itself or inside), -1 when none.
  int indexOf(const QWidget* w) const;
  // Focus targets of the live items in order.
  QList<QWidget*> targets() const;
  // The first value of item i's key (for a record's card, its id); none
  // without a key.
  std::optional<uint64_t> keyHead(int i) const;
  // The first item whose key starts with head, -1 when none does.
  int findKeyHead(uint64_t head) const;
  int firstLive() const { return live_.empty() ? -1 : live_.begin()->first; }
  int lastLive() const { return live_.empty() ? -1 : live_.rbegin()->first; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Live {
    QPointer<QWidget> card;
    QPointer<QWidget> target;
    std::vector<uint64_t> key;
    // Kept for an open menu only: built again at the next reset.
    bool stale = false;
  };

  void build(int i);
  void drop(int i);
  // Measures live item i at the current width; true when its height changed.
  bool measure(int i);
  void place();
  void ensurePrefix() const;
  int total() const;

  std::function<void()> relayout_;
  int count_ = 0;
  int spacing_ = 0;
  Build build_;
  Key key_;
  // Last known height per item, -1 when never measured.
  std::vector<int> heights_;
  int64_t measuredSum_ = 0;
  int measuredCount_ = 0;
  std::map<int, Live> live_;
  mutable std::vector<int> prefix_;
  mutable bool prefixDirty_ = true;
  int width_ = -1;
};

}  // namespace motors
