#include "app/screens/purchase_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/i18n/i18n.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_panel.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/decor.h"
#include "app/widgets/empty_state.h"
#include "core/format/format.h"
#include "core/store/motor_store.h"
#include "core/workshop/buying.h"
#include "core/workshop/workshop.h"

namespace motors {

namespace {

constexpr int kListGap = 12;
constexpr int kCardGap = 10;
constexpr int kLineGap = 8;
constexpr int kAutoIcon = 24;
constexpr int kBadgeGap = 8;

const HudPalette& colours() { return currentHudTheme().colors; }

QColor statusColour(const std::string& status) {
  const HudPalette& pal = colours();
  if (status == "received") return pal.success;
  if (status == "sent") return pal.warning;
  if (status == "cancelled") return pal.danger;
  return pal.muted;
}

QWidget* buildAutoPanel(size_t low) {
  const HudPalette& pal = colours();
  const QColor colour = low == 0 ? pal.success : pal.warning;
  auto* panel = new HudPanel(0.35, colour);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
  row->setSpacing(kCardGap);
  auto* icon = new GlowIcon(hudIcon(QStringLiteral("sparkle")), kAutoIcon, colour, std::nullopt, panel);
  icon->setObjectName(QStringLiteral("icon"));
  icon->setProperty("colour", colour);
  row->addWidget(icon, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* title = textLabel(t("Auto-PO"), hud::kBodySize, hud::kWeightHeavy, false, panel);
  title->setObjectName(QStringLiteral("title"));
  texts->addWidget(title);
  const QString line =
      low == 0 ? t("All parts are above reorder level.")
               : QString::number(low) + QLatin1Char(' ') + t("parts below reorder — generate draft POs by vendor");
  auto* text = textLabel(line, hud::kSmallSize, QFont::Normal, true, panel);
  text->setObjectName(QStringLiteral("text"));
  text->setWordWrap(true);
  texts->addWidget(text);
  row->addLayout(texts, 1);
  return panel;
}

QWidget* buildCard(const MotorStore& store, const PurchaseOrder& po, const QString& name) {
  const HudPalette& pal = colours();
  auto* card = new ListCard;
  card->setObjectName(name);
  card->setProperty("poId", QVariant::fromValue<qlonglong>(po.id));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
  column->setSpacing(kCardGap);

  auto* head = new QHBoxLayout;
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(kBadgeGap);
  const QString number = po.poNo && !po.poNo->empty() ? qs(*po.poNo) : qs(poNumber(po.id));
  auto* title = textLabel(number, hud::kBodySize, hud::kWeightHeavy, false, card);
  title->setObjectName(QStringLiteral("title"));
  titleRow->addWidget(title);
  if (po.isAuto) {
    auto* autoBadge = new StatusBadge(t("AUTO"), pal.accent, card);
    autoBadge->setObjectName(QStringLiteral("auto"));
    titleRow->addWidget(autoBadge, 0, Qt::AlignVCenter);
  }
  titleRow->addStretch(1);
  texts->addLayout(titleRow);
  const std::string vendor = store.vendorName(po.vendorId);
  auto* subtitle =
      textLabel((vendor.empty() ? t("(no vendor)") : qs(vendor)) + QStringLiteral(" · ") + qs(dateShort(po.date)),
                hud::kSmallSize, QFont::Normal, true, card);
  subtitle->setObjectName(QStringLiteral("subtitle"));
  subtitle->setWordWrap(true);
  texts->addWidget(subtitle);
  head->addLayout(texts, 1);
  auto* badge = new StatusBadge(t(capWord(po.status)), statusColour(po.status), card);
  badge->setObjectName(QStringLiteral("badge"));
  head->addWidget(badge, 0, Qt::AlignTop);
  column->addLayout(head);

  const std::vector<POLine> lines = store.linesForPO(po.id);
  if (lines.empty()) {
    auto* none = textLabel(t("No items — add line items."), hud::kSmallSize, QFont::Normal, true, card);
    none->setObjectName(QStringLiteral("noLines"));
    column->addWidget(none);
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    const POLine& line = lines[i];
    auto* row = new QHBoxLayout;
    row->setSpacing(kLineGap);
    row->addWidget(textLabel(QStringLiteral("•"), hud::kSmallSize, QFont::Normal, true, card), 0, Qt::AlignTop);
    auto* what = textLabel(qs(line.name) + QStringLiteral("  ×") + qs(num0(line.qty)), hud::kSmallSize, QFont::Normal,
                           false, card);
    what->setObjectName(QStringLiteral("line.%1").arg(i));
    what->setWordWrap(true);
    row->addWidget(what, 1);
    auto* amount = textLabel(qs(money(line.qty * line.rate)), hud::kSmallSize, hud::kWeightBold, false, card);
    amount->setObjectName(QStringLiteral("line.%1.amount").arg(i));
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(amount);
    column->addLayout(row);
  }

  column->addWidget(divider(card));
  auto* total = new QGridLayout;
  total->setColumnStretch(0, 1);
  addAmountRow(total, t("Total"), qs(money(store.poTotal(po))), true, std::nullopt, QStringLiteral("total"));
  column->addLayout(total);
  return card;
}

}  // namespace

PurchaseScreen::PurchaseScreen(ScreenContext& ctx, QWidget* parent)
    : ListScreen(ctx, QStringLiteral("purchase"), parent) {}

void PurchaseScreen::fill(QVBoxLayout* column) {
  const MotorStore& s = store();
  QWidget* panel = buildAutoPanel(lowStockCount(s.parts().items()));
  panel->setObjectName(pieceName(QStringLiteral("auto")));
  column->addWidget(panel);

  const auto orders = purchaseListOrder(s.purchaseOrders().items());
  if (orders.empty()) {
    auto* empty = new EmptyState(hudIcon(QStringLiteral("cart")), t("No purchase orders yet."));
    empty->setObjectName(pieceName(QStringLiteral("empty")));
    column->addWidget(empty);
    return;
  }
  addRecordItems<PurchaseOrder>(column, orders, kListGap, &MotorStore::purchaseOrders, [this](const PurchaseOrder& po, int i) -> QWidget* {
    QWidget* card = buildCard(store(), po, pieceName(QStringLiteral("card.%1").arg(i)));
    addToList(card);
    return card;
  });
}

QWidget* createPurchaseScreen(ScreenContext& ctx) { return new PurchaseScreen(ctx); }

}  // namespace motors
