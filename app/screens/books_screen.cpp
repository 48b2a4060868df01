#include "app/screens/books_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/i18n/i18n.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/empty_state.h"
#include "app/widgets/section_card.h"
#include "core/figures/kpis.h"
#include "core/format/format.h"
#include "core/store/motor_store.h"
#include "core/workshop/buying.h"

namespace motors {

namespace {

constexpr int kAvatar = 40;
constexpr int kRowGap = 12;
constexpr int kRowPad = 6;
constexpr int kRowSpacing = 2;
constexpr int kBillGap = 8;

const HudPalette& colours() { return currentHudTheme().colors; }

}  // namespace

BooksScreen::BooksScreen(ScreenContext& ctx, QWidget* parent) : ListScreen(ctx, QStringLiteral("books"), parent) {}

void BooksScreen::fill(QVBoxLayout* column) {
  const MotorStore& s = store();
  const HudPalette& pal = colours();

  // The month's figures are worked out afresh on every rebuild.
  const MotorKpis k = computeKpis(s, LocalDateTime::now());
  auto* figures = new QWidget;
  auto* grid = new QGridLayout(figures);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setVerticalSpacing(kBillGap);
  grid->setColumnStretch(0, 1);
  addAmountRow(grid, t("Vehicle gross profit"), qs(money(k.vehicleProfit)), false, pal.success,
               QStringLiteral("vehicleProfit"));
  addAmountRow(grid, t("Service gross profit"), qs(money(k.serviceProfit)), false, pal.success,
               QStringLiteral("serviceProfit"));
  addAmountRow(grid, t("Business expenses"), QStringLiteral("- ") + qs(money(k.monthExpenses)), false, pal.danger,
               QStringLiteral("expenses"));
  grid->addWidget(divider(figures), grid->rowCount(), 0, 1, 2);
  addAmountRow(grid, t("Net profit"), qs(money(k.netProfit)), true, k.netProfit >= 0 ? pal.success : pal.danger,
               QStringLiteral("net"));
  auto* pnl = new SectionCard(t("Profit & Loss (this month)"), hudIcon(QStringLiteral("summary")), figures);
  pnl->setObjectName(pieceName(QStringLiteral("pnl")));
  column->addWidget(pnl);

  auto* rows = new QWidget;
  auto* list = new QVBoxLayout(rows);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(kRowSpacing);
  const auto expenses = expensesListOrder(s.expenses().items());
  if (expenses.empty()) {
    auto* empty = new EmptyState(hudIcon(QStringLiteral("receipt")), t("No expenses logged yet."), rows);
    empty->setObjectName(pieceName(QStringLiteral("empty")));
    list->addWidget(empty);
  }
  addRecordItems<Expense>(list, expenses, kRowSpacing, &MotorStore::expenses, [this](const Expense& e, int i) -> QWidget* {
    const HudPalette& pal = colours();
    auto* row = new ListRow;
    row->setObjectName(pieceName(QStringLiteral("row.%1").arg(i)));
    row->setProperty("expenseId", QVariant::fromValue<qlonglong>(e.id));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(kRowPad, kRowPad, kRowPad, kRowPad);
    h->setSpacing(kRowGap);
    h->addWidget(new IconAvatar(hudIcon(QStringLiteral("arrow_down")), pal.danger, kAvatar, row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = textLabel(t(capWord(e.category)), hud::kBodySize, hud::kWeightHeavy, false, row);
    title->setObjectName(QStringLiteral("title"));
    texts->addWidget(title);
    QString sub = qs(dateShort(e.onDate));
    if (e.note && !e.note->empty()) sub = qs(*e.note) + QStringLiteral(" · ") + sub;
    auto* subtitle = textLabel(sub, hud::kSmallSize, QFont::Normal, true, row);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    h->addLayout(texts, 1);
    auto* amount = textLabel(qs(money(e.amount)), hud::kBodySize, hud::kWeightHeavy, false, row);
    amount->setObjectName(QStringLiteral("amount"));
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextColour(amount, pal.danger);
    h->addWidget(amount);
    addToList(row);
    return row;
  });
  auto* section = new SectionCard(t("Expenses"), hudIcon(QStringLiteral("receipt")), rows);
  section->setObjectName(pieceName(QStringLiteral("expenses")));
  column->addWidget(section);
}

QWidget* createBooksScreen(ScreenContext& ctx) { return new BooksScreen(ctx); }

}  // namespace motors
