/*
 * Builds the link from its three parts in order: the session first, then the exchange and the
 * features holding references to it. The session's and the exchange's changed signals are
 * forwarded as MotorSync::changed. Most calls pass straight through; init reads the saved state,
 * hooks the store and starts an exchange only when linked with a saved cursor.
 */
#include "weblink/motor_sync.h"

#include <utility>

#include "weblink/secret_store.h"

namespace motors {

MotorSync::MotorSync(MotorStore& store, std::shared_ptr<Preferences> prefs, std::unique_ptr<SecretStore> secrets,
                     QObject* parent)
    : QObject(parent),
      session_(std::make_unique<LinkSession>(prefs, std::move(secrets))),
      exchange_(std::make_unique<LinkExchange>(store, prefs, *session_)),
      features_(std::make_unique<LinkFeatures>(store, *session_, *exchange_)) {
  // Applies the default SyncLimits at once, so the session and the exchange never run with unset
  // limits.
  setLimits(SyncLimits{});
  connect(session_.get(), &LinkSession::changed, this, &MotorSync::changed);
  connect(exchange_.get(), &LinkExchange::changed, this, &MotorSync::changed);
}

MotorSync::~MotorSync() = default;

void MotorSync::setLimits(const SyncLimits& limits) {
  session_->setCallLimits(limits.call);
  exchange_->setLimits(limits.exchange, limits.photo);
}

void MotorSync::load() {
  session_->load();
  exchange_->load();
}

void MotorSync::init() {
  load();
  exchange_->hook();
  emit changed();
  // With no saved cursor nothing starts here; a sync must be asked for.
  if (linked() && cursor()) sync();
}

void MotorSync::signIn(const QString& userName, const QString& password, ResultFn done) {
  session_->signIn(userName, password, std::move(done));
}

void MotorSync::verifyMfa(const QString& mfaToken, const QString& code, ResultFn done) {
  session_->verifyMfa(mfaToken, code, std::move(done));
}

void MotorSync::signOut(std::function<void()> done) {
  // The session goes first, then the exchange state; done runs before the website answers the
  // logout call.
  session_->signOut();
  exchange_->forget();
  emit changed();
  if (done) done();
}

void MotorSync::sync(bool replaceLocal, ResultFn done) { exchange_->sync(replaceLocal, std::move(done)); }

}  // namespace motors
