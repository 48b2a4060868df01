/*
 * Shows the parts suppliers as cards, each with its name, phone, address and parts count and an
 * edit/delete menu, plus a floating "Add vendor" button. fill builds the cards through
 * addRecordItems, giving each a key made of the vendor's revision and parts count. The menu on
 * each card reaches vendorMenuEntries and runVendorAction by vendor id only, so a card never holds
 * the record itself. The form sheet opened last is kept weakly in sheet_ for lastSheet.
 */
#include "app/screens/vendors_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "app/i18n/i18n.h"
#include "app/screens/vendor_form.h"
#include "app/screens/workshop_forms.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/empty_state.h"
#include "core/store/motor_store.h"
#include "core/workshop/buying.h"

namespace motors {

namespace {

constexpr int kAvatar = 40;
constexpr int kListGap = 12;
constexpr int kCardGap = 12;

}  // namespace

VendorsScreen::VendorsScreen(ScreenContext& ctx, QWidget* parent)
    : ListScreen(ctx, QStringLiteral("vendors"), parent) {
  add_ = addFloatingButton(this, t("Add vendor"), pieceName(QStringLiteral("add")));
  // sheet_ is a QPointer, so lastSheet returns null once that sheet is destroyed.
  connect(add_, &QPushButton::clicked, this, [this] { sheet_ = openVendorForm(this, store(), std::nullopt); });
  // With add_ as the receiver, the connection ends with the button; the accessible name is set
  // again so it follows the new text.
  connect(&appLang(), &AppLang::changed, add_, [this] {
    add_->setText(t("Add vendor"));
    add_->setAccessibleName(add_->text());
  });
}

QList<MenuEntry> VendorsScreen::vendorMenuEntries(int64_t vendorId) const {
  // A vendor deleted since its card was built gets an empty menu.
  if (!store().vendors().byId(vendorId)) return {};
  const QList<MenuEntry> entries{{QStringLiteral("edit"), t("Edit")}, {QStringLiteral("delete"), t("Delete")}};
  return entries;
}

QMenu* VendorsScreen::openVendorMenu(int64_t vendorId, const QPoint& pos) {
  // Cards are matched by the vendorId property set in fill; null when no shown card carries that
  // id.
  for (QWidget* item : listItems())
    if (item->property("vendorId").toLongLong() == vendorId) return openCardMenu(item, pos);
  return nullptr;
}

void VendorsScreen::runVendorAction(int64_t vendorId, const QString& action) {
  // Unknown ids and unknown action strings do nothing.
  if (!store().vendors().byId(vendorId)) return;
  if (action == QLatin1String("edit")) {
    sheet_ = openVendorForm(this, store(), vendorId);
  } else if (action == QLatin1String("delete")) {
    // Its parts lose their preferred vendor; its orders stay and show none.
    store().deleteVendor(vendorId);
  }
}

void VendorsScreen::fill(QVBoxLayout* column) {
  const MotorStore& s = store();
  const auto vendors = vendorsListOrder(s.vendors().items());
  // With no vendors the column gets the empty-state message instead of any cards.
  if (vendors.empty()) {
    column->addStretch(1);
    auto* empty = new EmptyState(hudIcon(QStringLiteral("storefront")), t("No vendors yet. Add your parts suppliers."));
    empty->setObjectName(pieceName(QStringLiteral("empty")));
    column->addWidget(empty);
    return;
  }
  addRecordItems<Vendor>(column, vendors, kListGap, &MotorStore::vendors, [this](const Vendor& vendor, int i) -> QWidget* {
    const MotorStore& s = store();
    const QColor accent = currentHudTheme().colors.accent;
    auto* card = new ListCard;
    card->setObjectName(pieceName(QStringLiteral("card.%1").arg(i)));
    card->setProperty("vendorId", QVariant::fromValue<qlonglong>(vendor.id));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
    row->setSpacing(kCardGap);
    row->addWidget(new IconAvatar(hudIcon(QStringLiteral("storefront")), accent, kAvatar, card), 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = textLabel(qs(vendor.name), hud::kBodySize, hud::kWeightHeavy, false, card);
    title->setObjectName(QStringLiteral("title"));
    title->setWordWrap(true);
    texts->addWidget(title);
    QStringList pieces;
    if (vendor.phone && !vendor.phone->empty()) pieces.append(qs(*vendor.phone));
    if (vendor.address && !vendor.address->empty()) pieces.append(qs(*vendor.address));
    // Phone and address appear only when set and non-empty, but the parts count always does, even
    // 0, e.g. "98765 · Main Rd · 3 parts" or just "0 parts".
    pieces.append(QString::number(s.partsForVendor(vendor.id)) + QLatin1Char(' ') + t("parts"));
    auto* subtitle = textLabel(pieces.join(QStringLiteral("  ·  ")), hud::kSmallSize, QFont::Normal, true, card);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    // The lambdas below capture the id by value, not the vendor reference, so they stay usable
    // after this builder returns.
    const int64_t vendorId = vendor.id;
    row->addWidget(addCardMenu(
                     card, [this, vendorId] { return vendorMenuEntries(vendorId); },
                     [this, vendorId](const QString& action) { runVendorAction(vendorId, action); }), 0,
                   Qt::AlignTop);
    card->setAccessibleName(qs(vendor.name));

    addToList(card);
    return card;
  }, [this](const Vendor& vendor) {
    // The key pairs the vendor's revision with its parts count, so either change gives a new key,
    // e.g. a part moved to this vendor changes the count while the vendor record stays untouched.
    return CardKey{revisionOf(store().vendors(), vendor.id), store().partsForVendor(vendor.id)};
  });
}

QWidget* createVendorsScreen(ScreenContext& ctx) { return new VendorsScreen(ctx); }

}  // namespace motors
