#pragma once

#include <QPointer>
#include <QTransform>
#include <QWidget>

#include "app/app_export.h"

class QAbstractButton;
class QGestureEvent;
class QGraphicsProxyWidget;
class QGraphicsScene;
class QGraphicsView;

namespace motors {

// Magnifies a page: pinch (touch screen or touch pad) zooms between 1× and the
// maximum, panning follows while the page is magnified (two fingers, or drag with
// the middle mouse button), and a pill at the top right shows the zoom and resets
// it. Ctrl+= / Ctrl++ zoom in, Ctrl+- zooms out, Ctrl+0 resets. The mouse wheel
// never zooms: it keeps scrolling the page. The zoom is not saved.
//
// At 100 % the page is an ordinary child. While magnified it is shown through a
// graphics view, so it stays live (clicks, typing, scrolling) at any scale.
class APP_EXPORT VeskZoom : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kDefaultMaxScale = 4;
  static constexpr double kStep = 1.25;  // one keyboard zoom step

  explicit VeskZoom(QWidget* child, double maxScale = kDefaultMaxScale, QWidget* parent = nullptr);
  ~VeskZoom() override;

  QWidget* child() const { return child_; }
  double maxScale() const { return maxScale_; }

  // From page to wrapper coordinates: a uniform scale and an offset.
  QTransform transformation() const { return transform_; }
  // Takes the transformation, held to the scale limits and to the page's edges.
  void setTransformation(const QTransform& transform);
  // The scale last shown; moves only when the transformation's scale differs by
  // more than 0.01, so a gesture does not redraw the pill at every step.
  double scale() const { return scale_; }
  bool panEnabled() const { return scale_ > 1.01; }

  // Zooms by a factor keeping the point under focus (wrapper coordinates) in place.
  void zoomBy(double factor, QPointF focus);
  void zoomBy(double factor);
  void panBy(QPointF delta);
  void reset();

  QAbstractButton* resetPill() const;

 signals:
  void transformationChanged(const QTransform& transform);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyTransform(const QTransform& transform);
  void setMagnified(bool magnified);
  void track();
  void layoutChildren();
  void gesture(QGestureEvent* event);

  QPointer<QWidget> child_;
  double maxScale_;
  QTransform transform_;
  double scale_ = 1;
  bool magnified_ = false;
  bool gestureActive_ = false;
  bool dragging_ = false;
  QPointF dragFrom_;
  QGraphicsScene* scene_ = nullptr;
  QGraphicsView* view_ = nullptr;
  QGraphicsProxyWidget* proxy_ = nullptr;
  QAbstractButton* pill_ = nullptr;
};

}  // namespace motors
