/*
 * Shows a scrolling list screen and the pieces its items are made of. ListScreen stacks a header
 * layout over a scroll area whose column fill() puts the content into; long item sets are
 * registered as batches and built a page at a time as the scroll bar nears the end. Store,
 * language and theme changes rebuild at once when the screen is visible and otherwise mark it
 * dirty for the next show; a rebuild keeps the scroll position and the focused item's index. Items
 * given to addToList get Up/Down, Enter and menu keys through an event filter. Photo thumbnails
 * are decoded into one shared cache bounded by size.
 */
#include "app/screens/list_pieces.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCache>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QContextMenuEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/i18n/i18n.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app/shell/store_model.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "core/store/motor_store.h"

namespace motors {

namespace {

constexpr int kListGap = 12;
constexpr qreal kFocusRingWidth = 2;
constexpr qreal kRowRadius = 12;
constexpr int kBadgePadH = 8;
constexpr int kBadgePadV = 3;
constexpr qreal kBadgeTextSize = 11;
constexpr int kChipPadH = 14;
constexpr int kChipPadV = 7;
constexpr int kChipGap = 8;
constexpr qreal kThumbRadius = 10;
constexpr int kFigureGap = 2;
// Photos are kept at one size big enough for every place they are shown
// (the largest thumbnail at twice the pixel density).
constexpr int kPhotoPx = 168;
// About 64 MB of decoded thumbnails.
constexpr int kPhotoCacheKb = 64 * 1024;

const HudPalette& colours() { return currentHudTheme().colors; }

void paintFocusRing(QWidget* w, qreal radius) {
  QPainter p(w);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colours().primary, kFocusRingWidth));
  p.setBrush(Qt::NoBrush);
  // Half the pen width inward keeps the whole stroke inside the widget rather than clipped at its
  // edge.
  const qreal inset = kFocusRingWidth / 2;
  p.drawRoundedRect(QRectF(w->rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
}

// One cache for every thumbnail in the process, with its cost counted in kilobytes; QCache owns
// the images and drops the least recently used ones past the limit.
QCache<QString, QImage>& photoCache() {
  static QCache<QString, QImage> cache(kPhotoCacheKb);
  return cache;
}

// Counts real decodes, that is cache misses and uncached lookups, as read by
// PhotoCache::decodeCount.
int& decodes() {
  static int n = 0;
  return n;
}

}  // namespace

// ---- ListScreen ----

ListScreen::ListScreen(ScreenContext& ctx, const QString& name, QWidget* parent)
    : QWidget(parent), app_(ctx.app), name_(name) {
  setObjectName(name);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  header_ = new QVBoxLayout;
  header_->setContentsMargins(0, 0, 0, 0);
  header_->setSpacing(0);
  outer->addLayout(header_);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(pieceName(QStringLiteral("scroll")));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The cards take the focus, not the scroll area.
  scroll_->setFocusPolicy(Qt::NoFocus);
  // Has no parent until setWidget; from then the scroll area owns it.
  body_ = new QWidget;
  body_->setObjectName(pieceName(QStringLiteral("list")));
  column_ = new QVBoxLayout(body_);
  column_->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
  column_->setSpacing(kListGap);
  scroll_->setWidget(body_);
  outer->addWidget(scroll_, 1);

  // Either signal can bring the end within a screenful: scrolling down, or the range changing as
  // the list or viewport changes size.
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &ListScreen::buildNearEnd);
  connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ListScreen::buildNearEnd);

  connect(&app_.model(), &StoreModel::changed, this, &ListScreen::requestRebuild);
  connect(&appLang(), &AppLang::changed, this, &ListScreen::requestRebuild);
  // Labels with colours of their own take the new theme's colours.
  connect(&hudThemeNotifier(), &HudThemeNotifier::changed, this, &ListScreen::requestRebuild);
  // Built at the first show.
  dirty_ = true;
}

MotorStore& ListScreen::store() const { return app_.store(); }

QString ListScreen::pieceName(const QString& suffix) const { return name_ + QLatin1Char('.') + suffix; }

// Null entries in items_ are left out of the returned list.
QList<QWidget*> ListScreen::listItems() const {
  QList<QWidget*> out;
  for (const auto& item : items_)
    if (item) out.append(item);
  return out;
}

