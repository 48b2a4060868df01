#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "weblink/quiet_timer.h"
#include "weblink/sync_export.h"
#include "weblink/web_answer.h"
#include "weblink/web_base.h"
#include "weblink/web_requester.h"
#include "core/json/json_value.h"
#include "core/sync/sync_state.h"
#include "core/time/local_date_time.h"

namespace motors {

class MotorStore;
class Preferences;
class SecretStore;
class WireCache;
struct CareVehicle;
struct Job;
struct Vehicle;

inline constexpr const char* kSyncTokenKey = "motors_sync_token";
inline constexpr const char* kSyncCookieKey = "motors_sync_cookie";
inline constexpr const char* kSyncUserKey = "motors_sync_user";
inline constexpr const char* kDefaultCookieName = "vesk_session";

// Time and size limits of the website calls.
struct SyncLimits {
  HttpLimits call{30000, 60000, 4ll * 1024 * 1024};            // sign-in and the web features
  HttpLimits exchange{60000, 600000, 256ll * 1024 * 1024};     // the sync request
  HttpLimits photo{60000, 300000, 32ll * 1024 * 1024};         // one photo, either way
};

// The link with the shop's account on the family website, for the whole run:
// the session, the state of the two-way sync and the settings the website
// sends back. It owns no records: every list it reads and writes is the
// store's. Everything runs on the thread it lives on; calls are asynchronous
// and report through their callback, which never runs after this object is gone.
class SYNC_EXPORT MotorSync : public QObject {
  Q_OBJECT
 public:
  using ResultFn = std::function<void(const SyncResult&)>;
  // Absent on success, else the message.
  using MessageFn = std::function<void(const std::optional<QString>&)>;
  using HistoryFn = std::function<void(const std::optional<JsonValue>& answer, const std::optional<QString>& message)>;

  static constexpr int kDebounceMs = 6000;

  // secrets protects the session token at rest; null keeps it in memory only.
  MotorSync(MotorStore& store, std::shared_ptr<Preferences> prefs, std::unique_ptr<SecretStore> secrets,
            QObject* parent = nullptr);
  ~MotorSync() override;

  // ---- settings ----
  // The family web host: MOTORS_WEB_BASE, else the "motors_sync_base"
  // preference, else the default. Read when the object is made.
  const WebBase& webBase() const { return base_; }
  QString base() const { return base_.address; }
  QString hostName() const { return base_.host; }
  // Points the link elsewhere (tools, tests); false, with nothing changed, when refused.
  bool setBase(const QString& address);
  void setLimits(const SyncLimits& limits) { limits_ = limits; }
  // The quiet time after a local change before an exchange runs.
  void setDebounceDelay(int ms) { debounceMs_ = ms; }
  // Replaces the timer that measures it (tests fire their own); a change waiting drops.
  void setQuietTimer(std::unique_ptr<QuietTimer> timer);

  // ---- lifecycle ----
  // Reads the saved session and sync state, hooks the store's change
  // notification, notifies, and starts an exchange when linked with a cursor.
  void init();
  // Only the reading part of init: no hook, no exchange (tools).
  void load();

  // ---- state ----
  bool linked() const { return token_.has_value(); }
  const std::optional<QString>& user() const { return user_; }
  const QString& cookieName() const { return cookieName_; }
  const std::optional<std::string>& cursor() const { return state_.cursor; }
  const std::optional<LocalDateTime>& lastSyncAt() const { return state_.lastSyncAt; }
  const SyncState& syncState() const { return state_; }
  bool busy() const { return busy_; }
  const std::optional<QString>& lastError() const { return lastError_; }
  // Settings last received from the website (objects; empty until an answer in this run).
  const JsonValue& showroom() const { return showroom_; }
  const JsonValue& careSettings() const { return careSettings_; }
  // An exchange is waiting for the quiet time to pass.
  bool exchangePending() const { return debounce_->active(); }
  // Website calls still under way (a sign-out's goes on after it returns).
  int callsInFlight() const { return web_->pending(); }

