/*
 * Wraps one page widget so it can be magnified and panned while staying interactive. At scale 1
 * the page is a plain child. Once the transform is anything else, setMagnified moves it into a
 * QGraphicsProxyWidget inside a scene shown by a graphics view. It moves back when the zoom
 * returns to identity outside a gesture. Every change passes through applyTransform, which clamps
 * scale and offset, updates the proxy, emits transformationChanged and lets track refresh the
 * reset pill. Gestures arrive on the wrapper itself or, through eventFilter, on the view's
 * viewport; both paths feed zoomBy and panBy.
 */
#include "app/family/zoom.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGestureEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPinchGesture>
#include <QShortcut>

#include <algorithm>
#include <cmath>

#include "app/theme/glow_underlay.h"
#include "app/theme/hud_effects.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/icons.h"

namespace motors {

namespace {

// Scale changes up to this size leave scale_ and the pill alone; e.g. 2.000 to 2.008 does not
// redraw.
constexpr double kTrackStep = 0.01;

// The transforms built here are uniform, so the larger diagonal magnitude is simply the scale.
double scaleOf(const QTransform& t) { return std::max(std::abs(t.m11()), std::abs(t.m22())); }

// The pill that shows the zoom and takes it back to 100 %.
class ResetPill : public QAbstractButton {
 public:
  // The pill takes no focus, so clicking it leaves keyboard focus on the page. Left-to-right keeps
  // the icon before the text under any layout direction.
  explicit ResetPill(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("vesk-zoom-reset"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setLayoutDirection(Qt::LeftToRight);
    setFont(hudFont(hud::kZoomPillTextSize, hud::kWeightSemiBold));
    // Raised above the page by a soft shadow of its own.
    const std::vector<HudShadow> shadow{
        {withOpacity(QColor::fromRgb(hud::prim::kBlack), 0.35), 8, 0, {0, 2}}};
    // The shadow follows the pill's fully rounded shape, using a radius of half its height.
    shadow_ = new GlowUnderlay(this, [shadow](QPainter& p, const QRectF& rect) {
      paintShadows(p, rect, rect.height() / 2, shadow);
    });
    // The reach is rounded up so the shadow's outer edge is not clipped.
    shadow_->setReach(static_cast<int>(std::ceil(shadowReach(shadow))));
  }
  // The QPointer turns this into a no-op if the underlay was already destroyed.
  ~ResetPill() override { delete shadow_.data(); }

  QSize sizeHint() const override {
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // Height is the taller of icon and text plus vertical padding. Width adds padding, icon, gap,
    // text and padding in the order paintEvent draws them.
    const int h = std::max(hud::kPillIcon, fontMetrics().height()) + 2 * hud::kPillPadV;
    return QSize(hud::kPillPadH + hud::kPillIcon + hud::kPillGap + textWidth + hud::kPillPadH, h);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const QColor white = QColor::fromRgb(hud::prim::kWhite);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body(rect());
    const qreal r = body.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(QColor::fromRgb(hud::prim::kBlack), hud::kPillOpacity));
    p.drawRoundedRect(body, r, r);
    const qreal iconTop = (height() - hud::kPillIcon) / 2.0;
    paintIcon(p, QRectF(hud::kPillPadH, iconTop, hud::kPillIcon, hud::kPillIcon),
              hudIcon(QStringLiteral("zoom_out_map")), white);
    p.setPen(white);
    p.drawText(QRectF(hud::kPillPadH + hud::kPillIcon + hud::kPillGap, 0, width(), height()),
               Qt::AlignLeft | Qt::AlignVCenter, text());
  }

 private:
  QPointer<GlowUnderlay> shadow_;
};

}  // namespace

VeskZoom::VeskZoom(QWidget* child, double maxScale, QWidget* parent)
    : QWidget(parent), child_(child), maxScale_(std::max(1.0, maxScale)) {
  setObjectName(QStringLiteral("vesk-zoom"));
  setFocusPolicy(Qt::ClickFocus);
  // Pinch is grabbed on both the wrapper and the viewport, since which one receives it depends on
  // whether the page is magnified.
  grabGesture(Qt::PinchGesture);

  scene_ = new QGraphicsScene(this);
  view_ = new QGraphicsView(scene_, this);
  view_->setObjectName(QStringLiteral("vesk-zoom-view"));
  view_->setFrameShape(QFrame::NoFrame);
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With top-left alignment and a scene rect equal to the wrapper, scene coordinates equal wrapper
  // coordinates. So transform_ can go straight onto the proxy.
  view_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  view_->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                        QPainter::SmoothPixmapTransform);
  view_->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
  // The filter catches viewport mouse and gesture events while the page is shown through the view.
  view_->viewport()->installEventFilter(this);
  view_->viewport()->grabGesture(Qt::PinchGesture);
  view_->hide();
  // Created without a parent; addItem gives the scene ownership.
  proxy_ = new QGraphicsProxyWidget;
  scene_->addItem(proxy_);

