#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "weblink/link_exchange.h"
#include "weblink/link_features.h"
#include "weblink/link_session.h"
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
struct CareVehicle;
struct Job;
struct Vehicle;

// Time and size limits of the website calls.
struct SyncLimits {
  HttpLimits call{30000, 60000, 4ll * 1024 * 1024};            // sign-in and the web features
  HttpLimits exchange{60000, 600000, 256ll * 1024 * 1024};     // the sync request
  HttpLimits photo{60000, 300000, 32ll * 1024 * 1024};         // one photo, either way
};

// The link with the shop's account on the family website, for the whole run:
// the face the app and the command line talk to. Behind it, the session
// (LinkSession), the two-way exchange (LinkExchange) and the web features
// (LinkFeatures). It owns no records: every list it reads and writes is the
// store's. Everything runs on the thread it lives on; calls are asynchronous
// and report through their callback, which never runs after this object is gone.
class SYNC_EXPORT MotorSync : public QObject {
  Q_OBJECT
 public:
  using ResultFn = std::function<void(const SyncResult&)>;
  // Absent on success, else the message.
  using MessageFn = LinkFeatures::MessageFn;
  using HistoryFn = LinkFeatures::HistoryFn;

  static constexpr int kDebounceMs = LinkExchange::kDebounceMs;

  // secrets protects the session token at rest; null keeps it in memory only.
  MotorSync(MotorStore& store, std::shared_ptr<Preferences> prefs, std::unique_ptr<SecretStore> secrets,
            QObject* parent = nullptr);
  ~MotorSync() override;

  // ---- settings ----
  // The family web host: MOTORS_WEB_BASE, else the "motors_sync_base"
  // preference, else the default. Read when the object is made.
  const WebBase& webBase() const { return session_->webBase(); }
  QString base() const { return webBase().address; }
  QString hostName() const { return webBase().host; }
  // Points the link elsewhere (tools, tests); false, with nothing changed, when refused.
  bool setBase(const QString& address) { return session_->setBase(address); }
  void setLimits(const SyncLimits& limits);
  // The quiet time after a local change before an exchange runs.
  void setDebounceDelay(int ms) { exchange_->setDebounceDelay(ms); }
  // Replaces the timer that measures it (tests fire their own); a change waiting drops.
  void setQuietTimer(std::unique_ptr<QuietTimer> timer) { exchange_->setQuietTimer(std::move(timer)); }

  // ---- lifecycle ----
  // Reads the saved session and sync state, hooks the store's change
  // notification, notifies, and starts an exchange when linked with a cursor.
  void init();
  // Only the reading part of init: no hook, no exchange (tools).
  void load();

  // ---- state ----
  bool linked() const { return session_->linked(); }
  const std::optional<QString>& user() const { return session_->user(); }
  const QString& cookieName() const { return session_->cookieName(); }
  const std::optional<std::string>& cursor() const { return exchange_->state().cursor; }
  const std::optional<LocalDateTime>& lastSyncAt() const { return exchange_->state().lastSyncAt; }
  const SyncState& syncState() const { return exchange_->state(); }
  bool busy() const { return exchange_->busy(); }
  const std::optional<QString>& lastError() const { return exchange_->lastError(); }
  // Settings last received from the website (objects; empty until an answer in this run).
  const JsonValue& showroom() const { return exchange_->showroom(); }
  const JsonValue& careSettings() const { return exchange_->careSettings(); }
  // An exchange is waiting for the quiet time to pass.
  bool exchangePending() const { return exchange_->pending(); }
  // Website calls still under way (a sign-out's goes on after it returns).
  int callsInFlight() const { return session_->callsInFlight(); }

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
  QString bookLink() const { return features_->bookLink(); }
  QString vehicleLink(const Vehicle& vehicle) const { return features_->vehicleLink(vehicle); }
  QString jobLink(const Job& job) const { return features_->jobLink(job); }
  void setShowroom(bool on, MessageFn done) { features_->setShowroom(on, std::move(done)); }
  void saveCareSettings(bool autoOn, int64_t before, int64_t every, MessageFn done) {
    features_->saveCareSettings(autoOn, before, every, std::move(done));
  }
  // Queues a reminder SMS on the website; the exchanges around it carry the
  // customer vehicle up and the reminder record down.
  void careSms(const CareVehicle& care, const QString& what, const LocalDateTime& due, MessageFn done) {
    features_->careSms(care, what, due, std::move(done));
  }
  void vehicleHistory(const QString& registration, HistoryFn done) {
    features_->vehicleHistory(registration, std::move(done));
  }
  void copyVehicleHistory(const QString& registration, MessageFn done) {
    features_->copyVehicleHistory(registration, std::move(done));
  }

 signals:
  // Any state above changed.
  void changed();

 private:
  friend struct MotorSyncTestAccess;

  // Destroyed in reverse: the features and the exchange go before the session they use.
  std::unique_ptr<LinkSession> session_;
  std::unique_ptr<LinkExchange> exchange_;
  std::unique_ptr<LinkFeatures> features_;
};

}  // namespace motors
