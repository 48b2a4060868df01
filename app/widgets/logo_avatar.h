#pragma once

#include <QImage>
#include <QWidget>

#include "app/app_export.h"

namespace motors {

// The shop's logo in a circle on a faint accent disc; the shop-front icon when
// there is no logo or its data is not a picture.
class APP_EXPORT LogoAvatar : public QWidget {
  Q_OBJECT
 public:
  LogoAvatar(int radius, int iconSize, QWidget* parent = nullptr);

  // base64: the stored logo text; "" for none.
  void setLogo(const QString& base64);
  // True when a logo is set and decodes to a picture.
  bool showsImage() const { return !image_.isNull(); }

  QSize sizeHint() const override { return QSize(2 * radius_, 2 * radius_); }

  // The picture in a stored logo text; a null image when it holds none.
  static QImage decodeLogo(const QString& base64);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int radius_;
  int iconSize_;
  QString logo_;
  QImage image_;
};

}  // namespace motors
