#pragma once

// Pieces the workshop's forms and cards share: labelled fields that show their
// error under themselves, the keys of a form (first field focused, Tab along the
// rows, Enter saves, Esc closes and asks first when something was typed), the
// floating add button of a tab, the search field of a tab and a card's pop-up
// menu.

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/app_export.h"

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace motors {

class FormSheet;
class MotorStore;

// One field of a form: what it shows (a framed editor, a money field, a switch)
// and, under it, its error in the danger colour when there is one.
class APP_EXPORT FormField : public QWidget {
  Q_OBJECT
 public:
  FormField(QWidget* content, QWidget* input, const QString& label, const QString& name);

  QWidget* input() const { return input_; }
  QString label() const { return label_; }
  // Shows text under the field and puts the focus in it; an empty text hides it.
  void setError(const QString& text);
  QString error() const;
  // What the input holds now, to tell a changed form from an untouched one.
  QString state() const;
  // The input's text (line edits, money fields, text boxes).
  QString text() const;
  void setText(const QString& text);
  QComboBox* combo() const;

 private:
  QWidget* input_;
  QString label_;
  QLabel* error_;
};

// One line, up to maxChars characters (names by default).
APP_EXPORT FormField* textField(const QString& label, const QString& name, const QString& initial = {},
                                int maxChars = 80);
APP_EXPORT FormField* multiLineField(const QString& label, const QString& name, const QString& initial = {});
// Digits and grouping commas; with decimals one decimal point too. Anything
// else typed stays, and the field says what is wrong; the sheet will not save it.
APP_EXPORT FormField* numberField(const QString& label, const QString& name, const QString& initial, bool decimals);
APP_EXPORT FormField* moneyField(const QString& label, const QString& name, const QString& initial = {});
// items: (shown text, value).
APP_EXPORT FormField* choiceField(const QString& label, const QString& name,
                                  const QList<std::pair<QString, QVariant>>& items, int current);
// A date picked from the calendar; the row keeps the date picked.
APP_EXPORT FormField* dateField(const QString& label, const QString& name, std::optional<QDate> initial);
APP_EXPORT FormField* switchField(const QString& label, const QString& name, bool on);
// A heading line between groups of fields.
APP_EXPORT QWidget* formHeading(const QString& text);
// Two fields side by side in one row.
APP_EXPORT QWidget* besideEachOther(FormField* left, FormField* right);

// The number in a field the way every number field is read (0 when blank).
APP_EXPORT double fieldNumber(const FormField* field);
// Trimmed text; absent when blank.
APP_EXPORT std::optional<std::string> optionalText(const FormField* field);
// A stored amount or count as a form shows it: whole, without decimals.
APP_EXPORT QString wholeText(double value);

// The keys of a form: the first field takes the focus, Tab follows the fields in
// order and then Save, Enter saves, Esc closes without saving and asks first when
// a field was changed. Save clears the fields' errors before the save runs.
APP_EXPORT void setUpFormKeys(FormSheet* sheet, const QList<FormField*>& fields);
// Asks before throwing away what was typed; true when the sheet may close.
APP_EXPORT bool confirmDiscard(FormSheet* sheet, const QList<FormField*>& fields, const QString& openedState);
APP_EXPORT QString formState(const QList<FormField*>& fields);
// Opens a form sheet of these rows with the keys above; the fields' errors are
// cleared before each save.
APP_EXPORT FormSheet* openFormSheet(QWidget* screen, const QString& title, const QList<QWidget*>& rows,
                                    const QList<FormField*>& fields, std::function<bool()> save);
// What a save does when its record went away while the form was open: says so
// and lets the form close.
APP_EXPORT bool recordGone(QWidget* screen);

// The floating "add" button at the bottom right of a tab, kept there as the tab
// changes size.
APP_EXPORT QPushButton* addFloatingButton(QWidget* screen, const QString& text, const QString& name);

// The search field of a tab, for its header. Ctrl+F in the tab focuses it; Esc
// in it clears it. changed runs with the new text.
APP_EXPORT QLineEdit* addSearchField(QWidget* screen, QBoxLayout* header, const QString& name,
                                     std::function<void(const QString&)> changed);
// Lower case without white space: how registrations are compared.
APP_EXPORT QString squeezed(const QString& text);

// A card's pop-up menu: entries (action key, text) with dividers where the key is
// empty, worked out afresh each time it opens. chosen runs with the key of the
// entry picked. The menu opens from the card's menu button (returned, to be put
// in the card's head), a right click, the Menu key and Shift+F10.
struct MenuEntry {
  QString key;
  QString text;
};
APP_EXPORT QWidget* addCardMenu(QWidget* card, std::function<QList<MenuEntry>()> entries,
                                std::function<void(const QString&)> chosen);

}  // namespace motors
