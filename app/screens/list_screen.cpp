#include "app/screens/list_screen.h"


#include <QApplication>
#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/i18n/i18n.h"
#include "app/screens/list_card.h"
#include "app/screens/list_window.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app/shell/store_model.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/widgets/clear_layout.h"

namespace motors {

namespace {

constexpr int kListGap = 12;
// Items this far beyond the view are built too, so a small scroll or a step
// of the focus finds them ready.
constexpr int kOverscan = 120;
// Rounds of building and measuring before a layout is taken as it is.
constexpr int kLayoutRounds = 6;

// A card's texts in reading order, for screen readers.
QString cardText(QWidget* card) {
  QStringList parts;
  const auto explicitlyHidden = [](const QWidget* w) {
    return w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
  };
  for (QWidget* child : card->findChildren<QWidget*>()) {
    bool hidden = false;
    for (QWidget* w = child; w && w != card; w = w->parentWidget()) hidden = hidden || explicitlyHidden(w);
    if (hidden) continue;
    if (auto* label = qobject_cast<QLabel*>(child)) {
      if (!label->text().isEmpty()) parts << label->text();
    } else if (!child->accessibleName().isEmpty() && child->findChildren<QWidget*>().isEmpty()) {
      parts << child->accessibleName();
    }
  }
  return parts.join(QStringLiteral(", "));
}

// The sheet or dialog w is in (they are widgets of the window, not windows), or null.
QDialog* dialogOf(QWidget* w) {
  for (; w; w = w->parentWidget())
    if (auto* d = qobject_cast<QDialog*>(w)) return d;
  return nullptr;
}

bool inDialog(QWidget* w) { return dialogOf(w) != nullptr; }

bool inPopup(const QWidget* w) { return w && (w->window()->windowType() == Qt::Popup); }

bool inLayout(const QLayout* layout, const QWidget* w) {
  if (!layout) return false;
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (item->widget() == w || inLayout(item->layout(), w)) return true;
  }
  return false;
}

// Lets a widget and everything in it go, later: a handler of it may be running.
void discard(QWidget* w) {
  w->hide();
  w->setParent(nullptr);
  w->deleteLater();
}

}  // namespace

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
  body_ = new QWidget;
  body_->setObjectName(pieceName(QStringLiteral("list")));
  column_ = new QVBoxLayout(body_);
  column_->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
  column_->setSpacing(kListGap);
  scroll_->setWidget(body_);
  outer->addWidget(scroll_, 1);

  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &ListScreen::layoutItems);
  connect(qApp, &QApplication::focusChanged, this, &ListScreen::focusChanged);

  connect(&app_.model(), &StoreModel::changed, this, &ListScreen::requestRebuild);
  // Every card shows texts of the language and colours of the theme.
  connect(&appLang(), &AppLang::changed, this, &ListScreen::rebuildAll);
  connect(&hudThemeNotifier(), &HudThemeNotifier::changed, this, &ListScreen::rebuildAll);
  // Built at the first show.
  dirty_ = true;
}

ListScreen::~ListScreen() {
  // Closing the window below still moves the focus: no word of it may reach a screen half gone.
  disconnect(qApp, nullptr, this, nullptr);
  for (ListWindow* w : oldWindows_) delete w;
}

MotorStore& ListScreen::store() const { return app_.store(); }

PhotoCache& ListScreen::photoCache() const { return app_.photoCache(); }

QString ListScreen::pieceName(const QString& suffix) const { return name_ + QLatin1Char('.') + suffix; }

void ListScreen::requestRebuild() {
  if (isVisible())
    rebuild();
  else
    dirty_ = true;
}

void ListScreen::rebuildAll() {
  forceNext_ = true;
  requestRebuild();
}

void ListScreen::rebuild() { rebuildNow(forceNext_); }

void ListScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (dirty_)
    rebuild();
  else
    scheduleLayout();
}

void ListScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  keepClearOfFloatingButtons();
  scheduleLayout();
}

void ListScreen::keepClearOfFloatingButtons() {
  // A floating button is a button of the screen itself that no layout places.
  constexpr int kFloatingClearance = 2 * 20 + kListGap;
  int bottom = hud::kPanelPadding;
  for (QAbstractButton* b : findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
    if (b->isVisibleTo(this) && !inLayout(layout(), b))
      bottom = std::max(bottom, b->sizeHint().height() + kFloatingClearance);
  const QMargins m = column_->contentsMargins();
  if (m.bottom() != bottom) column_->setContentsMargins(m.left(), m.top(), m.right(), bottom);
}

void ListScreen::focusChanged(QWidget* old, QWidget* now) {
  if (old && body_->isAncestorOf(old) && !(now && body_->isAncestorOf(now))) {
    // Leaving a card for its menu or a sheet: remember which card it was.
    const Place p = placeOf(old);
    if (p.segment < 0 || (now && !inDialog(now) && !inPopup(now))) {
      returnTo_ = {};
      return;
    }
    returnTo_ = {flatOf(p), p.segment, {}, false, {}};
    if (ListWindow* w = segments_[static_cast<size_t>(p.segment)].window) returnTo_.head = w->keyHead(p.index);
    if (!dialogOf(now)) return;
  }
  if (returnTo_.flat < 0) return;
  if (QDialog* sheet = dialogOf(now)) {
    returnTo_.inSheet = true;
    if (!returnTo_.sheet) {
      returnTo_.sheet = sheet;
      sheet->installEventFilter(this);
    }
  } else if (now && inPopup(now)) {
    // A menu of the card's (or of the sheet's) is open: wait.
  } else if (returnTo_.inSheet) {
    // The focus left the sheet: it closed, or the window lost the focus
    // while it is open (then the sheet keeps it for when the window is back).
    // Looked at once the event is over: the focus also moves while a card is
    // being destroyed, when the widget tree must not be walked.
    QTimer::singleShot(0, this, [this] {
      if (returnTo_.flat >= 0 && returnTo_.inSheet && !sheetShown()) returnFocus();
    });
  } else if (now) {
    returnTo_ = {};
  }
}

bool ListScreen::sheetShown() const {
  for (QDialog* d : window()->findChildren<QDialog*>())
    if (!d->isWindow() && d->isVisible()) return true;
  return false;
}

void ListScreen::returnFocus() {
  const ReturnTo to = returnTo_;
  returnTo_ = {};
  QWidget* focus = QApplication::focusWidget();
  if (sheetShown()) {
    // Another sheet is open over the list: its closing gives the focus back.
    returnTo_ = to;
    returnTo_.sheet = nullptr;
    return;
  }
  const bool elsewhere = focus && focus->isVisible() && (inDialog(focus) || inPopup(focus));
  if (to.flat < 0 || !isVisible() || elsewhere || itemCount() == 0) return;
  if (dirty_) rebuild();
  int flat = std::min(to.flat, itemCount() - 1);
  // The same record, wherever the change moved it; else the same place.
  if (to.head && to.segment >= 0 && to.segment < static_cast<int>(segments_.size())) {
    if (ListWindow* w = segments_[static_cast<size_t>(to.segment)].window) {
      const int at = w->findKeyHead(*to.head);
      if (at >= 0) flat = flatOf({to.segment, at});
    }
  }
  focusItem(flat);
}

void ListScreen::watchPopup(QWidget* popup) {
  // The card under an open menu is built again once the menu closes.
  if (!popup || popupWait_ == popup) return;
  popupWait_ = popup;
  popup->installEventFilter(this);
}

void ListScreen::clearBody() {
  // Kept pieces leave the column but stay where they are in the widget tree.
  while (QLayoutItem* item = column_->takeAt(0)) {
    QWidget* w = item->widget();
    if (w && insideKept(w)) {
      delete item;
      continue;
    }
    if (w) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    if (QLayout* inner = item->layout()) clearLayout(inner);
    delete item;
  }
}

bool ListScreen::insideKept(const QWidget* w) const {
  for (; w && w != body_; w = w->parentWidget())
    for (const auto& [key, piece] : keptBefore_)
      if (piece == w) return true;
  return false;
}

void ListScreen::keep(const QString& key, QWidget* piece) { kept_[key] = piece; }

QWidget* ListScreen::takeKept(const QString& key) {
  const auto it = keptBefore_.find(key);
  if (it == keptBefore_.end()) return nullptr;
  QWidget* piece = it->second;
  keptBefore_.erase(it);
  return piece;
}

void ListScreen::addItems(QVBoxLayout* into, int count, int spacing, std::function<QWidget*(int)> make,
                          std::function<CardKey(int)> key) {
  ListWindow* window = nullptr;
  if (reused_ < oldWindows_.size()) {
    window = oldWindows_[reused_];
    oldWindows_[reused_++] = nullptr;
  } else {
    window = new ListWindow([this] { scheduleLayout(); });
  }
  auto build = [this, make = std::move(make)](int i) -> ListWindow::Built {
    making_ = true;
    made_ = nullptr;
    ListWindow::Built b;
    b.card = make(i);
    b.target = made_;
    making_ = false;
    made_ = nullptr;
    if (b.target && b.target->accessibleName().isEmpty()) b.target->setAccessibleName(cardText(b.target));
    return b;
  };
  QWidget* popup = QApplication::activePopupWidget();
  if (window->reset(count, spacing, std::move(build), std::move(key), forceCards_, popup)) watchPopup(popup);
  // A run inside a kept piece is still in its place.
  if (into->indexOf(window) < 0) into->addWidget(window);
  segments_.push_back({window, {}});
}

void ListScreen::addToList(QWidget* item) {
  item->setFocusPolicy(Qt::StrongFocus);
  item->installEventFilter(this);
  if (making_)
    made_ = item;
  else
    segments_.push_back({nullptr, item});
}

void ListScreen::rebuildNow(bool force) {
  if (filling_) return;
  dirty_ = false;
  forceNext_ = false;
  QScrollBar* bar = scroll_->verticalScrollBar();
  const int scrollY = bar->value();
  const Place focused = placeOf(QApplication::focusWidget());

  filling_ = true;
  restoringFocus_ = true;
  forceCards_ = force;
  body_->setUpdatesEnabled(false);
  column_->setEnabled(false);
  // The runs of items and their live cards are handed to the new fill; a run
  // right in the column keeps its place in the widget tree meanwhile.
  for (ListWindow* w : oldWindows_) delete w;
  oldWindows_.clear();
  reused_ = 0;
  // A forced rebuild (language, theme) builds every piece afresh.
  keptBefore_.clear();
  if (!force) keptBefore_.swap(kept_);
  kept_.clear();
  for (const Segment& seg : segments_) {
    if (!seg.window) continue;
    if (seg.window->parentWidget() == body_)
      column_->removeWidget(seg.window);
    else if (!insideKept(seg.window))
      seg.window->setParent(nullptr);
    oldWindows_.push_back(seg.window);
  }
  segments_.clear();
  clearBody();
  fill(column_);
  column_->addStretch(1);
  keepClearOfFloatingButtons();
  for (ListWindow*& w : oldWindows_)
    if (w) {
      discard(w);
      w = nullptr;
    }
  oldWindows_.clear();
  for (auto& [key, piece] : keptBefore_)
    if (piece) discard(piece);
  keptBefore_.clear();
  for (int i = 0; i < column_->count(); ++i)
    if (QWidget* w = column_->itemAt(i)->widget()) w->show();
  for (const Segment& seg : segments_)
    if (seg.window && seg.window->parentWidget()) seg.window->show();
  column_->setEnabled(true);
  column_->update();
  body_->setUpdatesEnabled(true);
  forceCards_ = false;
  filling_ = false;

  settleLayout();
  bar->setValue(scrollY);
  layoutItems();
  if (focused.segment >= 0 && itemCount() > 0) {
    // The same place takes the focus back without moving the list to it.
    const int flat = std::min(flatOf(focused), itemCount() - 1);
    const Place p = placeAt(flat);
    if (p.segment >= 0 && segments_[static_cast<size_t>(p.segment)].window)
      segments_[static_cast<size_t>(p.segment)].window->ensureBuilt(p.index);
    if (QWidget* w = targetAt(p)) w->setFocus(Qt::OtherFocusReason);
  }
  restoringFocus_ = false;
}

void ListScreen::settleLayout() {
  // Layout requests travel up one level per event: lay the runs' containers
  // out from the inside, then let the scroll area measure the list (setting
  // this again does), so a position can be put back at once.
  for (const Segment& seg : segments_) {
    if (!seg.window) continue;
    for (QWidget* p = seg.window->parentWidget(); p && p != scroll_->viewport(); p = p->parentWidget())
      if (p->layout()) p->layout()->activate();
  }
  column_->activate();
  scroll_->setWidgetResizable(true);
}

void ListScreen::scheduleLayout() {
  if (layoutQueued_) return;
  layoutQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        layoutQueued_ = false;
        layoutItems();
      },
      Qt::QueuedConnection);
}

