/*
 * Runs an HTTP/1.1 server on a loopback port that the system picks. It answers each request from a
 * table keyed by path, or with 404 and an empty JSON object when the path has no entry. Bytes from
 * a socket pile up until the headers and the Content-Length body are complete. Only then is the
 * request parsed and added to the seen list, and it is either answered at once or parked while
 * hold() is on. release() answers the parked requests, and waitUntil spins the event loop so a
 * test can wait for its client.
 */
#pragma once
// A stand-in for the family web host on 127.0.0.1: fixed answers per path (the query is
// ignored when matching), every request remembered, answers held back on demand.

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <functional>
#include <map>

namespace motors::test {

struct SeenRequest {
  QByteArray method;
  QByteArray target;  // path and query as sent
  QByteArray path;    // without the query
  QByteArray body;
};

class FamilyStandIn {
 public:
  FamilyStandIn() {
    // Port 0 lets the system pick a free port; base() reads it back, and listening() is false when
    // the bind failed.
    listening_ = server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        s->setParent(&server_);
        QObject::connect(s, &QTcpSocket::readyRead, [this, s] { serve(s); });
      }
    });
  }
  bool listening() const { return listening_; }
  QByteArray base() const { return "http://127.0.0.1:" + QByteArray::number(server_.serverPort()); }
  // Routes are looked up when the reply is written, so an answer set after hold() still applies to
  // the held requests.
  void answer(const QByteArray& path, int status, const QByteArray& body) { routes_[path] = {status, body}; }
  // While held, requests are remembered but not answered; release() answers them.
  void hold() { holding_ = true; }
  void release() {
    holding_ = false;
    // Works on a copy taken before the list is cleared; a socket that closed meanwhile has a null
    // QPointer and is skipped.
    const auto waiting = held_;
    held_.clear();
    for (const auto& [socket, path] : waiting)
      if (socket) respond(socket, path);
  }
  const QList<SeenRequest>& seen() const { return seen_; }
  int count(const QByteArray& path) const {
    int n = 0;
    for (const auto& s : seen_) n += s.path == path;
    return n;
  }

 private:
  void serve(QTcpSocket* s) {
    // Partial data is kept in a "buffer" property on the socket between readyRead calls.
    QByteArray buffer = s->property("buffer").toByteArray() + s->readAll();
    s->setProperty("buffer", buffer);
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return;
    qsizetype length = 0;
    // The header name is matched case-insensitively, and 15 is the length of "content-length:";
    // without that header the body length stays 0.
    for (const QByteArray& line : buffer.left(end).split('\n'))
      if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
    // With headers ending at offset 100 and a length of 20, 124 bytes must be buffered before the
    // request is parsed.
    if (buffer.size() < end + 4 + length) return;
    const QList<QByteArray> first = buffer.left(buffer.indexOf('\r')).split(' ');
    SeenRequest seen{first.value(0), first.value(1), first.value(1).split('?').value(0), buffer.mid(end + 4, length)};
    seen_ << seen;
    if (holding_) held_.append({QPointer<QTcpSocket>(s), seen.path});
    else respond(s, seen.path);
  }

  void respond(QTcpSocket* s, const QByteArray& path) {
    const auto it = routes_.find(path);
    const int status = it == routes_.end() ? 404 : it->second.first;
    const QByteArray body = it == routes_.end() ? QByteArray("{}") : it->second.second;
    s->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
             QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // Each connection carries one exchange: the reply says Connection: close and the socket is
    // then disconnected.
    s->disconnectFromHost();
  }

  QTcpServer server_;
  bool listening_ = false;
  bool holding_ = false;
  std::map<QByteArray, std::pair<int, QByteArray>> routes_;
  QList<SeenRequest> seen_;
  QList<std::pair<QPointer<QTcpSocket>, QByteArray>> held_;
};

// Polls every 10 ms while events run; the final check means a condition met right at the timeout
// still counts.
inline bool waitUntil(const std::function<bool()>& cond, int ms = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!cond() && clock.elapsed() < ms) QTest::qWait(10);
  return cond();
}

}  // namespace motors::test
