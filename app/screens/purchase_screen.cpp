/*
 * Lists purchase orders as cards, under a panel that drafts orders for parts below their reorder
 * level. fill builds the panel from the low-stock count, then builds one card per order in the
 * order purchaseListOrder gives. Each card is keyed by the revisions of its order, its vendor and
 * its lines. A card's menu entries come from poMenuEntries, based on the order's status, and the
 * choices go to runPOAction. Every change goes through the store: new orders and lines open sheets
 * from po_forms, removals go through offerUndo, and receiving or deleting a received order asks
 * first.
 */
#include "app/screens/purchase_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/i18n/i18n.h"
#include "app/papers/paper_print.h"
#include "app/platform/dialogs.h"
#include "app/screens/po_forms.h"
#include "app/screens/undo_offer.h"
#include "app/screens/workshop_forms.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_panel.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/decor.h"
#include "app/widgets/empty_state.h"
#include "app/widgets/message_bar.h"
#include "core/figures/accounts.h"
#include "core/figures/paise.h"
#include "core/format/format.h"
#include "core/store/motor_store.h"
#include "core/workshop/buying.h"
#include "core/workshop/workshop_rules.h"

namespace motors {

namespace {

constexpr int kListGap = 12;
constexpr int kCardGap = 10;
constexpr int kLineGap = 8;
constexpr int kAutoIcon = 24;
constexpr int kBadgeGap = 8;
constexpr int kRemoveButton = 24;

const HudPalette& colours() { return currentHudTheme().colors; }

// Received, sent and cancelled orders get the success, warning and danger colours; any other
// status is muted.
QColor statusColour(const std::string& status) {
  const HudPalette& pal = colours();
  switch (poStatusOf(status)) {
    case POStatus::Received: return pal.success;
    case POStatus::Sent: return pal.warning;
    case POStatus::Cancelled: return pal.danger;
    default: return pal.muted;
  }
}

}  // namespace

QWidget* PurchaseScreen::buildAutoPanel(size_t low) {
  const HudPalette& pal = colours();
  // The panel takes the success colour only when no part is low.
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
  QString line = t("All parts are above reorder level.");
  // The text has three forms: no part low, exactly one part low, or the count put in place of {n}.
  if (low == 1)
    line = t("1 part below reorder — generate a draft PO by vendor");
  else if (low > 1)
    line = t("{n} parts below reorder — generate draft POs by vendor").replace(QStringLiteral("{n}"), qs(num0(low)));
  auto* text = textLabel(line, hud::kSmallSize, QFont::Normal, true, panel);
  text->setObjectName(QStringLiteral("text"));
  text->setWordWrap(true);
  texts->addWidget(text);
  row->addLayout(texts, 1);
  auto* generateButton = new QPushButton(t("Generate"), panel);
  generateButton->setObjectName(QStringLiteral("generate"));
  generateButton->setAccessibleName(t("Generate"));
  // Nothing to draft while every part is above its reorder level.
  generateButton->setEnabled(low > 0);
  connect(generateButton, &QPushButton::clicked, this, &PurchaseScreen::generate);
  row->addWidget(generateButton, 0, Qt::AlignVCenter);
  return panel;
}

QWidget* PurchaseScreen::buildCard(const PurchaseOrder& po, int index) {
  const MotorStore& store = this->store();
  const HudPalette& pal = colours();
  const QString name = pieceName(QStringLiteral("card.%1").arg(index));
  const int64_t poId = po.id;
  const bool editable = poLinesEditable(po.status);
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
  // When the stored number is missing or empty, a number made from the id is shown instead.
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
  // The subtitle reads vendor · date, with a placeholder when the store gives an empty vendor
  // name.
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
  // The entries callback looks the order up by id each time it runs, so the entries follow the
  // order's status at that moment and not the status this card was built with.
  head->addWidget(addCardMenu(
                     card, [this, poId] { return poMenuEntries(poId); },
                     [this, poId](const QString& action) { runPOAction(poId, action); }), 0, Qt::AlignTop);
  column->addLayout(head);
  card->setAccessibleName(number);

  const std::vector<POLine> lines = store.linesForPO(po.id);
  if (lines.empty()) {
    auto* none = textLabel(t("No items — add line items."), hud::kSmallSize, QFont::Normal, true, card);
    none->setObjectName(QStringLiteral("noLines"));
    column->addWidget(none);
  }
  // Widget names use the line's position, such as line.0.amount. The remove button holds the
  // line's id instead, so it removes that line whatever its position.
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
    // The amount comes from lineAmount on the line's quantity and rate, and is formatted as money.
    auto* amount = textLabel(qs(money(lineAmount(line.qty, line.rate))), hud::kSmallSize, hud::kWeightBold, false, card);
    amount->setObjectName(QStringLiteral("line.%1.amount").arg(i));
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(amount);
    // Lines come off only while the order is still being put together.
    if (editable) {
      auto* remove = new QToolButton(card);
      remove->setObjectName(QStringLiteral("line.%1.remove").arg(i));
      remove->setText(QStringLiteral("×"));
      remove->setToolTip(t("Remove line"));
      remove->setAccessibleName(t("Remove line") + QStringLiteral(": ") + qs(line.name));
      remove->setAutoRaise(true);
      remove->setFixedSize(kRemoveButton, kRemoveButton);
      remove->setCursor(Qt::PointingHandCursor);
      const int64_t lineId = line.id;
      connect(remove, &QToolButton::clicked, this, [this, lineId] {
        // The result of removePOLine is handed to offerUndo together with the message.
        offerUndo(this, this->store(), this->store().removePOLine(lineId), t("Line removed."));
      });
      row->addWidget(remove);
    }
    column->addLayout(row);
  }

