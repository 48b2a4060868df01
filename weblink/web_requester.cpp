/*
 * Sends GET and POST requests through one QNetworkAccessManager and reports each one as an
 * HttpReply through the caller's callback. send() puts several limits on each request: an overall
 * deadline, a first-byte timer, Qt's idle transfer timeout and a size cap, and each of them aborts
 * the reply. Shared flags record which abort happened, so the finished handler can classify the
 * outcome. pending_ counts requests between sending and finishing.
 */
#include "weblink/web_requester.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace motors {

WebRequester::WebRequester(QObject* parent) : QObject(parent), net_(new QNetworkAccessManager(this)) {}

WebRequester::~WebRequester() = default;

void WebRequester::get(const QUrl& url, const Headers& headers, const HttpLimits& limits, Done done) {
  send(false, url, headers, {}, limits, std::move(done));
}

void WebRequester::post(const QUrl& url, const Headers& headers, const QByteArray& body, const HttpLimits& limits,
                        Done done) {
  send(true, url, headers, body, limits, std::move(done));
}

void WebRequester::send(bool post, const QUrl& url, const Headers& headers, const QByteArray& body,
                        const HttpLimits& limits, Done done) {
  QNetworkRequest request(url);
  for (const auto& [name, value] : headers) request.setRawHeader(name, value);
  // The session cookie goes in the caller's headers, and only there.
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  // A redirect elsewhere would carry the session cookie along.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  request.setTransferTimeout(limits.idleMs);

  QNetworkReply* reply = post ? net_->post(request, body) : net_->get(request);
  ++pending_;
  // Shared so that the abort lambdas and the finished handler, which outlive this call, see the
  // same flag.
  auto tooLarge = std::make_shared<bool>(false);
  auto timedOut = std::make_shared<bool>(false);
  const qint64 maxBytes = limits.maxBytes;
  auto* deadline = new QTimer(reply);
  deadline->setSingleShot(true);
  connect(deadline, &QTimer::timeout, reply, [reply, timedOut] {
    *timedOut = true;
    reply->abort();
  });
  deadline->start(limits.totalMs);
  // Started again while the request goes out; stopped by the first byte back.
  auto* firstByte = new QTimer(reply);
  firstByte->setSingleShot(true);
  connect(firstByte, &QTimer::timeout, reply, [reply, timedOut] {
    *timedOut = true;
    reply->abort();
  });
  firstByte->start(limits.firstByteMs);
  // Each upload progress restarts the first-byte wait while it is still running, so a slow, large
  // POST body is not taken for a silent server. Once stopped, it stays stopped.
  connect(reply, &QNetworkReply::uploadProgress, firstByte, [firstByte](qint64, qint64) {
    if (firstByte->isActive()) firstByte->start();
  });

  auto checkSize = [reply, tooLarge, maxBytes](qint64 received, qint64 total) {
    // Bytes so far or an announced total above maxBytes aborts the reply once. A total of -1
    // (unknown) passes, and the flag keeps a later signal from aborting again.
    if (*tooLarge || (received <= maxBytes && total <= maxBytes)) return;
    *tooLarge = true;
    reply->abort();
  };
  // Headers have arrived, so the first-byte wait ends, and an announced Content-Length alone can
  // already exceed the cap.
  connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, checkSize, firstByte] {
    firstByte->stop();
    bool known = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known) checkSize(0, length);
  });
  connect(reply, &QNetworkReply::downloadProgress, reply, [checkSize, firstByte](qint64 received, qint64 total) {
    if (received > 0) firstByte->stop();
    checkSize(received, total);
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply, tooLarge, timedOut, done = std::move(done)] {
    --pending_;
    reply->deleteLater();
    HttpReply r;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int error = reply->error();
    // Errors below 200 are the transport's (connection, time-out, TLS,
    // proxy): whatever status came before them is no answer.
    const bool transportFailed = error != QNetworkReply::NoError && error < 200;
    // The size check comes first because its abort also sets an error that would otherwise read as
    // NoAnswer. The status, if headers came, is kept for the caller.
    if (*tooLarge) {
      r.tooLarge = true;
      r.status = status.isValid() ? status.toInt() : 0;
    } else if (!transportFailed && status.isValid()) {
      r.status = status.toInt();
      r.body = reply->readAll();
      bool known = false;
      const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
      if (known && r.body.size() < length) {
        // Fewer bytes than announced: half an answer is none.
        r.status = 0;
        r.body.clear();
        r.failure = HttpReply::Failure::CutShort;
      } else if (r.status >= 300 && r.status < 400) {
        r.status = 0;
        r.body.clear();
        r.failure = HttpReply::Failure::Redirected;
      }
    } else if (*timedOut || error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError) {
      r.failure = HttpReply::Failure::NoAnswer;
    } else if (error == QNetworkReply::RemoteHostClosedError) {
      r.failure = HttpReply::Failure::CutShort;
    } else if (error == QNetworkReply::InsecureRedirectError || error == QNetworkReply::TooManyRedirectsError) {
      r.failure = HttpReply::Failure::Redirected;
    } else {
      r.failure = HttpReply::Failure::NoConnection;
    }
    done(r);
  });
}

}  // namespace motors
