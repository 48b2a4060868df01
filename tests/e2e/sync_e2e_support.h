#pragma once

// Two or more installations of the app (each with its own preference folder,
// store and sync client) against the web host running as a child process.

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "weblink/secret_store.h"
#include "weblink/quiet_timer.h"
#include "weblink/motor_sync.h"
#include "core/prefs/file_preferences.h"
#include "core/store/motor_store.h"

namespace motors {

// The session token is nobody's business but the client's; tests that must
// prove where it does not appear read it here.
struct MotorSyncTestAccess {
  static std::optional<std::string> token(const MotorSync& s) { return s.session_->token(); }
};

namespace test {

inline constexpr int kWaitMs = 60000;

// Runs the event loop until cond holds or ms pass; returns cond().
inline bool waitUntil(const std::function<bool()>& cond, int ms = kWaitMs) {
  QElapsedTimer clock;
  clock.start();
  while (!cond() && clock.elapsed() < ms) {
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return cond();
}

// Starts an asynchronous call and waits for its one answer.
template <class T>
std::optional<T> await(const std::function<void(std::function<void(const T&)>)>& start, int ms = kWaitMs) {
  std::optional<T> out;
  start([&out](const T& value) { out = value; });
  waitUntil([&] { return out.has_value(); }, ms);
  return out;
}

inline SyncResult awaitResult(const std::function<void(MotorSync::ResultFn)>& start) {
  auto r = await<SyncResult>(start);
  EXPECT_TRUE(r.has_value()) << "no answer in time";
  return r.value_or(SyncResult::failure(QStringLiteral("(no answer)")));
}

inline std::optional<QString> awaitMessage(const std::function<void(MotorSync::MessageFn)>& start) {
  auto r = await<std::optional<QString>>(start);
  EXPECT_TRUE(r.has_value()) << "no answer in time";
  return r.value_or(QStringLiteral("(no answer)"));
}

// The sync's quiet time, ended by the test instead of the clock.
class ManualQuietTimer : public QuietTimer {
 public:
  struct State {
    int starts = 0;
    int lastMs = 0;
    std::function<void()> fire;
    // Ends the quiet time now, as the clock would have.
    void fireNow() {
      auto f = std::move(fire);
      fire = {};
      if (f) f();
    }
  };
  explicit ManualQuietTimer(std::shared_ptr<State> state) : state_(std::move(state)) {}
  void start(int ms, std::function<void()> fire) override {
    ++state_->starts;
    state_->lastMs = ms;
    state_->fire = std::move(fire);
  }
  void stop() override { state_->fire = {}; }
  bool active() const override { return static_cast<bool>(state_->fire); }

 private:
  std::shared_ptr<State> state_;
};

// A small stand-in for a photo file: the host takes only real image types.
inline std::string fakePng(char tag) {
  return std::string("\x89PNG\r\n\x1A\n", 8) + std::string("\0\0\0\rIHDR", 8) + std::string(40, tag);
}
inline std::string base64Of(const std::string& bytes) {
  return QByteArray::fromStdString(bytes).toBase64().toStdString();
}

// One installation: its own folder, store and sync client.
class Device {
 public:
  // demo: keep the demo shop a fresh store starts with; otherwise start empty.
  explicit Device(const QString& base, bool demo = false) {
    EXPECT_TRUE(dir_.isValid());
    open(base);
    if (!demo) store_->clearAll();
  }
  ~Device() { close(); }

  // Closes and opens the same folder again, as a restart of the app does.
  void restart(bool init = true) {
    const QString base = sync_->base();
    close();
    open(base, init);
  }

  MotorStore& store() { return *store_; }
  MotorSync& sync() { return *sync_; }
  FilePreferences& prefs() { return *prefs_; }
  QString folder() const { return dir_.path(); }

  SyncResult signIn(const QString& user, const QString& password) {
    return awaitResult([&](auto done) { sync_->signIn(user, password, done); });
  }
  SyncResult exchange(bool replaceLocal = false) {
    return awaitResult([&](auto done) { sync_->sync(replaceLocal, done); });
  }
  // Sign-in and the first exchange, as the link screen runs them.
  void link(const QString& user, const QString& password, bool replaceLocal) {
    SyncResult in = signIn(user, password);
    ASSERT_TRUE(in.ok) << in.message.toStdString();
    SyncResult first = exchange(replaceLocal);
    ASSERT_TRUE(first.ok) << first.message.toStdString();
  }

  // The vehicle with this uid here, or null.
  const Vehicle* vehicle(const std::string& uid) {
    for (const Vehicle& v : store_->vehicles().items())
      if (v.uid == uid) return &v;
    return nullptr;
  }
  template <class List>
  static std::set<std::string> uids(const List& list) {
    std::set<std::string> out;
    for (const auto& r : list.items()) out.insert(r.uid);
    return out;
  }

 private:
  void open(const QString& base, bool init = true) {
    prefs_ = std::make_shared<FilePreferences>(dir_.path().toStdString());
    EXPECT_TRUE(prefs_->open());
    store_ = std::make_unique<MotorStore>();
    store_->init(prefs_);
    // The desktop keyring is left out: the key file in the folder is what the tests look at.
    sync_ = std::make_unique<MotorSync>(*store_, prefs_, std::make_unique<SecretStore>(dir_.path().toStdString(), false));
    EXPECT_TRUE(sync_->setBase(base)) << base.toStdString();
    if (init) sync_->init();
    else sync_->load();
  }
  void close() {
    sync_.reset();
    if (store_) store_->flush();
    store_.reset();
    prefs_.reset();
  }

  QTemporaryDir dir_;
  std::shared_ptr<FilePreferences> prefs_;
  std::unique_ptr<MotorStore> store_;
  std::unique_ptr<MotorSync> sync_;
};

// The web host on a free port of 127.0.0.1 with a fresh database.
class WebHost {
 public:
  WebHost() { EXPECT_TRUE(dir_.isValid()); }
  ~WebHost() { stop(); }

  QString db() const { return dir_.filePath(QStringLiteral("host.db")); }

  // The password goes in on standard input, as the host wants it.
  void addUser(const QString& name, const QString& password, const QStringList& extra = {}) {
    QProcess p;
    p.start(QStringLiteral(WEBHOST_PROGRAM),
            QStringList{"--db", db(), "--add-user", name, "--password-stdin", "--shop", "Sharma Motors"} + extra);
    ASSERT_TRUE(p.waitForStarted());
    p.write(password.toUtf8() + "\n");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(kWaitMs));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  }

  void start() {
    process_ = std::make_unique<QProcess>();
    process_->start(QStringLiteral(WEBHOST_PROGRAM), QStringList{"--db", db(), "--port", "0", "--verbose"});
    ASSERT_TRUE(process_->waitForStarted());
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (!out.contains('\n') && clock.elapsed() < 15000) {
      process_->waitForReadyRead(200);
      out += process_->readAllStandardOutput();
    }
    const auto m = QRegularExpression(QStringLiteral("^listening on 127\\.0\\.0\\.1:(\\d+)")).match(QString::fromUtf8(out));
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    port_ = m.captured(1).toInt();
  }

  void stop() {
    if (!process_) return;
    process_->terminate();
    process_->waitForFinished(10000);
    stderr_ += process_->readAllStandardError();
    process_.reset();
  }

  QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
  // What the host wrote on stderr so far (one line per request with --verbose).
  QByteArray log() {
    if (process_) stderr_ += process_->readAllStandardError();
    return stderr_;
  }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<QProcess> process_;
  int port_ = 0;
  QByteArray stderr_;
};

}  // namespace test
}  // namespace motors