void ListScreen::layoutItems() {
  if (laying_ || filling_ || !isVisible()) return;
  laying_ = true;
  QScrollBar* bar = scroll_->verticalScrollBar();
  const int viewHeight = scroll_->viewport()->height();
  const Place focus = placeOf(QApplication::focusWidget());
  for (int round = 0; round < kLayoutRounds; ++round) {
    const int viewTop = bar->value();
    // The item at the top of the view stays where it is on screen while the
    // heights above it turn from estimates into measurements.
    int anchorSeg = -1, anchorIndex = -1, anchorOffset = 0;
    for (size_t s = 0; s < segments_.size() && anchorSeg < 0; ++s) {
      ListWindow* w = segments_[s].window;
      if (!w || w->count() == 0) continue;
      const int wy = w->mapTo(body_, QPoint(0, 0)).y();
      if (viewTop >= wy && viewTop < wy + w->height()) {
        anchorSeg = static_cast<int>(s);
        anchorIndex = w->itemAt(viewTop - wy);
        anchorOffset = viewTop - (wy + w->itemTop(anchorIndex));
      }
    }
    bool changed = false;
    for (size_t s = 0; s < segments_.size(); ++s) {
      ListWindow* w = segments_[s].window;
      if (!w) continue;
      const int wy = w->mapTo(body_, QPoint(0, 0)).y();
      const int keep = focus.segment == static_cast<int>(s) ? focus.index : -1;
      changed = w->realize(viewTop - wy - kOverscan, viewTop + viewHeight - wy + kOverscan, keep) || changed;
    }
    if (!changed) break;
    settleLayout();
    if (anchorSeg >= 0) {
      ListWindow* w = segments_[static_cast<size_t>(anchorSeg)].window;
      bar->setValue(w->mapTo(body_, QPoint(0, 0)).y() + w->itemTop(anchorIndex) + anchorOffset);
    }
  }
  laying_ = false;
}