  if (child_) {
    child_->setParent(this);
    child_->show();
  }

  auto* pill = new ResetPill(this);
  pill_ = pill;
  pill_->hide();
  connect(pill_, &QAbstractButton::clicked, this, &VeskZoom::reset);

  // Shortcuts fire while focus is anywhere inside the wrapper, the page included.
  auto shortcut = [this](const QKeySequence& keys, auto slot) {
    auto* s = new QShortcut(keys, this);
    s->setContext(Qt::WidgetWithChildrenShortcut);
    connect(s, &QShortcut::activated, this, slot);
  };
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { zoomBy(kStep); });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus), [this] { zoomBy(kStep); });
  // 1/kStep undoes one step exactly: 1.25 × 0.8 = 1.
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { zoomBy(1 / kStep); });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { reset(); });
  layoutChildren();
}

VeskZoom::~VeskZoom() {
  // Hand the page back first so it is destroyed as our child, not by the scene.
  if (magnified_ && proxy_ && child_) {
    proxy_->setWidget(nullptr);
    child_->setParent(this);
  }
}

QAbstractButton* VeskZoom::resetPill() const { return pill_; }

void VeskZoom::setTransformation(const QTransform& transform) { applyTransform(transform); }

void VeskZoom::applyTransform(const QTransform& requested) {
  // Example: a requested scale of 6 with maxScale_ 4 becomes 4.
  const double s = std::clamp(scaleOf(requested), 1.0, maxScale_);
  // The magnified page always covers the wrapper: no empty margin can be dragged in.
  const double minX = width() - s * width();
  const double minY = height() - s * height();
  const double dx = std::clamp(requested.dx(), std::min(minX, 0.0), 0.0);
  const double dy = std::clamp(requested.dy(), std::min(minY, 0.0), 0.0);
  const QTransform next(s, 0, 0, s, dx, dy);
  // An unchanged result stops here, so no signal fires.
  if (next == transform_) return;
  transform_ = next;
  // During a gesture the page stays in the scene even at exactly 1×, so a pinch that dips through
  // 100 % does not reparent it. The gesture's end handles that.
  if (!transform_.isIdentity())
    setMagnified(true);
  else if (!gestureActive_)
    setMagnified(false);
  proxy_->setTransform(transform_);
  emit transformationChanged(transform_);
  track();
}

void VeskZoom::track() {
  const double s = scaleOf(transform_);
  if (std::abs(s - scale_) <= kTrackStep) return;
  scale_ = s;
  // Example: scale 1.5 shows "150%  →  100%".
  pill_->setText(QString::number(std::lround(scale_ * 100)) + QStringLiteral("%  →  100%"));
  pill_->setVisible(scale_ > 1.01);
  layoutChildren();
}

void VeskZoom::zoomBy(double factor, QPointF focus) {
  // Rejects zero, negative, NaN and infinite factors; NaN fails factor > 0.
  if (!(factor > 0) || !std::isfinite(factor)) return;
  const double s = scaleOf(transform_);
  const double next = std::clamp(s * factor, 1.0, maxScale_);
  // k is the change actually applied after clamping, so at the limit k is 1 and the offset stays.
  // Example: scale 1, dx 0, focus x 100, factor 2 gives dx = 100 − 2·100 = −100. Page point 100
  // then still maps to 2·100 − 100 = 100.
  const double k = next / s;
  // Keep the page point under focus where it is.
  const QTransform t(next, 0, 0, next, focus.x() - k * (focus.x() - transform_.dx()),
                     focus.y() - k * (focus.y() - transform_.dy()));
  applyTransform(t);
}

void VeskZoom::zoomBy(double factor) { zoomBy(factor, QPointF(width() / 2.0, height() / 2.0)); }

void VeskZoom::panBy(QPointF delta) {
  // panEnabled reads scale_, which can lag the transform by up to 0.01.
  if (!panEnabled()) return;
  QTransform t = transform_;
  // Keeps the scale and adds the delta to the offset; applyTransform then holds it within the
  // edges.
  t.setMatrix(t.m11(), 0, 0, 0, t.m22(), 0, t.dx() + delta.x(), t.dy() + delta.y(), 1);
  applyTransform(t);
}

void VeskZoom::reset() {
  // Cleared first so that a drop to identity in applyTransform leaves magnified mode. The explicit
  // setMagnified covers an identity transform, where applyTransform returns early.
  gestureActive_ = false;
  applyTransform(QTransform());
  setMagnified(false);
}

