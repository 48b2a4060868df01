/*
 * Builds the shared pieces of the vehicle forms: a labelled field box with an error line under it,
 * line edits, number edits, money fields and drop-downs that take their label as accessible name,
 * and text helpers for whole-rupee amounts and whole numbers. formState flattens a form body's
 * inputs into one string. DiscardGuard takes that string when it is installed on a sheet and
 * compares it again when Esc or a click outside the panel would close the sheet, asking before
 * typed input is thrown away. NewFields records a body's direct children so that fields a builder
 * adds later can be hidden.
 */
#include "app/screens/vehicle_form_kit.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

#include "app/i18n/i18n.h"
#include "app/platform/dialogs.h"
#include "app/screens/list_pieces.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/widgets/field_frame.h"
#include "app/widgets/form_sheet.h"
#include "app/widgets/form_guards.h"
#include "app/widgets/money_field.h"
#include "core/format/format.h"

namespace motors {

FieldBox::FieldBox(const QString& label, QWidget* field, QWidget* parent) : QWidget(parent), field_(field) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(hud::kFieldLabelGap);
  // A money field brings its own label.
  if (label.isEmpty())
    column->addWidget(field);
  else
    column->addWidget(new FieldFrame(label, field, this));
  error_ = new QLabel(this);
  error_->setObjectName(QStringLiteral("field-error"));
  error_->setTextFormat(Qt::PlainText);
  error_->setWordWrap(true);
  error_->setFont(hudFont(hud::kSmallSize, hud::kWeightSemiBold));
  setTextColour(error_, currentHudTheme().colors.danger);
  // The error line starts hidden, so error() reports no error until setError is given text.
  error_->hide();
  column->addWidget(error_);
  // Focusing the box passes focus on to the field, so a caller can focus the FieldBox itself.
  setFocusProxy(field);
}

// Empty text hides the line and leaves focus where it is. Non-empty text shows the line, moves
// focus to the field and makes the text the line's accessible name.
void FieldBox::setError(const QString& text) {
  error_->setText(text);
  error_->setVisible(!text.isEmpty());
  if (!text.isEmpty()) {
    field_->setFocus(Qt::OtherFocusReason);
    error_->setAccessibleName(text);
  }
}

// Goes by visibility, not by the text: a hidden line counts as no error.
QString FieldBox::error() const { return error_->isHidden() ? QString() : error_->text(); }

QLineEdit* formLineEdit(const QString& name, const QString& label, const QString& text) {
  auto* edit = new QLineEdit(text);
  edit->setObjectName(name);
  edit->setAccessibleName(label);
  return edit;
}

