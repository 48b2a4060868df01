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
  auto tooLarge = std::make_shared<bool>(false);
  const qint64 maxBytes = limits.maxBytes;
  auto* deadline = new QTimer(reply);
  deadline->setSingleShot(true);
  connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
  deadline->start(limits.totalMs);

  auto checkSize = [reply, tooLarge, maxBytes](qint64 received, qint64 total) {
    if (*tooLarge || (received <= maxBytes && total <= maxBytes)) return;
    *tooLarge = true;
    reply->abort();
  };
  connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, checkSize] {
    bool known = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known) checkSize(0, length);
  });
  connect(reply, &QNetworkReply::downloadProgress, reply, checkSize);
  connect(reply, &QNetworkReply::finished, this, [this, reply, tooLarge, done = std::move(done)] {
    --pending_;
    reply->deleteLater();
    HttpReply r;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int error = reply->error();
    // Errors below 200 are the transport's (connection, time-out, TLS,
    // proxy): whatever status came before them is no answer.
    const bool transportFailed = error != QNetworkReply::NoError && error < 200;
    if (*tooLarge) {
      r.tooLarge = true;
      r.status = status.isValid() ? status.toInt() : 0;
    } else if (!transportFailed && status.isValid()) {
      r.status = status.toInt();
      r.body = reply->readAll();
    }
    done(r);
  });
}

}  // namespace motors
