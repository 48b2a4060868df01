#pragma once

#include <QDate>
#include <QDialog>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/app_export.h"

class QCalendarWidget;
class QLabel;

namespace motors {

// A date in a form: the label, the date as dd/mm/yyyy (or "Select…"), a calendar
// icon. Clicking opens the date picker; a picked date goes to the action, a cancel
// changes nothing. The row shows what its owner gives it: the owner keeps the date
// and calls setDate() (or rebuilds the row) after the action.
class APP_EXPORT DatePickRow : public QWidget {
  Q_OBJECT
 public:
  using Action = std::function<void(const QDate&)>;

  DatePickRow(const QString& label, std::optional<QDate> date, Action onPicked, QWidget* parent = nullptr);

  void setDate(std::optional<QDate> date);
  std::optional<QDate> date() const { return date_; }
  QString displayText() const;

  // Opens the picker (what a click does); returns it, already shown.
  QDialog* openPicker();

  static QDate firstDate() { return QDate(1990, 1, 1); }
  static QDate lastDate() { return QDate(2100, 1, 1); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::optional<QDate> date_;
  Action onPicked_;
  QWidget* box_;
  QLabel* text_;
};

// The date picker: a month calendar between firstDate and lastDate with Cancel
// and OK. Double-clicking or pressing Enter on a day picks it too.
class APP_EXPORT DatePickerDialog : public QDialog {
  Q_OBJECT
 public:
  DatePickerDialog(const QDate& initial, QWidget* parent);
  QDate selectedDate() const;
  QCalendarWidget* calendar() const { return calendar_; }

 private:
  QCalendarWidget* calendar_;
};

}  // namespace motors
