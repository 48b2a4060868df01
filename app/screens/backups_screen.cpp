/*
 * Lists the rolling backups in the AutoBackups folder as cards, each showing when, the kind, the
 * size and a restore action. rebuild reads the folder and replaces the whole scroll-area body; it
 * runs at construction and again on every written signal. The record counts in each file are read
 * on a one-thread pool and handed back to the GUI thread, where a guarded pointer drops results
 * for labels that a later rebuild has deleted. Restoring goes through restoreBackupFromPath, which
 * takes a safety copy first and then replaces the store. The destructor waits for any reads still
 * queued.
 */
#include "app/screens/backups_screen.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QThreadPool>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

#include "app/i18n/i18n.h"
#include "app/platform/url_launcher.h"
#include "app/screens/list_card.h"
#include "app/screens/list_labels.h"
#include "app/screens/status_badge.h"
#include "app/shell/auto_backups.h"
#include "app/shell/backup_flows.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/decor.h"
#include "app/widgets/empty_state.h"
#include "app/widgets/message_bar.h"
#include "core/format/format.h"
#include "core/store/motor_store.h"

namespace motors {

namespace {

constexpr int kMargin = 16;
constexpr int kGap = 10;

// The empty string after the switch covers any value the switch does not list.
QString kindText(rolling::Kind kind) {
  switch (kind) {
    case rolling::Kind::Daily: return t("Daily backup");
    case rolling::Kind::BeforeRestore: return t("Before restore");
    case rolling::Kind::BeforeReset: return t("Before reset");
    case rolling::Kind::BeforeClear: return t("Before clear");
  }
  return {};
}

// Sizes under 1024 KB are rounded to whole KB, never below 1, so 300 bytes shows as 1 KB. Larger
// sizes are shown in MB to one decimal: 5,000,000 bytes is 4882.8 KB, then 4.768 MB, ×10 = 47.68,
// rounded to 48, shown as 4.8 MB.
QString sizeText(uint64_t bytes) {
  const double kb = static_cast<double>(bytes) / 1024.0;
  if (kb < 1024.0) return t("%1 KB").arg(qs(num0(std::max(1.0, std::round(kb)))));
  return t("%1 MB").arg(qs(num0(std::round(kb / 1024.0 * 10.0) / 10.0)));
}

// Daily backups show only the date; the safety copies add a zero-padded time, so 9:05 becomes ",
// 09:05".
QString whenText(const rolling::Entry& e) {
  QString text = qs(dateShort(e.at));
  if (e.kind != rolling::Kind::Daily) text += QStringLiteral(", %1:%2").arg(e.at.hour(), 2, 10, QLatin1Char('0')).arg(e.at.minute(), 2, 10, QLatin1Char('0'));
  return text;
}

class BackupsScreen : public QWidget {
 public:
  BackupsScreen(ScreenContext& ctx, AutoBackups* backups)
      : ctx_(ctx), backups_(backups), counts_(std::make_unique<QThreadPool>()) {
    setObjectName(QStringLiteral("backups"));
    // With one thread, the file reads run one after another in the order the rows queue them,
    // instead of all at once.
    counts_->setMaxThreadCount(1);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    col->setSpacing(kGap);

    auto* head = new QHBoxLayout;
    folderLabel_ = textLabel(QString(), 12, 400, true, this);
    folderLabel_->setObjectName(QStringLiteral("backups.folder"));
    folderLabel_->setWordWrap(true);
    folderLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    head->addWidget(folderLabel_, 1);
    auto* open = new QPushButton(t("Open folder"), this);
    open->setObjectName(QStringLiteral("backups.openFolder"));
    open->setProperty("hudVariant", QStringLiteral("outlined"));
    open->setAccessibleName(open->text());
    connect(open, &QPushButton::clicked, this, [this] { openFolder(); });
    head->addWidget(open);
    col->addLayout(head);

    auto* note = textLabel(t("The app writes a backup each day when it starts, and a safety copy before every restore, reset or clear. The newest 30 of each are kept."), 12, 400, true, this);
    note->setWordWrap(true);
    col->addWidget(note);

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    col->addWidget(scroll_, 1);

    // With no AutoBackups object there is no signal to connect, and the screen shows only the
    // no-folder text and an empty list.
    if (backups_) connect(backups_, &AutoBackups::written, this, [this] { rebuild(); });
    rebuild();
  }

  // Blocks until every queued count read has finished before the pool is destroyed with the
  // screen.
  ~BackupsScreen() override { counts_->waitForDone(); }

 private:
  // Empty when no AutoBackups was given or it has since been destroyed, since backups_ is a
  // QPointer.
  QString folder() const { return backups_ ? backups_->folder() : QString(); }

  void openFolder() {
    const QString dir = folder();
    // The checks run in order: an empty path stops at once; otherwise the folder is created if
    // missing before the system is asked to open it. A failure at any step shows the same message.
    if (dir.isEmpty() || !QDir().mkpath(dir) || !openExternalUrl(QUrl::fromLocalFile(dir))) {
      showMessage(this, t("Could not open the backups folder."));
    }
  }

