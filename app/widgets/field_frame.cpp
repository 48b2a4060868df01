/*
 * Stacks a field under its label with no outer margins. The label is given the fieldLabel role for
 * the style sheet, the small font size, and the field as its buddy.
 */
#include "app/widgets/field_frame.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"

namespace motors {

FieldFrame::FieldFrame(const QString& label, QWidget* field, QWidget* parent)
    : QWidget(parent), label_(new QLabel(label, this)), field_(field) {
  label_->setObjectName(QStringLiteral("field-label"));
  label_->setProperty("hudRole", QStringLiteral("fieldLabel"));
  label_->setFont(hudFont(hud::kSmallSize));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(hud::kFieldLabelGap);
  layout->addWidget(label_);
  // Adding the field to this layout reparents it into the frame.
  layout->addWidget(field);
  // As the buddy, the field takes focus when the label's mnemonic is used.
  label_->setBuddy(field);
}

QString FieldFrame::label() const { return label_->text(); }

}  // namespace motors
