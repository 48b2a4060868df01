#pragma once

#include <QWidget>

#include "app/app_export.h"

class QLabel;

namespace motors {

// A form field's frame: its label in small muted type above the field itself.
class APP_EXPORT FieldFrame : public QWidget {
  Q_OBJECT
 public:
  FieldFrame(const QString& label, QWidget* field, QWidget* parent = nullptr);

  QString label() const;
  QWidget* field() const { return field_; }

 private:
  QLabel* label_;
  QWidget* field_;
};

}  // namespace motors