// A hidden screen only marks itself, and showEvent rebuilds it; several changes while hidden thus
// cost one rebuild.
void ListScreen::requestRebuild() {
  if (isVisible())
    rebuild();
  else
    dirty_ = true;
}

void ListScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (dirty_) rebuild();
}

// Empties the whole column, batch boxes and the trailing stretch included, and forgets every item
// and batch, so fill can start from nothing.
void ListScreen::clearBody() {
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // The rebuild may run inside a handler of one of these widgets.
      w->hide();
      // Taken off the screen at once, but deleteLater waits until control is back in the event
      // loop, so a handler still running on one of these widgets is not destroyed under itself.
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
  items_.clear();
  batches_.clear();
}

// Adds an empty box for the batch now; no item is made here. buildMore later calls make for
// indexes next to count - 1, a page at a time, into this box.
void ListScreen::addItems(QVBoxLayout* into, int count, int spacing, std::function<QWidget*(int)> make,
                          std::function<CardKey(int)>) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  into->addWidget(box);
  batches_.push_back({box, 0, count, std::move(make)});
}

// True while any batch whose box still exists has items left to build.
bool ListScreen::hasMoreItems() const {
  for (const Batch& b : batches_)
    if (b.box && b.next < b.count) return true;
  return false;
}

// Builds one page of the first unfinished batch only and returns true; false once every batch is
// complete. When fewer than kPageSize items remain, end is count. A null from make is skipped but
// still advances next, so the batch ends anyway.
bool ListScreen::buildMore() {
  for (Batch& b : batches_) {
    if (!b.box || b.next >= b.count) continue;
    const int end = std::min(b.count, b.next + kPageSize);
    // Showing each item would lay out the whole column again (word-wrapped
    // texts measured anew every time): lay it out once for the page.
    QLayout* layout = b.box->layout();
    layout->setEnabled(false);
    for (; b.next < end; ++b.next)
      if (QWidget* item = b.make(b.next)) {
        layout->addWidget(item);
        // Shown now, not at the next event: the layout counts only shown widgets.
        item->show();
      }
    layout->setEnabled(true);
    layout->update();
    return true;
  }
  return false;
}

void ListScreen::settleLayout() {
  // Layout requests travel up one level per event: lay the pages out, then the
  // list, and let the scroll area measure it (setting this again does), so a
  // position can be put back at once.
  for (const Batch& b : batches_)
    if (b.box) b.box->layout()->activate();
  // The pages first, then the outer column, matching the order in which layout requests would
  // travel up.
  column_->activate();
  scroll_->setWidgetResizable(true);
}

// building_ keeps the scroll bar signals raised while a page is built, or during a rebuild, from
// starting another build inside it.
void ListScreen::buildNearEnd() {
  if (building_ || !hasMoreItems()) return;
  const QScrollBar* bar = scroll_->verticalScrollBar();
  // Within a screenful of the end: the next page is built before it is reached.
  if (bar->maximum() - bar->value() > scroll_->viewport()->height()) return;
  building_ = true;
  buildMore();
  building_ = false;
}