  column->addWidget(divider(card));
  auto* total = new QGridLayout;
  total->setColumnStretch(0, 1);
  // The total row uses the store's poTotal for the whole order, not a sum of the amounts shown
  // above.
  addAmountRow(total, t("Total"), qs(money(store.poTotal(po))), true, std::nullopt, QStringLiteral("total"));
  column->addLayout(total);
  return card;
}

PurchaseScreen::PurchaseScreen(ScreenContext& ctx, QWidget* parent)
    : ListScreen(ctx, QStringLiteral("purchase"), parent) {
  add_ = addFloatingButton(this, t("New PO"), pieceName(QStringLiteral("add")));
  // sheet_ holds the sheet opened most recently.
  connect(add_, &QPushButton::clicked, this, [this] { sheet_ = openNewPOForm(this, store()); });
  // Using add_ as the receiver ties the connection to the button's lifetime; the text is
  // translated again whenever the language changes.
  connect(&appLang(), &AppLang::changed, add_, [this] {
    add_->setText(t("New PO"));
    add_->setAccessibleName(add_->text());
  });
}

void PurchaseScreen::generate() {
  const int created = store().generateAutoPO();
  // Exactly 1 gets the singular message; any other count, 0 included, gets {n} replaced.
  showMessage(this, created == 1 ? t("Created 1 draft PO from low stock.")
                                  : t("Created {n} draft POs from low stock.")
                                        .replace(QStringLiteral("{n}"), qs(num0(created))));
}

QList<MenuEntry> PurchaseScreen::poMenuEntries(int64_t poId) const {
  const PurchaseOrder* po = store().purchaseOrders().byId(poId);
  if (!po) return {};
  QList<MenuEntry> entries;
  // The line, send, receive and cancel entries each depend on the status. Print and Delete are
  // offered for every existing order. The keys are the action strings that runPOAction matches.
  if (poLinesEditable(po->status)) entries.append({QStringLiteral("line"), t("Add line item")});
  if (poCanSend(po->status)) entries.append({QStringLiteral("send"), t("Mark sent")});
  if (poCanReceive(po->status)) entries.append({QStringLiteral("receive"), t("Receive → add to stock")});
  if (poCanCancel(po->status)) entries.append({QStringLiteral("cancel"), t("Cancel")});
  entries.append({QStringLiteral("print"), QStringLiteral("🖨️ ") + t("Print")});
  entries.append({QStringLiteral("delete"), t("Delete")});
  return entries;
}

