/*
 * Paints a circular avatar: a faint accent disc holding either a base64-encoded logo image that
 * fills the circle or a centred icon. setLogo decodes only when the text changes and keeps the
 * image, and the widget repaints whenever the theme changes.
 */
#include "app/widgets/logo_avatar.h"

#include <QPainter>
#include <QPainterPath>

#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"

namespace motors {

LogoAvatar::LogoAvatar(int radius, int iconSize, QWidget* parent)
    : QWidget(parent), radius_(radius), iconSize_(iconSize) {
  // Fixed to the diameter, 2 × radius each way.
  setFixedSize(sizeHint());
  connect(&hudThemeNotifier(), &HudThemeNotifier::changed, this, qOverload<>(&QWidget::update));
}

QImage LogoAvatar::decodeLogo(const QString& base64) {
  QImage image;
  // Empty text skips decoding; data that is no picture leaves the image null, so the icon is
  // drawn.
  if (!base64.isEmpty()) image.loadFromData(QByteArray::fromBase64(base64.toLatin1()));
  return image;
}

void LogoAvatar::setLogo(const QString& base64) {
  // Logos can be large; decode only when the text really changes.
  if (base64 == logo_) return;
  logo_ = base64;
  image_ = decodeLogo(base64);
  update();
}

void LogoAvatar::paintEvent(QPaintEvent*) {
  const QColor accent = currentHudTheme().colors.accent;
  const QRectF disc(0, 0, 2 * radius_, 2 * radius_);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setPen(Qt::NoPen);
  p.setBrush(withOpacity(accent, 0.12));
  p.drawEllipse(disc);
  if (!image_.isNull()) {
    QPainterPath clip;
    clip.addEllipse(disc);
    p.setClipPath(clip);
    // Fill the circle, cutting the longer side, as a photo avatar does.
    const QSizeF scaled = QSizeF(image_.size()).scaled(disc.size(), Qt::KeepAspectRatioByExpanding);
    // Centred so the overflow is cut equally on both sides. Example: a 200×100 image in a 40 px
    // disc scales to 80×40 and is drawn from x −20.
    const QRectF target(disc.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
    p.drawImage(target, image_);
    return;
  }
  const QRectF icon(disc.center() - QPointF(iconSize_ / 2.0, iconSize_ / 2.0), QSizeF(iconSize_, iconSize_));
  paintIcon(p, icon, hudIcon(QStringLiteral("storefront")), accent);
}

}  // namespace motors