// Records the scroll value and the focused item's index, builds anew with painting and layout off,
// builds more pages until the old value fits and the old index exists, then restores both.
void ListScreen::rebuild() {
  dirty_ = false;
  QScrollBar* bar = scroll_->verticalScrollBar();
  const int scrollY = bar->value();
  int focused = -1;
  QWidget* focus = QApplication::focusWidget();
  // The item that has the focus or holds the focused widget gives its index; focused stays -1 when
  // none does.
  for (int i = 0; i < items_.size(); ++i)
    if (items_[i] && focus && (items_[i] == focus || items_[i]->isAncestorOf(focus))) focused = i;

  building_ = true;
  body_->setUpdatesEnabled(false);
  column_->setEnabled(false);
  clearBody();
  fill(column_);
  // The stretch keeps the items at the top when they are shorter than the viewport.
  column_->addStretch(1);
  // Shown while the layout is still disabled, so each is laid out once with the others when it is
  // enabled again.
  for (int i = 0; i < column_->count(); ++i)
    if (QWidget* w = column_->itemAt(i)->widget()) w->show();
  buildMore();
  column_->setEnabled(true);
  column_->update();
  body_->setUpdatesEnabled(true);

  // The scroll area learns the new height from posted layout requests; take
  // them now so the old position can be put back. Pages scrolled to before
  // are built again first.
  settleLayout();
  while ((bar->maximum() < scrollY || items_.size() <= focused) && buildMore()) settleLayout();
  // Cleared before the value is restored, so the valueChanged from setValue and the explicit call
  // after it can build a page when the restored position is near the end.
  building_ = false;
  bar->setValue(scrollY);
  buildNearEnd();
  if (focused >= 0 && !items_.isEmpty()) {
    // If item 7 had the focus and the list now has 5 items, the focus goes to item 4.
    const int i = std::min(focused, static_cast<int>(items_.size()) - 1);
    // The focus comes back where it was without moving the list to it.
    restoringFocus_ = true;
    if (items_[i]) items_[i]->setFocus(Qt::OtherFocusReason);
    restoringFocus_ = false;
  }
}

// Only widgets in items_ get the list keys and the menu through eventFilter; the focus policy lets
// a plain widget take part.
void ListScreen::addToList(QWidget* item) {
  item->setFocusPolicy(Qt::StrongFocus);
  item->installEventFilter(this);
  items_.append(item);
}

