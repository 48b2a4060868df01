#include "app/screens/sales_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/i18n/i18n.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/empty_state.h"
#include "app/widgets/responsive_grid.h"
#include "app/widgets/section_card.h"
#include "app/widgets/stat_card.h"
#include "core/figures/kpis.h"
#include "core/figures/lists.h"
#include "core/format/format.h"
#include "core/store/motor_store.h"

namespace motors {

namespace {

constexpr int kAvatar = 40;
constexpr int kRowGap = 12;
constexpr int kRowPad = 6;
constexpr int kRowSpacing = 2;

const HudPalette& colours() { return currentHudTheme().colors; }

}  // namespace

SalesScreen::SalesScreen(ScreenContext& ctx, QWidget* parent) : ListScreen(ctx, QStringLiteral("sales"), parent) {}

void SalesScreen::fill(QVBoxLayout* column) {
  const MotorStore& s = store();
  const HudPalette& pal = colours();

  const SalesTotals totals = salesTotals(s);
  struct Stat {
    const char* label;
    QString value;
    const char* icon;
    QColor accent;
  };
  const Stat stats[] = {
      {tr_noop("Total sales"), QString::number(totals.count), "price_tag", pal.accent},
      {tr_noop("Revenue"), qs(moneyShort(totals.revenue)), "wallet", pal.gold},
      {tr_noop("Gross profit"), qs(moneyShort(totals.grossProfit)), "trend_up", pal.success},
  };
  auto* grid = new ResponsiveGrid;
  grid->setObjectName(pieceName(QStringLiteral("stats")));
  for (int i = 0; i < 3; ++i) {
    auto* card = new StatCard(t(stats[i].label), stats[i].value, QString(), hudIcon(QString::fromLatin1(stats[i].icon)),
                              stats[i].accent);
    card->setObjectName(pieceName(QStringLiteral("stat.%1").arg(i)));
    grid->addCard(card);
  }
  column->addWidget(grid);

  auto* rows = new QWidget;
  auto* list = new QVBoxLayout(rows);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(kRowSpacing);
  const auto sales = salesNewestFirst(s.sales().items());
  if (sales.empty()) {
    auto* empty = new EmptyState(hudIcon(QStringLiteral("price_tag")), t("No sales recorded yet."), rows);
    empty->setObjectName(pieceName(QStringLiteral("empty")));
    list->addWidget(empty);
  }
  addRecordItems<Sale>(list, sales, kRowSpacing, &MotorStore::sales, [this](const Sale& sale, int i) -> QWidget* {
    const MotorStore& s = store();
    const HudPalette& pal = colours();
    const Vehicle* v = s.vehicleById(sale.vehicleId);
    auto* row = new ListRow;
    row->setObjectName(pieceName(QStringLiteral("row.%1").arg(i)));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(kRowPad, kRowPad, kRowPad, kRowPad);
    h->setSpacing(kRowGap);
    h->addWidget(new IconAvatar(hudIcon(QStringLiteral("check")), pal.success, kAvatar, row));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = textLabel(v ? qs(v->title()) : t("Vehicle"), hud::kBodySize, hud::kWeightHeavy, false, row);
    title->setObjectName(QStringLiteral("title"));
    title->setWordWrap(true);
    texts->addWidget(title);
    QString sub = sale.buyerName && !sale.buyerName->empty() ? qs(*sale.buyerName) : t("Buyer");
    sub += QStringLiteral(" · ") + qs(dateShort(sale.saleDate));
    if (v && v->isConsignment()) sub += QStringLiteral(" · ") + t("consignment");
    auto* subtitle = textLabel(sub, hud::kSmallSize, QFont::Normal, true, row);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    h->addLayout(texts, 1);

    auto* amounts = new QVBoxLayout;
    amounts->setSpacing(2);
    auto* price = textLabel(qs(money(sale.salePrice)), hud::kBodySize, hud::kWeightHeavy, false, row);
    price->setObjectName(QStringLiteral("price"));
    price->setAlignment(Qt::AlignRight);
    amounts->addWidget(price);
    const double profit = saleProfit(s, sale);
    auto* gain = textLabel(t("profit") + QLatin1Char(' ') + qs(moneyShort(profit)), hud::kSmallSize, hud::kWeightBold,
                           false, row);
    gain->setObjectName(QStringLiteral("profit"));
    gain->setAlignment(Qt::AlignRight);
    setTextColour(gain, profit >= 0 ? pal.success : pal.danger);
    amounts->addWidget(gain);
    h->addLayout(amounts);

    addToList(row);
    return row;
  });
  auto* section = new SectionCard(t("Sales history"), hudIcon(QStringLiteral("history")), rows);
  section->setObjectName(pieceName(QStringLiteral("history")));
  column->addWidget(section);
}

QWidget* createSalesScreen(ScreenContext& ctx) { return new SalesScreen(ctx); }

}  // namespace motors
