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
  // Adds count items, in a column of their own, to the layout; make(i) builds
  // item i (null when it has nothing to show) and is called a page at a time as
  // the list nears its end. It must look its record up afresh: make may run
  // after later events, and the screen rebuilds on every store change.
  void addItems(QVBoxLayout* into, int count, int spacing, std::function<QWidget*(int)> make);
  // addItems over records in the given order: each is looked up again by id in
  // its store list when its page is built, and skipped when it is gone.
  template <class T>
  void addRecordItems(QVBoxLayout* into, const std::vector<const T*>& records, int spacing,
                      const RecordList<T>& (MotorStore::*list)() const,
                      std::function<QWidget*(const T&, int)> make) {
    std::vector<int64_t> ids;
    ids.reserve(records.size());
    for (const T* r : records) ids.push_back(r->id);
    addItems(into, static_cast<int>(ids.size()), spacing, [this, ids, list, make](int i) -> QWidget* {
      const T* found = (store().*list)().byId(ids[static_cast<size_t>(i)]);
      return found ? make(*found, i) : nullptr;
    });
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
