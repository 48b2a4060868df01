#pragma once

// Pieces shared by the list tabs: the scrolling list screen that rebuilds from
// the store, cards and rows that take keyboard focus, filter chips, status
// badges, labelled figures, round icon avatars and lazily decoded photos.

#include <QAbstractButton>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_export.h"
#include "app/theme/hud_panel.h"
#include "core/store/motor_store.h"

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace motors {

class MotorsApp;
struct ScreenContext;

// A tab that shows a list built from the store. It rebuilds on every store
// change while it is visible and on its next show otherwise, and keeps the
// scroll position and the focused card across rebuilds. Up and Down move the
// focus between the cards; the list scrolls to the focused one.
class APP_EXPORT ListScreen : public QWidget {
  Q_OBJECT
 public:
  // name: the screen's objectName and the prefix of its pieces' names.
  ListScreen(ScreenContext& ctx, const QString& name, QWidget* parent = nullptr);

  // Rebuilds now when visible; otherwise at the next show, once however many
  // changes came meanwhile (tabs out of sight cost nothing).
  void requestRebuild();
  void rebuild();
  QScrollArea* scrollArea() const { return scroll_; }
  // The focusable cards and rows built so far, in order.
  QList<QWidget*> listItems() const;
  // True while items of a long list are still waiting to be built.
  bool hasMoreItems() const;
  // Builds the next page of waiting items; false when there were none.
  bool buildMore();

  // Items built per page of a long list.
  static constexpr int kPageSize = 12;

 protected:
  MotorStore& store() const;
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
        const T* found = (store().*list)().byId((*ids)[static_cast<size_t>(i)]);
        return found ? key(*found) : CardKey{};
      };
    addItems(
        into, static_cast<int>(ids->size()), spacing,
        [this, ids, list, make](int i) -> QWidget* {
          const T* found = (store().*list)().byId((*ids)[static_cast<size_t>(i)]);
          return found ? make(*found, i) : nullptr;
        },
        std::move(byIndex));
  }
  // Makes a card or row part of the keyboard list.
  void addToList(QWidget* item);
  // "<screen name>.<suffix>".
  QString pieceName(const QString& suffix) const;

  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Batch {
    QPointer<QWidget> box;
    int next = 0;
    int count = 0;
    std::function<QWidget*(int)> make;
  };

  void clearBody();
  void settleLayout();
  void buildNearEnd();

  MotorsApp& app_;
  QString name_;
  QVBoxLayout* header_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* body_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QList<QPointer<QWidget>> items_;
  std::vector<Batch> batches_;
  bool dirty_ = false;
  bool building_ = false;
  bool restoringFocus_ = false;
};

