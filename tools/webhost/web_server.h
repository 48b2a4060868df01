#pragma once
// The HTTP face of the host: routes, sign-in, the session cookie and the JSON conventions.

#include "hash_pool.h"
#include "host_store.h"
#include "registration.h"
#include "throttle.h"

#include <httplib.h>

#include <mutex>
#include <unordered_map>

namespace webhost {

inline constexpr const char* kCookieName = "vesk_session";
// Large enough for a whole shop's first exchange; photos are limited on their own.
inline constexpr std::size_t kMaxBodyBytes = 64u * 1024 * 1024;
// Sign-in, settings and the showroom's forms carry a few small fields.
inline constexpr std::size_t kMaxSmallBody = 4 * 1024;
inline constexpr std::size_t kMaxFormBody = 16 * 1024;

// How often one client or one account may try.
struct Limits {
  Backoff::Rules account{10, 60, 60 * 60, 24 * 60 * 60};
  Backoff::Rules client{20, 60, 60 * 60, 24 * 60 * 60};
  int pagesPerMinute = 300;
  int formsPerWindow = 10;
  std::int64_t formWindowSeconds = 10 * 60;
  // Password checks: threads of their own and how many may wait for one.
  int hashThreads = 2;
  std::size_t hashQueue = 32;
  // Behind a front of our own, the client is the last address it adds to X-Forwarded-For;
  // otherwise that header is anyone's to forge and is ignored.
  bool trustProxy = false;
};

class WebHost {
 public:
  WebHost(HostStore& store, const HistoryBook& history, const HostConfig& config,
          Clock clock = steadyClock(), Limits limits = {});
  void install(httplib::Server& server);

  // The client a request comes from: behind a trusted front, the address it adds last to
  // X-Forwarded-For; else the connection's own address.
  std::string clientOf(const httplib::Request& req) const { return clientOf(req, trustProxy_); }
  static std::string clientOf(const httplib::Request& req, bool trustProxy);
  // The most a request to this path may carry; more is read and dropped, never held.
  std::size_t bodyLimit(const std::string& path) const;

 private:
  std::optional<Session> sessionOf(const httplib::Request& req);
  bool throttled(const std::string& account, const std::string& client, httplib::Response& res);
  HashPool::Outcome checkPassword(const std::string& password, const std::string& hash);
  void login(const httplib::Request& req, const std::string& body, httplib::Response& res);
  void mfa(const httplib::Request& req, const std::string& body, httplib::Response& res);
  void logout(const httplib::Request& req, const std::string& body, httplib::Response& res);
  void history(const httplib::Request& req, httplib::Response& res);
  void historyCopy(const httplib::Request& req, const std::string& body, httplib::Response& res);
  void signedIn(const std::int64_t userId, httplib::Response& res);
  void publicEnquiry(const httplib::Request& req, const std::string& body, httplib::Response& res);
  void publicAppointment(const httplib::Request& req, const std::string& body, httplib::Response& res);
  bool pageAllowed(const httplib::Request& req, httplib::Response& res);
  // A shop's showroom or parts page: made once for each change number of the shop.
  std::optional<std::string> listingPage(bool parts, const std::string& slug, const std::string& src);

  HostStore& store_;
  const HistoryBook& history_;
  const HostConfig& config_;
  Backoff accounts_;
  Backoff clients_;
  RateWindow pages_;
  RateWindow forms_;
  const bool trustProxy_;
  HashPool hashing_;
  struct CachedPage {
    std::int64_t version = 0;
    std::string html;
  };
  std::mutex pagesMu_;
  std::unordered_map<std::string, CachedPage> pageCache_;
  std::size_t pageCacheBytes_ = 0;
};

}  // namespace webhost
