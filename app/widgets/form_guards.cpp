/*
 * Reads typed numbers strictly, caps how many characters a text input accepts, and keeps unfocused
 * drop-downs and spin boxes from taking the mouse wheel. The state lives on each widget as dynamic
 * properties: a number input's decimals flag, a text field's cap, and the last accepted text.
 * capText connects its handler once per widget; each change is compared with the kept text through
 * fitted, so only what was just added is trimmed. guardFormInputs applies caps and focus policies
 * across a widget tree and installs one application-wide wheel filter.
 */
#include "app/widgets/form_guards.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>
#include <QTextCursor>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "app/i18n/i18n.h"
#include "app/widgets/message_bar.h"
#include "core/format/format.h"

namespace motors {

namespace {

// Property names; a property being present at all marks a widget as a number input or a capped
// field.
const char* kNumberProperty = "numberDecimals";
const char* kCapProperty = "textCap";
const char* kKeptProperty = "textCapKept";

// U+2212, the minus sign, is refused like a hyphen.
bool isSign(QChar c) { return c == QLatin1Char('-') || c == QLatin1Char('+') || c == QChar(0x2212); }

// A wheel turned over an unfocused drop-down or spin box goes on to the page,
// wherever it is: one built after its form opened included.
class WheelGuard : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Wheel) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // Only unfocused drop-downs and spin boxes are handled; a focused one keeps the wheel.
    if (!w || !(qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w)) || w->hasFocus()) return false;
    // The wheel no longer gives the focus either: a click or Tab does.
    if (w->focusPolicy() == Qt::WheelFocus) w->setFocusPolicy(Qt::StrongFocus);
    // Returning true keeps the event from the widget; marking it ignored lets Qt offer it to the
    // parent widgets in turn, so the page around it scrolls.
    event->ignore();
    return true;
  }
};

// The first count characters of text, a surrogate pair never split.
QString leadingCharacters(const QString& text, int count) {
  // Walks in UTF-16 units, taking two for a high surrogate with a unit after it. Example: count 2
  // over "a", an emoji pair, "b" gives 3 units.
  int units = 0;
  for (int n = 0; n < count && units < text.size(); ++n)
    units += (text[units].isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
  return text.left(units);
}

// next with what it added over kept cut to fit max; next itself when it fits
// or only shrank.
QString fitted(const QString& kept, const QString& next, int max, bool* cut) {
  *cut = false;
  // Text within the cap, or no longer than before (a deletion), passes whole.
  if (characterCount(next) <= max || characterCount(next) <= characterCount(kept)) return next;
  // head is the prefix shared with kept and tail the shared suffix, bounded so the two never
  // overlap; each is pulled back off a surrogate pair. Example: kept "abcd", next "abXYZcd", max
  // 5: head 2, tail 2, added "XYZ", room 5 − 2 − 2 = 1, result "abXcd".
  int head = 0;
  const int shorter = std::min(kept.size(), next.size());
  while (head < shorter && kept[head] == next[head]) ++head;
  if (head > 0 && next[head - 1].isHighSurrogate()) --head;
  int tail = 0;
  while (tail < shorter - head && kept[kept.size() - 1 - tail] == next[next.size() - 1 - tail]) ++tail;
  if (tail > 0 && next[next.size() - tail].isLowSurrogate()) --tail;
  const QString before = next.left(head);
  const QString after = next.right(tail);
  const QString added = next.mid(head, next.size() - head - tail);
  const int room = std::max(0, max - characterCount(before) - characterCount(after));
  *cut = true;
  // A stored text over the limit keeps its length: nothing more is let in.
  return before + leadingCharacters(added, room) + after;
}

// MessageBar::show picks the message bar of the input's form sheet or window.
void sayLimit(QWidget* input, int max) {
  MessageBar::show(input, t("This field holds up to %1 characters.").arg(QString::fromStdString(num0(max))));
}

}  // namespace

// A valid surrogate pair counts once; a lone surrogate counts as one character.
int characterCount(const QString& text) {
  int n = 0;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    ++n;
  }
  return n;
}

NumberReading readNumber(const QString& text, bool decimals) {
  NumberReading r;
  QString plain = text.trimmed();
  // Blank reads as 0 with no problem.
  if (plain.isEmpty()) return r;
  // A sign anywhere is refused rather than stripped, so "-5" is never read as 5.
  if (std::any_of(plain.begin(), plain.end(), isSign)) {
    r.problem = t("Enter the number without a sign: it cannot be below 0.");
    return r;
  }
  // Commas are dropped wherever they stand, so "1,2,3" reads as 123.
  plain.remove(QLatin1Char(','));
  int points = 0;
  bool digits = false;
  for (const QChar c : plain) {
    if (c == QLatin1Char('.')) {
      ++points;
    } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
      digits = true;
    } else {
      // Any other character forces the format message; 99 is over both allowed point counts.
      points = 99;
      break;
    }
  }
  // Example: "1.5" without decimals has one point over the allowed zero; "." alone has no digit.
  if (!digits || points > (decimals ? 1 : 0)) {
    r.problem = decimals ? t("Use digits only, with grouping commas and one decimal point.")
                         : t("Use whole numbers only: digits with grouping commas.");
    return r;
  }
  bool ok = false;
  const double value = plain.toDouble(&ok);
  if (!ok || !std::isfinite(value) || value >= kLargestNumber) {
    r.problem = t("This number is too large.");
    return r;
  }
  r.value = value;
  return r;
}

