#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/app_export.h"
#include "core/store/motor_store.h"

class QScrollArea;
class QVBoxLayout;

namespace motors {

class ListWindow;
class MotorsApp;
class PhotoCache;
struct ScreenContext;

// A tab that shows a list built from the store. The list is a view: however
// long it is and wherever it is scrolled, only the cards in and near the view
// exist. A store change rebuilds only the cards whose records changed (see
// CardKey) and keeps the scroll position, the focused card and an open card
// menu; a tab out of sight catches up at its next show. Up, Down, Page Up,
// Page Down, Home and End move the focus between the cards, Enter runs the
// focused card's main action, and the Menu key or Shift+F10 opens its menu
// (list_card.h). Each card's texts are its accessible name unless it has one.
// When a sheet or dialog opened from a card closes, the focus comes back to
// that card (found again by its record after the change). The end of the list
// leaves room for the screen's floating button, so it never covers the last card.
class APP_EXPORT ListScreen : public QWidget {
  Q_OBJECT
 public:
  // name: the screen's objectName and the prefix of its pieces' names.
  ListScreen(ScreenContext& ctx, const QString& name, QWidget* parent = nullptr);
  ~ListScreen() override;

  // Rebuilds now when visible; otherwise at the next show, once however many
  // changes came meanwhile (tabs out of sight cost nothing).
  void requestRebuild();
  void rebuild();
  QScrollArea* scrollArea() const { return scroll_; }
  // The focusable cards and rows that exist now, in list order.
  QList<QWidget*> listItems() const;
  // True while items below the last one built are waiting to be built.
  bool hasMoreItems() const;
  // Builds the next page of waiting items below the last one built (they are
  // let go again once out of view); false when there were none.
  bool buildMore();
  // All items of the keyboard list, built or not.
  int itemCount() const;
  // Item index of the keyboard list, built now if it is not (without moving
  // the list; it is let go again once out of view); null when there is none.
  QWidget* listItem(int index);
  // Scrolls so that item index of the keyboard list is at the top of the view.
  void scrollToItem(int index);
  // Moves the focus to item index, scrolling it into view; the item of the
  // keyboard list at that place, or null when there is none.
  QWidget* focusItem(int index);

  // Items built per page by buildMore.
  static constexpr int kPageSize = 12;

 protected:
  MotorStore& store() const;
  // The decoded photos of the app's store.
  PhotoCache& photoCache() const;
  // Adds everything below the header for the current store to the column.
  virtual void fill(QVBoxLayout* column) = 0;
  // Stays above the scrolling list (filter chips).
  QVBoxLayout* header() const { return header_; }

  // What a card shows, as a value compared between store changes: a live
  // card whose key is unchanged is kept as it is (no rebuild); one whose key
  // differs is built again. Put in it everything the card shows that can
  // change, usually revisions: a vehicle card
  //   {revisionOf(s.vehicles(), v.id), revisionOf(s.sales(), saleId), <each payment's revision>...}
  // A card added WITHOUT a key is built again on every store change (only
  // the few live cards exist, so that stays cheap); it never shows stale data.
  // A language or theme change rebuilds every card, keyed or not.
  using CardKey = std::vector<uint64_t>;
  // The revision of the record with this id, 0 when it is gone. It changes on
  // every edit of that record, and differs between records of one list.
  template <class T>
  static uint64_t revisionOf(const RecordList<T>& list, int64_t id) {
    const auto at = list.indexOf(id);
    return at ? list.revision(*at) : 0;
  }

