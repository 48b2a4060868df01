#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

#include "app/app_export.h"
#include "core/records/photo_data.h"

class QLabel;
class QToolButton;

namespace motors {

// A vehicle's photos over the whole window on black: one at a time, whole and
// zoomable (wheel, + and -), ← and → between them, Esc or the close button
// closes. Each photo is decoded off the UI thread.
class APP_EXPORT PhotoViewer : public QWidget {
  Q_OBJECT
 public:
  PhotoViewer(QWidget* window, std::vector<PhotoData> photos, int index, const QString& caption);

  int index() const { return index_; }
  int count() const { return static_cast<int>(photos_.size()); }
  double zoom() const { return zoom_; }
  // The photo shown now has been decoded (or found not to be a picture).
  bool ready() const { return ready_; }
  const QImage& image() const { return image_; }
  void showPhoto(int index);
  void setZoom(double zoom);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();

  std::vector<PhotoData> photos_;
  int index_ = 0;
  int request_ = 0;
  double zoom_ = 1;
  QPointF pan_;
  QPointF dragFrom_;
  bool ready_ = false;
  QImage image_;
  QLabel* caption_;
  QLabel* counter_;
  QToolButton* close_;
  QToolButton* prev_;
  QToolButton* next_;
};

// Opens the viewer over the window of screen at that photo.
APP_EXPORT PhotoViewer* showPhotoViewer(QWidget* screen, std::vector<PhotoData> photos, int index,
                                        const QString& caption);

}  // namespace motors
