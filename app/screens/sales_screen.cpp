/*
 * Builds the Sales tab. A grid of three stat cards shows the sale count, revenue and gross profit,
 * and a history section lists each sale, newest first, with its vehicle, buyer, date, price and
 * profit. On each fill the grid and the section are taken back from the kept pieces when they
 * exist, and only changed values and rows are touched. New ones are built only on the first fill,
 * and both are kept again for the next one. Sale rows go through addRecordItems with a key built
 * from the sale's revision and its vehicle's revision.
 */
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

// Pixel sizes of a history row: the avatar, the gap between its columns, its inner padding and the
// space between rows.
constexpr int kAvatar = 40;
constexpr int kRowGap = 12;
constexpr int kRowPad = 6;
constexpr int kRowSpacing = 2;

// Reads the current theme on each call, so pieces built later get the colours in force at that
// time.
const HudPalette& colours() { return currentHudTheme().colors; }

}  // namespace

SalesScreen::SalesScreen(ScreenContext& ctx, QWidget* parent) : ListScreen(ctx, QStringLiteral("sales"), parent) {}

void SalesScreen::fill(QVBoxLayout* column) {
  const MotorStore& s = store();
  const HudPalette& pal = colours();

  const SalesTotals totals = salesTotals(s);
  // Labels are only marked with tr_noop here; t() translates them when a card is first built.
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
  // The figures and the history section are built once and updated on a change.
  QWidget* grid = takeKept(QStringLiteral("stats"));
  // A null grid means this is the first fill, so the cards are built, named stat.0 to stat.2 in
  // the order of stats.
  if (!grid) {
    auto* made = new ResponsiveGrid;
    made->setObjectName(pieceName(QStringLiteral("stats")));
    for (int i = 0; i < 3; ++i) {
      auto* card = new StatCard(t(stats[i].label), stats[i].value, QString(),
                                hudIcon(QString::fromLatin1(stats[i].icon)), stats[i].accent);
      card->setObjectName(pieceName(QStringLiteral("stat.%1").arg(i)));
      made->addCard(card);
    }
    grid = made;
  } else {
    // Later fills find each card by its name and change its value only when the text differs. A
    // card that cannot be found is skipped.
    for (int i = 0; i < 3; ++i)
      if (auto* card = grid->findChild<StatCard*>(pieceName(QStringLiteral("stat.%1").arg(i))))
        if (card->value() != stats[i].value) card->setValue(stats[i].value);
  }
  // The grid is stored again on every fill, so the next fill gets it back from takeKept.
  keep(QStringLiteral("stats"), grid);
  column->addWidget(grid);

  // qobject_cast yields null for a missing piece or one that is not a SectionCard, and either way
  // a new section is built.
  auto* section = qobject_cast<SectionCard*>(takeKept(QStringLiteral("history")));
  if (!section) {
    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(kRowSpacing);
    section = new SectionCard(t("Sales history"), hudIcon(QStringLiteral("history")), rows);
    section->setObjectName(pieceName(QStringLiteral("history")));
  }
  QWidget* rows = section->content();
  // The content is the rows widget passed in when the section was made, and its layout is the
  // QVBoxLayout created with it.
  auto* list = static_cast<QVBoxLayout*>(rows->layout());
  const auto sales = salesNewestFirst(s.sales().items());
  // Only direct children of rows are searched, which finds the placeholder that was inserted
  // there.
  auto* empty = rows->findChild<EmptyState*>(pieceName(QStringLiteral("empty")), Qt::FindDirectChildrenOnly);
  // The placeholder goes in at the top when there are no sales and is deleted once there are some.
  // If it already matches the state, it is left alone.
  if (sales.empty() && !empty) {
    empty = new EmptyState(hudIcon(QStringLiteral("price_tag")), t("No sales recorded yet."), rows);
    empty->setObjectName(pieceName(QStringLiteral("empty")));
    list->insertWidget(0, empty);
  } else if (!sales.empty() && empty) {
    delete empty;
  }
  // The row builder runs for each sale, with its index for the row's name. The second lambda gives
  // each row its key.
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
    // The vehicle may have been deleted since the sale, and then the title falls back to the word
    // "Vehicle".
    auto* title = textLabel(v ? qs(v->title()) : t("Vehicle"), hud::kBodySize, hud::kWeightHeavy, false, row);
    title->setObjectName(QStringLiteral("title"));
    title->setWordWrap(true);
    texts->addWidget(title);
    // A missing or empty buyer name shows as "Buyer". The date, and a consignment tag when it
    // applies, follow after " · ".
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
    // The profit comes from saleProfit on the whole store. Zero or more shows in the success
    // colour and a loss in the danger colour.
    const double profit = saleProfit(s, sale);
    auto* gain = textLabel(t("profit") + QLatin1Char(' ') + qs(moneyShort(profit)), hud::kSmallSize, hud::kWeightBold,
                           false, row);
    gain->setObjectName(QStringLiteral("profit"));
    gain->setAlignment(Qt::AlignRight);
    setTextColour(gain, profit >= 0 ? pal.success : pal.danger);
    amounts->addWidget(gain);
    h->addLayout(amounts);

    // Registers the row with the list screen before it goes back to addRecordItems.
    addToList(row);
    return row;
  }, [this](const Sale& sale) {
    // The row shows the sale and, through its title and profit, its vehicle.
    return CardKey{revisionOf(store().sales(), sale.id), revisionOf(store().vehicles(), sale.vehicleId)};
  });
  keep(QStringLiteral("history"), section);
  column->addWidget(section);
}

QWidget* createSalesScreen(ScreenContext& ctx) { return new SalesScreen(ctx); }

}  // namespace motors
