/*
 * Builds the Books tab from two sections that are created once and reused. takeKept hands back the
 * profit-and-loss card and the expenses section from the previous fill, and keep stores them again
 * for the next one. Each fill recomputes the month's figures with computeKpis and writes only the
 * changed amounts into the named labels. Expense rows come from addRecordItems, keyed by each
 * expense's revision. Every row is an ExpenseRow, and swiping it away, pressing Delete or choosing
 * Delete from its menu all call removeExpense. removeExpense removes the expense from the store
 * and offers an undo.
 */
#include "app/screens/books_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/i18n/i18n.h"
#include "app/screens/expense_form.h"
#include "app/screens/undo_offer.h"
#include "app/screens/workshop_forms.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/delete_background.h"
#include "app/widgets/empty_state.h"
#include "app/widgets/message_bar.h"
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

// Past this share of its width a row dragged towards the start is swiped away.
constexpr qreal kSwipeShare = 0.35;
// A press that moves less than this is not a swipe.
constexpr int kSwipeSlop = 8;

// An expense row that can be swiped away: its content follows the pointer to the
// left over the delete background, and a far enough drag removes the expense.
// The Delete key removes it too.
class ExpenseRow : public ListRow {
 public:
  // The delete background and the content share one grid cell; the content is added second, so it
  // lies on top. The background stays hidden until a drag begins.
  ExpenseRow(std::function<void()> remove) : remove_(std::move(remove)) {
    auto* stack = new QGridLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    background_ = deleteBackground(this);
    background_->hide();
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("content"));
    stack->addWidget(background_, 0, 0);
    stack->addWidget(content_, 0, 0);
  }
  QWidget* content() const { return content_; }

 protected:
  // Records where the left press began and clears any earlier drag; the event still goes on to
  // ListRow.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) {
      pressX_ = event->position().x();
      dragging_ = false;
    }
    ListRow::mousePressEvent(event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    // Only moves made while the left button is held count towards a swipe.
    if (!(event->buttons() & Qt::LeftButton)) return;
    const int dx = static_cast<int>(event->position().x() - pressX_);
    // Until a drag starts, moves to the right or less than 8 pixels left are ignored: dx = -5 does
    // nothing, dx = -8 starts the drag. Once started, the drag follows the pointer even back past
    // the start, but std::min keeps the content from ever moving right of its place.
    if (!dragging_ && dx > -kSwipeSlop) return;
    dragging_ = true;
    background_->show();
    content_->move(std::min(0, dx), content_->y());
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A release from another button, or a plain click that never started a drag, is left to
    // ListRow.
    if (event->button() != Qt::LeftButton || !dragging_) return ListRow::mouseReleaseEvent(event);
    dragging_ = false;
    const qreal dx = event->position().x() - pressX_;
    // The drag must go beyond 35% of the row's width; for a 400-pixel row that is more than 140
    // pixels to the left.
    if (-dx > width() * kSwipeShare) {
      // Run a copy: removing rebuilds the list, and this row goes with it.
      const std::function<void()> run = remove_;
      run();
      return;
    }
    // A shorter drag snaps the content back and hides the delete background again.
    content_->move(0, content_->y());
    background_->hide();
  }
  // Delete removes through the same copied callback as a swipe; every other key goes to ListRow.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Delete) {
      const std::function<void()> run = remove_;
      run();
      return;
    }
    ListRow::keyPressEvent(event);
  }

 private:
  std::function<void()> remove_;
  QWidget* background_;
  QWidget* content_;
  qreal pressX_ = 0;
  bool dragging_ = false;
};

// Shows an amount of the profit and loss card; the colour is set only when it
// changes (a style sheet costs a polish).
void showAmount(QWidget* card, const QString& name, const QString& text, const QColor& colour) {
  // The label is found by object name anywhere under the card; if there is no such label, nothing
  // happens.
  auto* label = card->findChild<QLabel*>(name);
  if (!label) return;
  if (label->text() != text) label->setText(text);
  // The last colour is kept in the amountColour property. Before the first call that property
  // holds no valid colour, so the first call always sets one.
  if (label->property("amountColour").value<QColor>() != colour) {
    setTextColour(label, colour);
    label->setProperty("amountColour", colour);
  }
}

}  // namespace

// The form sheet is kept in sheet_, a QPointer that becomes null once the sheet is gone; lastSheet
// exposes it.
BooksScreen::BooksScreen(ScreenContext& ctx, QWidget* parent) : ListScreen(ctx, QStringLiteral("books"), parent) {
  add_ = addFloatingButton(this, t("Add expense"), pieceName(QStringLiteral("add")));
  connect(add_, &QPushButton::clicked, this, [this] { sheet_ = openExpenseForm(this, store()); });
  // The connection is tied to the button, so it ends when the button does.
  connect(&appLang(), &AppLang::changed, add_, [this] {
    add_->setText(t("Add expense"));
    add_->setAccessibleName(add_->text());
  });
}

// Hands the store's removal result straight to offerUndo, which shows the message with its undo.
void BooksScreen::removeExpense(int64_t expenseId) {
  // Undo puts back the same expense, id and uid, not a copy of it.
  offerUndo(this, store(), store().removeExpense(expenseId), t("Expense removed."));
}

