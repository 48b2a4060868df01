#pragma once

// Pieces the vehicle forms and sheets share: labelled fields that carry their
// label as accessible name and can show an error under themselves, drop-downs
// over stored values, and the question asked before a typed-in form is thrown
// away with Esc.

#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app_export.h"

class QLabel;

namespace motors {

class FormSheet;
class MoneyField;

// A field in its labelled frame with room for an error line under it.
class APP_EXPORT FieldBox : public QWidget {
  Q_OBJECT
 public:
  FieldBox(const QString& label, QWidget* field, QWidget* parent = nullptr);

  QWidget* field() const { return field_; }
  // Shows the error under the field (empty hides it) and, with one, focuses the field.
  void setError(const QString& text);
  QString error() const;

 private:
  QWidget* field_;
  QLabel* error_;
};

// A one-line text field named name, holding text, that takes label as accessible name.
APP_EXPORT QLineEdit* formLineEdit(const QString& name, const QString& label, const QString& text = {});
// The same for a number: digits and grouping commas (a point with decimals);
// anything else stays as typed and the form sheet names it instead of saving.
APP_EXPORT QLineEdit* formNumberEdit(const QString& name, const QString& label, const QString& text = {},
                                     bool decimals = false);
// A money field named name whose input carries the label as accessible name.
APP_EXPORT MoneyField* formMoneyField(const QString& name, const QString& label, bool autofocus = false);
// A drop-down named name over values, each shown as shown(value); the current one selected.
APP_EXPORT QComboBox* formCombo(const QString& name, const QString& label, const std::vector<std::string>& values,
                                const std::string& current, QString (*shown)(const std::string&));
// The value behind the selected entry.
APP_EXPORT std::string comboValue(const QComboBox* combo);

// A stored value first letter capitalised, then translated ("car" -> "Car").
APP_EXPORT QString capitalisedText(const std::string& value);
// A payment mode in capitals, never translated ("upi" -> "UPI").
APP_EXPORT QString modeText(const std::string& value);

// An amount written in whole rupees ("" for blankWhenZero and 0).
APP_EXPORT QString wholeRupees(double amount, bool blankWhenZero = false);
// A whole number in the text (grouping commas allowed); none otherwise.
APP_EXPORT std::optional<int64_t> wholeNumber(const QString& text);

// Remembers the body's fields before a builder makes its own, then hides the
// new ones: the sheet shows only those the builder returns.
class APP_EXPORT NewFields {
 public:
  explicit NewFields(QWidget* body);
  void hide();

 private:
  QWidget* body_;
  QList<QWidget*> before_;
};

// Esc, or a click on the dimmed window, asks before closing a sheet whose
// fields differ from what they held when it opened.
APP_EXPORT void askBeforeDiscarding(FormSheet* sheet);
// The fields' state as one text: what askBeforeDiscarding compares.
APP_EXPORT QString formState(QWidget* body);

}  // namespace motors
