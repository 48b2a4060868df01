#pragma once

#include <QCache>
#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>

#include "app/app_export.h"

namespace motors {

class MotorStore;

// Decoded vehicle photos of one store, kept by vehicle id and photo uid so
// that rebuilding a card never decodes the same photo twice. Photos without a
// uid yet are decoded but not kept. The app object owns one and hands it to
// the screens.
class APP_EXPORT PhotoCache {
 public:
  explicit PhotoCache(const MotorStore& store);
  PhotoCache(const PhotoCache&) = delete;
  PhotoCache& operator=(const PhotoCache&) = delete;

  // The vehicle's photo with that uid (or, while it has no uid, at that
  // index) scaled and cropped to fill a square of side px; null when the
  // vehicle or photo is gone or the text is not a picture.
  QImage thumbnail(int64_t vehicleId, const QString& photoUid, int index, int px);
  // Decodings done by this cache so far.
  int decodeCount() const { return decodes_; }
  void clear() { cache_.clear(); }

 private:
  const MotorStore& store_;
  QCache<QString, QImage> cache_;
  int decodes_ = 0;
};

// A vehicle photo cropped to a square (round when asked), decoded on its first
// paint so that cards scrolled out of view cost nothing.
class APP_EXPORT PhotoThumb : public QWidget {
  Q_OBJECT
 public:
  PhotoThumb(PhotoCache& photos, int64_t vehicleId, const QString& photoUid, int index, int side, bool round,
             QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(side_, side_); }
  // Decodes now if needed; false when there is no picture to show.
  bool loadImage();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PhotoCache& photos_;
  int64_t vehicleId_;
  QString photoUid_;
  int index_;
  int side_;
  bool round_;
  bool tried_ = false;
  QImage image_;
};

}  // namespace motors
