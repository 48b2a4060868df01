#include "app/shell/motors_app.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <thread>

#include "core/log/edit_log.h"
#include "core/platform/system.h"
#include "weblink/secret_store.h"
#include "app/screens/photo_thumb.h"
#include "app/shell/store_model.h"
#include "weblink/motor_sync.h"
#include "app/theme/hud_theme.h"
#include "core/backup/rolling_backups.h"
#include "core/prefs/file_preferences.h"
#include "core/prefs/store_lock.h"
#include "core/store/motor_store.h"

namespace motors {

namespace {

constexpr const char* kThemeKey = "app_theme";

// The run holds its store folder's lock, so a changing motorsctl command
// waits and then declines instead of having its change overwritten.
std::shared_ptr<StoreLock> takeStoreLock(const std::shared_ptr<Preferences>& prefs, const StoreLock::KeepWaiting& wait) {
  auto* files = dynamic_cast<FilePreferences*>(prefs.get());
  if (!files) return nullptr;  // preferences in memory are this process's own
  auto lock = StoreLock::acquire(files->dir(), "app", wait);
  if (lock) {
    // Temporary files of writers killed mid-save (their process is gone) go now.
    files->sweepStaleTemps();
    rolling::sweepStaleTemps(rolling::folderFor(files->dir()));
  }
  return lock;
}

}  // namespace

MotorsApp::MotorsApp(std::shared_ptr<Preferences> prefs, QObject* parent)
    : QObject(parent), prefs_(std::move(prefs)), store_(std::make_unique<MotorStore>()) {
  model_ = std::make_unique<StoreModel>(*store_);
  photos_ = std::make_unique<PhotoCache>(*store_);
  // The session key sits beside the preferences it protects; preferences held
  // in memory get a key that lasts as long as the process.
  auto* files = dynamic_cast<FilePreferences*>(prefs_.get());
  auto secrets = std::make_unique<SecretStore>(files ? files->dir() : std::string());
  // A slow or absent secret service must not freeze the window.
  secrets->setAskOffThread(true);
  sync_ = std::make_unique<MotorSync>(*store_, prefs_, std::move(secrets));
  // Writes end on the store's writer thread: the state is kept at once (the
  // close check reads it after a flush), the screens hear of it on this thread.
  store_->setWriteListener([this](bool ok) {
    writeFailed_ = !ok;
    QMetaObject::invokeMethod(this, [this, ok] { emit writeResult(ok); }, Qt::QueuedConnection);
  });
  // Anything but a known word (an older or damaged value) keeps the dark default.
  if (prefs_->getString(kThemeKey) == std::optional<std::string>("light")) theme_ = Brightness::Light;
  applyHudTheme(theme_);
}

MotorsApp::~MotorsApp() {
  *gone_ = true;
  store_->setWriteListener({});  // waits for a report under way: none may reach this object after
  // Everything committed reaches the disk before the store goes.
  model_.reset();
  if (store_) store_->flush();
}

bool MotorsApp::isLoaded() const { return store_->loaded(); }

void MotorsApp::start() {
  if (starting_ || store_->loaded()) return;
  starting_ = true;
  QPointer<MotorsApp> self(this);
  auto prefs = prefs_;
  std::shared_ptr<StoreLock> held = lock_;
  auto gone = gone_;
  // Decoding a large document takes a while; the first frame shows the
  // progress indicator meanwhile. Record texts are encoded here too (on a
  // few threads), so the first change after start costs what any change
  // costs instead of encoding every record on the UI thread.
  std::thread([self, prefs, held, gone] {
    // Taken before the read: a motorsctl change under way finishes first,
    // however long it takes. The store never opens without it.
    std::shared_ptr<StoreLock> lock =
        held ? held : takeStoreLock(prefs, [gone](const StoreLock::Holder&, auto) { return !*gone; });
    if (*gone) return;
    auto doc = MotorStore::readDocument(prefs, true);
    QMetaObject::invokeMethod(
        qApp, [self, doc, lock] {
          if (!self) return;
          self->lock_ = lock;
          self->adopt(doc);
        },
        Qt::QueuedConnection);
  }).detach();
}

void MotorsApp::startNow() {
  if (store_->loaded()) return;
  if (!lock_) lock_ = takeStoreLock(prefs_, [](const StoreLock::Holder&, auto) { return false; });
  // Record texts encoded at load, as start() does, so that the first change
  // costs what every later one does here too.
  adopt(MotorStore::readDocument(prefs_, true));
}

void MotorsApp::adopt(std::shared_ptr<LoadedDocument> doc) {
  store_->finishInit(prefs_, std::move(doc));
  attachEditLog();
  starting_ = false;
  sync_->init();
  emit loaded();
}

void MotorsApp::attachEditLog() {
  auto* files = dynamic_cast<FilePreferences*>(prefs_.get());
  if (!files) return;  // preferences in memory: nothing outlives the process to log
  // Attached even when its folder cannot be opened: the document's writes
  // then fail too, so no change goes unlogged.
  auto log = std::make_shared<EditLog>(editLogFolder(files->dir()), platform::computerName());
  log->open();
  store_->attachEditLog(log);
  // A year of entries takes a moment to check: off this thread.
  QPointer<MotorsApp> self(this);
  std::thread([self, folder = log->folder()] {
    const ChainReport report = EditLog::verify(folder);
    QMetaObject::invokeMethod(
        qApp, [self, report] {
          if (!self) return;
          self->editLogProblem_ = report.ok ? QString()
                                            : QString::fromStdString(report.file) + QStringLiteral(":") +
                                                  QString::number(report.line);
          self->editLogCheckDone_ = true;
          emit self->editLogChecked();
        },
        Qt::QueuedConnection);
  }).detach();
}

void MotorsApp::setThemeMode(Brightness mode, bool remember) {
  // A failed write only costs the choice at the next start; this run shows it anyway.
  if (remember) prefs_->setString(kThemeKey, mode == Brightness::Light ? "light" : "dark");
  if (mode == theme_) return;
  theme_ = mode;
  applyHudTheme(mode);
  emit themeModeChanged(mode);
}

void MotorsApp::toggleTheme() { setThemeMode(theme_ == Brightness::Dark ? Brightness::Light : Brightness::Dark); }

}  // namespace motors