QList<QWidget*> ListScreen::listItems() const {
  QList<QWidget*> out;
  for (const Segment& seg : segments_) {
    if (seg.window)
      out.append(seg.window->targets());
    else if (seg.single)
      out.append(seg.single.data());
  }
  return out;
}

bool ListScreen::hasMoreItems() const {
  for (const Segment& seg : segments_)
    if (seg.window && seg.window->lastLive() < seg.window->count() - 1) return true;
  return false;
}

bool ListScreen::buildMore() {
  for (const Segment& seg : segments_)
    if (seg.window && seg.window->buildAfterLast(kPageSize)) {
      settleLayout();
      return true;
    }
  return false;
}

int ListScreen::itemCount() const {
  int n = 0;
  for (const Segment& seg : segments_) n += seg.window ? seg.window->count() : 1;
  return n;
}

ListScreen::Place ListScreen::placeOf(const QWidget* w) const {
  if (!w) return {};
  for (size_t s = 0; s < segments_.size(); ++s) {
    const Segment& seg = segments_[s];
    if (seg.window) {
      const int i = seg.window->indexOf(w);
      if (i >= 0) return {static_cast<int>(s), i};
    } else if (seg.single && (seg.single == w || seg.single->isAncestorOf(w))) {
      return {static_cast<int>(s), 0};
    }
  }
  return {};
}

