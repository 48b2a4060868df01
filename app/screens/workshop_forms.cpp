/*
 * Supplies the pieces shared by the workshop forms and list screens. FormField wraps one input
 * with its labelled frame and a hidden error line, and the factory functions build text, number,
 * money, choice, date and switch fields on it. openFormSheet shows these fields in a FormSheet
 * whose save first clears every error and then runs the caller's callback. setUpFormKeys stores a
 * snapshot of all field states when the sheet opens, so Esc and the discard prompt can tell
 * whether anything changed. Also here are the floating corner button, the search field with its
 * Esc and Find keys, and the card menu button.
 */
#include "app/screens/workshop_forms.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "app/i18n/i18n.h"
#include "app/platform/dialogs.h"
#include "app/screens/list_pieces.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/date_pick_row.h"
#include "app/widgets/field_frame.h"
#include "app/widgets/form_guards.h"
#include "app/widgets/form_sheet.h"
#include "app/widgets/message_bar.h"
#include "app/widgets/money_field.h"
#include "core/format/format.h"
#include "core/store/motor_store.h"

namespace motors {

namespace {

constexpr int kErrorGap = 4;
constexpr int kRowGap = 12;
constexpr int kFabMargin = 16;
constexpr int kTextLines = 2;
constexpr int kMenuButton = 32;

// Name of the dynamic property on the sheet that holds the joined field states taken at open time;
// FormKeys reads it back on Esc.
const char* kOpenedState = "formOpenedState";

// Enter, Esc and Shift+F10 for the inputs of a form.
class FormKeys : public QObject {
 public:
  FormKeys(FormSheet* sheet, QList<FormField*> fields) : QObject(sheet), sheet_(sheet), fields_(std::move(fields)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only key presses count, and none once the sheet is destroyed, since sheet_ is a QPointer.
    if (event->type() != QEvent::KeyPress || !sheet_) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      // While a combo's popup list is open, Esc goes to the combo to close the list rather than to
      // the sheet.
      if (auto* combo = qobject_cast<QComboBox*>(watched); combo && combo->view()->isVisible()) return false;
      // Esc is always consumed; the sheet closes only when nothing changed or the user confirms
      // the discard.
      if (confirmDiscard(sheet_, fields_, sheet_->property(kOpenedState).toString())) sheet_->close();
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // A text box takes new lines; Ctrl+Enter saves from it.
      if (qobject_cast<QPlainTextEdit*>(watched) && !(key->modifiers() & Qt::ControlModifier)) return false;
      if (auto* combo = qobject_cast<QComboBox*>(watched); combo && combo->view()->isVisible()) return false;
      // Enter in any other input asks the sheet to save, and the key is consumed either way.
      sheet_->trySave();
      return true;
    }
    return false;
  }

 private:
  QPointer<FormSheet> sheet_;
  QList<FormField*> fields_;
};

// Keeps the floating button in the bottom right corner.
class CornerKeeper : public QObject {
 public:
  // Parented to the button so it goes away with it; it filters the screen, so the button follows
  // the screen's own resizes and shows.
  CornerKeeper(QWidget* screen, QPushButton* button) : QObject(button), screen_(screen), button_(button) {
    screen->installEventFilter(this);
    place();
  }
  void place() {
    const QSize s = button_->sizeHint();
    // For example, an 800x600 screen and a 120x40 size hint put the button at (664, 544) with size
    // 120x40.
    button_->setGeometry(screen_->width() - s.width() - kFabMargin, screen_->height() - s.height() - kFabMargin,
                         s.width(), s.height());
    // Raising keeps the button above list widgets created after it.
    button_->raise();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == screen_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) place();
    // A layout request only raises the button again, in case new children were stacked over it; it
    // is not moved.
    if (watched == screen_ && event->type() == QEvent::LayoutRequest) button_->raise();
    return false;
  }

 private:
  QWidget* screen_;
  QPushButton* button_;
};

// Esc in the search field clears it.
class SearchKeys : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        !edit->text().isEmpty()) {
      edit->clear();
      return true;
    }
    return false;
  }
};

}  // namespace

