/*
 * Lists the store's appointments as cards, or a single empty state when there are none. fill takes
 * the order from appointmentOrder and builds each card through addRecordItems: a kind avatar, a
 * name and kind title, a detail line, and a status chip. The chip, a right click and the Menu key
 * all reach fillStatusMenu. Its actions act on the store by appointment id: mark a status, open a
 * job card, or delete. Each card's key combines the appointment's revision with the revision of
 * any linked vehicle. The floating button opens the new-appointment form, and its text follows
 * language changes.
 */
#include "app/screens/appointments_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/i18n/i18n.h"
#include "app/screens/appointment_form.h"
#include "app/screens/care_pieces.h"
#include "app/shell/screen_context.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/empty_state.h"
#include "app/widgets/message_bar.h"
#include "core/format/format.h"
#include "core/front_desk/front_desk.h"
#include "core/store/motor_store.h"
#include "core/records/statuses.h"

namespace motors {

namespace {

constexpr int kAvatar = 40;
constexpr int kListGap = 12;
constexpr int kCardGap = 12;

const HudPalette& colours() { return currentHudTheme().colors; }

// Only these four kind strings get their own icon; any other kind, including an empty one, gets
// the calendar icon.
QString kindIcon(const std::string& kind) {
  if (kind == "test_drive") return QStringLiteral("car");
  if (kind == "showroom_visit") return QStringLiteral("storefront");
  if (kind == "inspection") return QStringLiteral("search");
  if (kind == "service") return QStringLiteral("spanner");
  return QStringLiteral("calendar");
}

// Requested and Other leave the switch and share the warning colour with any value the switch does
// not name.
QColor statusColour(const std::string& status) {
  const HudPalette& pal = colours();
  switch (appointmentStatusOf(status)) {
    case AppointmentStatus::Confirmed: return pal.success;
    case AppointmentStatus::Done: return pal.accent;
    case AppointmentStatus::Cancelled: return pal.danger;
    case AppointmentStatus::Requested:
    case AppointmentStatus::Other: break;
  }
  return pal.warning;
}

// An optional that holds an empty string counts as absent, so a blank field is treated the same as
// a missing one.
bool present(const std::optional<std::string>& s) { return s && !s->empty(); }

}  // namespace

// ctx_ is kept so the job-card action can later ask the shell to switch to the Service tab.
AppointmentsScreen::AppointmentsScreen(ScreenContext& ctx, QWidget* parent)
    : ListScreen(ctx, QStringLiteral("appointments"), parent), ctx_(ctx) {
  add_ = new FloatingButton(QIcon(tintedIcon(hudIcon(QStringLiteral("add")), hud::kSmallIcon, colours().onPrimary,
                                             devicePixelRatioF())),
                            t("New appointment"), this);
  add_->setObjectName(pieceName(QStringLiteral("add")));
  // The form opens over this screen against the same store; the returned sheet is not kept here.
  connect(add_, &QPushButton::clicked, this, [this] { showAppointmentForm(this, store()); });
  // The text is set once at construction; this keeps the label and accessible name in the current
  // language, and the connection ends when the screen is destroyed.
  connect(&appLang(), &AppLang::changed, this, [this] {
    add_->setText(t("New appointment"));
    add_->setAccessibleName(t("New appointment"));
  });
}

// Returns null without building anything when the id is no longer in the store. The menu deletes
// itself once hidden, so the returned pointer is only good until then.
QMenu* AppointmentsScreen::openStatusMenu(int64_t appointmentId, QWidget* at) {
  if (!store().appointments().byId(appointmentId)) return nullptr;
  auto* menu = new QMenu(this);
  menu->setObjectName(pieceName(QStringLiteral("statusMenu")));
  connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
  fillStatusMenu(*menu, appointmentId);
  // The menu opens just under the widget's bottom-left corner; for example, a 24-pixel-high chip
  // puts it at its local point (0, 24). With no widget given, it opens at this screen's top-left
  // corner.
  menu->popup(at ? at->mapToGlobal(QPoint(0, at->height())) : mapToGlobal(QPoint(0, 0)));
  return menu;
}

// Used by both the chip's menu and the card's context menu. If the appointment is gone, the menu
// is left untouched.
void AppointmentsScreen::fillStatusMenu(QMenu& m, int64_t appointmentId) {
  const Appointment* a = store().appointments().byId(appointmentId);
  if (!a) return;
  QMenu* menu = &m;
  // The id and status strings are copied into the lambdas, so no action keeps the appointment
  // pointer, which a later store change could leave dangling.
  const int64_t id = appointmentId;
  // One Mark entry is added for every known status, including the one the appointment already has.
  for (std::string_view status : appointmentStatuses) {
    const std::string value(status);
    QAction* mark = menu->addAction(t("Mark") + QStringLiteral(": ") + t(capWord(value)));
    mark->setObjectName(QStringLiteral("mark.") + qs(value));
    connect(mark, &QAction::triggered, this, [this, id, value] { store().setAppointmentStatus(id, value); });
  }
  // Whether the job-card entry appears is decided when the menu is built, not when it is
  // triggered.
  if (canOpenJobCard(*a)) {
    QAction* job = menu->addAction(QStringLiteral("🛠️ ") + t("Open a job card"));
    job->setObjectName(QStringLiteral("jobCard"));
    connect(job, &QAction::triggered, this, [this, id] {
      // The appointment is looked up again on trigger; if it was deleted meanwhile, or no job
      // comes back, no tab switch and no message follow.
      const Appointment* current = store().appointments().byId(id);
      if (!current) return;
      const std::optional<Job> opened = store().appointmentToJob(*current);
      if (!opened) return;
      // A job without a number still shows the message, ending in ": ".
      const QString text = t("Job card opened") + QStringLiteral(": ") + qs(opened->jobNo.value_or(std::string()));
      // The message is shown on the top-level window, which is taken before the tab switch, rather
      // than on this screen.
      QWidget* window = this->window();
      if (ctx_.showTab) ctx_.showTab(QStringLiteral("Service"));
      MessageBar::show(window, text);
    });
  }
  // Delete sits below a separator and calls the store straight away; this code asks for no
  // confirmation.
  menu->addSeparator();
  QAction* remove = menu->addAction(t("Delete"));
  remove->setObjectName(QStringLiteral("delete"));
  connect(remove, &QAction::triggered, this, [this, id] { store().deleteAppointment(id); });
}

void AppointmentsScreen::fill(QVBoxLayout* column) {
  const MotorStore& s = store();
  const auto list = appointmentOrder(s.appointments().items());
  // An empty list gets only the empty state; addRecordItems is not called at all.
  if (list.empty()) {
    auto* empty = new EmptyState(hudIcon(QStringLiteral("calendar")), t("No appointments yet."));
    empty->setObjectName(pieceName(QStringLiteral("empty")));
    column->addWidget(empty);
    return;
  }
  // The builder gets each appointment and its list index i, which names the card "card.i". The key
  // lambda that follows pairs the appointment's revision with the linked vehicle's revision, or 0
  // when there is none.
  addRecordItems<Appointment>(column, list, kListGap, &MotorStore::appointments, [this](const Appointment& a, int i) -> QWidget* {
    const MotorStore& s = store();
    auto* card = new ListCard;
    card->setObjectName(pieceName(QStringLiteral("card.%1").arg(i)));
    // Stores the appointment id on the card so the card can be matched back to its record.
    card->setProperty("appointmentId", QVariant::fromValue<qlonglong>(a.id));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
    row->setSpacing(kCardGap);
    const QString icon = kindIcon(a.kind);
    auto* avatar = new IconAvatar(hudIcon(icon), colours().accent, kAvatar, card);
    avatar->setObjectName(QStringLiteral("avatar"));
    avatar->setProperty("icon", icon);
    row->addWidget(avatar, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // A missing or blank name shows as "Customer".
    const QString who = present(a.name) ? qs(*a.name) : t("Customer");
    auto* title = textLabel(who + QStringLiteral(" · ") + t(appointmentKindLabel(a.kind)), hud::kBodySize,
                            hud::kWeightHeavy, false, card);
    title->setObjectName(QStringLiteral("title"));
    title->setWordWrap(true);
    texts->addWidget(title);

    QStringList pieces;
    if (present(a.need)) pieces.append(t(labelOf(appointmentNeedLabels, *a.need)));
    // A linked vehicle's title wins over the typed description. The description is used when there
    // is no vehicle id, and also when the id matches no vehicle in the store.
    const Vehicle* v = a.vehicleId ? s.vehicleById(*a.vehicleId) : nullptr;
    if (v)
      pieces.append(qs(v->title()));
    else if (present(a.vehicleDesc))
      pieces.append(qs(*a.vehicleDesc));
    if (a.prefDate) pieces.append(qs(dateShort(a.prefDate)));
    if (present(a.slot)) pieces.append(t(capWord(*a.slot)));
    if (present(a.contact)) pieces.append(qs(*a.contact));
    // The pieces are joined with " · "; for example, a need and a contact alone give "need ·
    // contact".
    auto* subtitle = textLabel(pieces.join(QStringLiteral(" · ")), hud::kSmallSize, QFont::Normal, true, card);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    subtitle->setWordWrap(true);
    // Hidden when every piece is absent, so the card shows no empty second line.
    subtitle->setVisible(!pieces.isEmpty());
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);

    // The status chip opens the card's menu.
    auto* chip = new QToolButton(card);
    chip->setObjectName(QStringLiteral("statusChip"));
    chip->setAutoRaise(true);
    chip->setCursor(Qt::PointingHandCursor);
    auto* badge = new StatusBadge(t(capWord(a.status)), statusColour(a.status), chip);
    badge->setObjectName(QStringLiteral("badge"));
    // The badge lets mouse events through, so a click on it lands on the chip button underneath.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* chipLayout = new QHBoxLayout(chip);
    chipLayout->setContentsMargins(0, 0, 0, 0);
    chipLayout->addWidget(badge);
    // The chip is fixed to the badge's preferred size, so the clickable area matches what is
    // drawn.
    chip->setFixedSize(badge->sizeHint());
    chip->setAccessibleName(badge->text());
    chip->setToolTip(t("Change status"));
    const int64_t id = a.id;
    // The chip is captured so the menu can open right under it.
    connect(chip, &QToolButton::clicked, this, [this, id, chip] { openStatusMenu(id, chip); });
    // The Menu key and a right click open the same menu.
    setCardMenu(card, [this, id](QMenu& menu) { fillStatusMenu(menu, id); });
    row->addWidget(chip, 0, Qt::AlignTop);

    addToList(card);
    return card;
  }, [this](const Appointment& a) {
    // The card shows the linked stock vehicle's title too.
    return CardKey{revisionOf(store().appointments(), a.id), a.vehicleId ? revisionOf(store().vehicles(), *a.vehicleId) : 0};
  });
}

// Each call creates a new, parentless screen; whoever places it takes ownership.
QWidget* createAppointmentsScreen(ScreenContext& ctx) { return new AppointmentsScreen(ctx); }

}  // namespace motors
