#pragma once

#include <QWidget>

#include "app/app_export.h"

namespace motors {

// What shows behind a list row while it is swiped away to delete it: the danger
// colour, faint, with the delete icon near the right edge.
class APP_EXPORT DeleteBackground : public QWidget {
  Q_OBJECT
 public:
  explicit DeleteBackground(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

APP_EXPORT DeleteBackground* deleteBackground(QWidget* parent = nullptr);

}  // namespace motors
