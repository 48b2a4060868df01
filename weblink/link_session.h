#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "weblink/sync_export.h"
#include "weblink/web_answer.h"
#include "weblink/web_base.h"
#include "weblink/web_requester.h"
#include "core/json/json_value.h"

namespace motors {

class Preferences;
class SecretStore;

inline constexpr const char* kSyncTokenKey = "motors_sync_token";
inline constexpr const char* kSyncCookieKey = "motors_sync_cookie";
inline constexpr const char* kSyncUserKey = "motors_sync_user";
inline constexpr const char* kDefaultCookieName = "vesk_session";

// The session with the shop's account on the family website: its address,
// the session token (kept protected at rest), the cookie name and the user,
// and the calls that carry them. Part of MotorSync; not used on its own.
class SYNC_EXPORT LinkSession : public QObject {
  Q_OBJECT
 public:
  using ResultFn = std::function<void(const SyncResult&)>;
  // A decoded answer, a refusal, or neither (no usable answer at all).
  struct Outcome {
    std::optional<JsonValue> answer;
    std::optional<SyncError> error;
  };
  using OutcomeFn = std::function<void(Outcome)>;

  LinkSession(std::shared_ptr<Preferences> prefs, std::unique_ptr<SecretStore> secrets, QObject* parent = nullptr);
  ~LinkSession() override;

  const WebBase& webBase() const { return base_; }
  bool setBase(const QString& address);
  void setCallLimits(const HttpLimits& limits) { callLimits_ = limits; }
  const HttpLimits& callLimits() const { return callLimits_; }

  // Reads the saved session. A token the secret service opens later arrives
  // with tokenArrived().
  void load();
  bool linked() const { return token_.has_value(); }
  const std::optional<std::string>& token() const { return token_; }
  const std::optional<QString>& user() const { return user_; }
  const QString& cookieName() const { return cookieName_; }
  // Moves on at every sign-out: work begun under an earlier session keeps nothing.
  uint64_t generation() const { return generation_; }

  void signIn(const QString& userName, const QString& password, ResultFn done);
  void verifyMfa(const QString& mfaToken, const QString& code, ResultFn done);
  // Tells the website (ignoring its answer) and forgets the session here.
  void signOut();
  // Forgets the token only (the website said the session is gone).
  void dropToken();

  // Calls on the website with the session's headers; done runs later, on this thread.
  void post(const QString& path, std::string body, const HttpLimits& limits, OutcomeFn done);
  void get(const QUrl& url, const HttpLimits& limits, OutcomeFn done);
  // A plain GET with the session's headers (photos: the bytes themselves).
  void fetch(const QUrl& url, const HttpLimits& limits, WebRequester::Done done);
  QUrl urlFor(const QString& path) const;
  // A photo path the website gave, as an address on the website itself; empty otherwise.
  QUrl photoUrl(const std::string& path) const;
  int callsInFlight() const { return web_->pending(); }

  static QString messageOf(const Outcome& outcome);
  static SyncResult resultOf(const Outcome& outcome);

 signals:
  void changed();
  // A saved token the secret service opened after load().
  void tokenArrived();

 private:
  WebRequester::Headers headers() const;
  Outcome outcomeOf(const HttpReply& reply) const;
  void signInStep(const QString& path, std::string body, ResultFn done);
  std::optional<SyncError> accept(const JsonValue& answer);
  bool storeToken(const std::string& token);

  std::shared_ptr<Preferences> prefs_;
  std::unique_ptr<SecretStore> secrets_;
  WebRequester* web_;
  WebBase base_;
  HttpLimits callLimits_;
  std::optional<std::string> token_;
  QString cookieName_ = QString::fromLatin1(kDefaultCookieName);
  std::optional<QString> user_;
  uint64_t generation_ = 0;
};

}  // namespace motors
