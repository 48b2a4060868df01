#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>

#include "app/app_export.h"

namespace motors {

// A round tile with an icon in a colour on a faint disc of the same colour.
class APP_EXPORT IconAvatar : public QWidget {
  Q_OBJECT
 public:
  IconAvatar(const QIcon& icon, const QColor& colour, int diameter, QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(diameter_, diameter_); }
  QColor colour() const { return colour_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QIcon icon_;
  QColor colour_;
  int diameter_;
};

}  // namespace motors
