#pragma once
// The host's network front: one event loop accepts connections and reads each request head (and a
// small body) without blocking, under a deadline for the whole request; only complete requests go
// to the worker pool, whose queue is bounded. A slow client thereby holds a buffer, never a worker.
// Routing, handlers and answers stay those of httplib::Server.

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace webhost {

struct FrontOptions {
  int workers = 64;
  // Complete requests waiting for a worker; beyond this they are answered 503 at once.
  std::size_t queueLimit = 256;
  // From the first byte of a request to its last (head and body).
  int requestSeconds = 30;
  // A kept-alive connection with no new request is closed after this.
  int idleSeconds = 5;
  // One answer's write may wait this long for the client to take it.
  int writeSeconds = 30;
  int backlog = 1024;
  // Bodies up to this are read by the front; larger ones (whole-shop exchanges, photos) are read by
  // a worker, under the same deadline, and at most `largeReaders` at a time.
  std::size_t bufferedBody = 1024 * 1024;
  int largeReaders = 8;
  std::size_t maxHead = 64 * 1024;
};

class HttpFront : public httplib::Server {
 public:
  explicit HttpFront(FrontOptions options);
  ~HttpFront() override;
  HttpFront(const HttpFront&) = delete;
  HttpFront& operator=(const HttpFront&) = delete;

  // Listens on host:port (0 picks a free port); the port, or -1.
  int bindTo(const std::string& host, int port);
  // Serves until shutdown(); requests already taken are answered first.
  bool serve();
  // Safe from any thread.
  void shutdown();

  // True when the client of the request this thread is serving has closed its side: work done
  // for it would be thrown away.
  static bool clientGone();
  // The same check for a connection another thread serves.
  static bool peerClosed(int fd);
  // The connection this thread is serving, or -1.
  static int currentConnection();

  struct Conn;

 private:
  void loop();
  void acceptAll();
  void readFrom(Conn* c);
  void frame(Conn* c);
  void dispatch(Conn* c);
  void refuse(Conn* c, int status, const char* message, bool busy);
  void closeConn(Conn* c);
  void watch(Conn* c);
  void unwatch(Conn* c);
  void work();
  void handle(Conn* c);
  void returned(Conn* c);
  void wake();

  FrontOptions options_;
  int listenFd_ = -1;
  int epollFd_ = -1;
  int wakeFd_ = -1;
  std::atomic<bool> stopping_{false};
  std::vector<Conn*> conns_;  // by fd

  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<Conn*> queue_;
  std::deque<Conn*> back_;       // served connections handed back to the loop
  std::deque<Conn*> waitLarge_;  // large bodies waiting for a reader slot (loop thread only)
  int largeBusy_ = 0;
  bool workersStop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace webhost
