#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

namespace motors {

// How long a call may take and how much it may bring back.
struct HttpLimits {
  int idleMs = 30000;    // no byte moving for this long ends the call
  int totalMs = 120000;  // the whole call
  qint64 maxBytes = 64ll * 1024 * 1024;
  // Once the request has gone out, no byte of an answer for this long ends
  // the call: a host that never answers is told in seconds, while a large
  // answer that keeps coming has idleMs between its bytes.
  int firstByteMs = 20000;
};

struct HttpReply {
  // Why there is no answer, when there is none.
  enum class Failure {
    None,
    NoConnection,  // refused, no such host, TLS, proxy...
    NoAnswer,      // nothing came in time
    CutShort,      // the host hung up before its answer was whole
    Redirected,    // sent to another address, which is not followed
  };
  int status = 0;  // 0: no HTTP answer (see failure)
  QByteArray body;
  bool tooLarge = false;  // the answer grew past the limit and was dropped
  Failure failure = Failure::None;
};

// Asynchronous HTTP on the calling thread's event loop. Cookies are neither
// stored nor sent by themselves: the caller's headers say exactly what goes.
class WebRequester : public QObject {
  Q_OBJECT
 public:
  using Headers = QList<QPair<QByteArray, QByteArray>>;
  using Done = std::function<void(const HttpReply&)>;

  explicit WebRequester(QObject* parent = nullptr);
  ~WebRequester() override;

  // done runs once, later, on this object's thread; never after this object is gone.
  void get(const QUrl& url, const Headers& headers, const HttpLimits& limits, Done done);
  void post(const QUrl& url, const Headers& headers, const QByteArray& body, const HttpLimits& limits, Done done);
  // Calls in flight.
  int pending() const { return pending_; }

 private:
  void send(bool post, const QUrl& url, const Headers& headers, const QByteArray& body, const HttpLimits& limits,
            Done done);

  QNetworkAccessManager* net_;
  int pending_ = 0;
};

}  // namespace motors
