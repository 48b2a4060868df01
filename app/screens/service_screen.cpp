#include "app/screens/service_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/i18n/i18n.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/empty_state.h"
#include "core/format/format.h"
#include "core/store/motor_store.h"
#include "core/workshop/workshop.h"

namespace motors {

namespace {

constexpr int kListGap = 12;
constexpr int kCardGap = 10;
constexpr int kLineGap = 8;
constexpr int kBillGap = 6;

const HudPalette& colours() { return currentHudTheme().colors; }

QColor statusColour(const std::string& status) {
  const HudPalette& pal = colours();
  if (status == "ready") return pal.success;
  if (status == "in_progress") return pal.warning;
  if (status == "delivered") return pal.accent;
  if (status == "cancelled") return pal.danger;
  return pal.muted;
}

QString text(const std::optional<std::string>& s) { return s ? qs(*s) : QString(); }

QWidget* buildCard(const MotorStore& store, const Job& job, const QString& name) {
  const HudPalette& pal = colours();
  auto* card = new ListCard;
  card->setObjectName(name);
  card->setProperty("jobId", QVariant::fromValue<qlonglong>(job.id));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
  column->setSpacing(kCardGap);

  auto* head = new QHBoxLayout;
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  const QString number = job.jobNo && !job.jobNo->empty() ? qs(*job.jobNo) : qs(jobNumber(job.id));
  auto* title = textLabel(number + QStringLiteral("  ·  ") + text(job.customerName), hud::kBodySize, hud::kWeightHeavy,
                          false, card);
  title->setObjectName(QStringLiteral("title"));
  title->setWordWrap(true);
  texts->addWidget(title);
  QString vehicle = text(job.vehicleReg);
  if (job.vehicleDesc) vehicle += QStringLiteral(" · ") + qs(*job.vehicleDesc);
  auto* subtitle = textLabel(vehicle, hud::kSmallSize, QFont::Normal, true, card);
  subtitle->setObjectName(QStringLiteral("subtitle"));
  subtitle->setWordWrap(true);
  texts->addWidget(subtitle);
  head->addLayout(texts, 1);
  auto* badge = new StatusBadge(t(jobStatusLabel(job.status)), statusColour(job.status), card);
  badge->setObjectName(QStringLiteral("badge"));
  head->addWidget(badge, 0, Qt::AlignTop);
  column->addLayout(head);

  if (job.complaints && !job.complaints->empty()) {
    auto* complaints = textLabel(qs(*job.complaints), hud::kBodySize, QFont::Normal, false, card);
    complaints->setObjectName(QStringLiteral("complaints"));
    complaints->setWordWrap(true);
    column->addWidget(complaints);
  }

  const std::vector<JobPart> lines = store.partsForJob(job.id);
  for (size_t i = 0; i < lines.size(); ++i) {
    const JobPart& line = lines[i];
    auto* row = new QHBoxLayout;
    row->setSpacing(kLineGap);
    row->addWidget(textLabel(QStringLiteral("•"), hud::kSmallSize, QFont::Normal, true, card), 0, Qt::AlignTop);
    auto* what = textLabel(qs(line.name) + QStringLiteral("  ×") + qtyText(line.qty), hud::kSmallSize, QFont::Normal,
                           false, card);
    what->setObjectName(QStringLiteral("line.%1").arg(i));
    what->setWordWrap(true);
    row->addWidget(what, 1);
    auto* amount = textLabel(qs(money(line.qty * line.rate)), hud::kSmallSize, hud::kWeightBold, false, card);
    amount->setObjectName(QStringLiteral("line.%1.amount").arg(i));
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(amount);
    column->addLayout(row);
  }

  column->addWidget(divider(card));
  const double total = store.jobTotal(job);
  auto* bill = new QGridLayout;
  bill->setVerticalSpacing(kBillGap);
  bill->setColumnStretch(0, 1);
  addAmountRow(bill, t("Labour"), qs(money(job.labourCharge)), false, std::nullopt, QStringLiteral("labour"));
  if (job.discount > 0)
    addAmountRow(bill, t("Discount"), QStringLiteral("- ") + qs(money(job.discount)), false, pal.danger,
                 QStringLiteral("discount"));
  addAmountRow(bill, t("Total bill"), qs(money(total)), true, std::nullopt, QStringLiteral("total"));
  if (job.paid > 0) addAmountRow(bill, t("Paid"), qs(money(job.paid)), false, pal.success, QStringLiteral("paid"));
  if (jobShowsBalanceDue(total, job.paid))
    addAmountRow(bill, t("Balance due"), qs(money(total - job.paid)), true, pal.danger, QStringLiteral("balance"));
  column->addLayout(bill);
  return card;
}

}  // namespace

ServiceScreen::ServiceScreen(ScreenContext& ctx, QWidget* parent)
    : ListScreen(ctx, QStringLiteral("service"), parent) {}

void ServiceScreen::fill(QVBoxLayout* column) {
  const auto jobs = serviceListOrder(store().jobs().items());
  if (jobs.empty()) {
    // Centred in the free space.
    column->addStretch(1);
    auto* empty = new EmptyState(hudIcon(QStringLiteral("spanner")), t("No service jobs yet."));
    empty->setObjectName(pieceName(QStringLiteral("empty")));
    column->addWidget(empty);
    return;
  }
  addRecordItems<Job>(column, jobs, kListGap, &MotorStore::jobs, [this](const Job& job, int i) -> QWidget* {
    QWidget* card = buildCard(store(), job, pieceName(QStringLiteral("card.%1").arg(i)));
    addToList(card);
    return card;
  });
}

QWidget* createServiceScreen(ScreenContext& ctx) { return new ServiceScreen(ctx); }

}  // namespace motors
