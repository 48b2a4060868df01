/*
 * Puts together the customer-care page: three list screens in a stacked widget, switched by filter
 * chips. The due list turns dueItems into rows held by vehicle id, so cards built later fetch the
 * current record. Its per-card keys decide when a card must be rebuilt. The vehicle list filters
 * by a lower-cased search and sorts by name. The reminder list shows the reminders last stored
 * first. The page counts due items into its first chip on every store change, and its floating
 * button opens the add form.
 */
#include "app/screens/care_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "app/i18n/i18n.h"
#include "app/platform/url_launcher.h"
#include "app/screens/care_form.h"
#include "app/screens/care_pieces.h"
#include "app/screens/history_sheet.h"
#include "app/screens/trip_forms.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app/shell/store_model.h"
#include "weblink/motor_sync.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/empty_state.h"
#include "app/widgets/message_bar.h"
#include "core/care/care.h"
#include "core/format/format.h"
#include "core/store/motor_store.h"
#include "core/records/statuses.h"
#include "core/trips/authorisation.h"

namespace motors {

namespace {

constexpr int kListGap = 12;
constexpr int kLineGap = 4;
constexpr int kActionGap = 8;
constexpr int kAvatar = 40;

// Read on each call, so the colours follow the theme current when a card is built.
const HudPalette& colours() { return currentHudTheme().colors; }

// An absent string becomes an empty QString.
QString opt(const std::optional<std::string>& s) { return s ? qs(*s) : QString(); }

}  // namespace

// One due date as the list keeps it: cards are built as the list scrolls,
// also after store changes, so the customer vehicle is held by id.
struct CareDueList::DueRow {
  // Only the id is kept; the vehicle itself is looked up again each time a card is built or a
  // button is pressed.
  int64_t careId = 0;
  std::string what;
  LocalDateTime due;
  int64_t days = 0;
  std::optional<Reminder> lastReminder;
};

namespace {

// Identifies one due date of one vehicle in smsInFlight_. For example "12|insurance|" followed by
// the due date string.
QString dueKey(const CareDueList::DueRow& item) {
  return QStringLiteral("%1|%2|%3").arg(item.careId).arg(qs(item.what)).arg(qs(item.due.dateString()));
}

// Under 0 days is overdue and shows as danger. 0 to 7 days shows as warning, so 7 is warning and 8
// is accent.
QColor dueColour(int64_t days) {
  if (days < 0) return colours().danger;
  if (days <= 7) return colours().warning;
  return colours().accent;
}

QLabel* wrapped(QLabel* label, const QString& name) {
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

}  // namespace

// ---- falling due ----

CareDueList::CareDueList(ScreenContext& ctx, QWidget* parent)
    : ListScreen(ctx, QStringLiteral("care.due"), parent), ctx_(ctx) {
  // The SMS button follows the link state.
  connect(&ctx.app.sync(), &MotorSync::changed, this, [this] {
    // While any SMS is pending, a change in the link state rebuilds the list so the SMS buttons
    // follow it.
    if (!smsInFlight_.isEmpty()) requestRebuild();
  });
}

void CareDueList::fill(QVBoxLayout* column) {
  const MotorStore& s = store();
  auto items = std::make_shared<std::vector<DueRow>>();
  // The rows are copied out of the store once per fill. They sit in a shared vector because both
  // item callbacks keep using them after fill returns.
  for (const DueItem& d : dueItems(s.cares().items(), s.reminders().items(), LocalDateTime::now()))
    items->push_back({d.care->id, std::string(d.what), d.due, d.days,
                      d.lastReminder ? std::optional<Reminder>(*d.lastReminder) : std::nullopt});
  auto* intro = textLabel(
      t("WhatsApp opens your own WhatsApp with the message ready. SMS waits in the Outbox until you approve it."),
      hud::kSmallSize, QFont::Normal, true);
  column->addWidget(wrapped(intro, pieceName(QStringLiteral("intro"))));
  // The shop's own paper falls due too: the dealer's authorisation.
  if (auto r = authReminder(s.authValidTill(), LocalDateTime::now())) {
    auto* lapse = textLabel(authReminderText(*r), hud::kBodySize, QFont::DemiBold, false);
    lapse->setAccessibleName(lapse->text());
    column->addWidget(wrapped(lapse, pieceName(QStringLiteral("authorisation"))));
  }
  // With nothing due, only the intro and any authorisation notice show above the empty state.
  if (items->empty()) {
    auto* empty = new EmptyState(hudIcon(QStringLiteral("check_circle")), t("Nothing falls due in the next 30 days."));
    empty->setObjectName(pieceName(QStringLiteral("empty")));
    column->addWidget(empty);
    return;
  }
  // A card shows its customer vehicle, the reminder sent, the shop's name,
  // phone and booking link and whether its SMS is under way.
  const uint64_t shopKey = qHash(qs(s.shopName()) + QChar(0x1f) + qs(s.shopPhone()) + QChar(0x1f) +
                                 ctx_.app.sync().bookLink());
  addItems(
      column, static_cast<int>(items->size()), kListGap,
      [this, items](int i) -> QWidget* {
        const DueRow& item = (*items)[static_cast<size_t>(i)];
        const CareVehicle* c = store().cares().byId(item.careId);
        // A null result skips this row; its vehicle was deleted after the rows were collected.
        if (!c) return nullptr;  // deleted since
        return dueCard(item, *c, i);
      },
      [this, items, shopKey](int i) -> CardKey {
        const DueRow& item = (*items)[static_cast<size_t>(i)];
        // A card is rebuilt when any part of this key changes: the vehicle's revision, the kind,
        // the due day, the day count, the last reminder, whether its SMS is pending, or the shop
        // details.
        return {static_cast<uint64_t>(item.careId), revisionOf(store().cares(), item.careId),
                qHash(qs(item.what)), static_cast<uint64_t>(item.due.dayNumber()),
                static_cast<uint64_t>(item.days),
                item.lastReminder ? static_cast<uint64_t>(item.lastReminder->id) : 0,
                smsInFlight_.contains(dueKey(item)) ? 1u : 0u, shopKey};
      });
}

QWidget* CareDueList::dueCard(const DueRow& item, const CareVehicle& c, int index) {
  const MotorStore& s = store();
  auto* card = new ListCard;
  card->setObjectName(pieceName(QStringLiteral("card.%1").arg(index)));
  // The care id and the kind are kept as properties on the card as well as in its object name.
  card->setProperty("careId", QVariant::fromValue<qlonglong>(c.id));
  card->setProperty("what", qs(item.what));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
  column->setSpacing(kLineGap);

  const QString who = c.customerName && !c.customerName->empty() ? qs(*c.customerName) : QStringLiteral("—");
  auto* title = textLabel(who + QStringLiteral(" · ") + opt(c.vehicleDesc) + QStringLiteral(" ") + opt(c.regNo),
                          hud::kBodySize, hud::kWeightBold, false, card);
  column->addWidget(wrapped(title, QStringLiteral("title")));

  auto* when = textLabel(careKindText(item.what) + QStringLiteral(": ") + qs(dateShort(item.due)) +
                             QStringLiteral(" (") + dueWhenText(item.days) + QStringLiteral(")"),
                         hud::kBodySize, hud::kWeightSemiBold, false, card);
  setTextColour(when, dueColour(item.days));
  column->addWidget(wrapped(when, QStringLiteral("when")));

  if (item.lastReminder) {
    auto* reminded = textLabel(QStringLiteral("✓ ") + t("Reminded") + QStringLiteral(" ") +
                                   qs(dateShort(item.lastReminder->onDate)) + QStringLiteral(" (") +
                                   t(item.lastReminder->channel) + QStringLiteral(")"),
                               hud::kSmallSize, QFont::Normal, false, card);
    setTextColour(reminded, colours().success);
    column->addWidget(wrapped(reminded, QStringLiteral("reminded")));
  }

  // Built in the user's language through translateUtf8. The booking link, if any, goes on its own
  // line after it.
  QString message = qs(careMessage(c, item.what, item.due, s.shopName(), s.shopPhone(), LocalDateTime::now(),
                                   translateUtf8));
  const QString book = ctx_.app.sync().bookLink();
  if (!book.isEmpty()) message += QLatin1Char('\n') + book;
  auto* quote = textLabel(QStringLiteral("“") + message + QStringLiteral("”"), hud::kSmallSize, QFont::Normal, false,
                          card);
  quote->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(wrapped(quote, QStringLiteral("message")));

  const QString contact = opt(c.contact).trimmed();
  // Without a contact there are no reminder buttons, only a note asking for a phone number.
  if (contact.isEmpty()) {
    auto* none = textLabel(t("No phone number — add one to remind."), hud::kSmallSize, QFont::Normal, true, card);
    column->addWidget(wrapped(none, QStringLiteral("noPhone")));
  } else {
    auto* actions = new QHBoxLayout;
    actions->setSpacing(kActionGap);
    const int64_t careId = c.id;
    // Copies are captured because the button callbacks can run after this row's data has been
    // rebuilt.
    const std::string what = item.what;
    const LocalDateTime due = item.due;
    const QString rawContact = opt(c.contact);
    QPointer<CareDueList> self(this);

    auto* chat = cardButton(t("WhatsApp"), QStringLiteral("whatsapp"), "", card);
    connect(chat, &QPushButton::clicked, this, [this, careId, what, due, rawContact, message] {
      const std::string link = waLink(rawContact.toStdString(), message.toStdString());
      const CareVehicle* current = store().cares().byId(careId);
      // An empty link or a vehicle deleted since does nothing, and no reminder is logged.
      if (link.empty() || !current) return;
      // Logged first: the reminder counts even if the chat app never opens.
      store().logReminder(*current, what, due, "whatsapp");
      openExternalUrl(QUrl::fromEncoded(QByteArray::fromStdString(link), QUrl::StrictMode));
    });
    actions->addWidget(chat);

    auto* sms = cardButton(t("SMS (Outbox)"), QStringLiteral("sms"), "outlined", card);
    // Disabled while this due date's SMS is pending. The rebuild in sendSms and in its reply flips
    // it.
    sms->setEnabled(!smsInFlight_.contains(dueKey(item)));
    const DueRow smsItem = item;
    connect(sms, &QPushButton::clicked, this, [this, smsItem] { sendSms(smsItem); });
    actions->addWidget(sms);

    auto* call = cardButton(contact, QStringLiteral("call"), "outlined", card);
    call->setIcon(QIcon(tintedIcon(hudIcon(QStringLiteral("phone")), hud::kSmallIcon, colours().primary,
                                   call->devicePixelRatioF())));
    call->setAccessibleName(contact);
    connect(call, &QPushButton::clicked, this,
            [rawContact] { openExternalUrl(QUrl(QStringLiteral("tel:") + rawContact.trimmed())); });
    actions->addWidget(call);

    actions->addStretch(1);
    column->addLayout(actions);
    // The bookkeeping actions take a row of their own, so narrow windows keep every label whole.
    actions = new QHBoxLayout;
    actions->setSpacing(kActionGap);
    auto* called = cardButton(t("Mark as called"), QStringLiteral("called"), "text", card);
    connect(called, &QPushButton::clicked, this, [this, careId, what, due] {
      // Logs a call reminder only if the vehicle still exists.
      if (const CareVehicle* current = store().cares().byId(careId)) store().logReminder(*current, what, due, "call");
    });
    actions->addWidget(called);

    // "Serviced today" is offered only for the service kind, not for papers.
    if (item.what == "service") {
      auto* serviced = cardButton(t("Serviced today"), QStringLiteral("serviced"), "text", card);
      connect(serviced, &QPushButton::clicked, this, [this, careId] { showServicedToday(this, store(), careId); });
      actions->addWidget(serviced);
    }
    actions->addStretch(1);
    column->addLayout(actions);
  }
  card->setAccessibleName(title->text() + QStringLiteral(", ") + when->text());
  addToList(card);
  return card;
}

// Runs the SMS request for one due date at a time, keyed by dueKey, and reports the outcome in a
// message bar.
void CareDueList::sendSms(const DueRow& item) {
  const CareVehicle* care = store().cares().byId(item.careId);
  if (!care) return;  // deleted since the card was built
  MotorSync& sync = ctx_.app.sync();
  // Without the website link there is no request; the user is told where to set it up.
  if (!sync.linked()) {
    MessageBar::show(this, t("Link the app with your website first (menu → Website link)."));
    return;
  }
  const QString key = dueKey(item);
  // A second click while the first is pending is ignored.
  if (smsInFlight_.contains(key)) return;
  smsInFlight_.insert(key);
  // The rebuild disables this card's SMS button until the reply comes.
  requestRebuild();
  QPointer<CareDueList> self(this);
  sync.careSms(*care, qs(item.what), item.due, [self, key](const std::optional<QString>& message) {
    if (!self) return;  // the page was closed meanwhile: nobody to tell
    self->smsInFlight_.remove(key);
    self->requestRebuild();
    // A returned message is shown translated. With none, the note that the SMS waits in the Outbox
    // is shown.
    MessageBar::show(self, message ? t(*message) : t("The SMS waits in the Outbox for your approval."));
  });
}

// ---- customer vehicles ----

CareVehiclesList::CareVehiclesList(ScreenContext& ctx, QWidget* parent)
    : ListScreen(ctx, QStringLiteral("care.vehicles"), parent), ctx_(ctx) {
  search_ = new QLineEdit(this);
  search_->setObjectName(pieceName(QStringLiteral("search")));
  search_->setPlaceholderText(t("Name, phone or number"));
  search_->setAccessibleName(t("Name, phone or number"));
  search_->setClearButtonEnabled(true);
  auto* box = new QWidget(this);
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, 0);
  line->addWidget(search_);
  header()->addWidget(box);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // Trimmed and lower-cased once here, so fill compares against lower-cased record text. "ka01"
    // matches "KA01AB1234".
    query_ = text.trimmed().toLower();
    requestRebuild();
  });
  // The search box's texts are reset on language change because it lives outside the rebuilt list.
  connect(&appLang(), &AppLang::changed, this, [this] {
    search_->setPlaceholderText(t("Name, phone or number"));
    search_->setAccessibleName(t("Name, phone or number"));
  });
}

