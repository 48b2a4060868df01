/*
 * Serves HTTP/1.1 with one epoll loop thread and a pool of worker threads. The loop accepts
 * connections, reads each request head and any small body into Conn::in, and queues the whole
 * request for a worker. The worker runs process_request over a FrontStream, puts the connection on
 * back_ and wakes the loop through the eventfd; the loop then re-arms it for the next request or
 * half-closes it and lets it linger. Chunked bodies and bodies over bufferedBody are read by the
 * worker itself, with at most largeReaders such requests at once and the rest waiting in
 * waitLarge_. mu_ guards queue_, back_, waitLarge_, largeBusy_ and workersStop_, while conns_ and
 * epoll registrations are changed only on the loop thread. bindTo must succeed before serve, and
 * shutdown may come from another thread.
 */
#include "http_front.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>

namespace webhost {

using SteadyTime = std::chrono::steady_clock::time_point;

namespace {

// The descriptor of the request this worker thread is serving, -1 between requests;
// currentConnection and clientGone read it so handler code can tell whether its client has left.
thread_local int tlConnection = -1;
// epoll tags of the two descriptors that are not connections.
char listenTag, wakeTag;

SteadyTime now() { return std::chrono::steady_clock::now(); }

// Waits until the socket is ready for `events` or the deadline passes.
bool waitFor(int fd, short events, SteadyTime deadline) {
  // Polls in slices of at most one second and recomputes the time left each round, so retries
  // after EINTR never stretch the deadline.
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
    // Hangup and error count as ready, so the caller's next recv or send reports the failure
    // itself.
    if (r > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
    if (r < 0 && errno != EINTR) return false;
  }
}

// Case-insensitive comparison for header names and values; each char is cast to unsigned char
// before tolower.
bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Strips only spaces and tabs, the padding allowed around a header value.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Leaves ip and port unchanged when a lookup fails, so callers preset them; bindTo starts with
// port -1. Numeric flags keep getnameinfo from doing DNS.
void addressOf(int fd, bool peer, std::string& ip, int& port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  int r = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len)
               : ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  if (r != 0) return;
  char host[NI_MAXHOST];
  char serv[NI_MAXSERV];
  if (::getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, host, sizeof host, serv, sizeof serv,
                    NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
    ip = host;
    port = std::atoi(serv);
  }
}

}  // namespace

// A connection is owned by the front and sits in conns_ at the index of its descriptor until
// closeConn removes and deletes it.
struct HttpFront::Conn {
  int fd = -1;
  std::string in;            // received and not yet served
  // Lets frame resume its search instead of rescanning the whole buffer after every read.
  std::size_t scanned = 0;   // bytes already searched for the end of the head
  std::size_t headEnd = 0;   // just past the blank line, once seen
  std::size_t frameEnd = 0;  // just past the body, for a body the front reads
  bool large = false;        // the body is read by the worker
  // Holds one of the largeReaders slots; released in handle, or in dispatch when the queue is
  // full.
  bool largeSlot = false;
  bool idle = true;          // between requests
  // Registered with epoll; while a worker holds or a large request waits, this is false, so the
  // loop neither reads the socket nor times it out.
  bool watched = false;
  bool closeAfter = false;
  bool lingering = false;    // answered and half-closed: what the client still sends is dropped
  // Set when the target starts with /api/; refuse then answers in JSON instead of HTML.
  bool api = false;
  SteadyTime deadline{};
};

namespace {

// One request's view of its connection: the bytes the front buffered, then the socket itself
// under the request's deadline.
class FrontStream : public httplib::Stream {
 public:
  FrontStream(HttpFront::Conn& c, SteadyTime readDeadline, int writeSeconds)
      : c_(c), readDeadline_(readDeadline), writeSeconds_(writeSeconds) {}

  // Buffered bytes count as readable without touching the socket.
  bool is_readable() const override {
    return pos_ < c_.in.size() || waitFor(c_.fd, POLLIN, readDeadline_);
  }
  bool is_writable() const override {
    return waitFor(c_.fd, POLLOUT, now() + std::chrono::seconds(writeSeconds_));
  }

