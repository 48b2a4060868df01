// Fetching a package: streamed to "<name>.part" chunk by chunk, renamed when
// complete, and verified before anyone may use it.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

#include "app/family/family_context.h"
#include "app/family/self_update_parts.h"

namespace motors {

namespace {

constexpr int kHeadLimitMs = 30000;
constexpr int kIdleLimitMs = 60000;

using Done = std::function<void(const QString& path, const QString& error)>;

// Removes older packages of this app; the scripts stay.
void clearStalePackages(const QString& dir, const QString& keep) {
  const QString prefix = QLatin1String(kVeskAppId) + QLatin1Char('-');
  const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QFileInfo& f : files) {
    const QString name = f.fileName();
    if (name.startsWith(prefix) && name != keep && !name.endsWith(QLatin1String(".ps1"))) QFile::remove(f.filePath());
  }
}

// Checks the finished package; a package that fails is deleted.
QString verified(const VeskUpdate& update, const QString& target) {
  const QString problem = veskVerifyPackage(VeskPackage::of(update, target));
  if (problem.isEmpty()) return {};
  QFile::remove(target);
  return QStringLiteral("verification failed: ") + problem;
}

class PackageDownload : public QObject {
 public:
  PackageDownload(const VeskUpdate& update, QString target, std::function<void(double)> progress, Done done)
      : update_(update),
        target_(std::move(target)),
        part_(target_ + QStringLiteral(".part")),
        progress_(std::move(progress)),
        done_(std::move(done)) {}
  // Destroyed with its owner while still running: the reply is let go before
  // the members its signals reach, and the half-written file goes.
  ~PackageDownload() override {
    if (reply_) reply_->disconnect(this);
    if (!ended_) {
      part_.close();
      part_.remove();
    }
  }

  void start() {
    if (!part_.open(QIODevice::WriteOnly | QIODevice::Truncate)) return finish(QStringLiteral("cannot write ") + part_.fileName());
    QNetworkRequest request{QUrl(update_.zip)};
    request.setTransferTimeout(0);  // the head and idle limits below are ours
    reply_ = net_.get(request);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
      finish(headSeen_ ? QStringLiteral("no data for 60 seconds") : QStringLiteral("no answer within 30 seconds"));
    });
    timer_.start(kHeadLimitMs);
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] { onHead(); });
    connect(reply_, &QNetworkReply::readyRead, this, [this] { onData(); });
    connect(reply_, &QNetworkReply::finished, this, [this] { onFinished(); });
  }

 private:
  bool onHead() {
    if (headSeen_) return true;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return true;  // a redirect or no head yet
    const int code = status.toInt();
    if (code >= 300 && code < 400 && reply_->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid())
      return true;
    headSeen_ = true;
    if (code != 200) {
      finish(QStringLiteral("HTTP %1").arg(code));
      return false;
    }
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    total_ = length.isValid() ? length.toLongLong() : update_.size;
    timer_.start(kIdleLimitMs);
    return true;
  }

  void onData() {
    if (ended_ || !onHead() || ended_) return;
    const QByteArray chunk = reply_->readAll();
    if (chunk.isEmpty()) return;
    timer_.start(kIdleLimitMs);
    if (part_.write(chunk) != chunk.size()) return finish(QStringLiteral("cannot write ") + part_.fileName());
    received_ += chunk.size();
    // More than announced is not this package: stop before it fills the disk.
    if (update_.size > 0 && received_ > update_.size) return finish(QStringLiteral("incomplete download"));
    if (total_ > 0 && progress_) progress_(qMin(1.0, static_cast<double>(received_) / static_cast<double>(total_)));
  }

  void onFinished() {
    if (ended_) return;
    onData();
    if (ended_) return;
    if (!headSeen_ && reply_->error() == QNetworkReply::NoError) onHead();
    if (ended_) return;
    if (reply_->error() != QNetworkReply::NoError) return finish(reply_->errorString());
    part_.close();
    if (update_.size > 0 && received_ != update_.size) return finish(QStringLiteral("incomplete download"));
    QFile::remove(target_);
    if (!QFile::rename(part_.fileName(), target_)) return finish(QStringLiteral("cannot rename the package"));
    finish({}, verified(update_, target_).isEmpty());
  }

  void finish(const QString& error, bool ok = false) {
    if (ended_) return;
    ended_ = true;
    timer_.stop();
    part_.close();
    if (reply_) {
      reply_->disconnect(this);
      if (reply_->isRunning() && reply_->error() == QNetworkReply::NoError) reply_->abort();
      reply_->deleteLater();
    }
    QString why = error;
    if (why.isEmpty() && !ok) why = QStringLiteral("verification failed");
    Done done = std::move(done_);
    deleteLater();
    if (done) done(why.isEmpty() ? target_ : QString(), why);
  }

  VeskUpdate update_;
  QString target_;
  QFile part_;
  std::function<void(double)> progress_;
  Done done_;
  QNetworkAccessManager net_;
  QPointer<QNetworkReply> reply_;
  QTimer timer_;
  bool headSeen_ = false;
  bool ended_ = false;
  qint64 total_ = 0;
  qint64 received_ = 0;
};

}  // namespace

void veskDownload(const VeskUpdate& update, QObject* context, std::function<void(double)> progress, Done done) {
  // Answers arrive later, never after the caller has gone.
  QPointer<QObject> guard(context);
  const bool guarded = context != nullptr;
  Done reply = [guard, guarded, done = std::move(done)](const QString& path, const QString& error) {
    if (guarded && !guard) return;
    if (done) done(path, error);
  };
  auto later = [reply](const QString& path, const QString& error) {
    QTimer::singleShot(0, [reply, path, error] { reply(path, error); });
  };
  const QString dir = veskUpdateDir();
  if (dir.isEmpty()) return later({}, QStringLiteral("no update folder"));
  const QString name = veskPackageName(update.zip);
  if (name.isEmpty()) return later({}, QStringLiteral("not a plain package name"));
  clearStalePackages(dir, name);
  const QString target = dir + QLatin1Char('/') + name;
  const QFileInfo existing(target);
  if (existing.isFile() && (update.size == 0 || existing.size() == update.size)) {
    // Reused without any request, but only once it passes the same checks.
    const QString problem = verified(update, target);
    return problem.isEmpty() ? later(target, {}) : later({}, problem);
  }
  // The download belongs to whoever asked for it: it ends when they go, so the
  // progress callback never reaches them afterwards. Without one it belongs to
  // the application and ends with it.
  auto* job = new PackageDownload(update, target, std::move(progress), std::move(reply));
  job->setParent(context ? context : QCoreApplication::instance());
  job->start();
}

}  // namespace motors
