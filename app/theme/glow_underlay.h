#pragma once

// A widget paints only inside its own rectangle, but a glow reaches beyond it.
// GlowUnderlay is a sibling placed just beneath its owner, larger by the glow's
// reach, that paints the owner's glow there and lets the mouse through.

#include <QPointer>
#include <QWidget>

#include <functional>

namespace motors {

class GlowUnderlay : public QWidget {
 public:
  // paint draws the glow; the rectangle given is the owner's in underlay coordinates.
  using Painter = std::function<void(QPainter&, const QRectF& ownerRect)>;

  GlowUnderlay(QWidget* owner, Painter paint);

  void setReach(int reach);
  // Follows the owner's parent, geometry, visibility and stacking.
  void sync();

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> owner_;
  Painter paint_;
  int reach_ = 0;
};

}  // namespace motors
