/*
 * Shows a list of base64 photos one at a time, as an overlay child covering the host window.
 * showPhoto resets zoom and pan, takes a new request number and decodes the photo on a pool
 * thread. The result comes back on the UI thread and is kept only if its request number is still
 * the latest, so quick paging never shows a stale photo. Zoom (from 1 to 8) and pan only change
 * where paintEvent draws the image. An event filter on the window keeps the overlay and its
 * buttons sized to the window.
 */
#include "app/screens/photo_viewer.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

#include "app/i18n/i18n.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_palette.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/host_window.h"

namespace motors {

namespace {

constexpr double kMinZoom = 1;
constexpr double kMaxZoom = 8;
constexpr double kZoomStep = 1.25;
constexpr int kButtonSize = 44;
constexpr int kButtonIcon = 24;
constexpr int kEdge = 16;

QColor white() { return QColor::fromRgb(hud::prim::kWhite); }

QToolButton* viewerButton(const QString& text, const QString& tip, const QString& name, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  b->setToolTip(tip);
  b->setAccessibleName(tip);
  b->setAutoRaise(true);
  // The buttons never take focus, so keyboard focus stays on the viewer and the arrows and Esc
  // reach keyPressEvent.
  b->setFocusPolicy(Qt::NoFocus);
  b->setFixedSize(kButtonSize, kButtonSize);
  b->setFont(hudFont(kButtonIcon, hud::kWeightBold));
  b->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: transparent; border: none; }")
                       .arg(white().name()));
  return b;
}

}  // namespace

PhotoViewer::PhotoViewer(QWidget* window, std::vector<PhotoData> photos, int index, const QString& caption)
    : QWidget(window), photos_(std::move(photos)) {
  setObjectName(QStringLiteral("photoViewer"));
  setAccessibleName(caption);
  // Closing, by the button or by Esc, also deletes the viewer.
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::OpenHandCursor);

  caption_ = new QLabel(caption, this);
  caption_->setObjectName(QStringLiteral("photoViewer.caption"));
  caption_->setTextFormat(Qt::PlainText);
  caption_->setAlignment(Qt::AlignCenter);
  caption_->setFont(hudFont(hud::kBodySize, hud::kWeightSemiBold));
  caption_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(white().name()));
  counter_ = new QLabel(this);
  counter_->setObjectName(QStringLiteral("photoViewer.counter"));
  counter_->setAlignment(Qt::AlignCenter);
  counter_->setFont(hudFont(hud::kSmallSize));
  counter_->setStyleSheet(caption_->styleSheet());

  close_ = viewerButton(QStringLiteral("✕"), t("Close"), QStringLiteral("photoViewer.close"), this);
  prev_ = viewerButton(QStringLiteral("‹"), t("Previous photo"), QStringLiteral("photoViewer.previous"), this);
  next_ = viewerButton(QStringLiteral("›"), t("Next photo"), QStringLiteral("photoViewer.next"), this);
  connect(close_, &QToolButton::clicked, this, &QWidget::close);
  connect(prev_, &QToolButton::clicked, this, [this] { showPhoto(index_ - 1); });
  connect(next_, &QToolButton::clicked, this, [this] { showPhoto(index_ + 1); });

  // Without a window, no event filter is installed and no geometry is set.
  if (window) {
    window->installEventFilter(this);
    setGeometry(window->rect());
  }
  // The labels and buttons are laid out for the current size before the first photo starts
  // decoding.
  place();
  showPhoto(index);
}

void PhotoViewer::showPhoto(int index) {
  if (photos_.empty()) return;
  // Out-of-range indexes are held at the ends, so pressing Left on the first photo starts decoding
  // the first photo again.
  index_ = std::clamp(index, 0, count() - 1);
  zoom_ = kMinZoom;
  pan_ = {};
  // Until the new decoding returns, ready_ stays false and paintEvent paints black only.
  ready_ = false;
  image_ = QImage();
  counter_->setText(QStringLiteral("%1 / %2").arg(index_ + 1).arg(count()));
  prev_->setVisible(index_ > 0);
  next_->setVisible(index_ + 1 < count());
  // Each call takes a new number; a result that carries an older number is dropped.
  const int request = ++request_;
  // The worker shares the photo's buffer instead of copying it.
  const PhotoData base64 = photos_[static_cast<size_t>(index_)];
  // One busy cursor is pushed per call and one is restored per result, stale or not, so pushes and
  // restores stay paired even when paging quickly.
  QApplication::setOverrideCursor(Qt::BusyCursor);
  // The QPointer turns null if the viewer is deleted before decoding ends, and the result is then
  // discarded.
  QPointer<PhotoViewer> self = this;
  // A large photo takes a while to decode: the window stays responsive meanwhile.
  QThreadPool::globalInstance()->start([self, request, base64] {
    auto image = std::make_shared<QImage>(
        QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(base64.str()))));
    // The result is queued onto qApp's thread, the UI thread, so image_ and update() are only
    // touched there.
    QMetaObject::invokeMethod(
        qApp,
        [self, request, image] {
          QApplication::restoreOverrideCursor();
          if (!self || request != self->request_) return;
          self->image_ = std::move(*image);
          self->ready_ = true;
          self->update();
        },
        Qt::QueuedConnection);
  });
  update();
}