void markNumberInput(QLineEdit* edit, bool decimals) {
  // No validator, so nothing typed is blocked; numberProblem reports it instead.
  edit->setValidator(nullptr);
  edit->setProperty(kNumberProperty, decimals);
  edit->setMaxLength(32);
}

// The property's presence marks the input, whatever its decimals value.
bool isNumberInput(const QLineEdit* edit) { return edit && edit->property(kNumberProperty).isValid(); }

QString numberProblem(const QLineEdit* edit) {
  if (!isNumberInput(edit)) return {};
  return readNumber(edit->text(), edit->property(kNumberProperty).toBool()).problem;
}

void capText(QLineEdit* edit, int max) {
  // first is true only until the cap property exists, so the handler is connected once; later
  // calls change the cap and reset the kept text to what the field now shows.
  const bool first = !edit->property(kCapProperty).isValid();
  edit->setProperty(kCapProperty, max);
  edit->setProperty(kKeptProperty, edit->text());
  if (!first) return;
  QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
    const int cap = edit->property(kCapProperty).toInt();
    const QString kept = edit->property(kKeptProperty).toString();
    // Text put in by the program (a stored record, a part picked) is kept whole.
    if (!edit->isModified()) {
      edit->setProperty(kKeptProperty, text);
      return;
    }
    bool cut = false;
    const QString next = fitted(kept, text, cap, &cut);
    edit->setProperty(kKeptProperty, next);
    if (!cut) return;
    // The cursor steps back by the units removed, clamped into the new text. Example: 7 units cut
    // to 5 with the cursor at 5 puts it at 3.
    const int cursor = std::min<int>(next.size(), std::max(0, edit->cursorPosition() - int(text.size() - next.size())));
    // Blocked so setText does not re-enter this handler.
    const QSignalBlocker quiet(edit);
    edit->setText(next);
    edit->setCursorPosition(cursor);
    sayLimit(edit, cap);
  });
}

void capText(QPlainTextEdit* box, int max) {
  const bool first = !box->property(kCapProperty).isValid();
  box->setProperty(kCapProperty, max);
  box->setProperty(kKeptProperty, box->toPlainText());
  if (!first) return;
  QObject::connect(box, &QPlainTextEdit::textChanged, box, [box] {
    const int cap = box->property(kCapProperty).toInt();
    const QString kept = box->property(kKeptProperty).toString();
    const QString text = box->toPlainText();
    if (!box->document()->isModified()) {
      box->setProperty(kKeptProperty, text);
      return;
    }
    bool cut = false;
    const QString next = fitted(kept, text, cap, &cut);
    box->setProperty(kKeptProperty, next);
    if (!cut) return;
    const int cursor = std::min<int>(next.size(), std::max(0, box->textCursor().position() - int(text.size() - next.size())));
    {
      // Signals are blocked only around setPlainText; the cursor is restored afterwards.
      const QSignalBlocker quiet(box);
      box->setPlainText(next);
    }
    QTextCursor c = box->textCursor();
    c.setPosition(cursor);
    box->setTextCursor(c);
    sayLimit(box, cap);
  });
}

// 0 for a null input or when no cap is set, since an invalid property reads as 0.
int textCap(const QWidget* input) { return input ? input->property(kCapProperty).toInt() : 0; }

void guardFormInputs(QWidget* root) {
  for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
    // A spin box's or drop-down's own line edit is theirs to size.
    if (qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) || qobject_cast<QComboBox*>(edit->parentWidget()))
      continue;
    // Number inputs and fields already capped keep their own rules.
    if (!isNumberInput(edit) && !edit->property(kCapProperty).isValid()) capText(edit, kLineChars);
  }
  for (QPlainTextEdit* box : root->findChildren<QPlainTextEdit*>())
    if (!box->isReadOnly() && !box->property(kCapProperty).isValid()) capText(box, kNoteChars);
  // StrongFocus means a wheel turn never gives them the focus.
  for (QComboBox* c : root->findChildren<QComboBox*>()) c->setFocusPolicy(Qt::StrongFocus);
  for (QAbstractSpinBox* b : root->findChildren<QAbstractSpinBox*>()) b->setFocusPolicy(Qt::StrongFocus);
  guardTheWheel();
}

void guardTheWheel() {
  // While a guard exists later calls do nothing; the QPointer clears if it is destroyed with the
  // application, and a call before any application exists installs nothing.
  static QPointer<WheelGuard> guard;
  if (guard || !qApp) return;
  guard = new WheelGuard(qApp);
  qApp->installEventFilter(guard);
}

}  // namespace motors
