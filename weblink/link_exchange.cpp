#include "weblink/link_exchange.h"

#include <QTimer>
#include <QtGlobal>

#include <exception>
#include <utility>
#include <vector>

#include "weblink/sync_texts.h"
#include "core/prefs/preferences.h"
#include "core/store/motor_store.h"
#include "core/sync/sync_exchange.h"
#include "core/sync/wire_cache.h"
#include "core/time/local_date_time.h"

namespace motors {

namespace {

QString text(const char* english) { return QString::fromUtf8(english); }

}  // namespace

// One exchange in flight.
struct LinkExchange::Run {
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

LinkExchange::LinkExchange(MotorStore& store, std::shared_ptr<Preferences> prefs, LinkSession& session,
                           QObject* parent)
    : QObject(parent),
      store_(store),
      prefs_(std::move(prefs)),
      session_(session),
      cache_(std::make_unique<WireCache>()),
      debounce_(std::make_unique<EventLoopQuietTimer>()) {
  // A saved session the secret service opens late resumes the sync then.
  connect(&session_, &LinkSession::tokenArrived, this, [this] {
    if (hooked_ && state_.cursor) sync(false, {});
  });
}

LinkExchange::~LinkExchange() {
  if (hooked_) store_.onLocalChange = nullptr;
}

void LinkExchange::setLimits(const HttpLimits& exchange, const HttpLimits& photo) {
  exchangeLimits_ = exchange;
  photoLimits_ = photo;
}

void LinkExchange::setQuietTimer(std::unique_ptr<QuietTimer> timer) {
  if (!timer) return;
  debounce_->stop();
  debounce_ = std::move(timer);
}

void LinkExchange::load() {
  state_ = SyncState::load(*prefs_);
  cache_->reset();
}

void LinkExchange::hook() {
  store_.onLocalChange = [this] { localChanged(); };
  hooked_ = true;
}

void LinkExchange::forget() {
  debounce_->stop();
  state_.reset();
  cache_->reset();
  prefs_->remove(kSyncCursorKey);
  prefs_->remove(kSyncPrintsKey);
  prefs_->remove(kSyncAtKey);
  prefs_->remove(kSyncProfileKey);
}

void LinkExchange::setShowroom(JsonValue showroom) {
  showroom_ = std::move(showroom);
  emit changed();
}

void LinkExchange::setCareSettings(JsonValue care) {
  careSettings_ = std::move(care);
  emit changed();
}

void LinkExchange::localChanged() {
  // A local change never starts the first exchange: that one asks first.
  if (!session_.linked() || !state_.cursor) return;
  debounce_->start(debounceMs_, [this] { sync(false, {}); });
}

void LinkExchange::sync(bool replaceLocal, ResultFn done) {
  if (!session_.linked()) {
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
  run->session = session_.generation();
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

void LinkExchange::sendExchange(const std::shared_ptr<Run>& run) {
  std::string body = std::move(run->request.body);
  session_.post(QStringLiteral("/api/v1/motors/sync"), std::move(body), exchangeLimits_,
                [this, run](Outcome o) { takeAnswer(run, std::move(o)); });
}

bool LinkExchange::runStillValid(const std::shared_ptr<Run>& run) {
  if (run->session == session_.generation()) return true;
  // Signed out meanwhile: what the website said belongs to the old session.
  // Records already merged stay and are saved like any other.
  if (run->storeChanged) store_.commitFromSync();
  endRun(run, SyncResult::failure(text(sync_text::kSignInFirst)));
  return false;
}

void LinkExchange::takeAnswer(const std::shared_ptr<Run>& run, Outcome outcome) {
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

void LinkExchange::downloadNext(const std::shared_ptr<Run>& run) {
  while (run->nextDownload < run->downloads.size()) {
    const PhotoDownload d = run->downloads[run->nextDownload++];
    const QUrl url = session_.photoUrl(d.url);
    if (url.isEmpty()) continue;
    session_.fetch(url, photoLimits_, [this, run, d](const HttpReply& reply) {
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

void LinkExchange::afterDownloads(const std::shared_ptr<Run>& run) {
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

void LinkExchange::uploadNext(const std::shared_ptr<Run>& run) {
  while (run->nextUpload < run->uploads.size()) {
    const PhotoUpload& u = run->uploads[run->nextUpload++];
    std::optional<std::string> body = photoUploadBody(store_, u);
    if (!body) continue;
    session_.post(QStringLiteral("/api/v1/motors/photo"), std::move(*body), photoLimits_,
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

void LinkExchange::completeRun(const std::shared_ptr<Run>& run) {
  uint64_t write = 0;
  try {
    completeSync(state_, *run->answer, LocalDateTime::now());
    // The records received go to disk before where the sync stands: kept the
    // other way round, a crash or a full disk in between would move the
    // cursor past records this store never kept, and they would never come.
    write = store_.commitFromSync();
  } catch (const std::exception&) {
    failRun(run, localFailure());
    return;
  }
  awaitSave(run, write);
}

void LinkExchange::awaitSave(const std::shared_ptr<Run>& run, uint64_t write) {
  const std::optional<bool> saved = store_.writeOutcome(write);
  if (!saved) {
    // The write runs on the store's writer; this thread stays free meanwhile.
    QTimer::singleShot(kSavePollMs, this, [this, run, write] {
      // Signed out meanwhile: the state of the old session is not written back.
      if (runStillValid(run)) awaitSave(run, write);
    });
    return;
  }
  bool kept = false;
  if (*saved) {
    try {
      kept = state_.persist(*prefs_);
    } catch (const std::exception&) {
      kept = false;
    }
  }
  // Either way the stored sync state is the one from before this exchange,
  // or a newer one matching a document that holds everything it counts as
  // received: the next exchange asks from there again.
  if (!kept) {
    failRun(run, SyncError{text(sync_text::kNotSaved), 200});
    return;
  }
  endRun(run, SyncResult::success());
}

SyncError LinkExchange::localFailure() {
  // Not the connection's fault: the answer came and this device could not take it.
  return SyncError{text(sync_text::kLocalFailure), 200};
}

void LinkExchange::failRun(const std::shared_ptr<Run>& run, const std::optional<SyncError>& error) {
  if (error) {
    lastError_ = error->message;
    // The session is gone; where the sync stands is kept for the next sign-in.
    if (error->status == 401) session_.dropToken();
  } else {
    lastError_ = text(sync_text::kNoConnection);
  }
  endRun(run, SyncResult::failure(*lastError_));
}

void LinkExchange::endRun(const std::shared_ptr<Run>& run, const SyncResult& result) {
  busy_ = false;
  emit changed();
  if (ResultFn done = std::move(run->done)) done(result);
}

}  // namespace motors
