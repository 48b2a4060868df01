/*
 * Builds a panel showing a label, a value and a sub-line. The head row holds an icon tile and the
 * upper-cased label; below it come the glowing value and the sub-line. The getters read the value
 * and the sub-line back from their widgets.
 */
#include "app/widgets/stat_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/theme/glow_label.h"
#include "app/theme/hud_metrics.h"
#include "app/widgets/decor.h"

namespace motors {

StatCard::StatCard(const QString& label, const QString& value, const QString& sub, const QIcon& icon,
                   const QColor& accent, std::optional<QColor> valueColor, QWidget* parent)
    : HudPanel(0.5, accent, parent), label_(label) {
  setObjectName(QStringLiteral("stat-card"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
  column->setSpacing(0);

  auto* head = new QHBoxLayout;
  head->setSpacing(hud::kStatTileGap);
  // The tile stays at the top when the label wraps to two lines.
  head->addWidget(new IconTile(icon, accent, this), 0, Qt::AlignTop);
  labelText_ = new ElidedLabel(label.toUpper(), this);
  labelText_->setObjectName(QStringLiteral("stat-label"));
  labelText_->setFont(hudFont(TextRole::StatLabel));
  // Long translations take a second line before they are cut.
  labelText_->setMaxLines(2);
  head->addWidget(labelText_, 1, Qt::AlignVCenter);
  column->addLayout(head);

  column->addSpacing(hud::kStatValueGap);
  value_ = new GlowLabel(value, hud::kStatValueSize, this);
  value_->setObjectName(QStringLiteral("stat-value"));
  value_->setColor(valueColor);
  column->addWidget(value_);

  sub_ = new QLabel(this);
  sub_->setObjectName(QStringLiteral("stat-sub"));
  sub_->setProperty("hudRole", QStringLiteral("muted"));
  sub_->setFont(hudFont(hud::kSmallSize));
  sub_->setWordWrap(true);
  column->addSpacing(hud::kStatSubGap);
  column->addWidget(sub_);
  // The stretch keeps the content at the top when the grid row is taller than this card.
  column->addStretch(1);
  // Routed through setSub so an empty sub-line starts hidden.
  setSub(sub);
}

QString StatCard::label() const { return label_; }
QString StatCard::value() const { return value_->text(); }
QString StatCard::sub() const { return sub_->text(); }

void StatCard::setValue(const QString& value, std::optional<QColor> valueColor) {
  value_->setText(value);
  // The colour is set on every call, so omitting it passes nullopt rather than keeping the
  // previous colour.
  value_->setColor(valueColor);
}

void StatCard::setSub(const QString& sub) {
  sub_->setText(sub);
  // An empty sub-line is hidden, so it takes no space under the value.
  sub_->setVisible(!sub.isEmpty());
}

}  // namespace motors
