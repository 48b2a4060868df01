/*
 * Keeps the underlay a sibling of its owner, grown by reach_ on every side and stacked just below
 * it. It watches the owner's events and calls sync() on each change of geometry, visibility,
 * parent or stacking order. Painting is delegated to the owner's callback, with the owner's
 * rectangle offset by reach_.
 */
#include "app/theme/glow_underlay.h"

#include <QEvent>
#include <QPainter>

namespace motors {

GlowUnderlay::GlowUnderlay(QWidget* owner, Painter paint)
    : QWidget(owner->parentWidget()), owner_(owner), paint_(std::move(paint)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  owner->installEventFilter(this);
  sync();
}

void GlowUnderlay::setReach(int reach) {
  if (reach_ == reach) return;
  reach_ = reach;
  sync();
}

void GlowUnderlay::sync() {
  if (!owner_) return;
  QWidget* parent = owner_->parentWidget();
  if (!parent) {
    hide();
    return;
  }
  // When the owner moves to another parent, the underlay follows it there.
  if (parentWidget() != parent) setParent(parent);
  setGeometry(owner_->geometry().adjusted(-reach_, -reach_, reach_, reach_));
  stackUnder(owner_);
  // A reach of 0 means there is no glow, so the underlay stays hidden. isVisibleTo(parent) ignores
  // whether the window itself is shown yet.
  setVisible(reach_ > 0 && owner_->isVisibleTo(parent));
  update();
}

void GlowUnderlay::paintEvent(QPaintEvent*) {
  if (!owner_) return;
  QPainter p(this);
  // With a reach of 8 and a 100x30 owner, the owner's rectangle is (8,8,100,30) inside a 116x46
  // underlay.
  paint_(p, QRectF(reach_, reach_, owner_->width(), owner_->height()));
}

bool GlowUnderlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == owner_) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
      // Hiding a widget whose window is not shown yet sends only these; missing
      // them left a stale underlay at the owner's first geometry.
      case QEvent::ShowToParent:
      case QEvent::HideToParent:
      case QEvent::ParentChange:
      case QEvent::ZOrderChange:
        sync();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace motors
