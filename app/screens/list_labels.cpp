/*
 * Makes the small text pieces of the list tabs, all built on textLabel so every text is plain text
 * in the HUD font. figureCell stacks a muted caption over a heavy value; addAmountRow appends a
 * caption and a right-aligned amount as the next grid row and names both for lookup; divider is a
 * frame styled by its role. A colour passed in is set as a style sheet on that one label, so it
 * overrides the theme until set again.
 */
#include "app/screens/list_labels.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"

namespace motors {

namespace {

constexpr int kFigureGap = 2;

}  // namespace

QLabel* textLabel(const QString& text, qreal size, int weight, bool muted, QWidget* parent) {
  auto* label = new QLabel(parent);
  // Record texts come from the counter and the website: never read them as markup.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setFont(hudFont(size, weight));
  if (muted) label->setProperty("hudRole", QStringLiteral("muted"));
  return label;
}

void setTextColour(QLabel* label, const QColor& colour) {
  // The style sheet belongs to this label alone. colour.name() gives the #rrggbb form, so any
  // alpha in the colour is dropped.
  label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
}

QWidget* figureCell(const QString& label, const QString& value, std::optional<QColor> valueColour, QWidget* parent) {
  auto* cell = new QWidget(parent);
  auto* column = new QVBoxLayout(cell);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kFigureGap);
  auto* caption = textLabel(label, hud::kSmallSize, QFont::Normal, true, cell);
  caption->setObjectName(QStringLiteral("label"));
  column->addWidget(caption);
  auto* amount = textLabel(value, hud::kBodySize, hud::kWeightHeavy, false, cell);
  amount->setObjectName(QStringLiteral("value"));
  if (valueColour) setTextColour(amount, *valueColour);
  column->addWidget(amount);
  return cell;
}

QLabel* addAmountRow(QGridLayout* grid, const QString& label, const QString& amount, bool boldLabel,
                     std::optional<QColor> amountColour, const QString& name) {
  // An empty grid starts at row 0; otherwise the pair goes below the existing rows, so after rows
  // 0 and 1 rowCount is 2 and the new pair takes row 2.
  const int row = grid->count() == 0 ? 0 : grid->rowCount();
  auto* caption = textLabel(label, hud::kBodySize, boldLabel ? hud::kWeightHeavy : QFont::Normal);
  caption->setWordWrap(true);
  auto* value = textLabel(amount, hud::kBodySize, hud::kWeightHeavy);
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (amountColour) setTextColour(value, *amountColour);
  // With a name, the amount label takes it and the caption takes it with ".label" appended, e.g.
  // "total" and "total.label".
  if (!name.isEmpty()) {
    caption->setObjectName(name + QStringLiteral(".label"));
    value->setObjectName(name);
  }
  grid->addWidget(caption, row, 0);
  grid->addWidget(value, row, 1);
  return value;
}

QWidget* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setProperty("hudRole", QStringLiteral("hdivider"));
  return line;
}

// Whole finite numbers show no decimals and everything else shows one: 3.0 gives "3" and 2.5 gives
// "2.5". NaN and infinity fail isfinite and take the one-decimal branch.
QString qtyText(double qty) { return QString::number(qty, 'f', std::isfinite(qty) && qty == std::floor(qty) ? 0 : 1); }

}  // namespace motors