ListScreen::Place ListScreen::placeAt(int flat) const {
  if (flat < 0) return {};
  for (size_t s = 0; s < segments_.size(); ++s) {
    const int n = segments_[s].window ? segments_[s].window->count() : 1;
    if (flat < n) return {static_cast<int>(s), flat};
    flat -= n;
  }
  return {};
}

int ListScreen::flatOf(Place p) const {
  int flat = 0;
  for (int s = 0; s < p.segment && s < static_cast<int>(segments_.size()); ++s)
    flat += segments_[static_cast<size_t>(s)].window ? segments_[static_cast<size_t>(s)].window->count() : 1;
  return flat + p.index;
}

std::pair<int, int> ListScreen::spanOf(Place p) const {
  if (p.segment < 0) return {-1, -1};
  const Segment& seg = segments_[static_cast<size_t>(p.segment)];
  if (seg.window) {
    const int top = seg.window->mapTo(body_, QPoint(0, 0)).y() + seg.window->itemTop(p.index);
    return {top, top + seg.window->itemHeight(p.index)};
  }
  if (!seg.single || !body_->isAncestorOf(seg.single)) return {-1, -1};
  const int top = seg.single->mapTo(body_, QPoint(0, 0)).y();
  return {top, top + seg.single->height()};
}

QWidget* ListScreen::targetAt(Place p) const {
  if (p.segment < 0) return nullptr;
  const Segment& seg = segments_[static_cast<size_t>(p.segment)];
  return seg.window ? seg.window->target(p.index) : seg.single.data();
}

ListScreen::Place ListScreen::placeAtY(int y) const {
  Place last;
  for (size_t s = 0; s < segments_.size(); ++s) {
    const Place p{static_cast<int>(s), 0};
    const Segment& seg = segments_[s];
    if (seg.window) {
      if (seg.window->count() == 0) continue;
      const int wy = seg.window->mapTo(body_, QPoint(0, 0)).y();
      last = {static_cast<int>(s), seg.window->count() - 1};
      if (y < wy) return p;
      if (y < wy + seg.window->height()) return {static_cast<int>(s), seg.window->itemAt(y - wy)};
    } else {
      const auto [top, bottom] = spanOf(p);
      last = p;
      if (top >= 0 && y < bottom) return p;
    }
  }
  return last;
}

void ListScreen::bringIntoView(Place p) {
  QScrollBar* bar = scroll_->verticalScrollBar();
  const int viewHeight = scroll_->viewport()->height();
  // Twice: heights measured on the way may move the item a little.
  for (int round = 0; round < 2; ++round) {
    const auto [top, bottom] = spanOf(p);
    if (top < 0) return;
    if (top < bar->value())
      bar->setValue(top - kListGap);
    else if (bottom > bar->value() + viewHeight)
      bar->setValue(std::min(top - kListGap, bottom - viewHeight + kListGap));
    else
      break;
  }
  layoutItems();
  if (p.segment >= 0 && segments_[static_cast<size_t>(p.segment)].window)
    segments_[static_cast<size_t>(p.segment)].window->ensureBuilt(p.index);
}