void PhotoViewer::setZoom(double zoom) {
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  // At zoom 1 the whole photo fits, so any pan is dropped to centre it again.
  if (zoom_ == kMinZoom) pan_ = {};
  update();
}

void PhotoViewer::place() {
  const int w = width();
  const int h = height();
  close_->move(w - kButtonSize - kEdge, kEdge);
  prev_->move(kEdge, (h - kButtonSize) / 2);
  next_->move(w - kButtonSize - kEdge, (h - kButtonSize) / 2);
  const int captionHeight = caption_->sizeHint().height();
  caption_->setGeometry(kEdge, h - captionHeight - kEdge, w - 2 * kEdge, captionHeight);
  const int counterHeight = counter_->sizeHint().height();
  // The counter sits 4 pixels above the caption, and both span the width less the edges.
  counter_->setGeometry(kEdge, h - captionHeight - counterHeight - kEdge - 4, w - 2 * kEdge, counterHeight);
  close_->raise();
}

void PhotoViewer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgb(hud::prim::kBlack));
  if (!ready_) return;
  if (image_.isNull()) {
    p.setPen(white());
    p.setFont(hudFont(hud::kBodySize));
    p.drawText(rect(), Qt::AlignCenter, t("This photo cannot be shown."));
    return;
  }
  // The whole photo fits the window at zoom 1.
  const QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio) * zoom_;
  const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + pan_;
  const QRectF target(centre.x() - fitted.width() / 2, centre.y() - fitted.height() / 2, fitted.width(),
                      fitted.height());
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(target, image_);
}

void PhotoViewer::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      close();
      return;
    case Qt::Key_Left:
      showPhoto(index_ - 1);
      return;
    case Qt::Key_Right:
      showPhoto(index_ + 1);
      return;
    case Qt::Key_Plus:
    // = is taken as well as +, so zooming in also works without Shift on layouts where the two
    // share a key.
    case Qt::Key_Equal:
      setZoom(zoom_ * kZoomStep);
      return;
    case Qt::Key_Minus:
      setZoom(zoom_ / kZoomStep);
      return;
    case Qt::Key_0:
      setZoom(kMinZoom);
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void PhotoViewer::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  // Each wheel event makes one zoom step, whatever the size of its delta.
  if (delta > 0) setZoom(zoom_ * kZoomStep);
  if (delta < 0) setZoom(zoom_ / kZoomStep);
  event->accept();
}

void PhotoViewer::mousePressEvent(QMouseEvent* event) { dragFrom_ = event->position(); }

void PhotoViewer::mouseMoveEvent(QMouseEvent* event) {
  // Dragging pans only while the left button is held and the photo is zoomed in.
  if (!(event->buttons() & Qt::LeftButton) || zoom_ <= kMinZoom) return;
  // The pan grows by the movement since the last event, and then the start point follows the
  // pointer.
  pan_ += event->position() - dragFrom_;
  dragFrom_ = event->position();
  update();
}

bool PhotoViewer::eventFilter(QObject* watched, QEvent* event) {
  // When the host window is resized, the overlay resizes to cover it and lays out its controls
  // again.
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    place();
  }
  return QWidget::eventFilter(watched, event);
}

PhotoViewer* showPhotoViewer(QWidget* screen, std::vector<PhotoData> photos, int index, const QString& caption) {
  // An empty list gives no viewer. A null screen gives a viewer without a parent.
  if (photos.empty()) return nullptr;
  QWidget* window = screen ? hostWindow(screen) : nullptr;
  auto* viewer = new PhotoViewer(window, std::move(photos), index, caption);
  viewer->show();
  viewer->raise();
  viewer->setFocus(Qt::OtherFocusReason);
  return viewer;
}

}  // namespace motors
