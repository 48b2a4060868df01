#pragma once

// Cards and rows of the list tabs: focusable, with a focus ring, and what a
// card offers beyond its looks (a main action and a menu).

#include <QPoint>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/app_export.h"
#include "app/theme/hud_panel.h"

class QMenu;

namespace motors {

// Width of the ring that shows the keyboard focus.
inline constexpr qreal kFocusRingWidth = 2;
// Draws the focus ring just inside the widget's edge.
APP_EXPORT void paintFocusRing(QWidget* w, qreal radius);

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

}  // namespace motors