  // Serves c.in from pos_ first, then reads the nonblocking socket, waiting up to the read
  // deadline. Bytes read from the socket go to the caller and never back into c.in, so handle
  // refuses to reuse such a connection.
  ssize_t read(char* ptr, size_t size) override {
    if (pos_ < c_.in.size()) {
      std::size_t n = std::min(size, c_.in.size() - pos_);
      std::memcpy(ptr, c_.in.data() + pos_, n);
      pos_ += n;
      return static_cast<ssize_t>(n);
    }
    fromSocket_ = true;
    for (;;) {
      ssize_t r = ::recv(c_.fd, ptr, size, 0);
      if (r >= 0) return r;
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
      if (!waitFor(c_.fd, POLLIN, readDeadline_)) return -1;
    }
  }

  // Each call gets its own deadline and loops over partial sends; MSG_NOSIGNAL turns a closed peer
  // into an EPIPE error instead of SIGPIPE.
  ssize_t write(const char* ptr, size_t size) override {
    const SteadyTime deadline = now() + std::chrono::seconds(writeSeconds_);
    std::size_t done = 0;
    while (done < size) {
      ssize_t r = ::send(c_.fd, ptr + done, size - done, MSG_NOSIGNAL);
      if (r > 0) {
        done += static_cast<std::size_t>(r);
        continue;
      }
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(c_.fd, POLLOUT, deadline)) continue;
      return -1;
    }
    return static_cast<ssize_t>(done);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { addressOf(c_.fd, true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { addressOf(c_.fd, false, ip, port); }
  socket_t socket() const override { return c_.fd; }

  // How much of c.in the request used; handle keeps the remainder as the next pipelined request.
  std::size_t consumed() const { return pos_; }
  bool readPastBuffer() const { return fromSocket_; }

 private:
  HttpFront::Conn& c_;
  std::size_t pos_ = 0;
  bool fromSocket_ = false;
  SteadyTime readDeadline_;
  int writeSeconds_;
};

}  // namespace

// Workers are clamped to at least 1 and largeReaders to 1..workers; with 4 workers, largeReaders 0
// becomes 1 and 9 becomes 4.
HttpFront::HttpFront(FrontOptions options) : options_(std::move(options)) {
  options_.workers = std::max(1, options_.workers);
  options_.largeReaders = std::max(1, std::min(options_.largeReaders, options_.workers));
}

// After serve has returned, conns_ holds only null slots; this covers a front destroyed without
// serving.
HttpFront::~HttpFront() {
  for (Conn* c : conns_) {
    if (!c) continue;
    ::close(c->fd);
    delete c;
  }
  if (listenFd_ >= 0) ::close(listenFd_);
  if (epollFd_ >= 0) ::close(epollFd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

// Tries each address getaddrinfo returns until one binds and listens. Returns the port actually
// bound, which differs from port when port is 0 and the kernel picks one, or -1.
int HttpFront::bindTo(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, options_.backlog) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) return -1;
  listenFd_ = fd;
  std::string ip;
  int bound = -1;
  addressOf(fd, false, ip, bound);
  return bound;
}

int HttpFront::currentConnection() { return tlConnection; }

// A zero-timeout poll, so it never blocks; a hangup flag means gone, otherwise a peeked recv of 0
// means an orderly end. Pending data stays in the socket.
bool HttpFront::peerClosed(int fd) {
  if (fd < 0) return false;
  pollfd p{fd, POLLIN | POLLRDHUP, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  if (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) return true;
  char byte;
  return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

bool HttpFront::clientGone() { return peerClosed(tlConnection); }

// Adds one to the eventfd counter purely to end epoll_wait early; the loop drains the counter.
void HttpFront::wake() {
  std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
}

// Even without the wake, the loop sees stopping_ within its 250 ms wait.
void HttpFront::shutdown() {
  stopping_ = true;
  if (wakeFd_ >= 0) wake();
}

// Level-triggered, with the Conn itself as the tag, so the loop keeps being told while unread
// bytes remain.
void HttpFront::watch(Conn* c) {
  if (c->watched) return;
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLRDHUP;
  ev.data.ptr = c;
  ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, c->fd, &ev);
  c->watched = true;
}

void HttpFront::unwatch(Conn* c) {
  if (!c->watched) return;
  ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, c->fd, nullptr);
  c->watched = false;
}

// The slot is cleared before delete so the loop's check skips later events for this Conn in the
// same epoll batch.
void HttpFront::closeConn(Conn* c) {
  unwatch(c);
  ::close(c->fd);
  if (static_cast<std::size_t>(c->fd) < conns_.size()) conns_[static_cast<std::size_t>(c->fd)] = nullptr;
  delete c;
}

// Answered by the front itself: the connection closes after it.
void HttpFront::refuse(Conn* c, int status, const char* message, bool busy) {
  std::string body, type;
  if (c->api) {
    body = std::string("{\"ok\":false,\"error\":\"") + message + "\"}";
    type = "application/json; charset=utf-8";
  } else {
    body = std::string("<!doctype html><meta charset=\"utf-8\"><title>") + message + "</title><p>" + message + "</p>";
    type = "text/html; charset=utf-8";
  }
  // Only the four statuses the front itself sends need a reason phrase.
  const char* reason = status == 503 ? "Service Unavailable"
                       : status == 408 ? "Request Timeout"
                       : status == 431 ? "Request Header Fields Too Large"
                                       : "Bad Request";
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + type +
                    "\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\nCache-Control: no-store\r\nConnection: close\r\n" + (busy ? "Retry-After: 1\r\n" : "") +
                    "\r\n" + body;
  // One nonblocking send that is never waited on, so the loop thread cannot stall on a slow
  // client.
  [[maybe_unused]] auto n = ::send(c->fd, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  closeConn(c);
}

// The listener is level-triggered; this drains it until accept4 fails.
void HttpFront::acceptAll() {
  for (;;) {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Out of descriptors: the waiting connections stay in the backlog until some close.
      return;
    }
    // Answers go out at once instead of waiting for the client's delayed acknowledgement.
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // Descriptors are reused after close, so conns_ only grows to the highest descriptor seen.
    if (static_cast<std::size_t>(fd) >= conns_.size()) conns_.resize(static_cast<std::size_t>(fd) + 1, nullptr);
    Conn* c = new Conn;
    c->fd = fd;
    // A new connection starts idle with the idleSeconds deadline.
    c->deadline = now() + std::chrono::seconds(options_.idleSeconds);
    conns_[static_cast<std::size_t>(fd)] = c;
    watch(c);
  }
}

void HttpFront::readFrom(Conn* c) {
  char buf[64 * 1024];
  // Answered and half-closed: incoming bytes are read and discarded until end of stream or error,
  // then the connection closes; the sweep closes it once its two seconds pass.
  if (c->lingering) {
    for (;;) {
      ssize_t n = ::recv(c->fd, buf, sizeof buf, 0);
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      closeConn(c);
      return;
    }
  }
  for (;;) {
    ssize_t n = ::recv(c->fd, buf, sizeof buf, 0);
    if (n > 0) {
      // The first byte of a request switches the deadline from idle to requestSeconds, which
      // covers the whole request rather than each read.
      if (c->idle) {
        c->idle = false;
        c->deadline = now() + std::chrono::seconds(options_.requestSeconds);
      }
      // Until the head is found, each chunk goes straight to frame; after that reading continues
      // up to bufferedBody + maxHead, e.g. 73728 bytes with maxHead 8192 and bufferedBody 65536.
      c->in.append(buf, static_cast<std::size_t>(n));
      // Enough to frame the request: stop here, the rest waits in the kernel.
      if (c->in.size() >= options_.bufferedBody + options_.maxHead || c->headEnd == 0) break;
      continue;
    }
    // End of stream closes the connection even mid-request.
    if (n == 0) {
      closeConn(c);
      return;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    closeConn(c);
    return;
  }
  frame(c);
}

void HttpFront::frame(Conn* c) {
  if (c->headEnd == 0) {
    // The search restarts 3 bytes before the old end so a blank line split across reads is found;
    // with scanned 100, it resumes at 97.
    std::size_t from = c->scanned > 3 ? c->scanned - 3 : 0;
    std::size_t end = c->in.find("\r\n\r\n", from);
    // A blank line ending past maxHead counts as not found; in that case the buffer already
    // exceeds maxHead, so the request gets 431.
    if (end == std::string::npos || end + 4 > options_.maxHead) {
      c->scanned = c->in.size();
      if (c->in.size() > options_.maxHead) refuse(c, 431, "The request head is too large.", false);
      return;
    }
    c->headEnd = end + 4;
    std::string_view head(c->in.data(), end);
    std::size_t lineEnd = head.find("\r\n");
    std::string_view requestLine = head.substr(0, lineEnd);
    std::size_t sp = requestLine.find(' ');
    std::string_view target = sp == std::string_view::npos ? std::string_view{} : requestLine.substr(sp + 1);
    c->api = target.rfind("/api/", 0) == 0;
    std::uint64_t length = 0;
    bool chunked = false;
    std::size_t expectAt = std::string::npos;
    std::size_t at = lineEnd == std::string_view::npos ? head.size() : lineEnd + 2;
    while (at < head.size()) {
      std::size_t next = head.find("\r\n", at);
      if (next == std::string_view::npos) next = head.size();
      std::string_view line = head.substr(at, next - at);
      std::size_t colon = line.find(':');
      if (colon != std::string_view::npos) {
        std::string_view name = line.substr(0, colon);
        std::string_view value = trimmed(line.substr(colon + 1));
        if (equalsNoCase(name, "Content-Length")) {
          std::uint64_t v = 0;
          // At most 18 digits keeps v below 10^18, so it cannot overflow 64 bits; with a repeated
          // header the last one wins.
          if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string_view::npos)
            return refuse(c, 400, "The request could not be handled.", false);
          for (char ch : value) v = v * 10 + static_cast<std::uint64_t>(ch - '0');
          length = v;
        } else if (equalsNoCase(name, "Transfer-Encoding") && !equalsNoCase(value, "identity")) {
          chunked = true;
        } else if (equalsNoCase(name, "Expect") && equalsNoCase(value, "100-continue")) {
          expectAt = at;
        }
      }
      at = next + 2;
    }
    // The head and any body bytes already read stay in c.in, where FrontStream hands them out
    // first.
    if (chunked || length > options_.bufferedBody) {
      // Read by a worker, a bounded number at a time; meanwhile the client waits in the kernel.
      c->large = true;
      unwatch(c);
      std::unique_lock lock(mu_);
      if (largeBusy_ < options_.largeReaders) {
        ++largeBusy_;
        c->largeSlot = true;
        lock.unlock();
        dispatch(c);
      } else {
        waitLarge_.push_back(c);
      }
      return;
    }
    // With the blank line ending at 200 and Content-Length 50, the request ends at 250.
    c->frameEnd = c->headEnd + length;
    if (expectAt != std::string::npos) {
      // The front asks for the body itself; the handler must not ask again.
      c->in[expectAt] = 'X';
      // 100 Continue is only sent while body bytes are still missing.
      if (c->in.size() < c->frameEnd) {
        static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        [[maybe_unused]] auto n = ::send(c->fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      }
    }
  }
  if (c->in.size() >= c->frameEnd) dispatch(c);
}

void HttpFront::dispatch(Conn* c) {
  // While a worker owns the connection the loop must not read it or time it out.
  unwatch(c);
  {
    std::lock_guard lock(mu_);
    // The queue is bounded by queueLimit; past it the request gets 503 with Retry-After, after its
    // large slot is freed.
    if (queue_.size() < options_.queueLimit) {
      queue_.push_back(c);
      ready_.notify_one();
      return;
    }
    if (c->largeSlot) {
      --largeBusy_;
      c->largeSlot = false;
    }
  }
  refuse(c, 503, "The website is busy. Please try again in a moment.", true);
}

void HttpFront::handle(Conn* c) {
  tlConnection = c->fd;
  // A worker-read body gets a fresh requestSeconds from now; a buffered request keeps the deadline
  // set when its first byte came.
  const SteadyTime readDeadline = c->large ? now() + std::chrono::seconds(options_.requestSeconds) : c->deadline;
  FrontStream stream(*c, readDeadline, options_.writeSeconds);
  bool clientClose = false;
  // A body read by the worker may stop short; such a connection is not used again.
  const bool closeNow = c->large || stopping_;
  bool ok = process_request(stream, closeNow, clientClose, nullptr);
  tlConnection = -1;
  // Any read past the buffer, or a handler that left part of the frame unread, loses the boundary
  // of the next request, so the connection is closed.
  c->closeAfter = !ok || clientClose || closeNow || stream.readPastBuffer() || stream.consumed() < c->frameEnd;
  if (!c->closeAfter) c->in.erase(0, stream.consumed());
  {
    std::lock_guard lock(mu_);
    if (c->largeSlot) {
      --largeBusy_;
      c->largeSlot = false;
    }
    // Only the loop thread touches epoll and conns_, so the worker hands the connection back and
    // wakes it.
    back_.push_back(c);
  }
  wake();
}

void HttpFront::work() {
  for (;;) {
    Conn* c = nullptr;
    {
      std::unique_lock lock(mu_);
      ready_.wait(lock, [&] { return !queue_.empty() || workersStop_; });
      // Returns only once the queue is empty, so requests already queued are answered before the
      // workers end.
      if (queue_.empty()) return;
      c = queue_.front();
      queue_.pop_front();
    }
    handle(c);
  }
}

void HttpFront::returned(Conn* c) {
  if (c->closeAfter) {
    // Closed outright with bytes still coming in, the connection would be reset and the client
    // could lose the answer it has not read yet: send the end, then drop what still arrives.
    ::shutdown(c->fd, SHUT_WR);
    c->lingering = true;
    c->idle = true;
    // Marked idle so the sweep closes it silently instead of sending 408.
    c->deadline = now() + std::chrono::seconds(2);
    watch(c);
    return;
  }
  // Framing state is reset; c.in may already hold the next request.
  c->scanned = 0;
  c->headEnd = 0;
  c->frameEnd = 0;
  c->large = false;
  c->idle = c->in.empty();
  c->deadline = now() + std::chrono::seconds(c->idle ? options_.idleSeconds : options_.requestSeconds);
  watch(c);
  // A request sent right behind the last one may be whole already.
  if (!c->idle) frame(c);
}

void HttpFront::loop() {
  std::vector<epoll_event> events(256);
  SteadyTime nextSweep = now();
  while (!stopping_) {
    // The 250 ms timeout makes sure stopping_ and the deadline sweep are checked even when nothing
    // happens.
    int n = ::epoll_wait(epollFd_, events.data(), static_cast<int>(events.size()), 250);
    for (int i = 0; i < n; ++i) {
      void* tag = events[static_cast<std::size_t>(i)].data.ptr;
      if (tag == &listenTag) {
        acceptAll();
      } else if (tag == &wakeTag) {
        std::uint64_t count;
        // Reading resets the eventfd counter so the level-triggered wake stops firing.
        [[maybe_unused]] auto r = ::read(wakeFd_, &count, sizeof count);
      } else {
        Conn* c = static_cast<Conn*>(tag);
        // Skip a connection closed earlier in this round.
        if (static_cast<std::size_t>(c->fd) < conns_.size() && conns_[static_cast<std::size_t>(c->fd)] == c &&
            c->watched)
          readFrom(c);
      }
    }
    // Swapped under the lock and handled after it, since returned and dispatch take mu_
    // themselves.
    std::deque<Conn*> back;
    std::vector<Conn*> large;
    {
      std::lock_guard lock(mu_);
      back.swap(back_);
      // Slots freed by workers go to waiting large requests in arrival order.
      while (!waitLarge_.empty() && largeBusy_ < options_.largeReaders) {
        ++largeBusy_;
        waitLarge_.front()->largeSlot = true;
        large.push_back(waitLarge_.front());
        waitLarge_.pop_front();
      }
    }
    for (Conn* c : back) returned(c);
    for (Conn* c : large) dispatch(c);
    SteadyTime t = now();
    if (t >= nextSweep) {
      nextSweep = t + std::chrono::milliseconds(250);
      for (Conn* c : conns_) {
        // Only watched connections past their deadline: idle ones are closed quietly, ones
        // mid-request get 408.
        if (!c || !c->watched || c->deadline > t) continue;
        if (c->idle) closeConn(c);
        else refuse(c, 408, "The request took too long.", false);
      }
    }
  }
}

// Blocks until shutdown and returns false if bindTo did not succeed or the epoll or eventfd setup
// failed.
bool HttpFront::serve() {
  if (listenFd_ < 0) return false;
  epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (epollFd_ < 0 || wakeFd_ < 0) return false;
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.ptr = &listenTag;
  ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &ev);
  ev.data.ptr = &wakeTag;
  ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev);
  {
    std::lock_guard lock(mu_);
    workersStop_ = false;
  }
  // Workers start before the loop so the first dispatched request is served at once.
  for (int i = 0; i < options_.workers; ++i) workers_.emplace_back([this] { work(); });
  loop();
  // Stopping: no new connections; requests already taken are answered, then the workers end.
  ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, listenFd_, nullptr);
  ::close(listenFd_);
  listenFd_ = -1;
  {
    std::lock_guard lock(mu_);
    workersStop_ = true;
    // Large requests still waiting for a slot are closed unanswered.
    for (Conn* c : waitLarge_) closeConn(c);
    waitLarge_.clear();
  }
  ready_.notify_all();
  // Workers answer what was queued and put their connections on back_, which is closed below
  // instead of being re-armed.
  for (auto& t : workers_) t.join();
  workers_.clear();
  for (Conn* c : back_) closeConn(c);
  back_.clear();
  // Whatever connections remain, idle or half-read, are closed last.
  for (Conn* c : conns_)
    if (c) closeConn(c);
  return true;
}

}  // namespace webhost
