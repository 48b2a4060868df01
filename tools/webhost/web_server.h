#pragma once
// The HTTP face of the host: routes, sign-in, the session cookie and the JSON conventions.

#include "host_store.h"
#include "registration.h"

#include <httplib.h>

namespace webhost {

inline constexpr const char* kCookieName = "vesk_session";
// Large enough for a whole shop's first exchange; photos are limited on their own.
inline constexpr std::size_t kMaxBodyBytes = 64u * 1024 * 1024;

class WebHost {
 public:
  WebHost(HostStore& store, const HistoryBook& history, const HostConfig& config)
      : store_(store), history_(history), config_(config) {}
  void install(httplib::Server& server);

 private:
  std::optional<Session> sessionOf(const httplib::Request& req);
  void login(const httplib::Request& req, httplib::Response& res);
  void mfa(const httplib::Request& req, httplib::Response& res);
  void logout(const httplib::Request& req, httplib::Response& res);
  void history(const httplib::Request& req, httplib::Response& res);
  void historyCopy(const httplib::Request& req, httplib::Response& res);
  void signedIn(const std::int64_t userId, httplib::Response& res);

  HostStore& store_;
  const HistoryBook& history_;
  const HostConfig& config_;
};

}  // namespace webhost
