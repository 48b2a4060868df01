/*
 * Holds the website session: it loads the saved token, cookie name and user from preferences,
 * builds request headers and addresses, and turns each HTTP reply into an Outcome holding an
 * answer, a refusal or neither. Sign-in and MFA both post JSON through signInStep, which either
 * hands back an MFA token or keeps the session through accept. Tokens go to SecretStore through
 * storeToken, either at once or on a worker thread. generation_ moves on at sign-out, so late
 * secret-service callbacks drop what they carry instead of bringing back an old session.
 */
#include "weblink/link_session.h"

#include <QTimer>
#include <QtGlobal>

#include <exception>
#include <utility>

#include "weblink/secret_store.h"
#include "weblink/sync_texts.h"
#include "core/json/json_writer.h"
#include "core/json/read_rules.h"
#include "core/prefs/preferences.h"

namespace motors {

namespace {

QString text(const char* english) { return QString::fromUtf8(english); }

// RFC 6265 cookie-octets: what may stand after "name=" in a Cookie header.
bool isCookieValue(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    // Leaves out control bytes, space, '"', ',', ';', '\' and anything from 0x7F up; for example
    // "ab;c" fails at ';' and the empty string fails before the loop.
    const bool ok = c == 0x21 || (c >= 0x23 && c <= 0x2B) || (c >= 0x2D && c <= 0x3A) || (c >= 0x3C && c <= 0x5B) ||
                    (c >= 0x5D && c <= 0x7E);
    if (!ok) return false;
  }
  return true;
}

// An HTTP token: what a cookie name may be.
bool isCookieName(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    // '=' is not a token character, so a valid name can never split the "name=value" pair; "my
    // name" fails at the space.
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

// toStdString yields UTF-8, which is what the JSON bodies carry.
std::string utf8(const QString& s) { return s.toStdString(); }

}  // namespace

// The website address is read once here; a refused one leaves base_ not ok, and post and get then
// report base_.error instead of calling.
LinkSession::LinkSession(std::shared_ptr<Preferences> prefs, std::unique_ptr<SecretStore> secrets, QObject* parent)
    : QObject(parent), prefs_(std::move(prefs)), secrets_(std::move(secrets)), web_(new WebRequester(this)) {
  base_ = configuredWebBase(prefs_.get());
  if (!base_.ok()) qWarning("motors sync: the website address was refused: %s", qPrintable(base_.error));
}

LinkSession::~LinkSession() = default;

bool LinkSession::setBase(const QString& address) {
  // A refused address leaves base_ untouched and emits nothing.
  WebBase checked = checkWebBase(address);
  if (!checked.ok()) return false;
  base_ = std::move(checked);
  emit changed();
  return true;
}

void LinkSession::load() {
  // Cleared first, so a reload never keeps a token from before when nothing usable is stored now.
  token_.reset();
  if (auto stored = prefs_->getString(kSyncTokenKey)) {
    if (SecretStore::isProtected(*stored)) {
      if (secrets_ && secrets_->mayWait(*stored)) {
        // The desktop's secret service may be slow or absent: never waited on
        // by the UI thread. The session is there once it answers.
        const uint64_t generation = generation_;
        secrets_->unprotectLater(this, kSyncTokenKey, *stored,
                                 [this, generation](std::optional<std::string> token) {
                                   // Dropped when a sign-out came in between (generation moved), a
                                   // token is already held (for example a sign-in finished first),
                                   // unprotecting failed, or the value is no cookie value.
                                   if (generation != generation_ || token_ || !token || !isCookieValue(*token)) return;
                                   token_ = std::move(token);
                                   emit changed();
                                   emit tokenArrived();
                                 });
      } else if (secrets_) {
        // The synchronous path; an absent result leaves the session unlinked.
        token_ = secrets_->unprotect(kSyncTokenKey, *stored);
      }
    } else if (!stored->empty()) {
      // Left in the clear by an older build: taken, and kept only protected from now on.
      token_ = *stored;
      // storeToken overwrites the clear value with a protected one, or removes it when it cannot
      // protect it.
      storeToken(*stored);
    }
    // Checks what the synchronous paths produced; the deferred path checks inside its callback.
    if (token_ && !isCookieValue(*token_)) token_.reset();
  }
  // A saved cookie name that is not a valid token falls back to the default rather than breaking
  // every request header.
  const std::string cookie = prefs_->getString(kSyncCookieKey).value_or(kDefaultCookieName);
  cookieName_ = QString::fromStdString(isCookieName(cookie) ? cookie : std::string(kDefaultCookieName));
  user_.reset();
  if (auto u = prefs_->getString(kSyncUserKey)) user_ = QString::fromStdString(*u);
}

// ---- calls ----

WebRequester::Headers LinkSession::headers() const {
  WebRequester::Headers h{{"Accept", "application/json"}, {"Content-Type", "application/json"}};
  // cookieName_ only ever holds token characters, so toLatin1 loses nothing; the header reads
  // "name=token".
  if (token_) h.append({"Cookie", cookieName_.toLatin1() + '=' + QByteArray::fromStdString(*token_)});
  return h;
}

// StrictMode makes a malformed address come out as an invalid QUrl instead of being repaired.
QUrl LinkSession::urlFor(const QString& path) const { return QUrl(base_.address + path, QUrl::StrictMode); }

// A photo path the website gave: fetched from the website itself, never from
// another host, since the request carries the session.
QUrl LinkSession::photoUrl(const std::string& path) const {
  // Only a path with exactly one leading slash is taken: "/photos/1.jpg" passes, while
  // "photos/1.jpg", "//x/1.jpg" and "" return an empty QUrl.
  if (!base_.ok() || path.empty() || path[0] != '/' || (path.size() > 1 && path[1] == '/')) return {};
  const QUrl url(base_.address + QString::fromStdString(path), QUrl::StrictMode);
  const QUrl base(base_.address);
  // Comparing the parsed address with the base catches any path that, once parsed, would send the
  // session's cookie somewhere other than the base host.
  if (!url.isValid() || url.scheme() != base.scheme() || url.host() != base.host() || url.port() != base.port() ||
      !url.userInfo().isEmpty())
    return {};
  return url;
}

LinkSession::Outcome LinkSession::outcomeOf(const HttpReply& reply) const {
  // An answer cut off for size reads as a bad answer but keeps its status.
  if (reply.tooLarge) return Outcome{std::nullopt, SyncError{text(sync_text::kBadAnswer), reply.status}};
  // Status 0 means no HTTP status came back at all.
  if (reply.status == 0) {
    // Told apart, so that a host that hung up or sent the app elsewhere is
    // not blamed on the user's internet connection.
    switch (reply.failure) {
      case HttpReply::Failure::NoAnswer:
        return Outcome{std::nullopt, SyncError{text(sync_text::kNoAnswer), 0}};
      case HttpReply::Failure::CutShort:
        return Outcome{std::nullopt, SyncError{text(sync_text::kCutShort), 0}};
      case HttpReply::Failure::Redirected:
        return Outcome{std::nullopt, SyncError{text(sync_text::kRedirected), 0}};
      case HttpReply::Failure::None:
      case HttpReply::Failure::NoConnection:
        break;
    }
    // None and NoConnection give the empty Outcome, which messageOf reports as no connection.
    return {};
  }
  // A status arrived: decodeAnswer gives either the answer object or the SyncError to report.
  DecodedAnswer decoded = decodeAnswer(reply.status, reply.body);
  if (!decoded.ok()) return Outcome{std::nullopt, decoded.error};
  return Outcome{std::move(decoded.object), std::nullopt};
}

QString LinkSession::messageOf(const Outcome& outcome) {
  // The empty Outcome (neither answer nor error) is the one read as no connection.
  return outcome.error ? outcome.error->message : text(sync_text::kNoConnection);
}

// Always a failure; callers use it once they find the answer absent.
SyncResult LinkSession::resultOf(const Outcome& outcome) { return SyncResult::failure(messageOf(outcome)); }

void LinkSession::post(const QString& path, std::string body, const HttpLimits& limits, OutcomeFn done) {
  if (!base_.ok()) {
    // Reported like any answer: later, never from inside the call.
    QTimer::singleShot(0, this, [this, done = std::move(done)] { done(Outcome{std::nullopt, SyncError{base_.error, 0}}); });
    return;
  }
  // The headers, and so the Cookie, are taken when the call is made, not when it completes.
  web_->post(urlFor(path), headers(), QByteArray::fromStdString(body), limits,
             [this, done = std::move(done)](const HttpReply& reply) { done(outcomeOf(reply)); });
}

void LinkSession::get(const QUrl& url, const HttpLimits& limits, OutcomeFn done) {
  if (!base_.ok()) {
    QTimer::singleShot(0, this, [this, done = std::move(done)] { done(Outcome{std::nullopt, SyncError{base_.error, 0}}); });
    return;
  }
  web_->get(url, headers(), limits, [this, done = std::move(done)](const HttpReply& reply) { done(outcomeOf(reply)); });
}

// Hands the raw reply to done: no outcomeOf, so the caller judges status and body itself.
void LinkSession::fetch(const QUrl& url, const HttpLimits& limits, WebRequester::Done done) {
  web_->get(url, headers(), limits, std::move(done));
}

// ---- session ----

void LinkSession::signIn(const QString& userName, const QString& password, ResultFn done) {
  std::string body;
  JsonWriter w(body);
  w.beginObject();
  // The user name is trimmed but the password is sent as typed, so spaces in a password are kept.
  w.field("username", utf8(userName.trimmed()));
  w.field("password", utf8(password));
  w.endObject();
  signInStep(QStringLiteral("/api/v1/auth/login"), std::move(body), std::move(done));
}

void LinkSession::verifyMfa(const QString& mfaToken, const QString& code, ResultFn done) {
  std::string body;
  JsonWriter w(body);
  w.beginObject();
  w.field("mfa_token", utf8(mfaToken));
  w.field("code", utf8(code.trimmed()));
  w.endObject();
  signInStep(QStringLiteral("/api/v1/auth/mfa"), std::move(body), std::move(done));
}

void LinkSession::signInStep(const QString& path, std::string body, ResultFn done) {
  // Every sign-in step runs with the call limits.
  post(path, std::move(body), callLimits_, [this, done = std::move(done)](Outcome o) {
    SyncResult result;
    try {
      if (!o.answer) {
        result = resultOf(o);
      } else if (const JsonValue* mfa = o.answer->find("mfa_required"); mfa && mfa->isBool() && mfa->asBool()) {
        const std::string mfaToken = asS(o.answer->find("mfa_token"));
        result = mfaToken.empty() ? SyncResult::failure(text(sync_text::kBadAnswer))
                                  : SyncResult{false, {}, QString::fromStdString(mfaToken)};
      } else if (auto refused = accept(*o.answer)) {
        result = SyncResult::failure(refused->message);
      } else {
        result = SyncResult::success();
      }
    } catch (const std::exception&) {
      result = SyncResult::failure(text(sync_text::kLocalFailure));
    }
    if (done) done(result);
  });
}

std::optional<SyncError> LinkSession::accept(const JsonValue& answer) {
  // A session without a usable token would claim a link that does not exist.
  const std::string token = asS(answer.find("token"));
  // Reported with status 200 because the website did answer; an empty or missing token also fails,
  // since isCookieValue refuses "".
  if (!isCookieValue(token)) return SyncError{text(sync_text::kBadAnswer), 200};
  std::string cookie = kDefaultCookieName;
  // A missing or null cookie field keeps the default name.
  if (const JsonValue* c = answer.find("cookie"); c && !c->isNull()) cookie = asS(c);
  if (!isCookieName(cookie)) return SyncError{text(sync_text::kBadAnswer), 200};
  std::string user;
  // Without a user object the name becomes "" and is stored as such, not removed.
  if (const JsonValue* u = answer.find("user"); u && u->isObject()) user = asS(u->find("username"));

  // Nothing changes until every check has passed, so a bad answer leaves the earlier session as it
  // was.
  token_ = token;
  storeToken(token);
  cookieName_ = QString::fromStdString(cookie);
  prefs_->setString(kSyncCookieKey, cookie);
  user_ = QString::fromStdString(user);
  prefs_->setString(kSyncUserKey, user);
  emit changed();
  return std::nullopt;
}

bool LinkSession::storeToken(const std::string& token) {
  // The old stored value is read before it is replaced, so its secret can be forgotten once the
  // new one is kept.
  const std::optional<std::string> old = prefs_->getString(kSyncTokenKey);
  if (secrets_ && secrets_->protectMayWait()) {
    // Kept by the secret service off the UI thread; the session works in
    // memory meanwhile. One signed out or replaced by then is not kept.
    const uint64_t generation = generation_;
    secrets_->protectLater(this, kSyncTokenKey, token, [this, generation, token, old](std::optional<std::string> kept) {
      // Signed out or replaced meanwhile: the entry just made is cleared again and the preference
      // is left alone.
      if (generation != generation_ || token_ != token) {
        if (kept) secrets_->forgetLater(kSyncTokenKey, *kept);
        return;
      }
      if (kept) {
        prefs_->setString(kSyncTokenKey, *kept);
      } else {
        prefs_->remove(kSyncTokenKey);
        qWarning("motors sync: the website session could not be stored protected; it lasts until the app closes");
      }
      if (old && (!kept || *old != *kept)) secrets_->forgetLater(kSyncTokenKey, *old);
    });
    // True means only that storing has begun; its outcome is known in the callback.
    return true;
  }
  // Without a SecretStore kept stays absent, so the preference is removed and the token lives in
  // memory only.
  std::optional<std::string> kept = secrets_ ? secrets_->protect(kSyncTokenKey, token) : std::nullopt;
  bool ok = false;
  if (kept) {
    ok = prefs_->setString(kSyncTokenKey, *kept);
  } else {
    // Never in the clear: the session then lasts until the app closes.
    prefs_->remove(kSyncTokenKey);
    qWarning("motors sync: the website session could not be stored protected; it lasts until the app closes");
  }
  if (old && secrets_ && (!kept || *old != *kept)) secrets_->forget(kSyncTokenKey, *old);
  // True only when a protected value was written to preferences.
  return ok;
}

void LinkSession::dropToken() {
  token_.reset();
  const std::optional<std::string> stored = prefs_->getString(kSyncTokenKey);
  prefs_->remove(kSyncTokenKey);
  if (stored && secrets_) {
    // Keyring entries are cleared off the UI thread when asking may wait; other kinds are cleared
    // at once.
    if (secrets_->mayWait(*stored)) secrets_->forgetLater(kSyncTokenKey, *stored);
    else secrets_->forget(kSyncTokenKey, *stored);
  }
}

void LinkSession::signOut() {
  // Headers are taken now, while the session is still held.
  post(QStringLiteral("/api/v1/auth/logout"), "{}", callLimits_, [](Outcome) {});
  // Moved before dropToken, so every deferred callback still out sees a different generation and
  // keeps nothing.
  ++generation_;
  dropToken();
  user_.reset();
  prefs_->remove(kSyncUserKey);
}

}  // namespace motors
