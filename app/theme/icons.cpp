#include "app/theme/icons.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <memory>

#include "app/theme/hud_theme.h"

namespace motors {

namespace {

// Draws the icon in the colour of the current theme each time it is painted, so
// one icon follows a theme switch and never stays black on the dark bar.
class ThemedIconEngine : public QIconEngine {
 public:
  explicit ThemedIconEngine(QString path) : path_(std::move(path)), svg_(std::make_shared<QSvgRenderer>(path_)) {}

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    if (size.isEmpty()) return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (svg_->isValid()) {
      QPainter p(&image);
      svg_->render(&p, QRectF(QPointF(0, 0), size));
      p.setCompositionMode(QPainter::CompositionMode_SourceIn);
      p.fillRect(image.rect(), iconColour(mode));
    }
    return QPixmap::fromImage(image);
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QPixmap pm = pixmap((QSizeF(rect.size()) * dpr).toSize(), mode, state);
    pm.setDevicePixelRatio(dpr);
    painter->drawPixmap(rect, pm);
  }

  QIconEngine* clone() const override { return new ThemedIconEngine(*this); }
  QString key() const override { return QStringLiteral("motors.themed"); }
  bool isNull() override { return !svg_->isValid(); }

 private:
  QString path_;
  std::shared_ptr<QSvgRenderer> svg_;
};

}  // namespace

QIcon hudIcon(const QString& name) {
  return QIcon(new ThemedIconEngine(QStringLiteral(":/icons/%1.svg").arg(name)));
}

QColor iconColour(QIcon::Mode mode) {
  const HudPalette& pal = currentHudTheme().colors;
  if (mode == QIcon::Disabled) return withOpacity(pal.muted, 0.6);
  return mode == QIcon::Normal ? pal.text : pal.primary;
}

QPixmap tintedIcon(const QIcon& icon, int size, const QColor& colour, qreal dpr) {
  const int px = static_cast<int>(std::ceil(size * dpr));
  QPixmap base = icon.pixmap(QSize(px, px), 1.0);
  QPixmap out(px, px);
  out.fill(Qt::transparent);
  if (!base.isNull()) {
    QPainter p(&out);
    p.drawPixmap(QRect(0, 0, px, px), base);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRect(0, 0, px, px), colour);
  }
  out.setDevicePixelRatio(dpr);
  return out;
}

void paintIcon(QPainter& painter, const QRectF& rect, const QIcon& icon, const QColor& colour) {
  const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const int size = static_cast<int>(std::round(std::min(rect.width(), rect.height())));
  painter.drawPixmap(rect.topLeft(), tintedIcon(icon, size, colour, dpr));
}

}  // namespace motors
