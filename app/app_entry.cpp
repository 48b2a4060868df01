#include "app/app_entry.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>
#include <optional>

#include "app/family/family_context.h"
#include "app/family/shared_profile.h"
#include "app/family/placements.h"
#include "app/family/zoom.h"
#include "app/i18n/i18n.h"
#include "app/shell/home_shell.h"
#include "app/shell/motors_app.h"
#include "app/shell/save_failure.h"
#include "app/main_window.h"
#include "app/theme/hud_background.h"
#include "app/theme/hud_theme.h"
#include "core/prefs/file_preferences.h"
#include "core/prefs/store_lock.h"

namespace motors {

namespace {

RootFactory& rootFactory() {
  static RootFactory factory;
  return factory;
}

}  // namespace

namespace {

// ---- one copy of the app per store ----

// The name later starts of the app on the same store reach this one by: one
// per user and store folder, the same on every platform.
QString instanceServerName(const std::string& storeDir) {
  QString user = qEnvironmentVariable("USER");
  if (user.isEmpty()) user = qEnvironmentVariable("USERNAME");
  QString dir = QString::fromStdString(storeDir);
  const QString canonical = QDir(dir).canonicalPath();
  if (!canonical.isEmpty()) dir = canonical;
  const QByteArray key = (user + QLatin1Char('\n') + dir).toUtf8();
  return QStringLiteral("carvane-") +
         QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}

// Asks the copy listening under name to come to the front; true once it said it did.
bool askToRaise(const QString& name, int ms) {
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(ms)) return false;
  socket.write("raise\n");
  if (!socket.waitForBytesWritten(ms)) return false;
  while (!socket.canReadLine())
    if (!socket.waitForReadyRead(ms)) return false;
  return socket.readLine().trimmed() == "ok";
}

void sayRaised() {
  std::fputs("carvane: the app is already open on this store; its window was brought to the front.\n", stdout);
  std::fflush(stdout);
}

// Brings window to the front whenever the app is started again on its store.
void listenForLaterStarts(QWidget& window, const QString& name) {
  auto* server = new QLocalServer(&window);
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(name)) {
    // What a killed copy left behind: this run holds the store's lock, so
    // no other copy of the app on this store is listening.
    QLocalServer::removeServer(name);
    if (!server->listen(name)) {
      std::fprintf(stderr, "carvane: later starts cannot reach this window: %s\n",
                   qPrintable(server->errorString()));
      return;
    }
  }
  QPointer<QWidget> guarded(&window);
  QObject::connect(server, &QLocalServer::newConnection, server, [server, guarded] {
    while (QLocalSocket* caller = server->nextPendingConnection()) {
      QObject::connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
      auto answer = [caller, guarded] {
        if (!caller->canReadLine()) return;
        if (caller->readLine().trimmed() == "raise" && guarded) {
          QWidget* w = guarded;
          w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
          w->show();
          w->raise();
          w->activateWindow();
          caller->write("ok\n");
          caller->flush();
        }
        caller->disconnectFromServer();
      };
      QObject::connect(caller, &QLocalSocket::readyRead, caller, answer);
      answer();
    }
  });
}

// Puts the app's content into the window; lock: the store's lock, held.
void openContent(MainWindow& window, std::shared_ptr<StoreLock> lock, const std::string& storeDir) {
  const bool locked = static_cast<bool>(lock);
  QWidget* root = createShellRoot(window.sharedPreferences(), std::move(lock));
  window.setCentralWidget(root);
  // The window may close only once the last write is known: a failed one is
  // told, and a backup offered, before the work in memory goes.
  if (MotorsApp* app = root->findChild<MotorsApp*>()) {
    QWidget* w = &window;
    QPointer<MotorsApp> guarded(app);
    window.setCloseCheck([guarded, w] { return !guarded || confirmCloseAfterWrites(*guarded, w); });
  }
  if (locked) listenForLaterStarts(window, instanceServerName(storeDir));
}

