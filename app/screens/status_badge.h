#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include "app/app_export.h"

namespace motors {

// A short text on a rounded pill of its colour: a status, "LOW", "AUTO".
class APP_EXPORT StatusBadge : public QWidget {
  Q_OBJECT
 public:
  StatusBadge(const QString& text, const QColor& colour, QWidget* parent = nullptr);

  QString text() const { return text_; }
  QColor colour() const { return colour_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QColor colour_;
};

}  // namespace motors