// A card of a list: a HUD panel that takes keyboard focus and shows it with a
// ring in the primary colour.
class APP_EXPORT ListCard : public HudPanel {
  Q_OBJECT
 public:
  explicit ListCard(std::optional<QColor> tint = std::nullopt, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

// What a card (or row) of a list offers beyond its looks. Enter on the card
// runs its main action. The Menu key, Shift+F10 and a right click anywhere on
// the card open its menu: fill adds the actions each time it opens (an empty
// menu is not shown). Both are kept by the card itself.
APP_EXPORT void setCardAction(QWidget* card, std::function<void()> action);
APP_EXPORT void setCardMenu(QWidget* card, std::function<void(QMenu& menu)> fill);
// Runs the card's main action; false when it has none.
APP_EXPORT bool triggerCardAction(QWidget* card);
// Opens the card's menu at the point (global coordinates); null when it has none.
APP_EXPORT QMenu* openCardMenu(QWidget* card, const QPoint& globalPos);

// A row inside a section card: plain, focusable, with the same focus ring.
class APP_EXPORT ListRow : public QWidget {
  Q_OBJECT
 public:
  explicit ListRow(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

// A short text on a rounded pill of its colour: a status, "LOW", "AUTO".
class APP_EXPORT StatusBadge : public QWidget {
  Q_OBJECT
 public:
  StatusBadge(const QString& text, const QColor& colour, QWidget* parent = nullptr);

  QString text() const { return text_; }
  QColor colour() const { return colour_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QColor colour_;
};

// One filter chip; the selected one is drawn in the primary colour.
class APP_EXPORT FilterChip : public QAbstractButton {
  Q_OBJECT
 public:
  explicit FilterChip(const QString& text, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A row of chips of which exactly one is selected. The chips are named
// "<prefix>.chip.<key>".
class APP_EXPORT FilterChips : public QWidget {
  Q_OBJECT
 public:
  // items: (key, translated text) in the order shown.
  FilterChips(const QList<std::pair<QString, QString>>& items, const QString& selected, const QString& prefix,
              QWidget* parent = nullptr);

  QString selected() const { return selected_; }
  // A new text for one chip (the language changed).
  void setChipText(const QString& key, const QString& text);

 signals:
  void chosen(const QString& key);

 private:
  QString selected_;
  QList<std::pair<QString, FilterChip*>> chips_;
};

// A round tile with an icon in a colour on a faint disc of the same colour.
class APP_EXPORT IconAvatar : public QWidget {
  Q_OBJECT
 public:
  IconAvatar(const QIcon& icon, const QColor& colour, int diameter, QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(diameter_, diameter_); }
  QColor colour() const { return colour_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QIcon icon_;
  QColor colour_;
  int diameter_;
};

// Decoded photos, kept by vehicle id and photo uid so that rebuilding a list
// never decodes the same photo twice. Photos without a uid yet are decoded
// but not kept.
class APP_EXPORT PhotoCache {
 public:
  // The vehicle's photo with that uid (or, while it has no uid, at that
  // index) scaled and cropped to fill a square of side px; null when the
  // vehicle or photo is gone or the text is not a picture.
  static QImage thumbnail(const MotorStore& store, int64_t vehicleId, const QString& photoUid, int index, int px);
  // Decodings done since start: lets tests see that the cache is used.
  static int decodeCount();
  static void clear();
};

// A vehicle photo cropped to a square (round when asked), decoded on its first
// paint so that cards scrolled out of view cost nothing.
class APP_EXPORT PhotoThumb : public QWidget {
  Q_OBJECT
 public:
  PhotoThumb(const MotorStore& store, int64_t vehicleId, const QString& photoUid, int index, int side, bool round,
             QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(side_, side_); }
  // Decodes now if needed; false when there is no picture to show.
  bool loadImage();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const MotorStore& store_;
  int64_t vehicleId_;
  QString photoUid_;
  int index_;
  int side_;
  bool round_;
  bool tried_ = false;
  QImage image_;
};

// A small grey label above a bold value. The value label is named "value".
APP_EXPORT QWidget* figureCell(const QString& label, const QString& value,
                               std::optional<QColor> valueColour = std::nullopt, QWidget* parent = nullptr);

// A label on the left and an amount on the right, added as one row of the
// grid. Returns the amount label.
APP_EXPORT QLabel* addAmountRow(QGridLayout* grid, const QString& label, const QString& amount, bool boldLabel,
                                std::optional<QColor> amountColour = std::nullopt, const QString& name = {});

// A label of plain text (never markup) in the given font size and weight;
// muted when asked.
APP_EXPORT QLabel* textLabel(const QString& text, qreal size, int weight = 400, bool muted = false,
                             QWidget* parent = nullptr);
// Gives a label a colour of its own.
APP_EXPORT void setTextColour(QLabel* label, const QColor& colour);
// A thin horizontal line in the outline colour.
APP_EXPORT QWidget* divider(QWidget* parent = nullptr);

// A UTF-8 text of the core as Qt text.
inline QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }

// A quantity as a line shows it: no decimals when whole, else one.
APP_EXPORT QString qtyText(double qty);

}  // namespace motors
