/*
 * Builds the Parts tab: a row of stock summary cards, then one card per part that passes the
 * search text, each with a menu that opens the receipt, sale or edit form, shows the part's change
 * log, or deletes after a confirmation with an offer to undo. fill lays the whole column out again
 * from the store's parts on each rebuild. buildCard wires each card's menu to partMenuEntries and
 * runPartAction by part id only, so both look the part up in the store again when used. The last
 * form opened is kept in sheet_, a QPointer, so lastSheet returns null once that sheet is
 * destroyed.
 */
#include "app/screens/parts_screen.h"

#include "app/screens/edit_log_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QPainter>
#include <QVBoxLayout>

#include "app/i18n/i18n.h"
#include "app/platform/dialogs.h"
#include "app/screens/part_forms.h"
#include "app/screens/undo_offer.h"
#include "app/screens/workshop_forms.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/empty_state.h"
#include "app/widgets/responsive_grid.h"
#include "app/widgets/stat_card.h"
#include "core/format/format.h"
#include "core/store/motor_store.h"
#include "core/workshop/workshop_rules.h"

namespace motors {

namespace {

// kTile is the side of the square stock tile and kTileRadius its corner radius, both in pixels;
// the gaps space the list, the card's tile and texts, and the name and its badge.
constexpr int kTile = 48;
constexpr qreal kTileRadius = 12;
constexpr int kListGap = 12;
constexpr int kCardGap = 12;
constexpr int kNameGap = 8;

// Read from the current theme on every call rather than kept, so cards built after a theme change
// use its colours.
const HudPalette& colours() { return currentHudTheme().colors; }

// The stock count on a square of its colour.
class StockTile : public QWidget {
 public:
  // The accessible name is the shown count, so a screen reader reads the same number the tile
  // paints.
  StockTile(const QString& text, const QColor& colour, QWidget* parent)
      : QWidget(parent), text_(text), colour_(colour) {
    setFixedSize(kTile, kTile);
    setFont(hudFont(hud::kBodySize, hud::kWeightHeavy));
    setAccessibleName(text);
  }
  QString text() const { return text_; }
  QColor colour() const { return colour_; }

