/*
 * Draws checkable chips and lines them up in a row where at most one is checked. FilterChips keeps
 * the selected key itself and emits chosen only when a chip other than the current one is clicked.
 * setChipText changes a chip's label and asks for a new layout.
 */
#include "app/screens/filter_chips.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <algorithm>

#include "app/screens/list_card.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"

namespace motors {

namespace {

constexpr int kChipPadH = 14;
constexpr int kChipPadV = 7;
constexpr int kChipGap = 8;

}  // namespace

FilterChip::FilterChip(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setFont(hudFont(hud::kBodySize, hud::kWeightBold));
}

QSize FilterChip::sizeHint() const {
  const QFontMetrics fm(font());
  // Example: text 60 px wide with a 16 px font height gives a chip of 88 by 30.
  return QSize(fm.horizontalAdvance(text()) + 2 * kChipPadH, fm.height() + 2 * kChipPadV);
}

void FilterChip::paintEvent(QPaintEvent*) {
  const HudPalette& pal = currentHudTheme().colors;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset keeps the 1-px antialiased outline inside the widget, so it is not
  // clipped.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // The radius is capped at half the height, so a chip shorter than the theme radius gets round
  // ends without the curve overlapping.
  const qreal radius = std::min<qreal>(hud::kChipRadius, r.height() / 2);
  const bool on = isChecked();
  // Focus wins over checked: a focused chip always gets the full primary colour at focus-ring
  // width.
  p.setPen(QPen(hasFocus() ? pal.primary
                : on       ? withOpacity(pal.primary, 0.5)
                           : pal.outline,
                hasFocus() ? kFocusRingWidth : 1));
  p.setBrush(on ? withOpacity(pal.primary, 0.18) : pal.chip);
  p.drawRoundedRect(r, radius, radius);
  p.setPen(on ? pal.primary : pal.muted);
  p.drawText(rect(), Qt::AlignCenter, text());
}

FilterChips::FilterChips(const QList<std::pair<QString, QString>>& items, const QString& selected,
                         const QString& prefix, QWidget* parent)
    : QWidget(parent), selected_(selected) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, 0);
  row->setSpacing(kChipGap);
  // The exclusive group unchecks the previous chip when another one is clicked.
  auto* group = new QButtonGroup(this);
  group->setExclusive(true);
  for (const auto& [key, text] : items) {
    auto* chip = new FilterChip(text, this);
    chip->setObjectName(prefix + QStringLiteral(".chip.") + key);
    // If selected matches no key, every chip starts unchecked.
    chip->setChecked(key == selected);
    group->addButton(chip);
    row->addWidget(chip);
    chips_.append({key, chip});
    connect(chip, &QAbstractButton::clicked, this, [this, key] {
      // Clicking the chip that is already selected emits nothing.
      if (key == selected_) return;
      selected_ = key;
      emit chosen(key);
    });
  }
  row->addStretch(1);
}

void FilterChips::setChipText(const QString& key, const QString& text) {
  for (const auto& [k, chip] : chips_)
    if (k == key) {
      chip->setText(text);
      // sizeHint depends on the text, so the layout must be told to measure the chip again.
      chip->updateGeometry();
    }
}

}  // namespace motors