bool ListScreen::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  // Anything not in items_ is passed on unhandled.
  if (!w || !items_.contains(w)) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::FocusIn) {
    // Keyboard or click focus scrolls the item into view with kListGap of margin, except during
    // rebuild's restore, which must keep the scroll value it just put back.
    if (!restoringFocus_) scroll_->ensureWidgetVisible(w, 0, kListGap);
  } else if (event->type() == QEvent::ContextMenu) {
    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    // A null menu means the card has none, so the event goes on to the widget's own handling.
    if (openCardMenu(w, menuEvent->globalPos())) return true;
  } else if (event->type() == QEvent::KeyPress) {
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    const int key = keyEvent->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (triggerCardAction(w)) return true;
    } else if (key == Qt::Key_Menu || (key == Qt::Key_F10 && keyEvent->modifiers() & Qt::ShiftModifier)) {
      // With no pointer position, a keyboard-opened menu appears just inside the card's top-left
      // corner.
      if (openCardMenu(w, w->mapToGlobal(QPoint(hud::kPanelPadding, hud::kPanelPadding)))) return true;
    }
    const int step = key == Qt::Key_Down ? 1 : key == Qt::Key_Up ? -1 : 0;
    if (step != 0) {
      const int next = static_cast<int>(items_.indexOf(w)) + step;
      // Down on the last built item first builds the next page and settles the layout, so
      // items_[next] exists and scrolls into view. Up on the first item and Down on the very last
      // move nothing but are still consumed.
      if (next == items_.size() && buildMore()) settleLayout();
      if (next >= 0 && next < items_.size() && items_[next]) items_[next]->setFocus(Qt::OtherFocusReason);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- cards and rows ----

namespace {

// A card's main action and menu, kept as a child of the card.
class CardActions : public QObject {
 public:
  explicit CardActions(QObject* card) : QObject(card) { setObjectName(QStringLiteral("cardActions")); }
  std::function<void()> action;
  std::function<void(QMenu&)> menu;
};

// Looks only at direct children named "cardActions"; with make set it creates one the first time,
// so later calls reuse it. A null card gives null.
CardActions* actionsOf(QWidget* card, bool make) {
  if (!card) return nullptr;
  auto* found = card->findChild<CardActions*>(QStringLiteral("cardActions"), Qt::FindDirectChildrenOnly);
  if (!found && make) found = new CardActions(card);
  return found;
}

}  // namespace

void setCardAction(QWidget* card, std::function<void()> action) { actionsOf(card, true)->action = std::move(action); }

void setCardMenu(QWidget* card, std::function<void(QMenu&)> fill) { actionsOf(card, true)->menu = std::move(fill); }

bool triggerCardAction(QWidget* card) {
  CardActions* actions = actionsOf(card, false);
  if (!actions || !actions->action) return false;
  // The action may rebuild the list and so delete the card: run a copy.
  const std::function<void()> run = actions->action;
  run();
  return true;
}

QMenu* openCardMenu(QWidget* card, const QPoint& globalPos) {
  CardActions* actions = actionsOf(card, false);
  if (!actions || !actions->menu) return nullptr;
  // Parented to the card and deleted on close; the fill callback runs on each opening, so entries
  // follow the current state.
  auto* menu = new QMenu(card);
  menu->setObjectName(QStringLiteral("cardMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  actions->menu(*menu);
  if (menu->isEmpty()) {
    delete menu;
    return nullptr;
  }
  menu->popup(globalPos);
  return menu;
}

ListCard::ListCard(std::optional<QColor> tint, QWidget* parent) : HudPanel(0.35, tint, parent) {
  setFocusPolicy(Qt::StrongFocus);
}

void ListCard::paintEvent(QPaintEvent* event) {
  HudPanel::paintEvent(event);
  if (hasFocus()) paintFocusRing(this, hud::kCardRadius);
}

void ListCard::focusInEvent(QFocusEvent* event) {
  HudPanel::focusInEvent(event);
  update();
}

void ListCard::focusOutEvent(QFocusEvent* event) {
  HudPanel::focusOutEvent(event);
  update();
}

ListRow::ListRow(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

void ListRow::paintEvent(QPaintEvent*) {
  if (!hasFocus()) return;
  {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(colours().primary, 0.10));
    p.drawRoundedRect(QRectF(rect()), kRowRadius, kRowRadius);
  }
  paintFocusRing(this, kRowRadius);
}

void ListRow::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void ListRow::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

// ---- badge and chips ----

StatusBadge::StatusBadge(const QString& text, const QColor& colour, QWidget* parent)
    : QWidget(parent), text_(text), colour_(colour) {
  setFont(hudFont(kBadgeTextSize, hud::kWeightHeavy, 0.6));
  // Fixed policy: the badge keeps its text-sized hint and never stretches with its row.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(text);
}

QSize StatusBadge::sizeHint() const {
  const QFontMetrics fm(font());
  // Text width plus padding on both sides: text 40 px wide with a 14 px font height gives 56 by
  // 20.
  return QSize(fm.horizontalAdvance(text_) + 2 * kBadgePadH, fm.height() + 2 * kBadgePadV);
}

void StatusBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the 1-pixel outline on pixel centres so it is not clipped; a radius
  // of half the height makes both ends fully round.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(withOpacity(colour_, 0.5), 1));
  p.setBrush(withOpacity(colour_, 0.15));
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  p.setPen(colour_);
  p.drawText(rect(), Qt::AlignCenter, text_);
}

FilterChip::FilterChip(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setFont(hudFont(hud::kBodySize, hud::kWeightBold));
}

QSize FilterChip::sizeHint() const {
  const QFontMetrics fm(font());
  return QSize(fm.horizontalAdvance(text()) + 2 * kChipPadH, fm.height() + 2 * kChipPadV);
}

void FilterChip::paintEvent(QPaintEvent*) {
  const HudPalette& pal = colours();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // Capped at half the height, so a short chip becomes a pill rather than a distorted shape.
  const qreal radius = std::min<qreal>(hud::kChipRadius, r.height() / 2);
  const bool on = isChecked();
  // Focus comes first: a focused chip gets the primary colour at ring width whatever its state;
  // otherwise a checked chip gets half-opacity primary and an unchecked one the outline colour.
  p.setPen(QPen(hasFocus() ? pal.primary
                : on       ? withOpacity(pal.primary, 0.5)
                           : pal.outline,
                hasFocus() ? kFocusRingWidth : 1));
  p.setBrush(on ? withOpacity(pal.primary, 0.18) : pal.chip);
  p.drawRoundedRect(r, radius, radius);
  p.setPen(on ? pal.primary : pal.muted);
  p.drawText(rect(), Qt::AlignCenter, text());
}

FilterChips::FilterChips(const QList<std::pair<QString, QString>>& items, const QString& selected,
                         const QString& prefix, QWidget* parent)
    : QWidget(parent), selected_(selected) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, 0);
  row->setSpacing(kChipGap);
  // In an exclusive group, checking one chip unchecks the rest, so at most one chip is on.
  auto* group = new QButtonGroup(this);
  group->setExclusive(true);
  for (const auto& [key, text] : items) {
    auto* chip = new FilterChip(text, this);
    chip->setObjectName(prefix + QStringLiteral(".chip.") + key);
    chip->setChecked(key == selected);
    group->addButton(chip);
    row->addWidget(chip);
    chips_.append({key, chip});
    // A click on the chip already selected emits nothing; a new key is stored in selected_ before
    // chosen is emitted.
    connect(chip, &QAbstractButton::clicked, this, [this, key] {
      if (key == selected_) return;
      selected_ = key;
      emit chosen(key);
    });
  }
  row->addStretch(1);
}

