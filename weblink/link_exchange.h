#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "weblink/link_session.h"
#include "weblink/quiet_timer.h"
#include "weblink/sync_export.h"
#include "core/json/json_value.h"
#include "core/sync/sync_state.h"

namespace motors {

class MotorStore;
class Preferences;
class WireCache;

// The two-way exchange of records with the website: where the sync stands,
// the quiet time after a local change, one exchange at a time with its photos,
// and the settings the website sends back with every answer. Part of
// MotorSync; not used on its own.
class SYNC_EXPORT LinkExchange : public QObject {
  Q_OBJECT
 public:
  using ResultFn = std::function<void(const SyncResult&)>;
  static constexpr int kDebounceMs = 6000;
  static constexpr int kSavePollMs = 5;

  LinkExchange(MotorStore& store, std::shared_ptr<Preferences> prefs, LinkSession& session,
               QObject* parent = nullptr);
  ~LinkExchange() override;

  void setLimits(const HttpLimits& exchange, const HttpLimits& photo);
  void setDebounceDelay(int ms) { debounceMs_ = ms; }
  void setQuietTimer(std::unique_ptr<QuietTimer> timer);

  // Reads where the sync stands.
  void load();
  // Hooks the store's change notification: a local change starts an exchange
  // after the quiet time, once the first one has completed.
  void hook();
  bool hooked() const { return hooked_; }
  // Forgets where the sync stands (sign-out); records stay.
  void forget();

  void sync(bool replaceLocal, ResultFn done);

  const SyncState& state() const { return state_; }
  bool busy() const { return busy_; }
  const std::optional<QString>& lastError() const { return lastError_; }
  bool pending() const { return debounce_->active(); }
  const JsonValue& showroom() const { return showroom_; }
  const JsonValue& careSettings() const { return careSettings_; }
  void setShowroom(JsonValue showroom);
  void setCareSettings(JsonValue care);

 signals:
  void changed();

 private:
  struct Run;
  using Outcome = LinkSession::Outcome;

  void localChanged();
  void sendExchange(const std::shared_ptr<Run>& run);
  void takeAnswer(const std::shared_ptr<Run>& run, Outcome outcome);
  void downloadNext(const std::shared_ptr<Run>& run);
  void afterDownloads(const std::shared_ptr<Run>& run);
  void uploadNext(const std::shared_ptr<Run>& run);
  void completeRun(const std::shared_ptr<Run>& run);
  // Ends the run once the store's write of the merged records is known.
  void awaitSave(const std::shared_ptr<Run>& run, uint64_t write);
  // error: what to report; none for no answer at all (the connection).
  void failRun(const std::shared_ptr<Run>& run, const std::optional<SyncError>& error);
  static SyncError localFailure();
  bool runStillValid(const std::shared_ptr<Run>& run);
  void endRun(const std::shared_ptr<Run>& run, const SyncResult& result);

  MotorStore& store_;
  std::shared_ptr<Preferences> prefs_;
  LinkSession& session_;
  HttpLimits exchangeLimits_;
  HttpLimits photoLimits_;
  int debounceMs_ = kDebounceMs;
  SyncState state_;
  std::unique_ptr<WireCache> cache_;
  bool busy_ = false;
  std::optional<QString> lastError_;
  JsonValue showroom_ = JsonValue::Object{};
  JsonValue careSettings_ = JsonValue::Object{};
  std::unique_ptr<QuietTimer> debounce_;
  bool hooked_ = false;
};

}  // namespace motors