void CareVehiclesList::fill(QVBoxLayout* column) {
  const MotorStore& s = store();
  std::vector<const CareVehicle*> shown;
  shown.reserve(s.cares().size());
  for (const CareVehicle& c : s.cares()) {
    if (!query_.isEmpty()) {
      QStringList texts;
      for (const auto* f : {&c.customerName, &c.contact, &c.regNo, &c.vehicleDesc})
        if (*f) texts << qs(**f);
      // The query may fall anywhere in name, contact, registration or description, and even across
      // two of them, since they are joined with spaces.
      if (!texts.join(QLatin1Char(' ')).toLower().contains(query_)) continue;
    }
    shown.push_back(&c);
  }
  std::vector<std::pair<QString, const CareVehicle*>> keyed;
  keyed.reserve(shown.size());
  for (const CareVehicle* c : shown) keyed.emplace_back(opt(c->customerName), c);
  // Sorts case-insensitively by customer name. A missing name sorts as empty, so those vehicles
  // come first. Stable sorting keeps store order among equal names.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
  });
  shown.clear();
  for (const auto& [name, c] : keyed) shown.push_back(c);

  if (shown.empty()) {
    auto* empty = new EmptyState(hudIcon(QStringLiteral("car")),
                                 t("No customer vehicles yet. Sell a vehicle or deliver a job card, or add one here."));
    empty->setObjectName(pieceName(QStringLiteral("empty")));
    column->addWidget(empty);
    return;
  }
  addRecordItems<CareVehicle>(column, shown, kListGap, &MotorStore::cares, [this](const CareVehicle& c, int i) -> QWidget* {
    auto* card = new OpenableCard;
    card->setObjectName(pieceName(QStringLiteral("card.%1").arg(i)));
    card->setProperty("careId", QVariant::fromValue<qlonglong>(c.id));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
    row->setSpacing(kActionGap);
    auto* avatar = new IconAvatar(hudIcon(QStringLiteral("car")), colours().accent, kAvatar, card);
    row->addWidget(avatar, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QString who = c.customerName && !c.customerName->empty() ? qs(*c.customerName) : QStringLiteral("—");
    auto* title = textLabel(who + QStringLiteral(" · ") + opt(c.vehicleDesc), hud::kBodySize, hud::kWeightHeavy,
                            false, card);
    texts->addWidget(wrapped(title, QStringLiteral("title")));
    QStringList parts;
    if (c.regNo && !c.regNo->empty()) parts << qs(*c.regNo);
    // Each date appears only when set, and the subtitle is hidden when no part applies.
    if (c.nextServiceDate) parts << t("Next service") + QStringLiteral(": ") + qs(dateShort(c.nextServiceDate));
    if (c.insuranceTill) parts << t("Insurance") + QStringLiteral(": ") + qs(dateShort(c.insuranceTill));
    if (c.pucTill) parts << QStringLiteral("PUC: ") + qs(dateShort(c.pucTill));
    if (!c.remindOn) parts << t("reminders off");
    auto* subtitle = textLabel(parts.join(QStringLiteral("  ·  ")), hud::kSmallSize, QFont::Normal, true, card);
    subtitle->setVisible(!parts.isEmpty());
    texts->addWidget(wrapped(subtitle, QStringLiteral("subtitle")));
    row->addLayout(texts, 1);

    // Shared history is looked up by registration, so vehicles without one get no history button.
    if (c.regNo && !c.regNo->empty()) {
      const QString reg = qs(*c.regNo);
      auto* history = iconButton(QStringLiteral("history"), t("Earlier history (shared by the owner)"),
                                 QStringLiteral("history"), card);
      connect(history, &QPushButton::clicked, this,
              [this, reg] { showSharedHistory(this, ctx_.app.sync(), reg); });
      row->addWidget(history, 0, Qt::AlignVCenter);
    }
    auto* edit = new QLabel(card);
    edit->setObjectName(QStringLiteral("editMark"));
    edit->setPixmap(tintedIcon(hudIcon(QStringLiteral("edit")), hud::kSmallIcon, colours().muted,
                               card->devicePixelRatioF()));
    row->addWidget(edit, 0, Qt::AlignVCenter);

    const int64_t id = c.id;
    // A click or keypress on the card and the list's own card action both open the edit form for
    // this id.
    connect(card, &OpenableCard::activated, this, [this, id] { editCare(this, store(), id); });
    setCardAction(card, [this, id] { editCare(this, store(), id); });
    card->setAccessibleName(title->text() + (parts.isEmpty() ? QString() : QStringLiteral(", ") + subtitle->text()));
    addToList(card);
    return card;
  }, [this](const CareVehicle& c) { return CardKey{revisionOf(store().cares(), c.id)}; });
}

