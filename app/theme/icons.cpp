/*
 * Builds monochrome icons whose colour is decided when they are painted. hudIcon() puts an IconArt
 * (backed by the SVG renderer when Qt's SVG module is built in, otherwise by a PNG mask) inside a
 * ThemedIconEngine. On each pixmap request, the engine renders the art into a transparent image
 * and recolours it with iconColour() for the mode from the current theme. tintedIcon() and
 * paintIcon() work on any QIcon with a colour the caller gives, recolouring its pixmap through
 * SourceIn compositing in the same way.
 */
#include "app/theme/icons.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#ifdef MOTORS_HAVE_QTSVG
#include <QSvgRenderer>
#endif

#include <cmath>
#include <memory>

#include "app/theme/hud_theme.h"

namespace motors {

namespace {

#ifdef MOTORS_HAVE_QTSVG
// The vector drawing of ":/icons/<name>.svg".
class IconArt {
 public:
  explicit IconArt(const QString& name) : svg_(std::make_shared<QSvgRenderer>(QStringLiteral(":/icons/%1.svg").arg(name))) {}
  bool isValid() const { return svg_->isValid(); }
  void render(QPainter& p, const QSize& size) const { svg_->render(&p, QRectF(QPointF(0, 0), size)); }

 private:
  std::shared_ptr<QSvgRenderer> svg_;
};
#else
// Without Qt's SVG module the build renders each icon to a large PNG mask
// (":/icons/<name>.png"), scaled down smoothly to the size asked for.
class IconArt {
 public:
  explicit IconArt(const QString& name) : image_(QStringLiteral(":/icons/%1.png").arg(name)) {}
  bool isValid() const { return !image_.isNull(); }
  void render(QPainter& p, const QSize& size) const {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The mask is stretched to exactly the requested size, so a size that is not square distorts
    // the drawing instead of letterboxing it.
    p.drawImage(QRect(QPoint(0, 0), size), image_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  }

 private:
  QImage image_;
};
#endif

// Draws the icon in the colour of the current theme each time it is painted, so
// one icon follows a theme switch and never stays black on the dark bar.
class ThemedIconEngine : public QIconEngine {
 public:
  // The art is held through a shared pointer, so clone() copies only the pointer and every clone
  // reuses the drawing loaded once here.
  explicit ThemedIconEngine(const QString& name) : art_(std::make_shared<IconArt>(name)) {}

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    // An empty size gives a null pixmap rather than a zero-sized image.
    if (size.isEmpty()) return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The transparent fill matters: SourceIn later colours only pixels the art covered, so
    // everything else must start clear.
    image.fill(Qt::transparent);
    // Art that failed to load yields a fully transparent pixmap of the requested size, not a null
    // one.
    if (art_->isValid()) {
      QPainter p(&image);
      art_->render(p, size);
      // SourceIn keeps the alpha the art left and replaces its colour, so the colours inside the
      // file never show.
      p.setCompositionMode(QPainter::CompositionMode_SourceIn);
      p.fillRect(image.rect(), iconColour(mode));
    }
    return QPixmap::fromImage(image);
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Renders at device pixels and then sets the ratio back. For example, a 24×24 rect at ratio 2
    // asks for 48×48, which drawPixmap maps onto the 24 logical pixels.
    QPixmap pm = pixmap((QSizeF(rect.size()) * dpr).toSize(), mode, state);
    pm.setDevicePixelRatio(dpr);
    painter->drawPixmap(rect, pm);
  }

  QIconEngine* clone() const override { return new ThemedIconEngine(*this); }
  QString key() const override { return QStringLiteral("motors.themed"); }
  bool isNull() override { return !art_->isValid(); }

 private:
  std::shared_ptr<const IconArt> art_;
};

}  // namespace

QIcon hudIcon(const QString& name) {
  return QIcon(new ThemedIconEngine(name));
}

QColor iconColour(QIcon::Mode mode) {
  const HudPalette& pal = currentHudTheme().colors;
  // Disabled gives muted at 60% opacity, Normal gives the text colour, and every other mode
  // (Active, Selected) gives primary.
  if (mode == QIcon::Disabled) return withOpacity(pal.muted, 0.6);
  return mode == QIcon::Normal ? pal.text : pal.primary;
}

QPixmap tintedIcon(const QIcon& icon, int size, const QColor& colour, qreal dpr) {
  // Rounds up to whole device pixels. For example, size 18 at ratio 1.25 is 22.5, which becomes
  // 23.
  const int px = static_cast<int>(std::ceil(size * dpr));
  // The pixmap is requested at ratio 1.0, so its size is exactly px device pixels and not scaled
  // again by the icon.
  QPixmap base = icon.pixmap(QSize(px, px), 1.0);
  QPixmap out(px, px);
  out.fill(Qt::transparent);
  if (!base.isNull()) {
    QPainter p(&out);
    p.drawPixmap(QRect(0, 0, px, px), base);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRect(0, 0, px, px), colour);
  }
  // Tagging the ratio makes the pixmap draw at size logical pixels.
  out.setDevicePixelRatio(dpr);
  return out;
}

void paintIcon(QPainter& painter, const QRectF& rect, const QIcon& icon, const QColor& colour) {
  const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  // The smaller side, rounded, sets a square icon drawn from the rect's top-left, so a wide rect
  // does not centre it.
  const int size = static_cast<int>(std::round(std::min(rect.width(), rect.height())));
  painter.drawPixmap(rect.topLeft(), tintedIcon(icon, size, colour, dpr));
}

}  // namespace motors
