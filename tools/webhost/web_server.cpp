#include "web_server.h"

#include "host_crypto.h"
#include "pages.h"

#include <iostream>

namespace webhost {
namespace {

using httplib::Request;
using httplib::Response;

constexpr const char* kSignInFirst = "Please sign in first.";
constexpr const char* kWrongLogin = "Wrong username or password.";
constexpr std::size_t kMaxRegLength = 32;

void send(Response& res, const Reply& reply) {
  res.status = reply.status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(dumpJson(reply.body), "application/json; charset=utf-8");
}

void sendHtml(Response& res, int status, const std::string& html) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  // Public pages sit behind unguessable tokens: keep them out of other sites' Referer logs.
  res.set_header("Referrer-Policy", "no-referrer");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Content-Security-Policy", "default-src 'none'; img-src 'self'; style-src 'unsafe-inline'");
  res.set_content(html, "text/html; charset=utf-8");
}

void sendImage(Response& res, const StoredPhoto& photo) {
  res.status = 200;
  res.set_header("Cache-Control", "private, max-age=3600");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_content(photo.bytes, photo.type.c_str());
}

// The request body as a JSON object, or nullopt after answering 400.
std::optional<Json> jsonObject(const Request& req, Response& res) {
  std::string error;
  auto body = parseJsonBody(req.body, &error);
  if (!body) {
    send(res, failure(400, error));
    return std::nullopt;
  }
  if (!body->is_object()) {
    send(res, failure(400, "The request must be a JSON object."));
    return std::nullopt;
  }
  return body;
}

std::string cookieValue(const Request& req, std::string_view name) {
  for (std::size_t i = 0, n = req.get_header_value_count("Cookie"); i < n; ++i) {
    std::string header = req.get_header_value("Cookie", i);
    std::string_view rest(header);
    while (!rest.empty()) {
      auto end = rest.find(';');
      std::string_view pair = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
      while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
      auto eq = pair.find('=');
      if (eq != std::string_view::npos && pair.substr(0, eq) == name)
        return std::string(pair.substr(eq + 1));
    }
  }
  return {};
}

bool tokenShaped(const std::string& token) {
  if (token.size() != 64) return false;
  for (char c : token)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Compared against when the user name is unknown, so a wrong name costs as long as a wrong password.
const std::string& decoyHash() {
  static const std::string hash = hashPassword(randomHex(16));
  return hash;
}

}  // namespace

std::optional<Session> WebHost::sessionOf(const Request& req) {
  std::string token = cookieValue(req, kCookieName);
  if (!tokenShaped(token)) return std::nullopt;
  return store_.session(token);
}

void WebHost::signedIn(const std::int64_t userId, Response& res) {
  std::string token = store_.startSession(userId);
  if (token.empty()) {
    send(res, failure(500, "Could not start a session."));
    return;
  }
  // Behind a TLS front (an https public address) the cookie must never travel in the clear.
  bool tls = config_.publicBase.rfind("https://", 0) == 0;
  res.set_header("Set-Cookie", std::string(kCookieName) + "=" + token +
                                   "; Path=/; HttpOnly; SameSite=Lax" + (tls ? "; Secure" : ""));
  send(res, Reply{200, Json{{"ok", true},
                            {"token", token},
                            {"cookie", kCookieName},
                            {"user", store_.userJson(userId)}}});
}

void WebHost::login(const Request& req, Response& res) {
  auto body = jsonObject(req, res);
  if (!body) return;
  auto name = stringOf(*body, "username");
  auto password = stringOf(*body, "password");
  if (!name || !password) {
    send(res, failure(400, "Send \"username\" and \"password\"."));
    return;
  }
  auto account = store_.account(*name);
  if (!account) {
    verifyPassword(*password, decoyHash());
    send(res, failure(401, kWrongLogin));
    return;
  }
  if (!verifyPassword(*password, account->passwordHash)) {
    send(res, failure(401, kWrongLogin));
    return;
  }
  if (account->hasTotp) {
    std::string mfaToken = store_.startMfa(account->userId);
    if (mfaToken.empty()) {
      send(res, failure(500, "Could not start the second step."));
      return;
    }
    send(res, Reply{200, Json{{"ok", false}, {"mfa_required", true}, {"mfa_token", mfaToken}}});
    return;
  }
  signedIn(account->userId, res);
}

void WebHost::mfa(const Request& req, Response& res) {
  auto body = jsonObject(req, res);
  if (!body) return;
  auto token = stringOf(*body, "mfa_token");
  auto code = stringOf(*body, "code");
  if (!token || !code) {
    send(res, failure(400, "Send \"mfa_token\" and \"code\"."));
    return;
  }
  std::int64_t userId = 0;
  switch (store_.finishMfa(*token, *code, &userId)) {
    case MfaOutcome::Accepted:
      signedIn(userId, res);
      return;
    case MfaOutcome::WrongCode:
      send(res, failure(401, "Wrong code."));
      return;
    case MfaOutcome::Unknown:
      send(res, failure(401, "The sign-in has expired. Please sign in again."));
      return;
  }
}

void WebHost::logout(const Request& req, Response& res) {
  std::string token = cookieValue(req, kCookieName);
  if (tokenShaped(token)) store_.endSession(token);
  res.set_header("Set-Cookie", std::string(kCookieName) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax");
  send(res, Reply{200, Json{{"ok", true}}});
}

void WebHost::history(const Request& req, Response& res) {
  std::string reg = req.get_param_value("reg");
  if (normReg(reg).empty() || reg.size() > kMaxRegLength) {
    send(res, failure(400, "Send the registration number as \"reg\"."));
    return;
  }
  const Json* entry = history_.find(reg);
  // An owner who does not share shows nothing, not even whether there is a history.
  if (!entry || !(*entry)["shared"].get<bool>()) {
    send(res, Reply{200, Json{{"ok", true}, {"shared", false}, {"timeline", Json::array()}}});
    return;
  }
  send(res, Reply{200, Json{{"ok", true}, {"shared", true}, {"timeline", (*entry)["timeline"]}}});
}

void WebHost::historyCopy(const Request& req, Response& res) {
  auto session = sessionOf(req);
  if (!session) {
    send(res, failure(401, kSignInFirst));
    return;
  }
  auto body = jsonObject(req, res);
  if (!body) return;
  auto reg = stringOf(*body, "reg");
  if (!reg || normReg(*reg).empty() || reg->size() > kMaxRegLength) {
    send(res, failure(400, "Send the registration number as \"reg\"."));
    return;
  }
  const Json* entry = history_.find(*reg);
  static const Json kNotShared{{"shared", false}};
  send(res, store_.copyHistory(*session, *reg, entry ? *entry : kNotShared));
}

void WebHost::install(httplib::Server& server) {
  decoyHash();
  server.set_payload_max_length(kMaxBodyBytes);

  server.set_exception_handler([](const Request& req, Response& res, std::exception_ptr ep) {
    std::string what = "unknown error";
    try {
      if (ep) std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    std::cerr << "webhost: " << req.method << " " << req.path << " failed: " << what << "\n";
    send(res, failure(500, "The website could not complete the request."));
  });

  server.set_error_handler([](const Request& req, Response& res) {
    if (!res.body.empty()) return;
    if (req.path.rfind("/api/", 0) != 0) {
      sendHtml(res, res.status, notFoundPage());
      return;
    }
    int status = res.status;
    std::string message = status == 413 ? "The request is too large."
                          : status == 404 ? "Not found."
                                          : "The request could not be handled.";
    send(res, failure(status, message));
  });

  auto withSession = [this](auto handler) {
    return [this, handler](const Request& req, Response& res) {
      auto session = sessionOf(req);
      if (!session) {
        send(res, failure(401, kSignInFirst));
        return;
      }
      handler(*session, req, res);
    };
  };
  auto withJson = [this, withSession](Reply (HostStore::*op)(const Session&, const Json&)) {
    return withSession([this, op](const Session& s, const Request& req, Response& res) {
      auto body = jsonObject(req, res);
      if (body) send(res, (store_.*op)(s, *body));
    });
  };

  server.Post("/api/v1/auth/login", [this](const Request& q, Response& r) { login(q, r); });
  server.Post("/api/v1/auth/mfa", [this](const Request& q, Response& r) { mfa(q, r); });
  server.Post("/api/v1/auth/logout", [this](const Request& q, Response& r) { logout(q, r); });

  server.Post("/api/v1/motors/sync", withJson(&HostStore::exchange));
  server.Post("/api/v1/motors/photo", withJson(&HostStore::uploadPhoto));
  server.Get(R"(/api/v1/motors/photo/([A-Za-z0-9_-]{1,64}))",
             withSession([this](const Session& s, const Request& req, Response& res) {
               auto photo = store_.photo(s.shopId, req.matches[1]);
               if (photo) sendImage(res, *photo);
               else send(res, failure(404, "Unknown photo."));
             }));
  server.Post("/api/v1/motors/showroom", withJson(&HostStore::setShowroom));
  server.Post("/api/v1/motors/care/settings", withJson(&HostStore::saveCareSettings));
  server.Post("/api/v1/motors/care/sms", withJson(&HostStore::careSms));
  server.Get("/api/v1/motors/history",
             withSession([this](const Session&, const Request& q, Response& r) { history(q, r); }));
  server.Post("/api/v1/motors/history/copy", [this](const Request& q, Response& r) { historyCopy(q, r); });

  server.Get(R"(/motors/v/([0-9a-f]{32}))", [this](const Request& req, Response& res) {
    auto vehicle = store_.publicVehicle(req.matches[1]);
    if (vehicle) sendHtml(res, 200, vehiclePage(*vehicle));
    else sendHtml(res, 404, notFoundPage());
  });
  server.Get(R"(/motors/v/([0-9a-f]{32})/photo/([A-Za-z0-9_-]{1,64}))",
             [this](const Request& req, Response& res) {
               auto photo = store_.publicPhoto(req.matches[1], req.matches[2]);
               if (photo) sendImage(res, *photo);
               else sendHtml(res, 404, notFoundPage());
             });
  server.Get(R"(/motors/job/([0-9a-f]{32}))", [this](const Request& req, Response& res) {
    auto job = store_.sharedJob(req.matches[1]);
    if (job) sendHtml(res, 200, jobPage(*job));
    else sendHtml(res, 404, notFoundPage());
  });
  server.Get(R"(/motors/s/([0-9a-f]{24}))", [this](const Request& req, Response& res) {
    auto showroom = store_.showroom(req.matches[1], true);
    if (showroom) sendHtml(res, 200, showroomPage(*showroom));
    else sendHtml(res, 404, notFoundPage());
  });
  server.Get(R"(/motors/book/([0-9a-f]{24}))", [this](const Request& req, Response& res) {
    auto showroom = store_.showroom(req.matches[1], false);
    if (showroom) sendHtml(res, 200, bookPage(*showroom));
    else sendHtml(res, 404, notFoundPage());
  });
}

}  // namespace webhost