void BooksScreen::fill(QVBoxLayout* column) {
  const MotorStore& s = store();
  const HudPalette& pal = colours();

  // The month's figures are worked out afresh on every change; the card that
  // shows them, and the section holding the list, are built once and updated.
  const MotorKpis k = computeKpis(s, LocalDateTime::now());
  // On the first fill nothing is kept yet, so the card is built with empty amount rows. Their
  // object names are what showAmount looks up.
  QWidget* pnl = takeKept(QStringLiteral("pnl"));
  if (!pnl) {
    auto* figures = new QWidget;
    auto* grid = new QGridLayout(figures);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(kBillGap);
    grid->setColumnStretch(0, 1);
    addAmountRow(grid, t("Vehicle gross profit"), {}, false, std::nullopt, QStringLiteral("vehicleProfit"));
    addAmountRow(grid, t("Service gross profit"), {}, false, std::nullopt, QStringLiteral("serviceProfit"));
    addAmountRow(grid, t("Business expenses"), {}, false, std::nullopt, QStringLiteral("expenses"));
    grid->addWidget(divider(figures), grid->rowCount(), 0, 1, 2);
    addAmountRow(grid, t("Net profit"), {}, true, std::nullopt, QStringLiteral("net"));
    pnl = new SectionCard(t("Profit & Loss (this month)"), hudIcon(QStringLiteral("summary")), figures);
    pnl->setObjectName(pieceName(QStringLiteral("pnl")));
  }
  // To the paisa, so that the lines add up as they are shown.
  showAmount(pnl, QStringLiteral("vehicleProfit"), qs(moneyExact(k.vehicleProfit)), pal.success);
  showAmount(pnl, QStringLiteral("serviceProfit"), qs(moneyExact(k.serviceProfit)), pal.success);
  // Expenses are passed as their negative, so 1500 spent is shown as -1500.
  showAmount(pnl, QStringLiteral("expenses"), qs(moneyExact(-k.monthExpenses)), pal.danger);
  // A net profit of exactly zero still counts as success.
  showAmount(pnl, QStringLiteral("net"), qs(moneyExact(k.netProfit)), k.netProfit >= 0 ? pal.success : pal.danger);
  keep(QStringLiteral("pnl"), pnl);
  column->addWidget(pnl);

  // qobject_cast yields null both when nothing is kept and when the kept widget is not a
  // SectionCard, and either case builds a new one.
  auto* section = qobject_cast<SectionCard*>(takeKept(QStringLiteral("expenses")));
  if (!section) {
    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(kRowSpacing);
    section = new SectionCard(t("Expenses"), hudIcon(QStringLiteral("receipt")), rows);
    section->setObjectName(pieceName(QStringLiteral("expenses")));
  }
  QWidget* rows = section->content();
  // Relies on the rows widget having been given a QVBoxLayout when the section was first built.
  auto* list = static_cast<QVBoxLayout*>(rows->layout());
  const auto expenses = expensesListOrder(s.expenses().items());
  // The empty state is searched for only among the direct children of rows. It is then added or
  // deleted to match the list, so repeated fills never stack more than one.
  auto* empty = rows->findChild<EmptyState*>(pieceName(QStringLiteral("empty")), Qt::FindDirectChildrenOnly);
  if (expenses.empty() && !empty) {
    empty = new EmptyState(hudIcon(QStringLiteral("receipt")), t("No expenses logged yet."), rows);
    empty->setObjectName(pieceName(QStringLiteral("empty")));
    // Inserted at index 0 so it sits above anything else in the list.
    list->insertWidget(0, empty);
  } else if (!expenses.empty() && empty) {
    delete empty;
  }
  addRecordItems<Expense>(list, expenses, kRowSpacing, &MotorStore::expenses, [this](const Expense& e, int i) -> QWidget* {
    const HudPalette& pal = colours();
    const int64_t expenseId = e.id;
    // The row captures only the expense id, so removing works even after the Expense object it was
    // built from is gone.
    auto* row = new ExpenseRow([this, expenseId] { removeExpense(expenseId); });
    row->setObjectName(pieceName(QStringLiteral("row.%1").arg(i)));
    row->setProperty("expenseId", QVariant::fromValue<qlonglong>(e.id));
    setCardMenu(row, [this, expenseId](QMenu& menu) {
      QAction* remove = menu.addAction(t("Delete"));
      remove->setObjectName(QStringLiteral("menu.delete"));
      connect(remove, &QAction::triggered, this, [this, expenseId] { removeExpense(expenseId); });
    });
    auto* h = new QHBoxLayout(row->content());
    h->setContentsMargins(kRowPad, kRowPad, kRowPad, kRowPad);
    h->setSpacing(kRowGap);
    h->addWidget(new IconAvatar(hudIcon(QStringLiteral("arrow_down")), pal.danger, kAvatar, row->content()));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = textLabel(t(capWord(e.category)), hud::kBodySize, hud::kWeightHeavy, false, row);
    title->setObjectName(QStringLiteral("title"));
    texts->addWidget(title);
    QString sub = qs(dateShort(e.onDate));
    // A note, when present, goes before the date: "note · date".
    if (e.note && !e.note->empty()) sub = qs(*e.note) + QStringLiteral(" · ") + sub;
    auto* subtitle = textLabel(sub, hud::kSmallSize, QFont::Normal, true, row);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    h->addLayout(texts, 1);
    auto* amount = textLabel(qs(moneyExact(e.amount)), hud::kBodySize, hud::kWeightHeavy, false, row);
    amount->setObjectName(QStringLiteral("amount"));
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextColour(amount, pal.danger);
    h->addWidget(amount);
    // The accessible name joins the category title and the amount, separated by a space.
    row->setAccessibleName(title->text() + QStringLiteral(" ") + amount->text());
    addToList(row);
    return row;
  }, [this](const Expense& e) { return CardKey{revisionOf(store().expenses(), e.id)}; });
  keep(QStringLiteral("expenses"), section);
  column->addWidget(section);
}

QWidget* createBooksScreen(ScreenContext& ctx) { return new BooksScreen(ctx); }

}  // namespace motors