void VeskZoom::setMagnified(bool magnified) {
  if (magnified_ == magnified || !child_) return;
  QWidget* focus = QApplication::focusWidget();
  // Whether the page held focus is read before reparenting it.
  const bool hadFocus = focus && (focus == child_ || child_->isAncestorOf(focus));
  magnified_ = magnified;
  if (magnified) {
    // The proxy embeds only a widget without a parent.
    child_->setParent(nullptr);
    proxy_->setWidget(child_);
    view_->show();
  } else {
    proxy_->setWidget(nullptr);
    child_->setParent(this);
    view_->hide();
    // setParent hides a widget, so the page must be shown again.
    child_->show();
  }
  layoutChildren();
  if (hadFocus) {
    // Inside the scene the view holds the window's focus and passes keys on.
    if (magnified) view_->setFocus(Qt::OtherFocusReason);
    focus->setFocus(Qt::OtherFocusReason);
  }
}

void VeskZoom::layoutChildren() {
  const QRect area = rect();
  view_->setGeometry(area);
  view_->setSceneRect(QRectF(area));
  if (child_) {
    // The proxy keeps the page at its 1× size; the transform does the enlarging.
    if (magnified_)
      proxy_->resize(area.size());
    else
      child_->setGeometry(area);
  }
  pill_->resize(pill_->sizeHint());
  pill_->move(width() - hud::kPillRight - pill_->width(), hud::kPillTop);
  // Raised so the pill stays above the view, which may be shown after it.
  pill_->raise();
}

void VeskZoom::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutChildren();
  applyTransform(transform_);  // keep the offset within the new edges
}

void VeskZoom::gesture(QGestureEvent* event) {
  auto* pinch = static_cast<QPinchGesture*>(event->gesture(Qt::PinchGesture));
  if (!pinch) return;
  if (pinch->state() == Qt::GestureStarted) gestureActive_ = true;
  // Mapped into wrapper coordinates, the space zoomBy's focus uses.
  const QPointF centre = mapFromGlobal(pinch->centerPoint().toPoint());
  if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged) zoomBy(pinch->scaleFactor(), centre);
  if (pinch->changeFlags() & QPinchGesture::CenterPointChanged)
    panBy(pinch->centerPoint() - pinch->lastCenterPoint());
  if (pinch->state() == Qt::GestureFinished || pinch->state() == Qt::GestureCanceled) {
    gestureActive_ = false;
    // The page leaves the scene only at the gesture's end, and only if the zoom came back to
    // exactly 1×.
    if (transform_.isIdentity()) setMagnified(false);
  }
  event->accept(pinch);
}

bool VeskZoom::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Gesture:
      gesture(static_cast<QGestureEvent*>(event));
      // Gestures are always consumed, even when they change nothing.
      return true;
    case QEvent::NativeGesture: {
      auto* native = static_cast<QNativeGestureEvent*>(event);
      const QPointF at = mapFromGlobal(native->globalPosition());
      switch (native->gestureType()) {
        case Qt::BeginNativeGesture:
          gestureActive_ = true;
          break;
        case Qt::EndNativeGesture:
          gestureActive_ = false;
          if (transform_.isIdentity()) setMagnified(false);
          break;
        case Qt::ZoomNativeGesture:
          // The native value is a relative change, so e.g. 0.1 zooms in by 10 %.
          zoomBy(1 + native->value(), at);
          break;
        case Qt::PanNativeGesture:
          panBy(native->delta());
          break;
        default:
          break;
      }
      return true;
    }
    default:
      return QWidget::event(event);
  }
}

bool VeskZoom::eventFilter(QObject* watched, QEvent* event) {
  // Events of any other watched object pass on untouched.
  if (watched != view_->viewport()) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Gesture:
      gesture(static_cast<QGestureEvent*>(event));
      return true;
    case QEvent::NativeGesture:
      // Native gestures on the viewport are handled as if they came to the wrapper.
      return this->event(event);
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      // Only the middle button pans, and only while magnified; other buttons reach the page.
      if (e->button() == Qt::MiddleButton && panEnabled()) {
        dragging_ = true;
        dragFrom_ = e->position();
        view_->viewport()->setCursor(Qt::ClosedHandCursor);
        return true;
      }
      break;
    }
    case QEvent::MouseMove:
      if (dragging_) {
        auto* e = static_cast<QMouseEvent*>(event);
        // Each move pans by the step since the previous event, then dragFrom_ advances to the
        // current point.
        panBy(e->position() - dragFrom_);
        dragFrom_ = e->position();
        return true;
      }
      break;
    case QEvent::MouseButtonRelease:
      // Releases of other buttons during a drag pass on to the page.
      if (dragging_ && static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) {
        dragging_ = false;
        view_->viewport()->unsetCursor();
        return true;
      }
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace motors