QLineEdit* formNumberEdit(const QString& name, const QString& label, const QString& text, bool decimals) {
  QLineEdit* edit = formLineEdit(name, label, text);
  edit->setInputMethodHints(decimals ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
  // A sign or a letter stays as typed; the form sheet names it and will not save.
  markNumberInput(edit, decimals);
  return edit;
}

MoneyField* formMoneyField(const QString& name, const QString& label, bool autofocus) {
  auto* field = new MoneyField(label, autofocus);
  field->setObjectName(name);
  field->lineEdit()->setAccessibleName(label);
  return field;
}

QComboBox* formCombo(const QString& name, const QString& label, const std::vector<std::string>& values,
                     const std::string& current, QString (*shown)(const std::string&)) {
  auto* combo = new QComboBox;
  combo->setObjectName(name);
  combo->setAccessibleName(label);
  // Each entry shows shown(v) but keeps the raw v as item data, which is what comboValue reads
  // back.
  for (const std::string& v : values) combo->addItem(shown(v), QString::fromStdString(v));
  const int at = combo->findData(QString::fromStdString(current));
  // A current value that is not among values falls back to the first entry.
  combo->setCurrentIndex(at >= 0 ? at : 0);
  return combo;
}

std::string comboValue(const QComboBox* combo) { return combo->currentData().toString().toStdString(); }

QString capitalisedText(const std::string& value) { return t(capWord(value)); }

QString modeText(const std::string& value) { return QString::fromStdString(value).toUpper(); }

// llround rounds halves away from zero, so 1234.5 gives "1235" and -2.5 gives "-3". NaN and
// infinity give empty text, and so does 0 when blankWhenZero is set.
QString wholeRupees(double amount, bool blankWhenZero) {
  if (blankWhenZero && amount == 0) return {};
  if (!std::isfinite(amount)) return {};
  return QString::number(std::llround(amount));
}

// Trims, removes every comma, then parses: "1,20,000" gives 120000. "12.5", "abc", blank text and
// values outside the qlonglong range fail the parse and give none.
std::optional<int64_t> wholeNumber(const QString& text) {
  QString s = text.trimmed();
  s.remove(QLatin1Char(','));
  if (s.isEmpty()) return std::nullopt;
  bool ok = false;
  const qlonglong n = s.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return n;
}

// Only direct children are recorded, so a widget nested deeper inside one of them is never hidden
// by hide().
NewFields::NewFields(QWidget* body)
    : body_(body), before_(body->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {}

void NewFields::hide() {
  for (QWidget* w : body_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!before_.contains(w)) w->hide();
}

// Walks every descendant in findChildren order. A line edit adds its text, a combo its index, a
// checkable button 1 or 0, and a label named date-text its text. A second pass then adds the
// formValue property of every widget that has one. Two states compare equal only when the same
// widgets are present in the same order.
QString formState(QWidget* body) {
  QStringList parts;
  for (QWidget* w : body->findChildren<QWidget*>()) {
    if (auto* e = qobject_cast<QLineEdit*>(w))
      parts << e->text();
    else if (auto* c = qobject_cast<QComboBox*>(w))
      parts << QString::number(c->currentIndex());
    else if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable())
      parts << (b->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    else if (auto* l = qobject_cast<QLabel*>(w); l && l->objectName() == QLatin1String("date-text"))
      parts << l->text();
  }
  for (QWidget* w : body->findChildren<QWidget*>())
    if (w->property("formValue").isValid()) parts << w->property("formValue").toString();
  // The parts are joined with the 0x1f character, so an ordinary typed value cannot look like a
  // boundary between two fields.
  return parts.join(QChar(0x1f));
}

namespace {

// Watches a sheet for the ways it is dismissed without Save.
class DiscardGuard : public QObject {
 public:
  // The guard is the sheet's child and is deleted with it. initial_ is taken here, so
  // askBeforeDiscarding must run after the fields are filled, or the filled values will count as
  // changes.
  explicit DiscardGuard(FormSheet* sheet) : QObject(sheet), sheet_(sheet) {
    sheet->installEventFilter(this);
    initial_ = formState(sheet->body());
  }

 protected:
  // Two events count as a dismissal: Esc with no modifier keys, and a mouse press whose position
  // lies outside the geometry of the child named form-sheet-panel. Every other event passes
  // through untouched.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != sheet_) return false;
    bool dismiss = false;
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      dismiss = key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
    } else if (event->type() == QEvent::MouseButtonPress) {
      auto* panel = sheet_->findChild<QWidget*>(QStringLiteral("form-sheet-panel"));
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      dismiss = panel && !panel->geometry().contains(at);
    }
    if (!dismiss) return false;
    // Returning false lets the sheet handle the Esc or click itself.
    if (formState(sheet_->body()) == initial_) return false;  // nothing typed: close as usual
    const bool drop = platformDialogs().confirm(sheet_, t("Discard changes?"),
                                                t("What you typed in this form will be lost."), t("Keep editing"),
                                                t("Discard"));
    // Either answer consumes the event. Keep editing leaves the sheet open and Discard rejects it.
    // sheet_ is checked again because the sheet can be deleted while the question is open.
    if (drop && sheet_) sheet_->reject();
    return true;
  }

 private:
  QPointer<FormSheet> sheet_;
  QString initial_;
};

}  // namespace

// A null sheet does nothing.
void askBeforeDiscarding(FormSheet* sheet) {
  if (sheet) new DiscardGuard(sheet);
}

}  // namespace motors
