/*
 * Builds the enquiries screen and the form for enquiries taken by hand. fill() puts a "not linked"
 * card first when the website sync is off, then lead-source chips counted from enquiries and
 * appointments, then either an empty state or one card per enquiry, newest first. Each card comes
 * from enquiryCard() and is keyed by the revisions of its enquiry, part and vehicle plus a hash of
 * the shop name. refresh() runs one sync exchange at a time, guarded by refreshing_, and every
 * change reported by sync asks for a rebuild. Card actions find the enquiry again by id when they
 * run and write back through the store.
 */
#include "app/screens/enquiries_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

#include "app/i18n/i18n.h"
#include "app/platform/url_launcher.h"
#include "app/screens/care_pieces.h"
#include "app/screens/sale_form.h"
#include "app/screens/workshop_forms.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "weblink/motor_sync.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/empty_state.h"
#include "app/widgets/form_guards.h"
#include "app/widgets/form_sheet.h"
#include "app/widgets/message_bar.h"
#include "app/widgets/section_card.h"
#include "core/care/care.h"
#include "core/format/format.h"
#include "core/front_desk/front_desk.h"
#include "core/store/motor_store.h"
#include "core/records/field_checks.h"
#include "core/records/statuses.h"

namespace motors {

namespace {

// Pixel spacings: between cards, between lines inside a card, between action buttons and between
// lead chips, plus the avatar size on the not-linked card.
constexpr int kListGap = 12;
constexpr int kLineGap = 4;
constexpr int kActionGap = 8;
constexpr int kChipGap = 8;
constexpr int kAvatar = 40;

const HudPalette& colours() { return currentHudTheme().colors; }

// The statuses as the drop-down shows them.
[[maybe_unused]] const char* const kStatusTexts[] = {tr_noop("New"), tr_noop("Contacted"), tr_noop("Booked"),
                                                     tr_noop("Closed")};

// Returns the same label it was given, so a call can sit inside addWidget and set the object name
// and word wrap in one step.
QLabel* wrapped(QLabel* label, const QString& name) {
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

// Returns an empty string when no vehicle has this id, so the card shows a blank line instead of a
// title.
QString vehicleTitle(const MotorStore& s, int64_t id) {
  const Vehicle* v = s.vehicleById(id);
  return v ? qs(v->title()) : QString();
}

}  // namespace

// Stops at the first enquiry whose status maps to New and returns false for a store with no
// enquiries.
bool hasNewEnquiries(const MotorStore& store) {
  for (const Enquiry& e : store.enquiries())
    if (enquiryStatusOf(e.status) == EnquiryStatus::New) return true;
  return false;
}

FormSheet* openEnquiryForm(QWidget* screen, MotorStore& store) {
  auto* name = textField(t("Customer name"), QStringLiteral("enquiry.name"));
  auto* contact = textField(t("Contact"), QStringLiteral("enquiry.contact"));
  // The first choice carries id 0, so "No particular vehicle" is saved as vehicleId 0. Only
  // vehicles still in stock are offered after it.
  QList<std::pair<QString, QVariant>> vehicles{{t("No particular vehicle"), QVariant::fromValue<qlonglong>(0)}};
  for (const Vehicle& v : store.vehicles())
    if (v.inStock()) vehicles.append({qs(v.title()), QVariant::fromValue<qlonglong>(v.id)});
  auto* vehicle = choiceField(t("Vehicle"), QStringLiteral("enquiry.vehicle"), vehicles, 0);
  QList<std::pair<QString, QVariant>> sources;
  // Each lead source shows its translated label and carries its untranslated key, and the key is
  // what gets saved.
  for (const KeyLabel& k : leadSourceLabels) sources.append({t(std::string(k.label)), qs(std::string(k.key))});
  auto* source = choiceField(t("Lead source"), QStringLiteral("enquiry.source"), sources, 0);
  auto* message = multiLineField(t("Message"), QStringLiteral("enquiry.message"));
  const QList<FormField*> fields{name, contact, vehicle, source, message};
  const QList<QWidget*> rows(fields.begin(), fields.end());
  // The save callback holds the field pointers by value and the store by reference. It returns
  // false after putting an error under the name field, and true once the enquiry is added.
  return openFormSheet(screen, t("New enquiry"), rows, fields, [=, &store]() {
    Enquiry e;
    e.name = optionalText(name);
    e.contact = optionalText(contact);
    // Only name and contact are filled before the check, so checkEnquiry sees just those two.
    // Whatever problem it reports is shown under the name field.
    if (const FieldCheck problem = checkEnquiry(e)) {
      name->setError(t(problem->message.data()));
      return false;
    }
    e.vehicleId = vehicle->combo()->currentData().toLongLong();
    e.leadSrc = source->combo()->currentData().toString().toStdString();
    e.message = optionalText(message);
    // Enquiries entered here are always of kind "enquiry" with status "new", so hasNewEnquiries
    // reports true until their status is changed.
    e.kind = "enquiry";
    e.status = "new";
    store.addEnquiry(e);
    return true;
  });
}

// Adds a floating add button, a refresh icon in the header and an F5 shortcut, and rebuilds the
// list whenever sync reports a change.
EnquiriesScreen::EnquiriesScreen(ScreenContext& ctx, QWidget* parent)
    : ListScreen(ctx, QStringLiteral("enquiries"), parent), ctx_(ctx) {
  guardTheWheel();
  add_ = addFloatingButton(this, t("Add enquiry"), pieceName(QStringLiteral("add")));
  connect(add_, &QPushButton::clicked, this, [this] { openEnquiryForm(this, store()); });
  // Using add_ as the connection's context means the retitling stops once the button is destroyed.
  connect(&appLang(), &AppLang::changed, add_, [this] {
    add_->setText(t("Add enquiry"));
    add_->setAccessibleName(add_->text());
  });
  auto* bar = new QWidget(this);
  auto* line = new QHBoxLayout(bar);
  line->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding / 2, hud::kPanelPadding, 0);
  line->addStretch(1);
  auto* refreshButton = iconButton(QStringLiteral("cloud_sync"), t("Refresh (F5)"), pieceName(QStringLiteral("refresh")), bar);
  connect(refreshButton, &QPushButton::clicked, this, &EnquiriesScreen::refresh);
  line->addWidget(refreshButton);
  header()->addWidget(bar);
  auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
  // F5 fires only while focus is inside this screen, so F5 pressed on another screen is not taken
  // by this one.
  f5->setContext(Qt::WidgetWithChildrenShortcut);
  connect(f5, &QShortcut::activated, this, &EnquiriesScreen::refresh);
  connect(&ctx.app.sync(), &MotorSync::changed, this, &EnquiriesScreen::requestRebuild);
}

// Does nothing when sync is not linked or when an exchange is already running. refreshing_ stays
// true until the sync callback runs.
void EnquiriesScreen::refresh() {
  MotorSync& sync = ctx_.app.sync();
  if (!sync.linked() || refreshing_) return;
  refreshing_ = true;
  // If the screen is destroyed before sync answers, self becomes null and the callback returns
  // without touching it.
  QPointer<EnquiriesScreen> self(this);
  sync.sync(false, [self](const SyncResult& r) {
    if (!self) return;
    self->refreshing_ = false;
    // Only a failed exchange shows a message, and it shows the translated text of the sync result.
    if (!r.ok) MessageBar::show(self, t(r.message));
  });
}

void EnquiriesScreen::fill(QVBoxLayout* column) {
  const MotorStore& s = store();
  // The not-linked card goes above the list rather than replacing it, so enquiries already in the
  // store still appear under it.
  if (!ctx_.app.sync().linked()) {
    auto* card = new ListCard;
    card->setObjectName(pieceName(QStringLiteral("notLinked")));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
    row->setSpacing(12);
    row->addWidget(new IconAvatar(hudIcon(QStringLiteral("cloud_off")), colours().accent, kAvatar, card), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* first = textLabel(t("Enquiries come from your online showroom on the website."), hud::kBodySize,
                            hud::kWeightSemiBold, false, card);
    auto* second = textLabel(t("Link the app with your website first (menu → Website link)."), hud::kSmallSize,
                             QFont::Normal, true, card);
    texts->addWidget(wrapped(first, QStringLiteral("title")));
    texts->addWidget(wrapped(second, QStringLiteral("subtitle")));
    row->addLayout(texts, 1);
    card->setAccessibleName(first->text() + QStringLiteral(" ") + second->text());
    addToList(card);
    column->addWidget(card);
  }

  // The counts cover both enquiries and appointments. When nothing is counted, the whole "Lead
  // sources" section is left out.
  const std::vector<LeadCount> counts = leadSourceCounts(s.enquiries().items(), s.appointments().items());
  if (!counts.empty()) {
    auto* chips = new QWidget;
    auto* flow = new QHBoxLayout(chips);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(kChipGap);
    for (const LeadCount& c : counts) {
      auto* chip = new StatusBadge(t(labelOf(leadSourceLabels, c.source)) + QStringLiteral(": ") +
                                       QString::number(c.count),
                                   colours().accent, chips);
      // Each chip is named "lead." followed by its source key, so a given source's chip can be
      // found by name.
      chip->setObjectName(QStringLiteral("lead.") + qs(c.source));
      flow->addWidget(chip);
    }
    flow->addStretch(1);
    auto* section = new SectionCard(t("Lead sources"), hudIcon(QStringLiteral("trend_up")), chips);
    section->setObjectName(pieceName(QStringLiteral("leads")));
    column->addWidget(section);
  }

  const std::vector<const Enquiry*> newest = enquiriesNewestFirst(s.enquiries().items());
  // With no enquiries, the empty state ends fill() early. The lead chips added above can still be
  // shown, because they also count appointments.
  if (newest.empty()) {
    auto* empty = new EmptyState(hudIcon(QStringLiteral("inbox")), t("No enquiries yet."));
    empty->setObjectName(pieceName(QStringLiteral("empty")));
    column->addWidget(empty);
    return;
  }
  // A card shows its enquiry, the part or vehicle it names and the shop's name.
  const uint64_t shopKey = qHash(qs(s.shopName()));
  addRecordItems<Enquiry>(
      column, newest, kListGap, &MotorStore::enquiries, [this](const Enquiry& e, int i) { return enquiryCard(e, i); },
      [this, shopKey](const Enquiry& e) {
        // The key combines the enquiry's revision, its part's revision (0 when it has no part),
        // its vehicle's revision and the shop-name hash. Editing any of these, or renaming the
        // shop, gives the card a different key.
        return CardKey{revisionOf(store().enquiries(), e.id), e.partId ? revisionOf(store().parts(), *e.partId) : 0, revisionOf(store().vehicles(), e.vehicleId),
                       shopKey};
      });
}

// Builds one card: the title row with a status drop-down, then the part or vehicle line with an
// optional sell button, the message, the deposit, the date and lead source, and finally call and
// WhatsApp buttons when there is a contact.
QWidget* EnquiriesScreen::enquiryCard(const Enquiry& e, int index) {
  const MotorStore& s = store();
  auto* card = new ListCard;
  card->setObjectName(pieceName(QStringLiteral("card.%1").arg(index)));
  card->setProperty("enquiryId", QVariant::fromValue<qlonglong>(e.id));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
  column->setSpacing(kLineGap);

  QString head;
  // The kinds "booking" and "part_order" get their own icon and word. Any other kind is shown as a
  // plain enquiry.
  if (e.kind == "booking")
    head = QStringLiteral("📌 ") + t("Booking");
  else if (e.kind == "part_order")
    head = QStringLiteral("🛒 ") + t("Part order");
  else
    head = QStringLiteral("📨 ") + t("Enquiry");
  // A missing or empty name is shown as a dash.
  head += QStringLiteral(" · ") + (e.name && !e.name->empty() ? qs(*e.name) : QStringLiteral("—"));
  auto* top = new QHBoxLayout;
  auto* title = textLabel(head, hud::kBodySize, hud::kWeightBold, false, card);
  top->addWidget(wrapped(title, QStringLiteral("title")), 1);
  auto* status = new QComboBox(card);
  status->setObjectName(QStringLiteral("status"));
  // Scrolling the list over a card never changes its status.
  status->setFocusPolicy(Qt::StrongFocus);
  status->setAccessibleName(t("Status"));
  // Each item carries the raw status string as its data and shows its translated, capitalised
  // form.
  for (std::string_view st : enquiryStatuses)
    status->addItem(t(capWord(st)), QString::fromUtf8(st.data(), static_cast<int>(st.size())));
  // findData returns -1 when the shown status is not among enquiryStatuses, and std::max turns
  // that into the first item.
  status->setCurrentIndex(std::max(0, status->findData(qs(enquiryStatusShown(e)))));
  const int64_t id = e.id;
  // activated fires only on a user's pick, not on the setCurrentIndex above, so building the card
  // writes nothing. The enquiry is looked up by id at pick time, and a removed enquiry is left
  // alone.
  connect(status, &QComboBox::activated, this, [this, id, status](int i) {
    const Enquiry* current = store().enquiries().byId(id);
    if (current) store().setEnquiryStatus(*current, status->itemData(i).toString().toStdString());
  });
  top->addWidget(status, 0, Qt::AlignTop);
  column->addLayout(top);

  if (e.kind == "part_order") {
    // If the part is gone or the order names none, the line shows an empty name before the
    // quantity.
    const Part* part = e.partId ? s.parts().byId(*e.partId) : nullptr;
    auto* what = textLabel(QStringLiteral("🔧 ") + (part ? qs(part->name) : QString()) + QStringLiteral(" × ") +
                               qs(num0(e.qty)),
                           hud::kBodySize, QFont::Normal, false, card);
    column->addWidget(wrapped(what, QStringLiteral("part")));
    // Closed part orders get no sell button. When sellPartOrder refuses the sale, a message bar
    // explains why.
    if (enquiryStatusOf(e.status) != EnquiryStatus::Closed) {
      auto* sell = cardButton(t("Sell at counter"), QStringLiteral("sell"), "outlined", card);
      connect(sell, &QPushButton::clicked, this, [this, id] {
        if (!store().sellPartOrder(id))
          MessageBar::show(this, t("This order cannot be sold: its part is gone or it is closed already."));
      });
      auto* line = new QHBoxLayout;
      line->addWidget(sell);
      line->addStretch(1);
      column->addLayout(line);
    }
  } else {
    auto* vehicle = textLabel(vehicleTitle(s, e.vehicleId), hud::kSmallSize, QFont::Normal, true, card);
    column->addWidget(wrapped(vehicle, QStringLiteral("vehicle")));
    // A vehicle still in stock can be sold to the enquirer from here.
    const Vehicle* v = s.vehicleById(e.vehicleId);
    // A sell button appears only when the vehicle exists, is still in stock and the enquiry is not
    // closed. It opens the sale form for that vehicle.
    if (v && v->inStock() && enquiryStatusOf(e.status) != EnquiryStatus::Closed) {
      auto* sell = cardButton(t("Sell at counter"), QStringLiteral("sell"), "outlined", card);
      const int64_t vehicleId = e.vehicleId;
      connect(sell, &QPushButton::clicked, this, [this, vehicleId] { showSaleForm(ctx_, this, vehicleId); });
      auto* line = new QHBoxLayout;
      line->addWidget(sell);
      line->addStretch(1);
      column->addLayout(line);
    }
  }
  if (e.message && !e.message->empty()) {
    auto* message = textLabel(qs(*e.message), hud::kBodySize, QFont::Normal, false, card);
    column->addWidget(wrapped(message, QStringLiteral("message")));
  }
  // The deposit line appears only for an amount above zero. It is coloured success when paid and
  // warning when not.
  if (e.depositAmount > 0) {
    auto* deposit = textLabel(t("Deposit") + QStringLiteral(": ") + qs(money(e.depositAmount)) + QStringLiteral(" ") +
                                  (e.depositPaid ? QStringLiteral("✓ ") + t("paid") : QStringLiteral("· ") + t("not paid")),
                              hud::kBodySize, hud::kWeightSemiBold, false, card);
    setTextColour(deposit, e.depositPaid ? colours().success : colours().warning);
    column->addWidget(wrapped(deposit, QStringLiteral("deposit")));
  }
  // An enquiry with no lead source is shown as "direct".
  auto* meta = textLabel(qs(dateShort(e.createdAt)) + QStringLiteral(" · ") +
                             t(labelOf(leadSourceLabels, e.leadSrc.value_or("direct"))),
                         hud::kSmallSize, QFont::Normal, true, card);
  column->addWidget(wrapped(meta, QStringLiteral("meta")));

  // The call and WhatsApp buttons appear only for a stored, non-empty contact. The call button
  // opens a tel: URL built from the contact exactly as typed.
  const QString contact = e.contact ? qs(*e.contact) : QString();
  if (!contact.isEmpty()) {
    auto* actions = new QHBoxLayout;
    actions->setSpacing(kActionGap);
    auto* call = cardButton(contact, QStringLiteral("call"), "outlined", card);
    call->setIcon(QIcon(tintedIcon(hudIcon(QStringLiteral("phone")), hud::kSmallIcon, colours().primary,
                                   call->devicePixelRatioF())));
    connect(call, &QPushButton::clicked, this, [contact] { openExternalUrl(QUrl(QStringLiteral("tel:") + contact)); });
    actions->addWidget(call);
    auto* chat = cardButton(t("WhatsApp"), QStringLiteral("whatsapp"), "", card);
    // The chat text is built when the button is clicked, from the current record, the vehicles and
    // the shop name. An empty link opens nothing, and the link is parsed in strict mode.
    connect(chat, &QPushButton::clicked, this, [this, id] {
      const Enquiry* current = store().enquiries().byId(id);
      if (!current || !current->contact) return;
      const std::string text =
          enquiryChatText(*current, store().vehicles().items(), store().shopName(), translateUtf8);
      const std::string link = waLink(*current->contact, text);
      if (!link.empty()) openExternalUrl(QUrl::fromEncoded(QByteArray::fromStdString(link), QUrl::StrictMode));
    });
    actions->addWidget(chat);
    actions->addStretch(1);
    column->addLayout(actions);
  }
  card->setAccessibleName(title->text());
  addToList(card);
  return card;
}

QWidget* createEnquiriesScreen(ScreenContext& ctx) { return new EnquiriesScreen(ctx); }

}  // namespace motors
