#pragma once

#include <QWidget>

#include "app/app_export.h"

class QLabel;
class QLineEdit;

namespace motors {

// An amount in rupees: a labelled text field with the prefix "₹" for digits,
// grouping commas and one decimal point, and no sign. Anything else typed stays
// as typed and the field says under itself what is wrong (problem()); the form
// sheet will not save it. value() reads it the way every number field is read
// (blanks and commas ignored, 0 when empty or not a number). The whole
// rupees are shown with Indian grouping as they are typed ("4,50,000").
class APP_EXPORT MoneyField : public QWidget {
  Q_OBJECT
 public:
  MoneyField(const QString& label, bool autofocus = false, QWidget* parent = nullptr);

  QLineEdit* lineEdit() const { return edit_; }
  QString text() const;
  void setText(const QString& text);
  double value() const;
  // What is wrong with the text as an amount; empty when it reads as one.
  QString problem() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Groups the whole rupees again, keeping the caret after the same digit.
  void regroup();

  void showProblem();

  QLineEdit* edit_;
  QLabel* problem_;
  bool autofocus_;
  bool regrouping_ = false;
};

}  // namespace motors