// ---- reminders sent ----

CareRemindersList::CareRemindersList(ScreenContext& ctx, QWidget* parent)
    : ListScreen(ctx, QStringLiteral("care.reminders"), parent) {}

void CareRemindersList::fill(QVBoxLayout* column) {
  const MotorStore& s = store();
  if (s.reminders().empty()) {
    auto* empty = new EmptyState(hudIcon(QStringLiteral("inbox")), t("None yet."));
    empty->setObjectName(pieceName(QStringLiteral("empty")));
    column->addWidget(empty);
    return;
  }
  std::vector<const Reminder*> newest;
  newest.reserve(s.reminders().size());
  // Walks the store's reminders backwards, so the last stored appears first.
  for (auto it = s.reminders().items().rbegin(); it != s.reminders().items().rend(); ++it) newest.push_back(&*it);
  addRecordItems<Reminder>(column, newest, kLineGap, &MotorStore::reminders, [this](const Reminder& r, int i) -> QWidget* {
    const MotorStore& s = store();
    auto* row = new ListRow;
    row->setObjectName(pieceName(QStringLiteral("row.%1").arg(i)));
    auto* texts = new QVBoxLayout(row);
    texts->setContentsMargins(hud::kPanelPadding, 6, hud::kPanelPadding, 6);
    texts->setSpacing(2);
    // The title shows the customer's name from the care records. That is why the card key below
    // also tracks the vehicle's revision.
    auto* title = textLabel(qs(reminderCustomerName(s.cares().items(), r)) + QStringLiteral(" · ") + careKindText(r.what),
                            hud::kBodySize, hud::kWeightSemiBold, false, row);
    texts->addWidget(wrapped(title, QStringLiteral("title")));
    QString sub = qs(dateShort(r.onDate)) + QStringLiteral(" · ") + t(r.channel);
    // Queued reminders are still waiting in the Outbox and are marked so.
    if (reminderStatusOf(r.status) == ReminderStatus::Queued) sub += QStringLiteral(" · ") + t("in Outbox");
    auto* subtitle = textLabel(sub, hud::kSmallSize, QFont::Normal, true, row);
    texts->addWidget(wrapped(subtitle, QStringLiteral("subtitle")));
    row->setAccessibleName(title->text() + QStringLiteral(", ") + sub);
    addToList(row);
    return row;
  }, [this](const Reminder& r) {
    return CardKey{revisionOf(store().reminders(), r.id), revisionOf(store().cares(), r.careId)};
  });
}

