/*
 * Builds a panel with a heading row and an optional content widget below it. The heading row holds
 * an accent bar, a glowing icon and the upper-cased title.
 */
#include "app/widgets/section_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/theme/hud_metrics.h"
#include "app/widgets/decor.h"

namespace motors {

SectionCard::SectionCard(const QString& title, const QIcon& icon, QWidget* content, QWidget* parent)
    : HudPanel(0.35, std::nullopt, parent), title_(title), content_(content) {
  setObjectName(QStringLiteral("section-card"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(hud::kPanelPadding, hud::kSectionTopPadding, hud::kPanelPadding,
                             hud::kPanelPadding);
  column->setSpacing(0);

  auto* head = new QHBoxLayout;
  head->setSpacing(0);
  head->addWidget(new AccentBar(this));
  head->addSpacing(hud::kSectionBarGap);
  head->addWidget(
      new GlowIcon(icon, hud::kSectionIcon, QColor::fromRgb(hud::prim::kElectricBlue), std::nullopt, this));
  head->addSpacing(hud::kSectionIconGap);
  auto* titleText = new ElidedLabel(title.toUpper(), this);
  titleText->setObjectName(QStringLiteral("section-title"));
  titleText->setFont(hudFont(TextRole::SectionTitle));
  // Stretch 1 gives the title the rest of the row, so long titles are elided instead of widening
  // the card.
  head->addWidget(titleText, 1);
  column->addLayout(head);

  column->addSpacing(hud::kSectionContentGap);
  // With a null content the card shows only its heading.
  if (content) column->addWidget(content);
}

}  // namespace motors