QMenu* PurchaseScreen::openPOMenu(int64_t poId, const QPoint& pos) {
  // The card is found through the poId property set in buildCard. An order that has no card on
  // screen gives null.
  for (QWidget* item : listItems())
    if (item->property("poId").toLongLong() == poId) return openCardMenu(item, pos);
  return nullptr;
}

void PurchaseScreen::runPOAction(int64_t poId, const QString& action) {
  MotorStore& s = store();
  const PurchaseOrder* po = s.purchaseOrders().byId(poId);
  // The order may be gone by the time a menu choice arrives, and then nothing happens.
  if (!po) return;
  if (action == QLatin1String("line")) {
    sheet_ = openPOLineForm(this, s, poId);
  } else if (action == QLatin1String("send") || action == QLatin1String("cancel")) {
    // The status is changed on a copy, which the store then saves.
    PurchaseOrder changed = *po;
    changed.status = action == QLatin1String("send") ? "sent" : "cancelled";
    s.savePO(changed);
  } else if (action == QLatin1String("receive")) {
    const auto& ask = platformDialogs().confirm;
    // When no confirm dialog is registered, or the user declines, nothing is received.
    if (!ask || !ask(this, t("Receive order?"), t("This adds each line item quantity to your parts stock."),
                     t("Cancel"), t("Receive")))
      return;
    // The store refuses an order received or cancelled meanwhile, so stock is added once.
    if (!s.receivePO(poId)) showMessage(this, t("This order can no longer be received."));
  } else if (action == QLatin1String("print")) {
    printPaper(this, s, PaperKind::PurchaseOrder, poId);
  } else if (action == QLatin1String("delete")) {
    const QString number = qs(po->poNo ? *po->poNo : poNumber(po->id));
    // A received order brought stock in: say what goes and what stays first.
    if (poStatusOf(po->status) == POStatus::Received) {
      const auto& ask = platformDialogs().confirm;
      if (!ask || !ask(this, t("Delete purchase order?"),
                       t("{po} was received: its line items go with it; the stock it brought in stays.")
                           .replace(QStringLiteral("{po}"), number),
                       t("Cancel"), t("Delete")))
        return;
    }
    offerUndo(this, s, s.removePO(poId), t("Purchase order {po} deleted.").replace(QStringLiteral("{po}"), number));
  }
}

void PurchaseScreen::fill(QVBoxLayout* column) {
  const MotorStore& s = store();
  // The panel comes first and is built from how many parts are low on stock.
  QWidget* panel = buildAutoPanel(lowStockCount(s.parts().items()));
  panel->setObjectName(pieceName(QStringLiteral("auto")));
  column->addWidget(panel);

  const auto orders = purchaseListOrder(s.purchaseOrders().items());
  // With no orders, the panel stays and an empty state follows it.
  if (orders.empty()) {
    auto* empty = new EmptyState(hudIcon(QStringLiteral("cart")), t("No purchase orders yet."));
    empty->setObjectName(pieceName(QStringLiteral("empty")));
    column->addWidget(empty);
    return;
  }
  addRecordItems<PurchaseOrder>(
      column, orders, kListGap, &MotorStore::purchaseOrders,
      [this](const PurchaseOrder& po, int i) -> QWidget* {
        QWidget* card = buildCard(po, i);
        addToList(card);
        return card;
      },
      [this](const PurchaseOrder& po) {
        // The order, its vendor's name and each of its lines.
        const MotorStore& s = store();
        // The key starts with the order's revision and its vendor's revision, which is 0 when
        // there is no vendor.
        CardKey key{revisionOf(s.purchaseOrders(), po.id), po.vendorId ? revisionOf(s.vendors(), *po.vendorId) : 0};
        const RecordList<POLine>& lines = s.poLines();
        for (size_t i = 0; i < lines.size(); ++i)
          if (lines[i].poId == po.id) key.push_back(lines.revision(i));
        return key;
      });
}

// The screen is created without a parent.
QWidget* createPurchaseScreen(ScreenContext& ctx) { return new PurchaseScreen(ctx); }

}  // namespace motors
