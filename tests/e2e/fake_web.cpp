/*
 * Runs a minimal HTTP/1.1 server on the loopback address that records every request and answers
 * with whatever the test's handler returns. Each socket's incoming bytes build up in a "buffer"
 * property until the header block and the Content-Length body have both arrived. The request is
 * then parsed and stored in requests_, and the handler's FakeResponse is written back. A response
 * can also stay silent, hang up, or announce more bytes than it sends. After every written answer
 * the connection is closed, so each socket carries one answered request.
 */
#include "fake_web.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace motors::test {

FakeWeb::FakeWeb() : server_(new QTcpServer(this)) {
  connect(server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* s = server_->nextPendingConnection()) {
      // Parenting the socket to this object ties its lifetime to the server; it is deleted when
      // FakeWeb is.
      s->setParent(this);
      connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
    }
  });
}

FakeWeb::~FakeWeb() = default;

// Port 0 lets the system pick a free port; base() reads that port afterwards, so it is only
// meaningful after listen() succeeds.
bool FakeWeb::listen() { return server_->listen(QHostAddress::LocalHost, 0); }

QString FakeWeb::base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_->serverPort()); }

QList<FakeRequest> FakeWeb::requestsTo(const QByteArray& pathPrefix) const {
  QList<FakeRequest> out;
  for (const auto& r : requests_)
    if (r.path.startsWith(pathPrefix)) out << r;
  return out;
}

void FakeWeb::serve(QTcpSocket* socket) {
  // A request can arrive over several readyRead signals, so the bytes are kept on the socket
  // between calls.
  QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
  socket->setProperty("buffer", buffer);
  const int end = buffer.indexOf("\r\n\r\n");
  // The headers are not complete yet; wait for more data.
  if (end < 0) return;
  FakeRequest req;
  // Splitting on '\n' leaves a '\r' at the end of each line; trimmed() removes it.
  const QList<QByteArray> lines = buffer.left(end).split('\n');
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  req.method = first.value(0);
  req.path = first.value(1);
  qsizetype length = 0;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const int colon = lines[i].indexOf(':');
    if (colon < 0) continue;
    const QByteArray name = lines[i].left(colon).trimmed().toLower();
    req.headers.insert(name, lines[i].mid(colon + 1).trimmed());
    if (name == "content-length") length = lines[i].mid(colon + 1).trimmed().toLongLong();
  }
  // The body must be complete first. For example, end = 100 and length = 20 need at least 124
  // buffered bytes.
  if (buffer.size() < end + 4 + length) return;
  req.body = buffer.mid(end + 4, length);
  socket->setProperty("buffer", QByteArray());
  requests_ << req;
  // With no handler set, every request gets a 404 with the body "{}".
  const FakeResponse res = handler_ ? handler_(req) : FakeResponse{404, "{}", false};
  if (res.silent) return;
  if (res.hangUp) {
    socket->abort();
    return;
  }
  // Content-Length adds shortBy to the real body size, so the client waits for bytes that never
  // come before the connection closes.
  QByteArray out = "HTTP/1.1 " + QByteArray::number(res.status) + " X\r\nContent-Type: application/json\r\n" +
                   "Content-Length: " + QByteArray::number(res.body.size() + res.shortBy) +
                   "\r\nConnection: close\r\n";
  if (!res.location.isEmpty()) out += "Location: " + res.location + "\r\n";
  out += "\r\n";
  socket->write(out + res.body);
  socket->disconnectFromHost();
}

}  // namespace motors::test
