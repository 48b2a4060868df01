#include "weblink/motor_sync.h"

#include <QtGlobal>

#include <exception>
#include <utility>
#include <vector>

#include "weblink/secret_store.h"
#include "weblink/sync_texts.h"
#include "core/json/json_writer.h"
#include "core/json/read_rules.h"
#include "core/prefs/preferences.h"
#include "core/records/records.h"
#include "core/store/motor_store.h"
#include "core/sync/sync_exchange.h"
#include "core/sync/wire_cache.h"

namespace motors {

namespace {

QString text(const char* english) { return QString::fromUtf8(english); }

// RFC 6265 cookie-octets: what may stand after "name=" in a Cookie header.
bool isCookieValue(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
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
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

std::string utf8(const QString& s) { return s.toStdString(); }

}  // namespace

// One exchange in flight.
struct MotorSync::Run {
  uint64_t session = 0;
  bool replaceLocal = false;
  ResultFn done;
  SyncRequest request;
  std::optional<SyncAnswer> answer;
  bool storeChanged = false;
  std::vector<PhotoDownload> downloads;
  size_t nextDownload = 0;
  std::vector<PhotoUpload> uploads;
  size_t nextUpload = 0;
};

MotorSync::MotorSync(MotorStore& store, std::shared_ptr<Preferences> prefs, std::unique_ptr<SecretStore> secrets,
                     QObject* parent)
    : QObject(parent),
      store_(store),
      prefs_(std::move(prefs)),
      secrets_(std::move(secrets)),
      web_(new WebRequester(this)),
      cache_(std::make_unique<WireCache>()) {
  std::optional<QString> saved;
  if (auto s = prefs_->getString(kSyncBaseKey)) saved = QString::fromStdString(*s);
  base_ = chooseWebBase(qEnvironmentVariable(kWebBaseEnv), saved);
  if (!base_.ok()) qWarning("motors sync: the website address was refused: %s", qPrintable(base_.error));
  debounce_ = std::make_unique<EventLoopQuietTimer>();
}

void MotorSync::setQuietTimer(std::unique_ptr<QuietTimer> timer) {
  if (!timer) return;
  debounce_->stop();
  debounce_ = std::move(timer);
}

MotorSync::~MotorSync() {
  if (hooked_) store_.onLocalChange = nullptr;
}

bool MotorSync::setBase(const QString& address) {
  WebBase checked = checkWebBase(address);
  if (!checked.ok()) return false;
  base_ = std::move(checked);
  emit changed();
  return true;
}

// ---- lifecycle ----

void MotorSync::load() {
  token_.reset();
  if (auto stored = prefs_->getString(kSyncTokenKey)) {
    if (SecretStore::isProtected(*stored)) {
      if (secrets_ && secrets_->mayWait(*stored)) {
        // The desktop's secret service may be slow or absent: never waited on
        // by the UI thread. The session is there once it answers.
        const uint64_t session = session_;
        secrets_->unprotectLater(this, kSyncTokenKey, *stored, [this, session](std::optional<std::string> token) {
          if (session != session_ || token_ || !token || !isCookieValue(*token)) return;
          token_ = std::move(token);
          emit changed();
          if (hooked_ && state_.cursor) sync();
        });
      } else if (secrets_) {
        token_ = secrets_->unprotect(kSyncTokenKey, *stored);
      }
    } else if (!stored->empty()) {
      // Left in the clear by an older build: taken, and kept only protected from now on.
      token_ = *stored;
      storeToken(*stored);
    }
    if (token_ && !isCookieValue(*token_)) token_.reset();
  }
  const std::string cookie = prefs_->getString(kSyncCookieKey).value_or(kDefaultCookieName);
  cookieName_ = QString::fromStdString(isCookieName(cookie) ? cookie : std::string(kDefaultCookieName));
  user_.reset();
  if (auto u = prefs_->getString(kSyncUserKey)) user_ = QString::fromStdString(*u);
  state_ = SyncState::load(*prefs_);
  cache_->reset();
}

void MotorSync::init() {
  load();
  store_.onLocalChange = [this] { localChanged(); };
  hooked_ = true;
  emit changed();
  if (token_ && state_.cursor) sync();
}

void MotorSync::localChanged() {
  // A local change never starts the first exchange: that one asks first.
  if (!token_ || !state_.cursor) return;
  debounce_->start(debounceMs_, [this] { sync(); });
}

// ---- calls ----

WebRequester::Headers MotorSync::headers() const {
  WebRequester::Headers h{{"Accept", "application/json"}, {"Content-Type", "application/json"}};
  if (token_) h.append({"Cookie", cookieName_.toLatin1() + '=' + QByteArray::fromStdString(*token_)});
  return h;
}

QUrl MotorSync::urlFor(const QString& path) const { return QUrl(base_.address + path, QUrl::StrictMode); }

// A photo path the website gave: fetched from the website itself, never from
// another host, since the request carries the session.
QUrl MotorSync::photoUrl(const std::string& path) const {
  if (!base_.ok() || path.empty() || path[0] != '/' || (path.size() > 1 && path[1] == '/')) return {};
  const QUrl url(base_.address + QString::fromStdString(path), QUrl::StrictMode);
  const QUrl base(base_.address);
  if (!url.isValid() || url.scheme() != base.scheme() || url.host() != base.host() || url.port() != base.port() ||
      !url.userInfo().isEmpty())
    return {};
  return url;
}

MotorSync::Outcome MotorSync::outcomeOf(const HttpReply& reply) const {
  if (reply.tooLarge) return Outcome{std::nullopt, SyncError{text(sync_text::kBadAnswer), reply.status}};
  if (reply.status == 0) return {};
  DecodedAnswer decoded = decodeAnswer(reply.status, reply.body);
  if (!decoded.ok()) return Outcome{std::nullopt, decoded.error};
  return Outcome{std::move(decoded.object), std::nullopt};
}

QString MotorSync::messageOf(const Outcome& outcome) {
  return outcome.error ? outcome.error->message : text(sync_text::kNoConnection);
}

SyncResult MotorSync::resultOf(const Outcome& outcome) { return SyncResult::failure(messageOf(outcome)); }

void MotorSync::post(const QString& path, std::string body, const HttpLimits& limits, OutcomeFn done) {
  if (!base_.ok()) {
    // Reported like any answer: later, never from inside the call.
    QTimer::singleShot(0, this, [this, done = std::move(done)] { done(Outcome{std::nullopt, SyncError{base_.error, 0}}); });
    return;
  }
  web_->post(urlFor(path), headers(), QByteArray::fromStdString(body), limits,
             [this, done = std::move(done)](const HttpReply& reply) { done(outcomeOf(reply)); });
}

void MotorSync::get(const QUrl& url, const HttpLimits& limits, OutcomeFn done) {
  if (!base_.ok()) {
    QTimer::singleShot(0, this, [this, done = std::move(done)] { done(Outcome{std::nullopt, SyncError{base_.error, 0}}); });
    return;
  }
  web_->get(url, headers(), limits, [this, done = std::move(done)](const HttpReply& reply) { done(outcomeOf(reply)); });
}

// ---- session ----

void MotorSync::signIn(const QString& userName, const QString& password, ResultFn done) {
  std::string body;
  JsonWriter w(body);
  w.beginObject();
  w.field("username", utf8(userName.trimmed()));
  w.field("password", utf8(password));
  w.endObject();
  signInStep(QStringLiteral("/api/v1/auth/login"), std::move(body), std::move(done));
}

void MotorSync::verifyMfa(const QString& mfaToken, const QString& code, ResultFn done) {
  std::string body;
  JsonWriter w(body);
  w.beginObject();
  w.field("mfa_token", utf8(mfaToken));
  w.field("code", utf8(code.trimmed()));
  w.endObject();
  signInStep(QStringLiteral("/api/v1/auth/mfa"), std::move(body), std::move(done));
}

void MotorSync::signInStep(const QString& path, std::string body, ResultFn done) {
  post(path, std::move(body), limits_.call, [this, done = std::move(done)](Outcome o) {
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

std::optional<SyncError> MotorSync::accept(const JsonValue& answer) {
  // A session without a usable token would claim a link that does not exist.
  const std::string token = asS(answer.find("token"));
  if (!isCookieValue(token)) return SyncError{text(sync_text::kBadAnswer), 200};
  std::string cookie = kDefaultCookieName;
  if (const JsonValue* c = answer.find("cookie"); c && !c->isNull()) cookie = asS(c);
  if (!isCookieName(cookie)) return SyncError{text(sync_text::kBadAnswer), 200};
  std::string user;
  if (const JsonValue* u = answer.find("user"); u && u->isObject()) user = asS(u->find("username"));

  token_ = token;
  storeToken(token);
  cookieName_ = QString::fromStdString(cookie);
  prefs_->setString(kSyncCookieKey, cookie);
  user_ = QString::fromStdString(user);
  prefs_->setString(kSyncUserKey, user);
  emit changed();
  return std::nullopt;
}

bool MotorSync::storeToken(const std::string& token) {
  const std::optional<std::string> old = prefs_->getString(kSyncTokenKey);
  if (secrets_ && secrets_->protectMayWait()) {
    // Kept by the secret service off the UI thread; the session works in
    // memory meanwhile. One signed out or replaced by then is not kept.
    const uint64_t session = session_;
    secrets_->protectLater(this, kSyncTokenKey, token, [this, session, token, old](std::optional<std::string> kept) {
      if (session != session_ || token_ != token) {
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
    return true;
  }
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
  return ok;
}

void MotorSync::dropToken() {
  token_.reset();
  const std::optional<std::string> stored = prefs_->getString(kSyncTokenKey);
  prefs_->remove(kSyncTokenKey);
  if (stored && secrets_) {
    if (secrets_->mayWait(*stored)) secrets_->forgetLater(kSyncTokenKey, *stored);
    else secrets_->forget(kSyncTokenKey, *stored);
  }
}

void MotorSync::signOut(std::function<void()> done) {
  // Headers are taken now, while the session is still held.
  post(QStringLiteral("/api/v1/auth/logout"), "{}", limits_.call, [](Outcome) {});
  ++session_;
  debounce_->stop();
  dropToken();
  user_.reset();
  state_.reset();
  cache_->reset();
  prefs_->remove(kSyncUserKey);
  prefs_->remove(kSyncCursorKey);
  prefs_->remove(kSyncPrintsKey);
  prefs_->remove(kSyncAtKey);
  prefs_->remove(kSyncProfileKey);
  emit changed();
  if (done) done();
}

// ---- sync ----

void MotorSync::sync(bool replaceLocal, ResultFn done) {
  if (!token_) {
    if (done) done(SyncResult::failure(text(sync_text::kSignInFirst)));
    return;
  }
  if (busy_) {
    if (done) done(SyncResult::failure(text(sync_text::kAlreadyRunning)));
    return;
  }
  busy_ = true;
  lastError_.reset();
  emit changed();

  auto run = std::make_shared<Run>();
  run->session = session_;
  run->replaceLocal = replaceLocal;
  run->done = std::move(done);
  try {
    prepareSync(store_, state_, replaceLocal);
    run->request = buildSyncRequest(store_, state_, *cache_);
  } catch (const std::exception&) {
    failRun(run, localFailure());
    return;
  }
  sendExchange(run);
}

void MotorSync::sendExchange(const std::shared_ptr<Run>& run) {
  std::string body = std::move(run->request.body);
  post(QStringLiteral("/api/v1/motors/sync"), std::move(body), limits_.exchange,
       [this, run](Outcome o) { takeAnswer(run, std::move(o)); });
}

bool MotorSync::runStillValid(const std::shared_ptr<Run>& run) {
  if (run->session == session_) return true;
  // Signed out meanwhile: what the website said belongs to the old session.
  // Records already merged stay and are saved like any other.
  if (run->storeChanged) store_.commitFromSync();
  endRun(run, SyncResult::failure(text(sync_text::kSignInFirst)));
  return false;
}

void MotorSync::takeAnswer(const std::shared_ptr<Run>& run, Outcome outcome) {
  if (!runStillValid(run)) return;
  if (!outcome.answer) {
    failRun(run, outcome.error);
    return;
  }
  try {
    std::string why;
    std::optional<SyncAnswer> answer = readSyncAnswer(std::move(*outcome.answer), &why);
    if (!answer) {
      // Checked whole before anything is applied or counted as sent, so the
      // next exchange offers everything again.
      qWarning("motors sync: the sync answer was refused: %s", why.c_str());
      failRun(run, SyncError{text(sync_text::kBadAnswer), 200});
      return;
    }
    recordSent(state_, run->request);
    run->request = SyncRequest{};
    run->answer = std::move(answer);
    run->storeChanged = true;
    run->downloads = applySyncRecords(store_, *run->answer);
  } catch (const std::exception&) {
    failRun(run, localFailure());
    return;
  }
  downloadNext(run);
}

void MotorSync::downloadNext(const std::shared_ptr<Run>& run) {
  while (run->nextDownload < run->downloads.size()) {
    const PhotoDownload d = run->downloads[run->nextDownload++];
    const QUrl url = photoUrl(d.url);
    if (url.isEmpty()) continue;
    web_->get(url, headers(), limits_.photo, [this, run, d](const HttpReply& reply) {
      if (!runStillValid(run)) return;
      // A photo that does not come is simply not held; the next exchange offers it again.
      if (reply.status == 200 && !reply.tooLarge && !reply.body.isEmpty()) {
        try {
          store_.syncAttachPhoto(d.vehicleUid, d.photoUid, reply.body.toBase64().toStdString());
        } catch (const std::exception&) {
          failRun(run, localFailure());
          return;
        }
      }
      downloadNext(run);
    });
    return;
  }
  afterDownloads(run);
}

void MotorSync::afterDownloads(const std::shared_ptr<Run>& run) {
  try {
    finishSyncAnswer(store_, state_, *cache_, *run->answer);
    if (run->answer->showroom && run->answer->showroom->isObject()) showroom_ = *run->answer->showroom;
    if (run->answer->care && run->answer->care->isObject()) careSettings_ = *run->answer->care;
    run->uploads = photosToPush(store_, state_);
  } catch (const std::exception&) {
    failRun(run, localFailure());
    return;
  }
  uploadNext(run);
}

void MotorSync::uploadNext(const std::shared_ptr<Run>& run) {
  while (run->nextUpload < run->uploads.size()) {
    const PhotoUpload& u = run->uploads[run->nextUpload++];
    std::optional<std::string> body = photoUploadBody(store_, u);
    if (!body) continue;
    post(QStringLiteral("/api/v1/motors/photo"), std::move(*body), limits_.photo,
         [this, run, uid = u.photoUid](Outcome o) {
           if (!runStillValid(run)) return;
           // One photo failing only waits for the next exchange.
           if (o.answer) recordPhotoUpload(state_, uid);
           uploadNext(run);
         });
    return;
  }
  completeRun(run);
}

void MotorSync::completeRun(const std::shared_ptr<Run>& run) {
  bool kept = false;
  try {
    completeSync(state_, *run->answer, LocalDateTime::now());
    kept = state_.persist(*prefs_);
    // Merged records are saved and shown even when where the sync stands was
    // not kept: the next exchange then asks from the older point again.
    store_.commitFromSync();
  } catch (const std::exception&) {
    failRun(run, localFailure());
    return;
  }
  if (!kept) {
    failRun(run, localFailure());
    return;
  }
  endRun(run, SyncResult::success());
}

SyncError MotorSync::localFailure() {
  // Not the connection's fault: the answer came and this device could not take it.
  return SyncError{text(sync_text::kLocalFailure), 200};
}

void MotorSync::failRun(const std::shared_ptr<Run>& run, const std::optional<SyncError>& error) {
  if (error) {
    lastError_ = error->message;
    // The session is gone; where the sync stands is kept for the next sign-in.
    if (error->status == 401) dropToken();
  } else {
    lastError_ = text(sync_text::kNoConnection);
  }
  endRun(run, SyncResult::failure(*lastError_));
}

void MotorSync::endRun(const std::shared_ptr<Run>& run, const SyncResult& result) {
  busy_ = false;
  emit changed();
  if (ResultFn done = std::move(run->done)) done(result);
}

// ---- web features ----

QString MotorSync::bookLink() const { return QString::fromStdString(asS(showroom_.find("book_url"))); }

QString MotorSync::vehicleLink(const Vehicle& vehicle) const {
  if (!vehicle.publicToken || vehicle.publicToken->empty()) return {};
  return base_.address + QStringLiteral("/motors/v/") + QString::fromStdString(*vehicle.publicToken);
}

QString MotorSync::jobLink(const Job& job) const {
  if (!job.shareToken || job.shareToken->empty()) return {};
  return base_.address + QStringLiteral("/motors/job/") + QString::fromStdString(*job.shareToken);
}

void MotorSync::setShowroom(bool on, MessageFn done) {
  std::string body;
  JsonWriter w(body);
  w.beginObject();
  w.field("on", on);
  w.endObject();
  post(QStringLiteral("/api/v1/motors/showroom"), std::move(body), limits_.call, [this, done = std::move(done)](Outcome o) {
    if (!o.answer) {
      if (done) done(messageOf(o));
      return;
    }
    if (const JsonValue* s = o.answer->find("showroom"); s && s->isObject()) showroom_ = *s;
    emit changed();
    if (done) done(std::nullopt);
  });
}

void MotorSync::saveCareSettings(bool autoOn, int64_t before, int64_t every, MessageFn done) {
  std::string body;
  JsonWriter w(body);
  w.beginObject();
  w.field("auto", autoOn);
  w.field("before", before);
  w.field("every", every);
  w.endObject();
  post(QStringLiteral("/api/v1/motors/care/settings"), std::move(body), limits_.call,
       [this, done = std::move(done)](Outcome o) {
         if (!o.answer) {
           if (done) done(messageOf(o));
           return;
         }
         if (const JsonValue* c = o.answer->find("care"); c && c->isObject()) careSettings_ = *c;
         emit changed();
         if (done) done(std::nullopt);
       });
}

void MotorSync::careSms(const CareVehicle& care, const QString& what, const LocalDateTime& due, MessageFn done) {
  const int64_t careId = care.id;
  const std::string knownUid = care.uid;
  const std::string whatKey = utf8(what);
  const std::string dueDate = due.dateString();
  // The customer vehicle goes up first: the website can only remind about what it holds.
  sync(false, [this, careId, knownUid, whatKey, dueDate, done](const SyncResult& first) {
    if (!first.ok) {
      if (done) done(first.message);
      return;
    }
    // A record made since the caller read it gets its uid in that exchange.
    const CareVehicle* current = store_.cares().byId(careId);
    const std::string uid = current && !current->uid.empty() ? current->uid : knownUid;
    std::string body;
    JsonWriter w(body);
    w.beginObject();
    w.field("care_uid", uid);
    w.field("what", whatKey);
    w.field("due", dueDate);
    w.endObject();
    post(QStringLiteral("/api/v1/motors/care/sms"), std::move(body), limits_.call, [this, done](Outcome o) {
      if (!o.answer) {
        if (done) done(messageOf(o));
        return;
      }
      const std::string status = asS(o.answer->find("status"));
      // The website's reminder record comes down with the next exchange.
      sync(false, [status, done](const SyncResult&) {
        if (!done) return;
        if (status == "queued" || status == "sent") done(std::nullopt);
        else done(status.empty() ? text(sync_text::kSomethingWrong) : QString::fromStdString(status));
      });
    });
  });
}

void MotorSync::vehicleHistory(const QString& registration, HistoryFn done) {
  if (!token_) {
    if (done) done(std::nullopt, text(sync_text::kSignInFirst));
    return;
  }
  const QUrl url(base_.address + QStringLiteral("/api/v1/motors/history?reg=") +
                     QString::fromLatin1(QUrl::toPercentEncoding(registration)),
                 QUrl::StrictMode);
  get(url, limits_.call, [done = std::move(done)](Outcome o) {
    if (!done) return;
    if (o.answer) done(std::move(o.answer), std::nullopt);
    else done(std::nullopt, messageOf(o));
  });
}

void MotorSync::copyVehicleHistory(const QString& registration, MessageFn done) {
  const std::string reg = utf8(registration);
  sync(false, [this, reg, done](const SyncResult& first) {
    if (!first.ok) {
      if (done) done(first.message);
      return;
    }
    std::string body;
    JsonWriter w(body);
    w.beginObject();
    w.field("reg", reg);
    w.endObject();
    post(QStringLiteral("/api/v1/motors/history/copy"), std::move(body), limits_.call, [this, done](Outcome o) {
      if (!o.answer) {
        if (done) done(messageOf(o));
        return;
      }
      // The copied dates reach the customer vehicles through the exchange.
      sync(false, [done](const SyncResult&) {
        if (done) done(std::nullopt);
      });
    });
  });
}

}  // namespace motors
