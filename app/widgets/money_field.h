#pragma once

#include <QWidget>

#include "app/app_export.h"

class QLineEdit;

namespace motors {

// An amount in rupees: a labelled text field with the prefix "₹" that takes digits,
// grouping commas and one decimal point, and no sign. value() reads it the way
// every number field is read (blanks and commas ignored, 0 when empty).
class APP_EXPORT MoneyField : public QWidget {
  Q_OBJECT
 public:
  MoneyField(const QString& label, bool autofocus = false, QWidget* parent = nullptr);

  QLineEdit* lineEdit() const { return edit_; }
  QString text() const;
  void setText(const QString& text);
  double value() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* edit_;
  bool autofocus_;
};

}  // namespace motors
