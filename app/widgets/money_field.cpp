#include "app/widgets/money_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimer>

#include "app/theme/hud_metrics.h"
#include "app/widgets/field_frame.h"
#include "core/format/format.h"

namespace motors {

MoneyField::MoneyField(const QString& label, bool autofocus, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit), autofocus_(autofocus) {
  edit_->setObjectName(QStringLiteral("money-input"));
  edit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  edit_->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral(R"(\s*[0-9,]*(\.[0-9]*)?\s*)")), edit_));

  auto* prefix = new QLabel(QStringLiteral("₹"), edit_);
  prefix->setObjectName(QStringLiteral("money-prefix"));
  prefix->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* inner = new QHBoxLayout(edit_);
  inner->setContentsMargins(hud::kFieldPadding, 0, 0, 0);
  inner->addWidget(prefix);
  inner->addStretch(1);
  edit_->setTextMargins(prefix->sizeHint().width() + 2, 0, 0, 0);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new FieldFrame(label, edit_, this));
  setFocusProxy(edit_);
}

QString MoneyField::text() const { return edit_->text(); }

void MoneyField::setText(const QString& text) { edit_->setText(text); }

double MoneyField::value() const { return parseNum(edit_->text().toStdString()); }

void MoneyField::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (autofocus_) {
    autofocus_ = false;
    QTimer::singleShot(0, edit_, [edit = edit_] { edit->setFocus(Qt::OtherFocusReason); });
  }
}

}  // namespace motors
