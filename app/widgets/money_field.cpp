/*
 * Builds a labelled rupee field whose digits are regrouped as they are typed, with a line under it
 * naming what is wrong with the text. Each text change runs regroup first, then showProblem. Text
 * that has a problem is left as typed, so it is never regrouped.
 */
#include "app/widgets/money_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/widgets/field_frame.h"
#include "app/widgets/form_guards.h"
#include "core/format/format.h"

namespace motors {

MoneyField::MoneyField(const QString& label, bool autofocus, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit), autofocus_(autofocus) {
  edit_->setObjectName(QStringLiteral("money-input"));
  edit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  markNumberInput(edit_, true);

  // The prefix sits inside the line edit, and clicks on it pass through to the edit.
  auto* prefix = new QLabel(QStringLiteral("₹"), edit_);
  prefix->setObjectName(QStringLiteral("money-prefix"));
  prefix->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* inner = new QHBoxLayout(edit_);
  inner->setContentsMargins(hud::kFieldPadding, 0, 0, 0);
  inner->addWidget(prefix);
  inner->addStretch(1);
  // The text starts past the prefix's width plus 2 pixels, so digits are never drawn under the
  // "₹".
  edit_->setTextMargins(prefix->sizeHint().width() + 2, 0, 0, 0);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(hud::kFieldLabelGap);
  layout->addWidget(new FieldFrame(label, edit_, this));
  problem_ = new QLabel(this);
  problem_->setObjectName(QStringLiteral("money-problem"));
  problem_->setTextFormat(Qt::PlainText);
  problem_->setWordWrap(true);
  problem_->setFont(hudFont(hud::kSmallSize));
  problem_->hide();
  layout->addWidget(problem_);
  setFocusProxy(edit_);
  connect(edit_, &QLineEdit::textChanged, this, &MoneyField::regroup);
  connect(edit_, &QLineEdit::textChanged, this, &MoneyField::showProblem);
}

QString MoneyField::problem() const { return numberProblem(edit_); }

void MoneyField::showProblem() {
  const QString text = problem();
  problem_->setText(text);
  // The colour is read from the current theme on every change, so a theme switch shows in the next
  // message.
  problem_->setStyleSheet(QStringLiteral("color: %1;").arg(currentHudTheme().colors.danger.name()));
  problem_->setVisible(!text.isEmpty());
  // Screen readers get the same problem text, and an empty description once the text is valid.
  edit_->setAccessibleDescription(text);
}

QString MoneyField::text() const { return edit_->text(); }

void MoneyField::setText(const QString& text) { edit_->setText(text); }

// setText below emits textChanged again, which calls regroup again; the flag turns that inner call
// into a no-op.
void MoneyField::regroup() {
  if (regrouping_) return;
  const QString text = edit_->text();
  // A sign or a letter stays where it was typed, for the field to point at.
  if (!problem().isEmpty()) return;
  const auto counts = [](QChar c) { return c.isDigit() || c == QLatin1Char('.'); };
  int kept = 0;  // digits and the point before the caret
  // Counts the digits and points before the caret, ignoring commas, so the caret can be put after
  // the same digit once the commas move.
  for (int i = 0; i < edit_->cursorPosition() && i < text.size(); ++i) kept += counts(text[i]) ? 1 : 0;
  QString whole, rest;
  const int dot = text.indexOf(QLatin1Char('.'));
  // Commas before the point are dropped. From the point on, digits and the point are kept as they
  // are.
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (dot >= 0 && i >= dot) {
      if (counts(c)) rest += c;
    } else if (c.isDigit()) {
      whole += c;
    }
  }
  const QString shown = QString::fromStdString(groupIndianDigits(whole.toStdString())) + rest;
  if (shown == text) return;
  regrouping_ = true;
  edit_->setText(shown);
  int caret = 0;
  // Example: "450000" with the caret at 6 becomes "4,50,000". The walk counts 6 digits and stops
  // at caret 8, the end.
  for (int seen = 0; caret < shown.size() && seen < kept; ++caret) seen += counts(shown[caret]) ? 1 : 0;
  edit_->setCursorPosition(caret);
  regrouping_ = false;
}

double MoneyField::value() const { return readNumber(edit_->text(), true).value; }

void MoneyField::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (autofocus_) {
    autofocus_ = false;
    // Focus is deferred to the event loop so it lands after the show finishes. The flag is
    // cleared, so later shows do not take focus again.
    QTimer::singleShot(0, edit_, [edit = edit_] { edit->setFocus(Qt::OtherFocusReason); });
  }
}

}  // namespace motors