FormField::FormField(QWidget* content, QWidget* input, const QString& label, const QString& name)
    : input_(input), label_(label) {
  // The names follow one pattern, e.g. "vendor.name.field" for this widget, "vendor.name" for the
  // input and "vendor.name.error" for the error label.
  setObjectName(name + QStringLiteral(".field"));
  input->setObjectName(name);
  input->setAccessibleName(label);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kErrorGap);
  column->addWidget(content);
  error_ = textLabel(QString(), hud::kSmallSize, QFont::Normal, false, this);
  error_->setObjectName(name + QStringLiteral(".error"));
  error_->setWordWrap(true);
  error_->hide();
  column->addWidget(error_);
  // Giving focus to the field gives it to its input.
  setFocusProxy(input);
}

void FormField::setError(const QString& text) {
  error_->setText(text);
  setTextColour(error_, currentHudTheme().colors.danger);
  // Empty text hides the error line; openFormSheet clears every field this way before each save.
  error_->setVisible(!text.isEmpty());
  // Screen readers hear the problem with the field.
  input_->setAccessibleDescription(text);
  // Focus moves to a field that gets an error; when several get one, the last one set keeps the
  // focus.
  if (!text.isEmpty()) input_->setFocus(Qt::OtherFocusReason);
}

// The error text is read only while the line is shown.
QString FormField::error() const { return error_->isVisible() ? error_->text() : QString(); }

QString FormField::state() const {
  // The walk goes from the input up to this field because a date field's input is the box inside
  // its DatePickRow; the date comes out as ISO text, or empty when none is picked.
  for (QWidget* w = input_; w && w != this; w = w->parentWidget())
    if (auto* row = qobject_cast<DatePickRow*>(w)) return row->date() ? row->date()->toString(Qt::ISODate) : QString();
  if (auto* edit = qobject_cast<QLineEdit*>(input_)) return edit->text();
  if (auto* box = qobject_cast<QPlainTextEdit*>(input_)) return box->toPlainText();
  // Combos report their index and check buttons report "1" or "0"; any other input gives an empty
  // string, so it never counts as changed.
  if (auto* combo = qobject_cast<QComboBox*>(input_)) return QString::number(combo->currentIndex());
  if (auto* button = qobject_cast<QAbstractButton*>(input_)) return button->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
  return {};
}

// Only line edits and text boxes have text here; for a combo or switch this is empty, so
// optionalText on them gives nullopt.
QString FormField::text() const {
  if (auto* edit = qobject_cast<QLineEdit*>(input_)) return edit->text();
  if (auto* box = qobject_cast<QPlainTextEdit*>(input_)) return box->toPlainText();
  return {};
}

void FormField::setText(const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(input_)) edit->setText(text);
  if (auto* box = qobject_cast<QPlainTextEdit*>(input_)) box->setPlainText(text);
}

QComboBox* FormField::combo() const { return qobject_cast<QComboBox*>(input_); }

FormField* textField(const QString& label, const QString& name, const QString& initial, int maxChars) {
  auto* edit = new QLineEdit(initial);
  capText(edit, maxChars);
  return new FormField(new FieldFrame(label, edit), edit, label, name);
}

FormField* multiLineField(const QString& label, const QString& name, const QString& initial) {
  auto* box = new QPlainTextEdit(initial);
  capText(box, kNoteChars);
  // Tab moves on to the next field instead of typing a tab.
  box->setTabChangesFocus(true);
  const QFontMetrics fm(box->font());
  // The height fits two lines plus padding above and below plus 4 px, e.g. a line spacing of 17
  // and a padding of 8 give 17*2 + 16 + 4 = 54 px.
  box->setFixedHeight(fm.lineSpacing() * kTextLines + 2 * hud::kFieldPadding + 4);
  return new FormField(new FieldFrame(label, box), box, label, name);
}

