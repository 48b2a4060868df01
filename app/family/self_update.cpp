/*
 * Offers, downloads and installs newer desktop builds of this app, as listed in the family
 * registry. veskCheckForUpdates runs once per run: it refreshes the registry through
 * veskSelfUpdate and turns this app's platform block into an offer with veskOffer. It sets the
 * update badge count, then downloads in the background, stores the package in the preferences and
 * arms installation on exit. runVeskUpdate is the explicit path: it shows an UpdateDialog that
 * cannot be dismissed while the download runs, then starts the apply script and quits the program.
 */
#include "app/family/self_update.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimeZone>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

#include "app/family/family_context.h"
#include "app/family/self_update_parts.h"
#include "app/i18n/i18n.h"
#include "app/theme/hud_theme.h"
#include "app/widgets/message_bar.h"
#include "core/prefs/preferences.h"

namespace motors {

namespace {

bool& checkStarted() {
  static bool started = false;
  return started;
}

std::int64_t wholeNumber(const QJsonValue& v) {
  // Fractions are cut toward zero: 12.9 and "12.9" both give 12. Anything else gives 0, so a
  // missing "build" is never above a current build of 0 or more.
  if (v.isDouble()) return static_cast<std::int64_t>(std::trunc(v.toDouble()));
  if (v.isString()) {
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    if (ok) return static_cast<std::int64_t>(std::trunc(d));
  }
  return 0;
}

// HTTPS, or plain HTTP to this computer only (as for the family web host).
bool acceptedPackageAddress(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return false;
  if (url.scheme() == QLatin1String("https")) return true;
  const QString host = url.host().toLower();
  return url.scheme() == QLatin1String("http") &&
         (host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") || host == QLatin1String("localhost"));
}

bool isSha256Hex(const QString& text) {
  // Exactly 64 hex digits, in either case; veskOffer lower-cases the accepted digest.
  if (text.size() != 64) return false;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'))) return false;
  }
  return true;
}

void showInstallFailed(QWidget* context) {
  if (context) showMessage(context, t("The update could not be installed."));
}

// "Downloading…" with the percentage once one is known, over an indeterminate
// bar until then. Nothing but the end of the download closes it.
class UpdateDialog : public QDialog {
 public:
  UpdateDialog(const VeskApp& app, QWidget* parent)
      : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("update-dialog"));
    setWindowTitle(app.emoji + QLatin1Char(' ') + app.name);
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    // The title again inside: frameless platforms show no title bar.
    auto* title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("update-dialog-title"));
    applyTextRole(title, TextRole::TitleLarge);
    layout->addWidget(title);
    label_ = new QLabel(veskDownloadingText(std::nullopt), this);
    label_->setObjectName(QStringLiteral("update-dialog-text"));
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("update-dialog-bar"));
    // A range of 0..0 draws the bar as busy, with no position, until the first fraction arrives.
    bar_->setRange(0, 0);
    bar_->setTextVisible(false);
    bar_->setAccessibleName(rt("Downloading…"));
    layout->addWidget(label_);
    layout->addWidget(bar_);
    setMinimumWidth(360);
  }

  void setProgress(double fraction) {
    label_->setText(veskDownloadingText(fraction));
    bar_->setRange(0, 1000);
    // The bar counts tenths of a percent: fraction 0.4567 gives 457 of 1000.
    bar_->setValue(static_cast<int>(std::lround(fraction * 1000.0)));
  }

  void finishNow() {
    // This must be set before done(), or the reject and close overrides below would refuse to
    // close the dialog.
    canClose_ = true;
    done(QDialog::Accepted);
  }

 protected:
  void reject() override {
    // Escape and the other reject paths do nothing while the download runs.
    if (canClose_) QDialog::reject();
  }
  void closeEvent(QCloseEvent* event) override {
    if (!canClose_) return event->ignore();
    QDialog::closeEvent(event);
  }

 private:
  QLabel* label_ = nullptr;
  QProgressBar* bar_ = nullptr;
  bool canClose_ = false;
};

}  // namespace

bool VeskUpdate::isSelf() const { return app.id == QLatin1String(kVeskAppId); }

VeskUpdateCount& veskUpdateCount() {
  static VeskUpdateCount count;
  return count;
}

std::optional<VeskUpdate> veskOffer(const VeskApp& app, std::int64_t currentBuild, const QStringList&, bool android,
                                    bool /*install*/) {
  // Phone packages are read with the registry but never offered here.
  if (android) return std::nullopt;
  const std::optional<QJsonObject>& block = veskPlatformBlock(app);
  if (!block) return std::nullopt;
  const std::int64_t build = wholeNumber(block->value(QStringLiteral("build")));
  // An offer exists only for a strictly higher build: equal builds are not offered.
  if (currentBuild >= build) return std::nullopt;
  const QJsonValue zip = block->value(QStringLiteral("zip"));
  if (!zip.isString() || zip.toString().isEmpty() || !acceptedPackageAddress(zip.toString())) return std::nullopt;
  // Nothing unsigned is offered: the package must name its digest and signature.
  const QString sha256 = block->value(QStringLiteral("sha256")).toString();
  // Strict decoding makes malformed base64 come out empty, and the size check below then refuses
  // it.
  const QByteArray signature = QByteArray::fromBase64(block->value(QStringLiteral("sig")).toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!isSha256Hex(sha256) || signature.size() != 64) return std::nullopt;
  VeskUpdate offer;
  offer.app = app;
  offer.build = build;
  offer.zip = zip.toString();
  // A negative size is clamped to 0.
  offer.size = std::max<std::int64_t>(0, wholeNumber(block->value(QStringLiteral("size"))));
  offer.install = false;  // nothing is installed afresh on this platform
  offer.sha256 = sha256.toLower();
  offer.signature = signature;
  return offer;
}

