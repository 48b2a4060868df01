/*
 * Builds the placeholder for an empty list as one vertical column, spaced by the HUD metrics: a
 * glowing icon centred at the top and a centred, word-wrapped muted message below it.
 */
#include "app/widgets/empty_state.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/widgets/decor.h"

namespace motors {

EmptyState::EmptyState(const QIcon& icon, const QString& message, QWidget* parent)
    : QWidget(parent), message_(message) {
  setObjectName(QStringLiteral("empty-state"));
  const QColor accent = QColor::fromRgb(hud::prim::kElectricBlue);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, hud::kEmptyStateSpace, 0, hud::kEmptyStateSpace);
  column->setSpacing(hud::kEmptyStateGap);
  // The icon is drawn at 70% of the accent and its glow at 60%, both in electric blue whatever the
  // theme.
  auto* glowIcon = new GlowIcon(icon, hud::kEmptyStateIcon, withOpacity(accent, 0.7),
                                HudShadow{withOpacity(accent, 0.6), 16, 0, {}}, this);
  column->addWidget(glowIcon, 0, Qt::AlignHCenter);
  auto* text = new QLabel(message, this);
  text->setObjectName(QStringLiteral("empty-message"));
  // The muted role is set before the label is shown, so the style sheet picks it up when the label
  // is first polished.
  text->setProperty("hudRole", QStringLiteral("muted"));
  text->setAlignment(Qt::AlignHCenter);
  text->setWordWrap(true);
  column->addWidget(text);
}

}  // namespace motors