  // Adds count items, in a column of their own, to the layout; make(i) builds
  // item i (null when it has nothing to show). Only the items in and near
  // the view exist at any time (cards of any height, which may change): make
  // runs as the list scrolls, and again after a store change (see CardKey),
  // so it must look its record up afresh. into may be the screen's column or
  // a layout inside a section of it. key(i), when given, is item i's CardKey.
  void addItems(QVBoxLayout* into, int count, int spacing, std::function<QWidget*(int)> make,
                std::function<CardKey(int)> key = {});
  // addItems over records in the given order: each is looked up again by id in
  // its store list when its card is built, and skipped when it is gone. key,
  // when given, is the record's CardKey (called with the record found afresh).
  template <class T>
  void addRecordItems(QVBoxLayout* into, const std::vector<const T*>& records, int spacing,
                      const RecordList<T>& (MotorStore::*list)() const,
                      std::function<QWidget*(const T&, int)> make,
                      std::function<CardKey(const T&)> key = {}) {
    auto ids = std::make_shared<std::vector<int64_t>>();
    ids->reserve(records.size());
    for (const T* r : records) ids->push_back(r->id);
    std::function<CardKey(int)> byIndex;
    if (key)
      byIndex = [this, ids, list, key](int i) -> CardKey {
        const int64_t id = (*ids)[static_cast<size_t>(i)];
        const T* found = (store().*list)().byId(id);
        // The record itself is part of the key: another record at this
        // place is another card.
        CardKey k{static_cast<uint64_t>(id)};
        if (found) {
          const CardKey more = key(*found);
          k.insert(k.end(), more.begin(), more.end());
        }
        return k;
      };
    addItems(
        into, static_cast<int>(ids->size()), spacing,
        [this, ids, list, make](int i) -> QWidget* {
          const T* found = (store().*list)().byId((*ids)[static_cast<size_t>(i)]);
          return found ? make(*found, i) : nullptr;
        },
        std::move(byIndex));
  }
  // A piece of the column kept from one fill to the next under a key (a
  // section holding a list, a card of figures): the next fill takes it back
  // with takeKept, updates what it shows and adds it to the column again, so
  // neither it nor the live cards inside it are built or moved again. A piece
  // not taken back goes; a language or theme change builds every piece afresh
  // (takeKept then answers null).
  void keep(const QString& key, QWidget* piece);
  QWidget* takeKept(const QString& key);
  // Makes a card or row part of the keyboard list.
  void addToList(QWidget* item);
  // "<screen name>.<suffix>".
  QString pieceName(const QString& suffix) const;

  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // One entry of the keyboard list's order: a run of items, or a single
  // focusable widget added outside a run.
  struct Segment {
    ListWindow* window = nullptr;
    QPointer<QWidget> single;
  };
  // A place in the keyboard list.
  struct Place {
    int segment = -1;
    int index = 0;
  };

  void rebuildAll();
  // True when w is a kept piece of the last fill or lies inside one.
  bool insideKept(const QWidget* w) const;
  void rebuildNow(bool force);
  void clearBody();
  void settleLayout();
  void layoutItems();
  void scheduleLayout();
  Place placeOf(const QWidget* w) const;
  Place placeAt(int flat) const;
  int flatOf(Place p) const;
  // Top and bottom of an item in the list's coordinates.
  std::pair<int, int> spanOf(Place p) const;
  QWidget* targetAt(Place p) const;
  void bringIntoView(Place p);
  QWidget* focusPlace(Place p);
  // The item at y in the list's coordinates (the nearest when between items).
  Place placeAtY(int y) const;
  void moveFocus(QWidget* from, int key);
  void watchPopup(QWidget* popup);
  void focusChanged(QWidget* old, QWidget* now);
  void returnFocus();
  // True while a sheet or dialog drawn in this window is shown.
  bool sheetShown() const;
  // Room below the last item for the buttons floating over the screen's corner.
  void keepClearOfFloatingButtons();

  MotorsApp& app_;
  QString name_;
  QVBoxLayout* header_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* body_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  std::vector<Segment> segments_;
  // Kept by the fill that runs or ran last, and those of the fill before not
  // yet taken back.
  std::map<QString, QPointer<QWidget>> kept_;
  std::map<QString, QPointer<QWidget>> keptBefore_;
  // Runs of the last fill, handed to the next fill's addItems in order.
  std::vector<ListWindow*> oldWindows_;
  size_t reused_ = 0;
  QPointer<QWidget> popupWait_;
  // The card the focus left for a menu or a sheet, to be given back to it.
  struct ReturnTo {
    int flat = -1;
    int segment = -1;
    std::optional<uint64_t> head;
    bool inSheet = false;
    // The sheet the card opened: its closing gives the focus back.
    QPointer<QWidget> sheet;
  };
  ReturnTo returnTo_;
  bool dirty_ = false;
  bool forceNext_ = true;
  bool filling_ = false;
  bool laying_ = false;
  bool layoutQueued_ = false;
  bool restoringFocus_ = false;
  bool forceCards_ = false;
  // Set while a run builds an item: what addToList was given meanwhile.
  bool making_ = false;
  QWidget* made_ = nullptr;
};

}  // namespace motors
