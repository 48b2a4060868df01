/*
 * Builds the Service tab, where each job in the store becomes a card. A card shows the job's
 * number, customer and vehicle, a status badge, the complaint, part lines with remove buttons, a
 * bill summary and a menu. The search field stores its text in query_ and rebuilds, and fill then
 * keeps only the jobs that jobMatches accepts. Menu choices come back through runJobAction, which
 * looks the job up again by id, refuses changing actions on a locked job, then confirms, opens a
 * form, shares, prints or changes the store. A form opened by the button or by an action is kept
 * in sheet_. Each card's key joins the job's revision with the revisions of its lines.
 */
#include "app/screens/service_screen.h"

#include "app/screens/edit_log_view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/i18n/i18n.h"
#include "app/papers/paper_print.h"
#include "app/papers/paper_share.h"
#include "app/platform/dialogs.h"
#include "app/screens/invoice_party_form.h"
#include "app/screens/job_forms.h"
#include "app/screens/undo_offer.h"
#include "app/screens/workshop_forms.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/empty_state.h"
#include "core/figures/accounts.h"
#include "core/figures/paise.h"
#include "core/format/format.h"
#include "core/store/motor_store.h"
#include "core/workshop/workshop_rules.h"

namespace motors {

namespace {

constexpr int kListGap = 12;
constexpr int kCardGap = 10;
constexpr int kLineGap = 8;
constexpr int kBillGap = 6;
constexpr int kRemoveButton = 24;

const HudPalette& colours() { return currentHudTheme().colors; }

// Known statuses get their own colour, and any status jobStatusOf does not map to one of these
// four shows as muted.
QColor statusColour(const std::string& status) {
  const HudPalette& pal = colours();
  switch (jobStatusOf(status)) {
    case JobStatus::Ready: return pal.success;
    case JobStatus::InProgress: return pal.warning;
    case JobStatus::Delivered: return pal.accent;
    case JobStatus::Cancelled: return pal.danger;
    default: return pal.muted;
  }
}

// An absent value becomes an empty QString, so headings join without special cases.
QString text(const std::optional<std::string>& s) { return s ? qs(*s) : QString(); }

// A missing or empty job number falls back to the number derived from the job's id.
QString numberOf(const Job& job) { return job.jobNo && !job.jobNo->empty() ? qs(*job.jobNo) : qs(jobNumber(job.id)); }

}  // namespace

// The number and the customer name match when they contain the query, ignoring case. The
// registration is compared after both sides go through squeezed.
bool jobMatches(const Job& job, const QString& query) {
  const QString q = query.trimmed();
  if (q.isEmpty()) return true;
  if (numberOf(job).contains(q, Qt::CaseInsensitive)) return true;
  if (job.customerName && qs(*job.customerName).contains(q, Qt::CaseInsensitive)) return true;
  const QString reg = squeezed(q);
  // A query that squeezes to nothing matches no registration. Without this check, every
  // registration would contain the empty string.
  return job.vehicleReg && !reg.isEmpty() && squeezed(qs(*job.vehicleReg)).contains(reg);
}

ServiceScreen::ServiceScreen(ScreenContext& ctx, QWidget* parent)
    : ListScreen(ctx, QStringLiteral("service"), parent), app_(ctx.app) {
  // Each change in the search field replaces the query and rebuilds the whole list.
  search_ = addSearchField(this, header(), pieceName(QStringLiteral("search")), [this](const QString& q) {
    query_ = q;
    rebuild();
  });
  add_ = addFloatingButton(this, t("New job card"), pieceName(QStringLiteral("add")));
  // The new-job sheet is stored so that lastSheet can return it while it is open.
  connect(add_, &QPushButton::clicked, this, [this] { sheet_ = openNewJobForm(this, store()); });
  // Retranslates the floating button when the language changes and keeps its accessible name equal
  // to its text.
  connect(&appLang(), &AppLang::changed, add_, [this] {
    add_->setText(t("New job card"));
    add_->setAccessibleName(add_->text());
  });
}

void ServiceScreen::fill(QVBoxLayout* column) {
  auto jobs = serviceListOrder(store().jobs().items());
  // Filtering happens after serviceListOrder, so matching jobs keep their list order.
  if (!query_.trimmed().isEmpty()) std::erase_if(jobs, [this](const Job* j) { return !jobMatches(*j, query_); });
  if (jobs.empty()) {
    // Centred in the free space.
    column->addStretch(1);
    auto* empty = new EmptyState(hudIcon(QStringLiteral("spanner")),
                                 query_.trimmed().isEmpty() ? t("No service jobs yet.") : t("Nothing matches."));
    empty->setObjectName(pieceName(QStringLiteral("empty")));
    column->addWidget(empty);
    return;
  }
  addRecordItems<Job>(
      column, jobs, kListGap, &MotorStore::jobs,
      [this](const Job& job, int i) -> QWidget* {
        QWidget* card = buildCard(job, i);
        addToList(card);
        return card;
      },
      [this](const Job& job) {
        // The job and each of its lines.
        const MotorStore& s = store();
        // The key starts with the job's revision and then adds each of its lines found in a full
        // scan of jobParts. Adding, editing or removing a line changes the key.
        CardKey key{revisionOf(s.jobs(), job.id)};
        const RecordList<JobPart>& lines = s.jobParts();
        for (size_t i = 0; i < lines.size(); ++i)
          if (lines[i].jobId == job.id) key.push_back(lines.revision(i));
        return key;
      });
}

QWidget* ServiceScreen::buildCard(const Job& job, int index) {
  const MotorStore& s = store();
  const HudPalette& pal = colours();
  const int64_t jobId = job.id;
  auto* card = new ListCard;
  card->setObjectName(pieceName(QStringLiteral("card.%1").arg(index)));
  // openJobMenu finds the card for a job through this property.
  card->setProperty("jobId", QVariant::fromValue<qlonglong>(jobId));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
  column->setSpacing(kCardGap);

  auto* head = new QHBoxLayout;
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  const QString heading = numberOf(job) + QStringLiteral("  ·  ") + text(job.customerName);
  auto* title = textLabel(heading, hud::kBodySize, hud::kWeightHeavy, false, card);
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
  // The entries and the action both go by jobId when the menu is used, so they follow the job's
  // state at that moment, not when the card was built.
  head->addWidget(addCardMenu(
                     card, [this, jobId] { return jobMenuEntries(jobId); },
                     [this, jobId](const QString& action) { runJobAction(jobId, action); }), 0, Qt::AlignTop);
  column->addLayout(head);
  card->setAccessibleName(heading);

  if (job.complaints && !job.complaints->empty()) {
    auto* complaints = textLabel(qs(*job.complaints), hud::kBodySize, QFont::Normal, false, card);
    complaints->setObjectName(QStringLiteral("complaints"));
    complaints->setWordWrap(true);
    column->addWidget(complaints);
  }

  // The card takes its own copy of the job's lines from the store.
  const std::vector<JobPart> lines = s.partsForJob(jobId);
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
    auto* amount = textLabel(qs(money(lineAmount(line.qty, line.rate))), hud::kSmallSize, hud::kWeightBold, false, card);
    amount->setObjectName(QStringLiteral("line.%1.amount").arg(i));
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(amount);
    auto* remove = new QToolButton(card);
    remove->setObjectName(QStringLiteral("line.%1.remove").arg(i));
    remove->setText(QStringLiteral("×"));
    remove->setToolTip(t("Remove line"));
    remove->setAccessibleName(t("Remove line") + QStringLiteral(": ") + qs(line.name));
    remove->setAutoRaise(true);
    remove->setFixedSize(kRemoveButton, kRemoveButton);
    remove->setCursor(Qt::PointingHandCursor);
    const int64_t lineId = line.id;
    // A delivered, paid bill stays as it was handed over.
    remove->setEnabled(!s.jobLocked(job));
    // The click checks the store again because the card may be stale. A line that is already gone
    // does nothing, and a job locked since the card was built gets the locked notice instead.
    connect(remove, &QToolButton::clicked, this, [this, lineId] {
      const JobPart* now = store().jobParts().byId(lineId);
      if (!now) return;
      if (const Job* owner = store().jobs().byId(now->jobId); owner && store().jobLocked(*owner)) {
        jobLockedNow(this);
        return;
      }
      // removeJobLine's result goes to offerUndo together with the message shown after the
      // removal.
      offerUndo(this, store(), store().removeJobLine(lineId), t("Line removed."));
    });
    row->addWidget(remove);
    column->addLayout(row);
  }