// Shown while another program holds the store's lock: the store opens once
// this run has it, or the user gives up.
class StoreWaitPage : public QWidget {
 public:
  StoreWaitPage(MainWindow& window, std::string storeDir) : window_(window), dir_(std::move(storeDir)) {
    setObjectName(QStringLiteral("store-wait-page"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    text_ = new QLabel(t("Another program is changing this store…"), this);
    text_->setObjectName(QStringLiteral("store-wait-text"));
    text_->setAlignment(Qt::AlignCenter);
    text_->setWordWrap(true);
    layout->addWidget(text_);
    button_ = new QPushButton(t("Cancel"), this);
    button_->setObjectName(QStringLiteral("store-wait-cancel"));
    connect(button_, &QPushButton::clicked, this, [] { QCoreApplication::exit(0); });
    layout->addWidget(button_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    std::fprintf(stderr, "carvane: %s\n", qPrintable(text_->text()));
    connect(&retry_, &QTimer::timeout, this, [this] { tryAgain(); });
    retry_.start(kRetryMs);
    clock_.start();
  }

 private:
  static constexpr int kRetryMs = 200;
  // How long another copy of the app may take to start answering.
  static constexpr int kAnswerWaitMs = 5000;

  void tryAgain() {
    StoreLock::Holder who;
    std::string error;
    auto lock = StoreLock::acquire(
        dir_, "app", [](const StoreLock::Holder&, std::chrono::milliseconds) { return false; }, &who, &error);
    if (lock || !error.empty()) {
      retry_.stop();
      // Replaces this page; it goes once this call has returned.
      openContent(window_, std::move(lock), dir_);
      return;
    }
    if (who.name != "app") return;
    // Another copy of the app: it comes to the front instead of this one.
    if (askToRaise(instanceServerName(dir_), 500)) {
      retry_.stop();
      sayRaised();
      QCoreApplication::exit(0);
      return;
    }
    if (!appSeenMs_) appSeenMs_ = clock_.elapsed();
    if (clock_.elapsed() - *appSeenMs_ < kAnswerWaitMs) return;
    // It holds the store but does not answer: two writers would lose
    // changes, so nothing opens here.
    retry_.stop();
    text_->setText(
        t("The app is already open on this store in another window, but that window does not answer. Close it, "
          "then start the app again."));
    button_->setText(t("Close"));
    std::fprintf(stderr, "carvane: %s\n", qPrintable(text_->text()));
  }

  MainWindow& window_;
  std::string dir_;
  QLabel* text_ = nullptr;
  QPushButton* button_ = nullptr;
  QTimer retry_;
  QElapsedTimer clock_;
  std::optional<qint64> appSeenMs_;
};

}  // namespace

void setRootFactory(RootFactory factory) { rootFactory() = std::move(factory); }

std::string storeFolder() { return defaultPrefsDir(); }

void setLibraryClock(std::function<LocalDateTime()> clock) { LocalDateTime::setClock(std::move(clock)); }

bool raiseRunningCopy() {
  if (!askToRaise(instanceServerName(defaultPrefsDir()), 2000)) return false;
  sayRaised();
  return true;
}

QWidget* createShellRoot(std::shared_ptr<Preferences> prefs, std::shared_ptr<StoreLock> lock) {
  setFamilyPreferences(prefs);
  auto* shellApp = new MotorsApp(std::move(prefs));
  if (lock) shellApp->holdStoreLock(std::move(lock));
  auto* shell = new HomeShell(*shellApp);
  // Notices from the family web host sit around the zoomed page, never magnified with it.
  auto* root = new VeskPlacesHost(new VeskZoom(shell));
  shellApp->setParent(root);
  watchSaveFailures(*shellApp, shell);
  // The shop name meets the family's shared profile once the store holds its data.
  QObject::connect(shellApp, &MotorsApp::loaded, shellApp, [shellApp] { hookUpVesk(shellApp->store(), shellApp); },
                   Qt::SingleShotConnection);
  shellApp->start();
  return root;
}

std::unique_ptr<QWidget> createMainWindow() {
  auto prefs = std::make_unique<FilePreferences>(defaultPrefsDir());
  std::string error;
  const bool opened = prefs->open(&error);
  if (!opened) {
    // The app still runs; its writes fail, the message bar says so and the
    // window asks before closing, so the work can be exported first.
    std::fprintf(stderr, "preferences unavailable: %s\n", error.c_str());
  }
  const std::string storeDir = prefs->dir();
  Preferences& store = *prefs;
  initI18n(&store);
  applyHudTheme(Brightness::Dark);

  auto window = std::make_unique<MainWindow>(std::move(prefs));
  if (const RootFactory& factory = rootFactory()) {
    QWidget* root = factory(window->sharedPreferences());
    if (!root) return nullptr;
    window->setCentralWidget(root);
    if (MotorsApp* app = root->findChild<MotorsApp*>()) {
      QWidget* w = window.get();
      QPointer<MotorsApp> guarded(app);
      window->setCloseCheck([guarded, w] { return !guarded || confirmCloseAfterWrites(*guarded, w); });
    }
    return window;
  }
  std::unique_ptr<StoreLock> lock;
  std::string lockError;
  if (opened) {
    lock = StoreLock::acquire(
        storeDir, "app", [](const StoreLock::Holder&, std::chrono::milliseconds) { return false; }, nullptr,
        &lockError);
  }
  // Without a usable folder there is no lock file either; nothing can be
  // written there, and the message bar says so.
  if (lock || !opened || !lockError.empty()) openContent(*window, std::move(lock), storeDir);
  else window->setCentralWidget(new StoreWaitPage(*window, storeDir));
  return window;
}

void showMainWindow(QWidget& window) {
  // The shell names the shop and the screen once the store has loaded.
  if (window.windowTitle().isEmpty()) window.setWindowTitle(t("Vehicles"));
  window.setGeometry(10, 10, 1280, 720);
  window.show();
}

}  // namespace motors