  // ---- session ----
  void signIn(const QString& userName, const QString& password, ResultFn done);
  void verifyMfa(const QString& mfaToken, const QString& code, ResultFn done);
  // Forgets the session and the sync state here at once (records stay) and
  // tells the website, ignoring whatever it answers.
  void signOut(std::function<void()> done = {});

  // ---- sync ----
  // One exchange. replaceLocal (only before the first exchange has
  // completed) first empties this phone's records so the website's replace them.
  void sync(bool replaceLocal = false, ResultFn done = {});

  // ---- web features ----
  QString bookLink() const;
  QString vehicleLink(const Vehicle& vehicle) const;
  QString jobLink(const Job& job) const;
  void setShowroom(bool on, MessageFn done);
  void saveCareSettings(bool autoOn, int64_t before, int64_t every, MessageFn done);
  // Queues a reminder SMS on the website; the exchanges around it carry the
  // customer vehicle up and the reminder record down.
  void careSms(const CareVehicle& care, const QString& what, const LocalDateTime& due, MessageFn done);
  void vehicleHistory(const QString& registration, HistoryFn done);
  void copyVehicleHistory(const QString& registration, MessageFn done);

 signals:
  // Any state above changed.
  void changed();

 private:
  friend struct MotorSyncTestAccess;
  struct Run;
  // A decoded answer, a refusal, or neither (no usable answer at all).
  struct Outcome {
    std::optional<JsonValue> answer;
    std::optional<SyncError> error;
  };
  using OutcomeFn = std::function<void(Outcome)>;

  WebRequester::Headers headers() const;
  QUrl urlFor(const QString& path) const;
  void post(const QString& path, std::string body, const HttpLimits& limits, OutcomeFn done);
  void get(const QUrl& url, const HttpLimits& limits, OutcomeFn done);
  Outcome outcomeOf(const HttpReply& reply) const;
  static SyncResult resultOf(const Outcome& outcome);
  static QString messageOf(const Outcome& outcome);

  void signInStep(const QString& path, std::string body, ResultFn done);
  std::optional<SyncError> accept(const JsonValue& answer);
  bool storeToken(const std::string& token);
  void dropToken();
  void localChanged();

  void sendExchange(const std::shared_ptr<Run>& run);
  void takeAnswer(const std::shared_ptr<Run>& run, Outcome outcome);
  void downloadNext(const std::shared_ptr<Run>& run);
  void afterDownloads(const std::shared_ptr<Run>& run);
  void uploadNext(const std::shared_ptr<Run>& run);
  void completeRun(const std::shared_ptr<Run>& run);
  // error: what to report; none for no answer at all (the connection).
  void failRun(const std::shared_ptr<Run>& run, const std::optional<SyncError>& error);
  static SyncError localFailure();
  bool runStillValid(const std::shared_ptr<Run>& run);
  void endRun(const std::shared_ptr<Run>& run, const SyncResult& result);
  QUrl photoUrl(const std::string& path) const;

  MotorStore& store_;
  std::shared_ptr<Preferences> prefs_;
  std::unique_ptr<SecretStore> secrets_;
  WebRequester* web_;
  WebBase base_;
  SyncLimits limits_;
  int debounceMs_ = kDebounceMs;

  std::optional<std::string> token_;
  QString cookieName_ = QString::fromLatin1(kDefaultCookieName);
  std::optional<QString> user_;
  SyncState state_;
  std::unique_ptr<WireCache> cache_;
  bool busy_ = false;
  std::optional<QString> lastError_;
  JsonValue showroom_ = JsonValue::Object{};
  JsonValue careSettings_ = JsonValue::Object{};
  std::unique_ptr<QuietTimer> debounce_;
  bool hooked_ = false;
  // Moves on at every sign-out: a run begun under an earlier session keeps nothing.
  uint64_t session_ = 0;
};

}  // namespace motors
