/*
 * Draws the keyboard focus of list cards and rows, and keeps each card's main action and menu in a
 * hidden child object of the card. setCardAction and setCardMenu create that child on first use;
 * triggerCardAction and openCardMenu only look it up, so a card with neither gives false or null.
 * ListCard paints its panel and then the ring, while ListRow paints only while it has focus. Both
 * repaint on focus in and out, so the ring appears and goes away with the focus.
 */
#include "app/screens/list_card.h"

#include <QFocusEvent>
#include <QMenu>
#include <QPainter>

#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"

namespace motors {

namespace {

constexpr qreal kRowRadius = 12;

const HudPalette& colours() { return currentHudTheme().colors; }

// A card's main action and menu, kept as a child of the card.
class CardActions : public QObject {
 public:
  explicit CardActions(QObject* card) : QObject(card) { setObjectName(QStringLiteral("cardActions")); }
  std::function<void()> action;
  std::function<void(QMenu&)> menu;
};

// Looks only at direct children named "cardActions". With make set, it creates one when none
// exists, so repeated setters reuse the same object and a second call replaces only its own field.
// A null card gives null.
CardActions* actionsOf(QWidget* card, bool make) {
  if (!card) return nullptr;
  auto* found = card->findChild<CardActions*>(QStringLiteral("cardActions"), Qt::FindDirectChildrenOnly);
  if (!found && make) found = new CardActions(card);
  return found;
}

}  // namespace

void paintFocusRing(QWidget* w, qreal radius) {
  QPainter p(w);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colours().primary, kFocusRingWidth));
  p.setBrush(Qt::NoBrush);
  // Half the pen width inward, so the whole 2-pixel stroke lies inside the widget instead of half
  // of it being clipped at the edge.
  const qreal inset = kFocusRingWidth / 2;
  p.drawRoundedRect(QRectF(w->rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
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
  // hasFocus has just changed, so a repaint is needed for paintEvent to add or drop the ring.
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
  // Parented to the card so it is destroyed with the card; WA_DeleteOnClose frees it once it
  // closes. The fill callback runs on each opening, so the entries can follow the record's current
  // state.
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

}  // namespace motors
