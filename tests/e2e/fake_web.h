#pragma once

// A stand-in website on 127.0.0.1 that answers whatever a test tells it to:
// for answers the real host would never give (broken, huge, slow).

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace motors::test {

struct FakeRequest {
  QByteArray method;
  QByteArray path;                      // with the query
  QMap<QByteArray, QByteArray> headers;  // names in lower case
  QByteArray body;
};

struct FakeResponse {
  int status = 200;
  QByteArray body;
  bool silent = false;  // never answer (the connection stays open)
  bool hangUp = false;  // close the connection without an answer
  int shortBy = 0;      // announce this many bytes more than the body, send the body, hang up
  QByteArray location{};  // a Location header (for redirects)
};

class FakeWeb : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<FakeResponse(const FakeRequest&)>;

  FakeWeb();
  ~FakeWeb() override;

  bool listen();
  QString base() const;
  void setHandler(Handler handler) { handler_ = std::move(handler); }
  const QList<FakeRequest>& requests() const { return requests_; }
  QList<FakeRequest> requestsTo(const QByteArray& pathPrefix) const;
  void clearRequests() { requests_.clear(); }

 private:
  void serve(QTcpSocket* socket);

  QTcpServer* server_;
  Handler handler_;
  QList<FakeRequest> requests_;
};

}  // namespace motors::test