 protected:
  // The rectangle is inset by half a pixel so the 1-pixel outline falls on whole pixels; the
  // border is the colour at 45% opacity, the fill at 15%, and the count is drawn centred in the
  // full colour.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(colour_, 0.45), 1));
    p.setBrush(withOpacity(colour_, 0.15));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kTileRadius, kTileRadius);
    p.setPen(colour_);
    p.drawText(rect(), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
  QColor colour_;
};

}  // namespace

// The card carries its part id in the "partId" property, which openPartMenu uses to find it; its
// piece name "card.N" comes from the position in the filtered list, not from the id.
QWidget* PartsScreen::buildCard(const Part& part, int index) {
  const HudPalette& pal = colours();
  const QString name = pieceName(QStringLiteral("card.%1").arg(index));
  // The menu lambdas below capture only this id, not the Part reference, so they read the store
  // again when run.
  const int64_t partId = part.id;
  const bool low = isLowStock(part);
  auto* card = new ListCard;
  card->setObjectName(name);
  card->setProperty("partId", QVariant::fromValue<qlonglong>(part.id));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
  row->setSpacing(kCardGap);
  // A low-stock part's count is drawn in the danger colour, any other in the accent colour.
  auto* tile = new StockTile(qs(num0(part.stock)), low ? pal.danger : pal.accent, card);
  tile->setObjectName(QStringLiteral("stock"));
  // The tile's text and colour are also set as dynamic properties, so they can be read by name
  // through QObject::property without knowing StockTile.
  tile->setProperty("text", tile->text());
  tile->setProperty("colour", tile->colour());
  row->addWidget(tile, 0, Qt::AlignTop);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* head = new QHBoxLayout;
  head->setSpacing(kNameGap);
  auto* title = textLabel(qs(part.name), hud::kBodySize, hud::kWeightHeavy, false, card);
  title->setObjectName(QStringLiteral("title"));
  title->setWordWrap(true);
  head->addWidget(title, 1);
  if (low) {
    auto* badge = new StatusBadge(t("LOW"), pal.danger, card);
    badge->setObjectName(QStringLiteral("badge"));
    head->addWidget(badge, 0, Qt::AlignVCenter);
  }
  texts->addLayout(head);

  // Subtitle order: "Used · " only for used parts, then what the part fits if set, otherwise its
  // capitalised category translated (or "Other"), then " · " and the sell price.
  QString line;
  if (part.condition == "used") line += t("Used") + QStringLiteral(" · ");
  if (part.fits)
    line += qs(*part.fits);
  else
    line += part.category ? t(capWord(*part.category)) : t("Other");
  line += QStringLiteral(" · ") + qs(money(part.sellPrice));
  auto* subtitle = textLabel(line, hud::kSmallSize, QFont::Normal, true, card);
  subtitle->setObjectName(QStringLiteral("subtitle"));
  subtitle->setWordWrap(true);
  texts->addWidget(subtitle);
  row->addLayout(texts, 1);
  // The entries are asked for when the menu opens, so a part deleted after the card was drawn gets
  // an empty menu.
  row->addWidget(addCardMenu(
                     card, [this, partId] { return partMenuEntries(partId); },
                     [this, partId](const QString& action) { runPartAction(partId, action); }), 0, Qt::AlignTop);
  card->setAccessibleName(qs(part.name));
  return card;
}

// A blank or all-space query matches every part; the name is a case-blind substring test, and the
// part number is compared only when the part has one, after squeezed() is applied to both it and
// the query.
bool partMatches(const Part& part, const QString& query) {
  const QString q = query.trimmed();
  if (q.isEmpty()) return true;
  if (qs(part.name).contains(q, Qt::CaseInsensitive)) return true;
  return part.partNo && squeezed(qs(*part.partNo)).contains(squeezed(q));
}

// Each edit of the search text stores the query and rebuilds the whole list.
PartsScreen::PartsScreen(ScreenContext& ctx, QWidget* parent) : ListScreen(ctx, QStringLiteral("parts"), parent) {
  search_ = addSearchField(this, header(), pieceName(QStringLiteral("search")), [this](const QString& q) {
    query_ = q;
    rebuild();
  });
  add_ = addFloatingButton(this, t("Add part"), pieceName(QStringLiteral("add")));
  // No id opens a blank form for a new part.
  connect(add_, &QPushButton::clicked, this, [this] { sheet_ = openPartForm(this, store(), std::nullopt); });
  // add_ is the connection's context, so the connection ends with the button.
  connect(&appLang(), &AppLang::changed, add_, [this] {
    add_->setText(t("Add part"));
    add_->setAccessibleName(add_->text());
  });
}

// An id whose part is no longer in the store gives no entries.
QList<MenuEntry> PartsScreen::partMenuEntries(int64_t partId) const {
  if (!store().parts().byId(partId)) return {};
  const QList<MenuEntry> entries{{QStringLiteral("receive"), t("Receive stock")},
                                 {QStringLiteral("sell"), t("Sell (counter)")},
                                 {QStringLiteral("edit"), t("Edit")},
                                 {QStringLiteral("history"), QStringLiteral("🕘 ") + t("History")},
                                 {QStringLiteral("delete"), t("Delete")}};
  return entries;
}

// Scans the cards now in the list; null when none shows this part, for example when the search has
// filtered it out.
QMenu* PartsScreen::openPartMenu(int64_t partId, const QPoint& pos) {
  for (QWidget* item : listItems())
    if (item->property("partId").toLongLong() == partId) return openCardMenu(item, pos);
  return nullptr;
}

// An id whose part is gone does nothing. The history is looked up in the "parts" log by the part's
// uid, not its id.
void PartsScreen::runPartAction(int64_t partId, const QString& action) {
  MotorStore& s = store();
  const Part* part = s.parts().byId(partId);
  if (!part) return;
  if (action == QLatin1String("receive")) {
    sheet_ = openPartMoveForm(this, s, partId, "receipt");
  } else if (action == QLatin1String("sell")) {
    sheet_ = openPartMoveForm(this, s, partId, "sale");
  } else if (action == QLatin1String("edit")) {
    sheet_ = openPartForm(this, s, partId);
  } else if (action == QLatin1String("history")) {
    showRecordLog(this, s, "parts", part->uid);
  } else if (action == QLatin1String("delete")) {
    const QString name = qs(part->name);
    // With no confirm dialog from the platform, delete does nothing; after a yes, removePart's
    // result goes to offerUndo together with the message.
    const auto& ask = platformDialogs().confirm;
    if (ask && ask(this, t("Delete part?"),
                   name + QStringLiteral("\n") + t("Its stock movements and the lines that name it stay."), t("Cancel"),
                   t("Delete")))
      offerUndo(this, s, s.removePart(partId), t("Part deleted."));
  }
}

void PartsScreen::fill(QVBoxLayout* column) {
  const HudPalette& pal = colours();
  const std::vector<Part>& parts = store().parts().items();
  // The low-stock card uses the success colour when the count is zero and the danger colour
  // otherwise.
  const size_t low = lowStockCount(parts);
  const QColor lowColour = low == 0 ? pal.success : pal.danger;
  auto* grid = new ResponsiveGrid;
  grid->setObjectName(pieceName(QStringLiteral("stats")));
  const QList<StatCard*> stats = {
      new StatCard(t("Part types"), QString::number(parts.size()), QString(), hudIcon(QStringLiteral("gear")),
                   pal.accent),
      new StatCard(t("Stock value"), qs(moneyShort(stockValue(parts))), QString(), hudIcon(QStringLiteral("inventory")),
                   pal.gold),
      new StatCard(t("Low stock"), QString::number(low), QString(), hudIcon(QStringLiteral("warning")), lowColour,
                   lowColour),
  };
  for (int i = 0; i < stats.size(); ++i) {
    stats[i]->setObjectName(pieceName(QStringLiteral("stat.%1").arg(i)));
    grid->addCard(stats[i]);
  }
  column->addWidget(grid);

  // partsListOrder gives the display order as pointers; when the query is not blank, parts that
  // fail partMatches are dropped before any card is made.
  auto list = partsListOrder(parts);
  if (!query_.trimmed().isEmpty()) std::erase_if(list, [this](const Part* p) { return !partMatches(*p, query_); });
  // The empty state tells apart a store with no parts from a search with no hits.
  if (list.empty()) {
    auto* empty = new EmptyState(hudIcon(QStringLiteral("gear")),
                                 query_.trimmed().isEmpty() ? t("No parts in stock yet.") : t("Nothing matches."));
    empty->setObjectName(pieceName(QStringLiteral("empty")));
    column->addWidget(empty);
    return;
  }
  // Each card is also registered with addToList, which is what openPartMenu searches; its key is
  // the part's store revision.
  addRecordItems<Part>(
      column, list, kListGap, &MotorStore::parts,
      [this](const Part& part, int i) -> QWidget* {
        QWidget* card = buildCard(part, i);
        addToList(card);
        return card;
      },
      [this](const Part& part) { return CardKey{revisionOf(store().parts(), part.id)}; });
}

// Factory that returns a new Parts tab for the given context.
QWidget* createPartsScreen(ScreenContext& ctx) { return new PartsScreen(ctx); }

}  // namespace motors