  column->addWidget(divider(card));
  const double total = s.jobTotal(job);
  auto* bill = new QGridLayout;
  bill->setVerticalSpacing(kBillGap);
  bill->setColumnStretch(0, 1);
  addAmountRow(bill, t("Labour"), qs(money(job.labourCharge)), false, std::nullopt, QStringLiteral("labour"));
  // The discount row appears only for a positive discount and shows it as a negative amount in the
  // danger colour.
  if (job.discount > 0)
    addAmountRow(bill, t("Discount"), qs(money(-job.discount)), false, pal.danger,
                 QStringLiteral("discount"));
  addAmountRow(bill, t("Total bill"), qs(money(total)), true, std::nullopt, QStringLiteral("total"));
  if (job.paid > 0) addAmountRow(bill, t("Paid"), qs(money(job.paid)), false, pal.success, QStringLiteral("paid"));
  // Whether the balance row shows is decided from the total and what was paid. The amount shown
  // comes from jobAccount.
  if (jobShowsBalanceDue(total, job.paid))
    addAmountRow(bill, t("Balance due"), qs(money(jobAccount(s, job).balance)), true, pal.danger, QStringLiteral("balance"));
  column->addLayout(bill);
  return card;
}

// Builds the entries when the menu opens. A job that is gone gives an empty list.
QList<MenuEntry> ServiceScreen::jobMenuEntries(int64_t jobId) const {
  const Job* job = store().jobs().byId(jobId);
  if (!job) return {};
  const bool locked = store().jobLocked(*job);
  QList<MenuEntry> entries;
  // A locked job offers only reopening in place of the part, labour and payment entries.
  if (locked) {
    entries.append({QStringLiteral("reopen"), t("Reopen job")});
  } else {
    entries.append({QStringLiteral("part"), t("Add part / item")});
    entries.append({QStringLiteral("labour"), t("Edit labour / discount")});
    entries.append({QStringLiteral("pay"), t("Record payment")});
  }
  // The status message is offered only when jobStatusLink returns a link for the job.
  if (!jobStatusLink(app_, jobId).isEmpty())
    entries.append({QStringLiteral("share"), QStringLiteral("💬 ") + t("Send status to customer")});
  // The GSTIN and place-of-supply entry appears only while GST is active in the store.
  if (store().gstActive())
    entries.append({QStringLiteral("gstParty"), QStringLiteral("🧾 ") + t("Customer GSTIN and place of supply")});
  entries.append({QStringLiteral("shareBill"), QStringLiteral("🧾 ") + t("Share bill on WhatsApp")});
  entries.append({QStringLiteral("printBill"), QStringLiteral("🖨️ ") + t("Print bill")});
  // Default-constructed entries sit between the groups of entries.
  entries.append(MenuEntry{});
  if (!locked) {
    // Adds one "st:<status>" entry per status in kJobStatuses, and only while the job is unlocked.
    for (const char* status : kJobStatuses)
      entries.append({QStringLiteral("st:") + QLatin1String(status),
                      t("Set") + QStringLiteral(": ") + t(jobStatusLabel(status))});
    entries.append(MenuEntry{});
  }
  entries.append({QStringLiteral("history"), QStringLiteral("🕘 ") + t("History")});
  entries.append({QStringLiteral("delete"), t("Delete")});
  return entries;
}