// Changes every chip with that key; updateGeometry makes the row ask for the new text width.
void FilterChips::setChipText(const QString& key, const QString& text) {
  for (const auto& [k, chip] : chips_)
    if (k == key) {
      chip->setText(text);
      chip->updateGeometry();
    }
}

// ---- avatars and photos ----

IconAvatar::IconAvatar(const QIcon& icon, const QColor& colour, int diameter, QWidget* parent)
    : QWidget(parent), icon_(icon), colour_(colour), diameter_(diameter) {
  setFixedSize(diameter, diameter);
}

void IconAvatar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(withOpacity(colour_, 0.35), 1));
  p.setBrush(withOpacity(colour_, 0.15));
  p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  // The icon takes 55% of the diameter, centred: diameter 40 gives side 22 at offset 9.
  const qreal side = std::round(diameter_ * 0.55);
  const qreal at = (diameter_ - side) / 2;
  paintIcon(p, QRectF(at, at, side, side), icon_, colour_);
}

// Finds the photo by uid, taking the last match among paired uid and photo entries, or by index
// when no uid is given; a missing vehicle or photo gives a null image. Only uid lookups are
// cached, keyed by vehicle id and uid, so index lookups decode on every call.
QImage PhotoCache::thumbnail(const MotorStore& store, int64_t vehicleId, const QString& photoUid, int index, int px) {
  const Vehicle* v = store.vehicleById(vehicleId);
  if (!v) return {};
  std::optional<size_t> at;
  if (!photoUid.isEmpty()) {
    const std::string uid = photoUid.toStdString();
    for (size_t i = 0; i < v->photoUids.size() && i < v->photos.size(); ++i)
      if (v->photoUids[i] == uid) at = i;
  } else if (index >= 0 && static_cast<size_t>(index) < v->photos.size()) {
    at = static_cast<size_t>(index);
  }
  if (!at) return {};

  const QString key = photoUid.isEmpty() ? QString() : QStringLiteral("%1:%2").arg(vehicleId).arg(photoUid);
  QImage square;
  if (const QImage* hit = key.isEmpty() ? nullptr : photoCache().object(key)) {
    square = *hit;
  } else {
    // The photo is kept as base64 text of an image file; fromRawData wraps those bytes without
    // copying them.
    const std::string& text = v->photos[*at];
    QImage full;
    ++decodes();
    full.loadFromData(
        QByteArray::fromBase64(QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size()))));
    if (!full.isNull()) {
      // Scaled so the shorter side is kPhotoPx, then the centre square is cut: a 400 by 300
      // picture becomes 224 by 168 and the copy starts at x 28.
      const QImage filled = full.scaled(kPhotoPx, kPhotoPx, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
      square = filled.copy((filled.width() - kPhotoPx) / 2, (filled.height() - kPhotoPx) / 2, kPhotoPx, kPhotoPx);
    }
    // A text that is no picture is remembered too, so it is not decoded again.
    if (!key.isEmpty()) photoCache().insert(key, new QImage(square), static_cast<int>(square.sizeInBytes() / 1024) + 1);
  }
  // Only scales down: a request at or above kPhotoPx gets the stored square as it is.
  if (square.isNull() || px >= kPhotoPx) return square;
  return square.scaled(px, px, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

int PhotoCache::decodeCount() { return decodes(); }

void PhotoCache::clear() { photoCache().clear(); }

PhotoThumb::PhotoThumb(const MotorStore& store, int64_t vehicleId, const QString& photoUid, int index, int side,
                       bool round, QWidget* parent)
    : QWidget(parent),
      store_(store),
      vehicleId_(vehicleId),
      photoUid_(photoUid),
      index_(index),
      side_(side),
      round_(round) {
  setFixedSize(side, side);
}

// Loads once, at the first paint; tried_ keeps a failed load from being repeated on every paint.
// The pixel size follows the screen density: side 48 at ratio 2 asks for 96.
bool PhotoThumb::loadImage() {
  if (!tried_) {
    tried_ = true;
    const int px = static_cast<int>(std::ceil(side_ * devicePixelRatioF()));
    image_ = PhotoCache::thumbnail(store_, vehicleId_, photoUid_, index_, px);
  }
  return !image_.isNull();
}

void PhotoThumb::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  const QRectF r(rect());
  if (round_)
    clip.addEllipse(r);
  else
    clip.addRoundedRect(r, kThumbRadius, kThumbRadius);
  p.setClipPath(clip);
  if (loadImage()) {
    p.drawImage(r, image_);
    return;
  }
  // With no picture, a field-coloured square with a muted image icon at 45% of the side is drawn
  // inside the same clip.
  const HudPalette& pal = colours();
  p.fillRect(r, pal.fieldFill);
  const qreal icon = std::round(side_ * 0.45);
  paintIcon(p, QRectF((side_ - icon) / 2, (side_ - icon) / 2, icon, icon), hudIcon(QStringLiteral("image")), pal.muted);
}