FormField* numberField(const QString& label, const QString& name, const QString& initial, bool decimals) {
  auto* edit = new QLineEdit(initial);
  markNumberInput(edit, decimals);
  edit->setInputMethodHints(decimals ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
  auto* field = new FormField(new FieldFrame(label, edit), edit, label, name);
  // Said as it is typed: a sign or a letter is never quietly dropped.
  QObject::connect(edit, &QLineEdit::textEdited, field, [field, edit] { field->setError(numberProblem(edit)); });
  return field;
}

FormField* moneyField(const QString& label, const QString& name, const QString& initial) {
  auto* money = new MoneyField(label);
  money->setText(initial);
  // The money widget's inner line edit serves as the input, so text, state and focus all go
  // through it.
  return new FormField(money, money->lineEdit(), label, name);
}

FormField* choiceField(const QString& label, const QString& name, const QList<std::pair<QString, QVariant>>& items,
                       int current) {
  auto* combo = new QComboBox;
  for (const auto& [text, value] : items) combo->addItem(text, value);
  combo->setCurrentIndex(current);
  return new FormField(new FieldFrame(label, combo), combo, label, name);
}

FormField* dateField(const QString& label, const QString& name, std::optional<QDate> initial) {
  // The row shows what its owner gives it: here it keeps the date picked.
  auto self = std::make_shared<QPointer<DatePickRow>>();
  auto* row = new DatePickRow(label, initial, [self](const QDate& d) {
    if (*self) (*self)->setDate(d);
  });
  *self = row;
  row->setObjectName(name);
  auto* box = row->findChild<QWidget*>(QStringLiteral("date-box"));
  // The input is the inner "date-box" when found, else the row; FormField renames its input to the
  // field name, which is why the names are set again below.
  auto* field = new FormField(row, box ? box : row, label, name);
  // The style sheet knows the box by its own name; the row carries the field's.
  if (box) box->setObjectName(QStringLiteral("date-box"));
  row->setObjectName(name);
  return field;
}

FormField* switchField(const QString& label, const QString& name, bool on) {
  auto* box = new QCheckBox(label);
  box->setChecked(on);
  return new FormField(box, box, label, name);
}

QWidget* formHeading(const QString& text) { return textLabel(text, hud::kBodySize, hud::kWeightHeavy); }

QWidget* besideEachOther(FormField* left, FormField* right) {
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(kRowGap);
  h->addWidget(left, 1, Qt::AlignTop);
  h->addWidget(right, 1, Qt::AlignTop);
  return row;
}

double fieldNumber(const FormField* field) { return readNumber(field->text(), true).value; }

std::optional<std::string> optionalText(const FormField* field) {
  const QString text = field->text().trimmed();
  // Blank or whitespace-only text gives nullopt; otherwise the trimmed text, e.g. "  Main Rd "
  // becomes "Main Rd".
  if (text.isEmpty()) return std::nullopt;
  return text.toStdString();
}

QString wholeText(double value) {
  // NaN and infinities become "0"; other values round half away from zero, e.g. 2.5 gives "3" and
  // -2.5 gives "-3".
  if (!std::isfinite(value)) return QStringLiteral("0");
  return QString::number(std::llround(value));
}

QString formState(const QList<FormField*>& fields) {
  QStringList parts;
  for (const FormField* f : fields) parts.append(f->state());
  // The control-character separator keeps field boundaries apart, e.g. the fields "a" and "1" give
  // a different string from "a1" and "".
  return parts.join(QChar(0x1f));
}

bool confirmDiscard(FormSheet* sheet, const QList<FormField*>& fields, const QString& openedState) {
  // An unchanged form closes without asking.
  if (formState(fields) == openedState) return true;
  const auto& ask = platformDialogs().confirm;
  // Without a confirm dialog installed the answer is false and the sheet stays open.
  return ask && ask(sheet, t("Discard changes?"), t("What you typed here will not be saved."), t("Keep editing"),
                    t("Discard"));
}

void setUpFormKeys(FormSheet* sheet, const QList<FormField*>& fields) {
  // The snapshot is taken here, so this must run after the fields hold their initial values and
  // before the user types.
  sheet->setProperty(kOpenedState, formState(fields));
  auto* keys = new FormKeys(sheet, fields);
  sheet->installEventFilter(keys);
  QWidget* previous = nullptr;
  for (FormField* f : fields) {
    f->input()->installEventFilter(keys);
    // The Tab order follows the order of the list and ends on the save button.
    if (previous) QWidget::setTabOrder(previous, f->input());
    previous = f->input();
  }
  if (previous) QWidget::setTabOrder(previous, sheet->saveButton());
  sheet->saveButton()->setAccessibleName(sheet->saveButton()->text());
  if (!fields.isEmpty()) {
    QPointer<QWidget> first = fields.front()->input();
    QPointer<FormSheet> guard(sheet);
    first->setFocus(Qt::OtherFocusReason);
    // Again once the sheet is up (showing it may move the focus), unless the
    // user is already in one of its fields.
    QTimer::singleShot(0, first, [first, guard] {
      // Focus on the save button counts as outside the fields, so it is moved back to the first
      // field.
      QWidget* now = QApplication::focusWidget();
      if (first && guard && !(now && guard->isAncestorOf(now) && now != guard->saveButton()))
        first->setFocus(Qt::OtherFocusReason);
    });
  }
}

FormSheet* openFormSheet(QWidget* screen, const QString& title, const QList<QWidget*>& rows,
                         const QList<FormField*>& fields, std::function<bool()> save) {
  FormSheet* sheet = showFormSheet(
      screen, [rows](FormSheet&) { return rows; },
      [fields, save = std::move(save)](FormSheet&) {
        // Every error is cleared before the callback runs, so only the problems found on this
        // attempt stay shown.
        for (FormField* f : fields) f->setError({});
        return save();
      },
      title);
  setUpFormKeys(sheet, fields);
  return sheet;
}

bool recordGone(QWidget* screen) {
  showMessage(screen, t("This record no longer exists."));
  // Returns true so a save callback can pass it on as its own result, as the vendor form does.
  return true;
}

QPushButton* addFloatingButton(QWidget* screen, const QString& text, const QString& name) {
  auto* button = new QPushButton(hudIcon(QStringLiteral("add")), text, screen);
  button->setObjectName(name);
  button->setAccessibleName(text);
  button->setCursor(Qt::PointingHandCursor);
  // The keeper parents itself to the button and places it straight away.
  new CornerKeeper(screen, button);
  return button;
}

QLineEdit* addSearchField(QWidget* screen, QBoxLayout* header, const QString& name,
                          std::function<void(const QString&)> changed) {
  auto* box = new QWidget(screen);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, 0);
  auto* edit = new QLineEdit(box);
  edit->setObjectName(name);
  edit->setPlaceholderText(t("Search"));
  edit->setAccessibleName(t("Search"));
  edit->setClearButtonEnabled(true);
  capText(edit, kNameChars);
  edit->addAction(hudIcon(QStringLiteral("search")), QLineEdit::LeadingPosition);
  edit->installEventFilter(new SearchKeys(edit));
  row->addWidget(edit);
  header->addWidget(box);
  // changed runs on every text change, including clearing by Esc or by the clear button.
  QObject::connect(edit, &QLineEdit::textChanged, screen, std::move(changed));
  auto* find = new QShortcut(QKeySequence::Find, screen);
  // The Find shortcut (Ctrl+F on most platforms) works only while the focus is inside this screen.
  find->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(find, &QShortcut::activated, edit, [edit] {
    edit->setFocus(Qt::ShortcutFocusReason);
    edit->selectAll();
  });
  QObject::connect(&appLang(), &AppLang::changed, edit, [edit] {
    edit->setPlaceholderText(t("Search"));
    edit->setAccessibleName(t("Search"));
  });
  return edit;
}