  void rebuild() {
    folderLabel_->setText(folder().isEmpty() ? t("This store keeps no files, so it has no backups folder.")
                                             : QDir::toNativeSeparators(folder()));
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(kGap);
    // With no folder, the listing is not attempted at all.
    const auto entries = folder().isEmpty() ? std::vector<rolling::Entry>{} : rolling::list(folder().toStdString());
    if (entries.empty()) {
      rows->addWidget(new EmptyState(hudIcon(QStringLiteral("history")),
                                     t("No backups yet. The app writes one each day when it starts."), body));
    }
    QWidget* previous = nullptr;
    for (const rolling::Entry& e : entries) {
      QWidget* row = buildRow(e, body);
      rows->addWidget(row);
      // Chains the tab order in list order, so the keyboard moves from row to row down the list.
      if (previous) QWidget::setTabOrder(previous, row);
      previous = row;
    }
    rows->addStretch(1);
    scroll_->setWidget(body);  // the old body goes with it
  }

  QWidget* buildRow(const rolling::Entry& e, QWidget* parent) {
    auto* card = new ListCard(std::nullopt, parent);
    card->setObjectName(QStringLiteral("backups.row.") + QString::fromStdString(e.name));
    auto* grid = new QHBoxLayout(card);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setSpacing(12);
    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    auto* top = new QHBoxLayout;
    auto* when = textLabel(whenText(e), 15, 700, false, card);
    top->addWidget(when);
    const HudPalette& pal = currentHudTheme().colors;
    top->addWidget(new StatusBadge(kindText(e.kind), e.kind == rolling::Kind::Daily ? pal.accent : pal.warning, card));
    top->addStretch(1);
    text->addLayout(top);
    // One line, cut with its whole text as tool tip where the window is narrow.
    auto* facts = new ElidedLabel(sizeText(e.bytes) + QStringLiteral(" · …"), card);
    facts->setFont(hudFont(12, 400));
    facts->setProperty("hudRole", QStringLiteral("muted"));
    facts->setObjectName(QStringLiteral("counts"));
    text->addWidget(facts);
    grid->addLayout(text, 1);

    auto* restore = new QPushButton(t("Restore this"), card);
    restore->setObjectName(QStringLiteral("restore"));
    restore->setAccessibleName(restore->text() + QStringLiteral(" ") + whenText(e));
    const QString path = QString::fromStdString(e.path);
    // The path is copied into the lambdas so they do not depend on the entry, which lives only
    // during rebuild.
    connect(restore, &QPushButton::clicked, this, [this, path] { restoreFrom(path); });
    grid->addWidget(restore);
    // Activating the card itself restores too, the same way the button does.
    setCardAction(card, [this, path] { restoreFrom(path); });
    card->setAccessibleName(whenText(e) + QStringLiteral(", ") + kindText(e.kind) + QStringLiteral(", ") + sizeText(e.bytes));

    // What the file holds is read on a worker: a shop with photos has large backups.
    QPointer<ElidedLabel> label(facts);
    // The label is held through a QPointer: replacing the body in rebuild deletes it, and a late
    // result then finds it null and is dropped.
    const QString size = sizeText(e.bytes);
    const std::string file = e.path;
    // The task captures only copies, never this, so it touches no member of the screen while
    // running on the worker.
    counts_->start([label, size, file] {
      std::string error;
      auto counts = rolling::readCounts(file, &error);
      // Posting to the application object runs the lambda on the GUI thread, where the label may
      // safely be changed.
      QMetaObject::invokeMethod(QCoreApplication::instance(), [label, size, counts] {
        if (!label) return;
        // A file that cannot be read keeps its size and adds "Cannot be read" in place of the
        // counts.
        if (!counts) {
          label->setFullText(size + QStringLiteral(" · ") + t("Cannot be read"));
          return;
        }
        label->setFullText(size + QStringLiteral(" · ") +
                           t("%1 vehicles · %2 jobs · %3 parts · %4 customers")
                           .arg(counts->vehicles)
                           .arg(counts->jobs)
                           .arg(counts->parts)
                           .arg(counts->customers));
      });
    });
    return card;
  }

  void restoreFrom(const QString& path) {
    MotorStore& store = ctx_.app.store();
    // backups is guarded, so if AutoBackups is gone when the restore goes ahead, the safety copy
    // is skipped and the restore still runs.
    QPointer<AutoBackups> backups(backups_);
    restoreBackupFromPath(this, path, [&store, backups](PaddedText text) {
      // The safety copy is written before the store is replaced, so it captures the data as it was
      // before the restore.
      if (backups) backups->safetyCopy(rolling::Kind::BeforeRestore);
      return store.restoreBackup(std::move(text));
    });
  }

  ScreenContext& ctx_;
  QPointer<AutoBackups> backups_;
  std::unique_ptr<QThreadPool> counts_;
  QLabel* folderLabel_ = nullptr;
  QScrollArea* scroll_ = nullptr;
};

}  // namespace

QWidget* createBackupsScreen(ScreenContext& ctx, AutoBackups* backups) { return new BackupsScreen(ctx, backups); }

}  // namespace motors
