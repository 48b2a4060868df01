/*
 * Turns a vehicle's base64 photo text into square thumbnails. PhotoCache finds the photo in the
 * store by uid or, when there is no uid, by index. It decodes the photo once, crops it to a
 * 168-pixel square and keeps that square under a vehicle-and-uid key. Each PhotoThumb asks for a
 * square once, on its first paint, sized to its side times the screen's pixel ratio. It paints
 * that square clipped to a circle or a rounded square, or an image icon when there is no picture.
 */
#include "app/screens/photo_thumb.h"

#include <QByteArray>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <optional>

#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "core/store/motor_store.h"

namespace motors {

namespace {

constexpr qreal kThumbRadius = 10;
// Photos are kept at one size big enough for every place they are shown
// (the largest thumbnail at twice the pixel density).
constexpr int kPhotoPx = 168;
// About 64 MB of decoded thumbnails.
constexpr int kPhotoCacheKb = 64 * 1024;

}  // namespace

PhotoCache::PhotoCache(const MotorStore& store) : store_(store), cache_(kPhotoCacheKb) {}

QImage PhotoCache::thumbnail(int64_t vehicleId, const QString& photoUid, int index, int px) {
  const Vehicle* v = store_.vehicleById(vehicleId);
  if (!v) return {};
  std::optional<size_t> at;
  if (!photoUid.isEmpty()) {
    const std::string uid = photoUid.toStdString();
    // Each uid match overwrites at, so when a uid is listed twice the last one wins. Only
    // positions that also have photo text are searched.
    for (size_t i = 0; i < v->photoUids.size() && i < v->photos.size(); ++i)
      if (v->photoUids[i] == uid) at = i;
  } else if (index >= 0 && static_cast<size_t>(index) < v->photos.size()) {
    at = static_cast<size_t>(index);
  }
  if (!at) return {};

  // Without a uid there is no key, so a photo found by index is decoded on every call and never
  // cached.
  const QString key = photoUid.isEmpty() ? QString() : QStringLiteral("%1:%2").arg(vehicleId).arg(photoUid);
  QImage square;
  if (const QImage* hit = key.isEmpty() ? nullptr : cache_.object(key)) {
    square = *hit;
  } else {
    const std::string& text = v->photos[*at];
    QImage full;
    ++decodes_;
    full.loadFromData(
        QByteArray::fromBase64(QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size()))));
    if (!full.isNull()) {
      // Scaling by expanding and then cropping the centre fills the square: a 400×300 photo
      // becomes 224×168 and loses 28 pixels on each side.
      const QImage filled = full.scaled(kPhotoPx, kPhotoPx, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
      square = filled.copy((filled.width() - kPhotoPx) / 2, (filled.height() - kPhotoPx) / 2, kPhotoPx, kPhotoPx);
    }
    // A text that is no picture is remembered too, so it is not decoded again.
    if (!key.isEmpty()) cache_.insert(key, new QImage(square), static_cast<int>(square.sizeInBytes() / 1024) + 1);
  }
  // Requests at or above the stored size get the 168 square itself, so the square is never
  // enlarged.
  if (square.isNull() || px >= kPhotoPx) return square;
  return square.scaled(px, px, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

PhotoThumb::PhotoThumb(PhotoCache& photos, int64_t vehicleId, const QString& photoUid, int index, int side, bool round,
                       QWidget* parent)
    : QWidget(parent),
      photos_(photos),
      vehicleId_(vehicleId),
      photoUid_(photoUid),
      index_(index),
      side_(side),
      round_(round) {
  setFixedSize(side, side);
}

bool PhotoThumb::loadImage() {
  // tried_ limits the lookup to once per widget, so a missing photo is not searched for again on
  // every repaint.
  if (!tried_) {
    tried_ = true;
    // A side of 56 on a screen with a 1.5 ratio asks for ceil(84) = 84 device pixels.
    const int px = static_cast<int>(std::ceil(side_ * devicePixelRatioF()));
    image_ = photos_.thumbnail(vehicleId_, photoUid_, index_, px);
  }
  return !image_.isNull();
}

void PhotoThumb::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  const QRectF r(rect());
  if (round_)
    clip.addEllipse(r);
  else
    clip.addRoundedRect(r, kThumbRadius, kThumbRadius);
  p.setClipPath(clip);
  if (loadImage()) {
    p.drawImage(r, image_);
    return;
  }
  const HudPalette& pal = currentHudTheme().colors;
  p.fillRect(r, pal.fieldFill);
  // The placeholder icon is 45% of the side and centred: for side 56 it is round(25.2) = 25
  // pixels, starting 15.5 in from each edge.
  const qreal icon = std::round(side_ * 0.45);
  paintIcon(p, QRectF((side_ - icon) / 2, (side_ - icon) / 2, icon, icon), hudIcon(QStringLiteral("image")), pal.muted);
}

}  // namespace motors