// Searches the listed cards for one whose jobId property matches and opens that card's menu at
// pos. Returns null when no card matches.
QMenu* ServiceScreen::openJobMenu(int64_t jobId, const QPoint& pos) {
  for (QWidget* item : listItems())
    if (item->property("jobId").toLongLong() == jobId) return openCardMenu(item, pos);
  return nullptr;
}

void ServiceScreen::runJobAction(int64_t jobId, const QString& action) {
  MotorStore& s = store();
  const Job* job = s.jobs().byId(jobId);
  if (!job) return;
  // History opens whatever the lock state, before the lock check.
  if (action == QLatin1String("history")) {
    showRecordLog(this, s, "jobs", job->uid);
    return;
  }
  // Only these actions change the bill or the status, so only they are refused on a locked job.
  // Reopen, sharing, printing, GST details and delete get past this check.
  const bool changes = action == QLatin1String("part") || action == QLatin1String("labour") ||
                       action == QLatin1String("pay") || action.startsWith(QLatin1String("st:"));
  if (changes && s.jobLocked(*job)) {
    jobLockedNow(this);
    return;
  }
  if (action == QLatin1String("reopen")) {
    // Without a confirm function, nothing is reopened. The job reopens only when the user picks
    // "Reopen".
    const auto& ask = platformDialogs().confirm;
    if (ask && ask(this, t("Reopen job?"),
                   t("{job} is delivered and paid. Reopen it to change its bill or status.")
                       .replace(QStringLiteral("{job}"), numberOf(*job)),
                   t("Cancel"), t("Reopen")))
      s.reopenJob(jobId);
    return;
  }
  if (action == QLatin1String("part")) {
    sheet_ = openJobLineForm(this, s, jobId);
  } else if (action == QLatin1String("labour")) {
    sheet_ = openLabourForm(this, s, jobId);
  } else if (action == QLatin1String("pay")) {
    sheet_ = openJobPaymentForm(this, s, jobId);
  } else if (action == QLatin1String("share")) {
    sendJobStatus(app_, jobId);
  } else if (action == QLatin1String("gstParty")) {
    sheet_ = openInvoicePartyForm(this, s, gst::InvoiceKind::JobBill, jobId);
  } else if (action == QLatin1String("shareBill")) {
    if (auto target = shareTargetForJob(app_, jobId)) sharePaper(this, app_, *target);
  } else if (action == QLatin1String("printBill")) {
    printPaper(this, s, PaperKind::JobBill, jobId);
  } else if (action.startsWith(QLatin1String("st:"))) {
    // "delivered" hands the job over; any other status is only stored.
    s.setJobStatus(jobId, action.mid(3).toStdString());
  } else if (action == QLatin1String("delete")) {
    const QString number = numberOf(*job);
    // A billed or paid job says what goes with it before it goes.
    const bool billed = job->paid != 0 || job->labourCharge != 0 || !s.partsForJob(jobId).empty();
    if (billed) {
      const auto& ask = platformDialogs().confirm;
      // The wording mentions the money received only when something was paid.
      QString text = job->paid != 0
                         ? t("{job} goes with its bill of {total}, its lines and the {paid} received. Parts issued "
                             "to it stay issued.")
                         : t("{job} goes with its bill of {total} and its lines. Parts issued to it stay issued.");
      text.replace(QStringLiteral("{job}"), number)
          .replace(QStringLiteral("{total}"), qs(money(s.jobTotal(*job))))
          .replace(QStringLiteral("{paid}"), qs(money(job->paid)));
      // With no confirm function, or when the user cancels, a billed job is left as it is.
      if (!ask || !ask(this, t("Delete job card?"), text, t("Cancel"), t("Delete"))) return;
    }
    // The removal's result goes to offerUndo with a message that names the deleted job's number.
    offerUndo(this, s, s.removeJob(jobId), t("Job card {job} deleted.").replace(QStringLiteral("{job}"), number));
  }
}

QWidget* createServiceScreen(ScreenContext& ctx) { return new ServiceScreen(ctx); }

}  // namespace motors