void veskSelfUpdate(bool force, QObject* context, std::function<void(std::optional<VeskUpdate>)> done) {
  ensureVeskRegistry();
  // The applied flag is ignored: the offer is read from whatever list is current, fetched, cached
  // or built-in.
  refreshVeskRegistry(force, context, [done = std::move(done)](bool) {
    std::optional<VeskUpdate> offer;
    if (std::optional<VeskApp> self = veskAppById(QLatin1String(kVeskAppId)))
      offer = veskOffer(*self, veskAppBuild(), veskDeviceAbis(), false);
    if (done) done(offer);
  });
}

QList<VeskUpdate> veskOtherUpdates() { return {}; }
QStringList veskDeviceAbis() { return {}; }

void veskCheckForUpdates(QWidget* button) {
  if (checkStarted()) return;
  // Marked before any early return, so a button that has already gone still ends the check for
  // this run.
  checkStarted() = true;
  QPointer<QWidget> guard(button);
  std::shared_ptr<Preferences> prefs = familyPreferences();
  if (!guard) return;
  // When a pending update is reported for the button, no new check is made.
  if (veskPendingUpdate(guard, prefs.get())) return;
  // The count outlives the button: it is the context, so the badge is set either way.
  veskSelfUpdate(false, &veskUpdateCount(), [guard](std::optional<VeskUpdate> offer) {
    // This app's own offer counts one, plus every other update that is not a fresh install; the
    // list of others is empty on this platform.
    int pending = offer ? 1 : 0;
    for (const VeskUpdate& other : veskOtherUpdates())
      if (!other.install) ++pending;
    veskUpdateCount().set(pending);
    if (!offer || !guard) return;
    // A program folder this user cannot write (a system package) is updated
    // by its package manager: nothing is downloaded or armed for it.
    if (!veskProgramFolderWritable()) return;
    const VeskUpdate update = *offer;
    veskDownload(update, &veskUpdateCount(), {}, [guard, update](const QString& path, const QString& error) {
      if (!error.isEmpty() || path.isEmpty()) return;  // tried again at the next start
      const VeskPackage package = VeskPackage::of(update, path);
      if (std::shared_ptr<Preferences> p = familyPreferences())
        p->setString(kUpdateReadyKey, QJsonDocument(package.toJson()).toJson(QJsonDocument::Compact).toStdString());
      veskInstallOnExit(package);
      if (!guard) return;
      MessageBar::show(
          guard, rt("Update downloaded — it installs when you close the app."), rt("Restart now"),
          [guard, package] {
            // "Restart now" applies the package at once; a failure is told in the same window.
            if (!veskApplyPackage(package, true)) showInstallFailed(guard);
          },
          MessageBar::kLasting);
    });
  });
}

void runVeskUpdate(QWidget* context, const VeskUpdate& update, std::function<void(bool)> done) {
  // Only this app's own update is run here; any other reports false at once.
  if (!update.isSelf()) {
    if (done) done(false);
    return;
  }
  QWidget* parent = context ? context->window() : QApplication::activeWindow();
  // openVeskUpdateDialog always creates an UpdateDialog, so the cast matches.
  QPointer<UpdateDialog> dialog = static_cast<UpdateDialog*>(openVeskUpdateDialog(parent, update.app));
  QPointer<QWidget> guard(context);
  veskDownload(
      update, nullptr,
      [dialog](double fraction) {
        if (dialog) dialog->setProgress(fraction);
      },
      [dialog, guard, update, done](const QString& path, const QString&) {
        // The dialog closes on every outcome, before any message is shown.
        if (dialog) dialog->finishNow();
        if (path.isEmpty()) {
          if (guard) showMessage(guard, rt("Could not download — check your internet connection."));
          if (done) done(false);
          return;
        }
        const VeskPackage package = VeskPackage::of(update, path);
        // The program ends once the script has started; say so to the caller first.
        if (!veskStartApply(package, true)) {
          showInstallFailed(guard);
          if (done) done(false);
          return;
        }
        if (done) done(true);
        // The apply script has already started, so the exit hook is disarmed before quitting; the
        // quit runs only when the program supplies one.
        veskDisarmExitHook();
        if (const VeskProgram program = veskProgram(); program.quit) program.quit(0);
      });
}

QDialog* openVeskUpdateDialog(QWidget* parent, const VeskApp& app, std::optional<double> progress) {
  auto* dialog = new UpdateDialog(app, parent);
  // The dialog deletes itself once closed, which is why the callbacks hold it through a QPointer.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  if (progress) dialog->setProgress(*progress);
  dialog->open();
  return dialog;
}

QString veskDownloadingText(std::optional<double> progress) {
  if (!progress) return rt("Downloading…");
  // The percentage is rounded: 0.456 gives "  46%".
  return rt("Downloading…") + QStringLiteral("  %1%").arg(std::lround(*progress * 100.0));
}

QString veskBuildDate(std::int64_t build) {
  const QDateTime epoch(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
  // A build counts minutes from a fixed UTC epoch. The 330 minutes shift it to Indian Standard
  // Time before the day is taken, and the day is printed as "dd-MM-yyyy".
  const QDate day = epoch.addSecs((build + 330) * 60).date();
  return QStringLiteral("%1-%2-%3")
      .arg(day.day(), 2, 10, QLatin1Char('0'))
      .arg(day.month(), 2, 10, QLatin1Char('0'))
      .arg(day.year(), 4, 10, QLatin1Char('0'));
}

void resetVeskSelfUpdateForTests() {
  // This lets the next veskCheckForUpdates run again and clears the armed install and the badge.
  checkStarted() = false;
  veskDisarmExitHook();
  veskUpdateCount().set(0);
}

}  // namespace motors