QString squeezed(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text)
    if (!c.isSpace()) out.append(c.toLower());
  return out;
}

QWidget* addCardMenu(QWidget* card, std::function<QList<MenuEntry>()> entries,
                     std::function<void(const QString&)> chosen) {
  setCardMenu(card, [entries = std::move(entries), chosen = std::move(chosen)](QMenu& menu) {
    // The entries are asked for inside the menu builder, not once here, so they reflect the record
    // when the menu is built.
    for (const MenuEntry& e : entries()) {
      // An entry with an empty key becomes a separator.
      if (e.key.isEmpty()) {
        menu.addSeparator();
        continue;
      }
      QAction* action = menu.addAction(e.text);
      action->setObjectName(QStringLiteral("menu.") + e.key);
      // The key goes into both the action's data and its object name, e.g. "menu.edit".
      action->setData(e.key);
      // With the menu as receiver, the connection ends when the menu is destroyed.
      QObject::connect(action, &QAction::triggered, &menu, [chosen, key = e.key] { chosen(key); });
    }
  });
  auto* button = new QToolButton(card);
  button->setObjectName(QStringLiteral("menuButton"));
  button->setIcon(hudIcon(QStringLiteral("more_vert")));
  button->setToolTip(t("More actions"));
  button->setAccessibleName(t("More actions"));
  button->setAutoRaise(true);
  button->setFixedSize(kMenuButton, kMenuButton);
  button->setCursor(Qt::PointingHandCursor);
  // Clicking the button is one more way in, not a stop in the Tab order of the list.
  button->setFocusPolicy(Qt::NoFocus);
  QObject::connect(button, &QToolButton::clicked, card,
                   [card, button] { openCardMenu(card, button->mapToGlobal(QPoint(0, button->height()))); });
  return button;
}

}  // namespace motors
