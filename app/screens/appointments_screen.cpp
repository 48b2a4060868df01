#include "app/screens/appointments_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

#include "app/i18n/i18n.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/empty_state.h"
#include "core/format/format.h"
#include "core/front_desk/front_desk.h"
#include "core/store/motor_store.h"

namespace motors {

namespace {

constexpr int kAvatar = 40;
constexpr int kListGap = 12;
constexpr int kCardGap = 12;

const HudPalette& colours() { return currentHudTheme().colors; }

QString kindIcon(const std::string& kind) {
  if (kind == "test_drive") return QStringLiteral("car");
  if (kind == "showroom_visit") return QStringLiteral("storefront");
  if (kind == "inspection") return QStringLiteral("search");
  if (kind == "service") return QStringLiteral("spanner");
  return QStringLiteral("calendar");
}

QColor statusColour(const std::string& status) {
  const HudPalette& pal = colours();
  if (status == "confirmed") return pal.success;
  if (status == "done") return pal.accent;
  if (status == "cancelled") return pal.danger;
  return pal.warning;
}

bool present(const std::optional<std::string>& s) { return s && !s->empty(); }

}  // namespace

AppointmentsScreen::AppointmentsScreen(ScreenContext& ctx, QWidget* parent)
    : ListScreen(ctx, QStringLiteral("appointments"), parent) {}

void AppointmentsScreen::fill(QVBoxLayout* column) {
  const MotorStore& s = store();
  const auto list = appointmentOrder(s.appointments().items());
  if (list.empty()) {
    auto* empty = new EmptyState(hudIcon(QStringLiteral("calendar")), t("No appointments yet."));
    empty->setObjectName(pieceName(QStringLiteral("empty")));
    column->addWidget(empty);
    return;
  }
  addRecordItems<Appointment>(column, list, kListGap, &MotorStore::appointments, [this](const Appointment& a, int i) -> QWidget* {
    const MotorStore& s = store();
    auto* card = new ListCard;
    card->setObjectName(pieceName(QStringLiteral("card.%1").arg(i)));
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
    const QString who = present(a.name) ? qs(*a.name) : t("Customer");
    auto* title = textLabel(who + QStringLiteral(" · ") + t(appointmentKindLabel(a.kind)), hud::kBodySize,
                            hud::kWeightHeavy, false, card);
    title->setObjectName(QStringLiteral("title"));
    title->setWordWrap(true);
    texts->addWidget(title);

    QStringList pieces;
    if (present(a.need)) pieces.append(t(labelOf(appointmentNeedLabels, *a.need)));
    const Vehicle* v = a.vehicleId ? s.vehicleById(*a.vehicleId) : nullptr;
    if (v)
      pieces.append(qs(v->title()));
    else if (present(a.vehicleDesc))
      pieces.append(qs(*a.vehicleDesc));
    if (a.prefDate) pieces.append(qs(dateShort(a.prefDate)));
    if (present(a.slot)) pieces.append(t(capWord(*a.slot)));
    if (present(a.contact)) pieces.append(qs(*a.contact));
    auto* subtitle = textLabel(pieces.join(QStringLiteral(" · ")), hud::kSmallSize, QFont::Normal, true, card);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    subtitle->setWordWrap(true);
    subtitle->setVisible(!pieces.isEmpty());
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);

    auto* badge = new StatusBadge(t(capWord(a.status)), statusColour(a.status), card);
    badge->setObjectName(QStringLiteral("badge"));
    row->addWidget(badge, 0, Qt::AlignTop);

    addToList(card);
    return card;
  });
}

QWidget* createAppointmentsScreen(ScreenContext& ctx) { return new AppointmentsScreen(ctx); }

}  // namespace motors