// ---- the page ----

CareScreen::CareScreen(ScreenContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
  setObjectName(QStringLiteral("care"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The "due" chip starts without text; refreshTabs fills it with the count.
  tabs_ = new FilterChips({{QStringLiteral("due"), QString()},
                           {QStringLiteral("vehicles"), t("Customer vehicles")},
                           {QStringLiteral("reminders"), t("Reminders sent")}},
                          QStringLiteral("due"), QStringLiteral("care.tabs"), this);
  tabs_->setObjectName(QStringLiteral("care.tabs"));
  layout->addWidget(tabs_);

  stack_ = new QStackedWidget(this);
  due_ = new CareDueList(ctx);
  vehicles_ = new CareVehiclesList(ctx);
  reminders_ = new CareRemindersList(ctx);
  stack_->addWidget(due_);
  stack_->addWidget(vehicles_);
  stack_->addWidget(reminders_);
  layout->addWidget(stack_, 1);
  connect(tabs_, &FilterChips::chosen, this, [this](const QString& key) {
    // Any key other than the two named ones shows the due list.
    stack_->setCurrentIndex(key == QLatin1String("vehicles") ? 1 : key == QLatin1String("reminders") ? 2 : 0);
  });

  add_ = new FloatingButton(QIcon(tintedIcon(hudIcon(QStringLiteral("add")), hud::kSmallIcon,
                                             currentHudTheme().colors.onPrimary, devicePixelRatioF())),
                            t("Add a customer vehicle"), this);
  add_->setObjectName(QStringLiteral("care.add"));
  connect(add_, &QPushButton::clicked, this, [this] { editCare(this, ctx_.app.store()); });

  // Each store change recounts the due items for the first chip.
  connect(&ctx.app.model(), &StoreModel::changed, this, &CareScreen::refreshTabs);
  connect(&appLang(), &AppLang::changed, this, [this] {
    tabs_->setChipText(QStringLiteral("vehicles"), t("Customer vehicles"));
    tabs_->setChipText(QStringLiteral("reminders"), t("Reminders sent"));
    add_->setText(t("Add a customer vehicle"));
    add_->setAccessibleName(t("Add a customer vehicle"));
    refreshTabs();
  });
  refreshTabs();
}

void CareScreen::refreshTabs() {
  const MotorStore& s = ctx_.app.store();
  // The same dueItems call as the due list, so the chip count matches its rows.
  const size_t n = dueItems(s.cares().items(), s.reminders().items(), LocalDateTime::now()).size();
  // For example "Falling due (4)".
  tabs_->setChipText(QStringLiteral("due"), t("Falling due") + QStringLiteral(" (%1)").arg(n));
}

void CareScreen::showTab(int index) {
  static const char* const keys[] = {"due", "vehicles", "reminders"};
  if (index < 0 || index > 2) return;
  // Clicking the chip goes through FilterChips, so the chip selection and the stack change
  // together. Indices outside 0 to 2 are ignored.
  if (auto* chip = tabs_->findChild<QAbstractButton*>(QStringLiteral("care.tabs.chip.") + QLatin1String(keys[index])))
    chip->click();
}

// The stack index follows the chip order: 0 due, 1 vehicles, 2 reminders.
int CareScreen::currentTab() const { return stack_->currentIndex(); }

QString CareScreen::tabText(int index) const {
  static const char* const keys[] = {"due", "vehicles", "reminders"};
  if (index < 0 || index > 2) return {};
  auto* chip = tabs_->findChild<QAbstractButton*>(QStringLiteral("care.tabs.chip.") + QLatin1String(keys[index]));
  // Returns an empty string when the index is out of range or no chip has that object name.
  return chip ? chip->text() : QString();
}

QWidget* createCareScreen(ScreenContext& ctx) { return new CareScreen(ctx); }

}  // namespace motors