QWidget* ListScreen::focusPlace(Place p) {
  if (p.segment < 0) return nullptr;
  bringIntoView(p);
  QWidget* w = targetAt(p);
  if (w) w->setFocus(Qt::OtherFocusReason);
  return w;
}

QWidget* ListScreen::listItem(int index) {
  const Place p = placeAt(index);
  if (p.segment < 0) return nullptr;
  if (ListWindow* w = segments_[static_cast<size_t>(p.segment)].window) {
    w->ensureBuilt(p.index);
    settleLayout();
  }
  return targetAt(p);
}

QWidget* ListScreen::focusItem(int index) { return focusPlace(placeAt(index)); }

void ListScreen::scrollToItem(int index) {
  const Place p = placeAt(index);
  if (p.segment < 0) return;
  QScrollBar* bar = scroll_->verticalScrollBar();
  for (int round = 0; round < 3; ++round) {
    const int top = spanOf(p).first;
    if (top < 0 || bar->value() == std::min(top, bar->maximum())) break;
    bar->setValue(top);
  }
  layoutItems();
}

void ListScreen::moveFocus(QWidget* from, int key) {
  const Place p = placeOf(from);
  const int total = itemCount();
  if (p.segment < 0 || total == 0) return;
  const int flat = flatOf(p);
  const int page = scroll_->viewport()->height();
  int to = flat;
  int step = 1;
  switch (key) {
    case Qt::Key_Up:
      to = flat - 1;
      step = -1;
      break;
    case Qt::Key_Down:
      to = flat + 1;
      break;
    case Qt::Key_Home:
      to = 0;
      break;
    case Qt::Key_End:
      to = total - 1;
      step = -1;
      break;
    case Qt::Key_PageDown:
      to = std::max(flat + 1, flatOf(placeAtY(spanOf(p).first + page)));
      break;
    case Qt::Key_PageUp:
      to = std::min(flat - 1, flatOf(placeAtY(spanOf(p).first - page)));
      step = -1;
      break;
    default:
      return;
  }
  to = std::clamp(to, 0, total - 1);
  // Items with nothing to show are passed over.
  for (; to >= 0 && to < total && to != flat; to += step)
    if (focusItem(to)) return;
}

bool ListScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == returnTo_.sheet && event->type() == QEvent::Hide) {
    // A sheet closing with the focus already gone (the window was in the
    // background) says nothing through the focus: its hiding does.
    watched->removeEventFilter(this);
    QTimer::singleShot(0, this, &ListScreen::returnFocus);
    return false;
  }
  if (watched == popupWait_ && event->type() == QEvent::Hide) {
    popupWait_->removeEventFilter(this);
    popupWait_ = nullptr;
    QTimer::singleShot(0, this, &ListScreen::requestRebuild);
    return false;
  }
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || w == popupWait_) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::FocusIn:
      if (!restoringFocus_ && body_->isAncestorOf(w)) scroll_->ensureWidgetVisible(w, 0, kListGap);
      break;
    case QEvent::ContextMenu: {
      auto* menuEvent = static_cast<QContextMenuEvent*>(event);
      if (openCardMenu(w, menuEvent->globalPos())) return true;
      break;
    }
    case QEvent::KeyPress: {
      auto* keyEvent = static_cast<QKeyEvent*>(event);
      const int key = keyEvent->key();
      const bool shift = keyEvent->modifiers() & Qt::ShiftModifier;
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (triggerCardAction(w)) return true;
      } else if (key == Qt::Key_Menu || (key == Qt::Key_F10 && shift)) {
        if (openCardMenu(w, w->mapToGlobal(QPoint(hud::kPanelPadding, hud::kPanelPadding)))) return true;
      } else if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
                 key == Qt::Key_Home || key == Qt::Key_End) {
        moveFocus(w, key);
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace motors