// ---- small pieces ----

QLabel* textLabel(const QString& text, qreal size, int weight, bool muted, QWidget* parent) {
  auto* label = new QLabel(parent);
  // Record texts come from the counter and the website: never read them as markup.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setFont(hudFont(size, weight));
  if (muted) label->setProperty("hudRole", QStringLiteral("muted"));
  return label;
}

void setTextColour(QLabel* label, const QColor& colour) {
  // The style sheet belongs to this label alone; colour.name() gives #rrggbb, dropping any alpha.
  label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
}

QWidget* figureCell(const QString& label, const QString& value, std::optional<QColor> valueColour, QWidget* parent) {
  auto* cell = new QWidget(parent);
  auto* column = new QVBoxLayout(cell);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kFigureGap);
  auto* caption = textLabel(label, hud::kSmallSize, QFont::Normal, true, cell);
  caption->setObjectName(QStringLiteral("label"));
  column->addWidget(caption);
  auto* amount = textLabel(value, hud::kBodySize, hud::kWeightHeavy, false, cell);
  amount->setObjectName(QStringLiteral("value"));
  if (valueColour) setTextColour(amount, *valueColour);
  column->addWidget(amount);
  return cell;
}

QLabel* addAmountRow(QGridLayout* grid, const QString& label, const QString& amount, bool boldLabel,
                     std::optional<QColor> amountColour, const QString& name) {
  // An empty grid starts at row 0; otherwise the pair goes below the existing rows, e.g. after
  // rows 0 and 1 it takes row 2.
  const int row = grid->count() == 0 ? 0 : grid->rowCount();
  auto* caption = textLabel(label, hud::kBodySize, boldLabel ? hud::kWeightHeavy : QFont::Normal);
  caption->setWordWrap(true);
  auto* value = textLabel(amount, hud::kBodySize, hud::kWeightHeavy);
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (amountColour) setTextColour(value, *amountColour);
  if (!name.isEmpty()) {
    caption->setObjectName(name + QStringLiteral(".label"));
    value->setObjectName(name);
  }
  grid->addWidget(caption, row, 0);
  grid->addWidget(value, row, 1);
  return value;
}

QWidget* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setProperty("hudRole", QStringLiteral("hdivider"));
  return line;
}

// Whole finite numbers show no decimals and the rest one: 3.0 gives "3", 2.5 gives "2.5", and NaN
// or infinity take the one-decimal branch.
QString qtyText(double qty) { return QString::number(qty, 'f', std::isfinite(qty) && qty == std::floor(qty) ? 0 : 1); }

}  // namespace motors
