/*
 * Serves the host over httplib. install() registers every route. The auth handlers sign users in
 * through a password check, an optional TOTP step and a session cookie. The signed-in motor
 * endpoints hand a Session and a JSON body to HostStore, and the public forms and pages answer
 * visitors in HTML or JSON. Every request body passes through the `bounded` reader, which enforces
 * bodyLimit per path before a handler sees it. Per-client and per-account Backoffs guard sign-ins,
 * RateWindows limit public pages and forms, and built listing pages are cached by showroom version
 * under pagesMu_.
 */
#include "web_server.h"

#include "host_crypto.h"
#include "http_front.h"
#include "log_text.h"
#include "pages.h"
#include "public_forms.h"

#include <iostream>

namespace webhost {
namespace {

using httplib::Request;
using httplib::Response;

constexpr const char* kSignInFirst = "Please sign in first.";
// The same text answers an unknown name and a wrong password, so the reply does not tell which one
// was wrong.
constexpr const char* kWrongLogin = "Wrong username or password.";
// Caps the raw registration text and is checked alongside normReg's result.
constexpr std::size_t kMaxRegLength = 32;

bool startsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

// Lowercase hex only, of exactly that length, such as a 32-character vehicle token or a
// 24-character shop slug.
bool hexOf(const std::string& s, std::size_t length) {
  return s.size() == length && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string tooManyAttempts(std::int64_t wait) {
  // A wait of 90 seconds reads "try again in 2 minutes".
  return "Too many attempts \u2014 try again in " + minutesText(wait) + ".";
}

// An HTML form post (the showroom's pages) rather than a JSON call.
bool fromForm(const Request& req) {
  // A prefix test, so a trailing "; charset=..." still counts as a form.
  return startsWith(req.get_header_value("Content-Type"), "application/x-www-form-urlencoded");
}

Fields formFields(const std::string& body) {
  httplib::Params params;
  httplib::detail::parse_query_text(body, params);
  Fields out;
  for (const auto& [key, value] : params) out.emplace(key, value);
  return out;
}

// "5 Mar 2025" for "2025-03-05".
std::string shortDate(const std::string& iso) {
  // Only the length and the month are checked: "2025-03-05" gives month 3 and day 5, since atoi
  // drops the leading zero, so the result is "5 Mar 2025"; a month outside 1 to 12 returns the
  // text unchanged.
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (iso.size() != 10) return iso;
  int month = std::atoi(iso.substr(5, 2).c_str());
  int day = std::atoi(iso.substr(8, 2).c_str());
  if (month < 1 || month > 12) return iso;
  return std::to_string(day) + " " + kMonths[month - 1] + " " + iso.substr(0, 4);
}

template <class Table>
std::string labelOf(const Table& table, const std::string& key) {
  // A linear scan of key/label pairs; an unknown key is shown as itself.
  for (const auto& [k, label] : table)
    if (key == k) return label;
  return key;
}

void send(Response& res, const Reply& reply) {
  res.status = reply.status;
  // no-store keeps replies carrying tokens and account data out of browser and proxy caches.
  res.set_header("Cache-Control", "no-store");
  res.set_content(dumpJson(reply.body), "application/json; charset=utf-8");
}

void sendHtml(Response& res, int status, const std::string& html) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  // Public pages sit behind unguessable tokens: keep them out of other sites' Referer logs.
  res.set_header("Referrer-Policy", "no-referrer");
  res.set_header("X-Content-Type-Options", "nosniff");
  // Allows no scripts or outside resources: images come only from this host, styles only inline,
  // forms may post only here, and no page may frame these pages.
  res.set_header("Content-Security-Policy",
                 "default-src 'none'; img-src 'self'; style-src 'unsafe-inline'; form-action 'self'; "
                 "frame-ancestors 'none'");
  res.set_content(html, "text/html; charset=utf-8");
}

void sendImage(Response& res, const StoredPhoto& photo) {
  res.status = 200;
  // Only the browser may cache a photo, for an hour, and shared caches may not; nosniff holds the
  // browser to the stored type.
  res.set_header("Cache-Control", "private, max-age=3600");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_content(photo.bytes, photo.type.c_str());
}

// The request body as a JSON object, or nullopt after answering 400.
std::optional<Json> jsonObject(const std::string& text, Response& res) {
  std::string error;
  // Answers 400 with the parser's message when the text is not JSON, and 400 again when it is JSON
  // but not an object, so a caller only has to return on nullopt.
  auto body = parseJsonBody(text, &error);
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
  // Looks through every Cookie header and every name=value pair, skipping leading spaces. The
  // first pair whose name matches exactly wins, and an absent cookie gives an empty string.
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
  // Exactly 64 lowercase hex characters; anything else is turned away before the store is asked
  // about it.
  if (token.size() != 64) return false;
  for (char c : token)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Compared against when the user name is unknown, so a wrong name costs as long as a wrong password.
const std::string& decoyHash() {
  // Built once from a random password that is kept nowhere; install() calls this early so the
  // first unknown name does not also pay for building it.
  static const std::string hash = hashPassword(randomHex(16));
  return hash;
}

}  // namespace


// pages_ always counts over a 60-second window, while the form window length comes from the
// limits.
WebHost::WebHost(HostStore& store, const HistoryBook& history, const HostConfig& config, Clock clock,
                 Limits limits)
    : store_(store),
      history_(history),
      config_(config),
      accounts_(limits.account, clock),
      clients_(limits.client, clock),
      pages_(limits.pagesPerMinute, 60, clock),
      forms_(limits.formsPerWindow, limits.formWindowSeconds, clock),
      trustProxy_(limits.trustProxy),
      hashing_(limits.hashThreads, limits.hashQueue) {}

std::string WebHost::clientOf(const Request& req, bool trustProxy) {
  std::string forwarded = trustProxy ? req.get_header_value("X-Forwarded-For") : std::string();
  if (!forwarded.empty()) {
    auto comma = forwarded.rfind(',');
    std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
    auto begin = last.find_first_not_of(' ');
    auto end = last.find_last_not_of(' ');
    if (begin != std::string::npos) return last.substr(begin, end - begin + 1).substr(0, 64);
  }
  return req.remote_addr;
}

std::size_t WebHost::bodyLimit(const std::string& path) const {
  // Sync may carry the largest body. A photo limit of 3,000,000 bytes allows 3,000,000 / 3 * 4 +
  // 65,536 = 4,065,536. Public forms get kMaxFormBody and everything else gets kMaxSmallBody.
  if (path == "/api/v1/motors/sync") return kMaxBodyBytes;
  // Base64 takes four characters for every three bytes, plus the few other fields.
  if (path == "/api/v1/motors/photo") return config_.maxPhotoBytes / 3 * 4 + 64 * 1024;
  if (startsWith(path, "/api/v1/public/")) return kMaxFormBody;
  return kMaxSmallBody;
}

std::optional<Session> WebHost::sessionOf(const Request& req) {
  // A missing or malformed cookie gives nullopt without asking the store.
  std::string token = cookieValue(req, kCookieName);
  if (!tokenShaped(token)) return std::nullopt;
  return store_.session(token);
}

void WebHost::signedIn(const std::int64_t userId, Response& res) {
  // The token goes both into the cookie and into the JSON reply, together with the cookie's name,
  // so a caller can use either; an empty token means the store could not make one.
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

bool WebHost::throttled(const std::string& account, const std::string& client, Response& res) {
  // The longer of the client's and the account's locks decides. An empty account name, as for an
  // unknown MFA token, checks only the client. Retry-After carries the wait in seconds.
  std::int64_t wait = clients_.lockedFor(client);
  if (!account.empty()) wait = std::max(wait, accounts_.lockedFor(account));
  if (wait <= 0) return false;
  res.set_header("Retry-After", std::to_string(wait));
  send(res, failure(429, tooManyAttempts(wait)));
  return true;
}

HashPool::Outcome WebHost::checkPassword(const std::string& password, const std::string& hash) {
  // Passes the pool a test of whether this request's connection has been closed by its peer.
  const int fd = HttpFront::currentConnection();
  return hashing_.verify(password, hash, [fd] { return HttpFront::peerClosed(fd); });
}

void WebHost::login(const Request& req, const std::string& text, Response& res) {
  auto body = jsonObject(text, res);
  if (!body) return;
  auto name = stringOf(*body, "username");
  auto password = stringOf(*body, "password");
  if (!name || !password) {
    send(res, failure(400, "Send \"username\" and \"password\"."));
    return;
  }
  const std::string client = clientOf(req);
  // Locked clients or accounts are refused before any counting or hashing.
  if (throttled(*name, client, res)) return;
  // Counted before the slow check, so parallel guesses all count; a right password takes it back.
  accounts_.fail(*name);
  clients_.fail(client);
  auto account = store_.account(*name);
  // Both the account and the client now carry one failure, and each outcome below decides which of
  // them to take back.
  switch (checkPassword(*password, account ? account->passwordHash : decoyHash())) {
    case HashPool::Outcome::Match:
      // A match against the decoy, with no account behind it, is still a wrong login.
      if (account) break;
      [[fallthrough]];
    case HashPool::Outcome::NoMatch:
      send(res, failure(401, kWrongLogin));
      return;
    case HashPool::Outcome::Busy:
    case HashPool::Outcome::Gone:
      // Not a guess that was checked: it does not count.
      accounts_.forgive(*name);
      clients_.forgive(client);
      res.set_header("Retry-After", "1");
      send(res, failure(503, "The website is busy. Please try again in a moment."));
      return;
  }
  // A right password takes back only this attempt's count from the client.
  clients_.forgive(client);
  if (account->hasTotp) {
    // Earlier wrong codes stay counted: only a finished second step clears the account.
    accounts_.forgive(*name);
    // The second step is tied to a fresh MFA token, and no session exists yet.
    std::string mfaToken = store_.startMfa(account->userId);
    if (mfaToken.empty()) {
      send(res, failure(500, "Could not start the second step."));
      return;
    }
    send(res, Reply{200, Json{{"ok", false}, {"mfa_required", true}, {"mfa_token", mfaToken}}});
    return;
  }
  // Without TOTP the sign-in is complete, so every failure counted against the name is cleared.
  accounts_.reset(*name);
  signedIn(account->userId, res);
}

void WebHost::mfa(const Request& req, const std::string& text, Response& res) {
  auto body = jsonObject(text, res);
  if (!body) return;
  auto token = stringOf(*body, "mfa_token");
  auto code = stringOf(*body, "code");
  if (!token || !code) {
    send(res, failure(400, "Send \"mfa_token\" and \"code\"."));
    return;
  }
  const std::string client = clientOf(req);
  // Wrong codes count against the account across sign-ins, so a new step does not start afresh.
  const std::string account = store_.mfaAccountName(*token).value_or("");
  if (throttled(account, client, res)) return;
  // Each code try counts once against the client, and also against its account when the token is
  // known.
  if (!account.empty()) accounts_.fail(account);
  clients_.fail(client);
  std::int64_t userId = 0;
  switch (store_.finishMfa(*token, *code, &userId)) {
    case MfaOutcome::Accepted:
      // Success clears the account but takes back only this attempt from the client, so other
      // failures from the same address stay counted.
      if (!account.empty()) accounts_.reset(account);
      clients_.forgive(client);
      signedIn(userId, res);
      return;
    // A wrong code keeps both counts, so repeated codes run into the account's lock.
    case MfaOutcome::WrongCode:
      send(res, failure(401, "Wrong code."));
      return;
    case MfaOutcome::Unknown:
      // An unknown or expired token takes back the account's count but not the client's, so
      // guessing tokens still costs the client.
      if (!account.empty()) accounts_.forgive(account);
      send(res, failure(401, "The sign-in has expired. Please sign in again."));
      return;
  }
}

void WebHost::logout(const Request& req, const std::string&, Response& res) {
  // Needs no session: the cookie is cleared with Max-Age=0 in every case, and a token is ended in
  // the store only when it is well-shaped.
  std::string token = cookieValue(req, kCookieName);
  if (tokenShaped(token)) store_.endSession(token);
  res.set_header("Set-Cookie", std::string(kCookieName) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax");
  send(res, Reply{200, Json{{"ok", true}}});
}

void WebHost::history(const Request& req, Response& res) {
  std::string reg = req.get_param_value("reg");
  // The raw text must be at most 32 characters and must normalise to something non-empty.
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

void WebHost::historyCopy(const Request& req, const std::string& text, Response& res) {
  // bounded(true) has already refused requests with no session; this lookup supplies the Session
  // itself.
  auto session = sessionOf(req);
  if (!session) {
    send(res, failure(401, kSignInFirst));
    return;
  }
  auto body = jsonObject(text, res);
  if (!body) return;
  auto reg = stringOf(*body, "reg");
  if (!reg || normReg(*reg).empty() || reg->size() > kMaxRegLength) {
    send(res, failure(400, "Send the registration number as \"reg\"."));
    return;
  }
  const Json* entry = history_.find(*reg);
  // An unknown registration is passed on as an unshared entry, so the store treats both cases
  // alike.
  static const Json kNotShared{{"shared", false}};
  send(res, store_.copyHistory(*session, *reg, entry ? *entry : kNotShared));
}

std::optional<std::string> WebHost::listingPage(bool parts, const std::string& slug, const std::string& src) {
  // Pages held for all shops together; past this the cache starts afresh.
  constexpr std::size_t kCacheBytes = 64u * 1024 * 1024;
  // An unknown slug gives nullopt, which the page route turns into 404.
  auto version = store_.showroomVersion(slug);
  if (!version) return std::nullopt;
  // Holds one entry per page kind, shop and lead source, keyed like "s/<slug>/<src>"; a cached
  // page with an older version is rebuilt rather than served.
  const std::string key = (parts ? "p/" : "s/") + slug + "/" + src;
  {
    std::lock_guard lock(pagesMu_);
    auto it = pageCache_.find(key);
    if (it != pageCache_.end() && it->second.version == *version) return it->second.html;
  }
  // Built outside the lock, so one slow page does not hold up others; two requests may then build
  // the same page, and the later one wins.
  auto showroom = store_.showroom(slug);
  if (!showroom) return std::nullopt;
  std::string html = parts ? partsPage(*showroom, src) : showroomPage(*showroom, src);
  std::lock_guard lock(pagesMu_);
  auto& entry = pageCache_[key];
  // operator[] makes an empty entry for a new key, so 0 is subtracted then; for a replaced page
  // this removes the old size before the new one is counted.
  pageCacheBytes_ -= entry.html.size();
  // Past the 64 MiB cap the whole cache is dropped, so 63.9 MiB held plus a 200 KiB page leaves
  // only the new page. clear() also ends the reference taken above, which is why the entry is
  // looked up again below.
  if (pageCacheBytes_ + html.size() > kCacheBytes) {
    pageCache_.clear();
    pageCacheBytes_ = 0;
  }
  // Made from data at least as new as `version`: at worst it is made again on the next request.
  pageCache_[key] = CachedPage{*version, html};
  pageCacheBytes_ += html.size();
  return html;
}

bool WebHost::pageAllowed(const Request& req, Response& res) {
  // Public pages and vehicle photos draw from the same per-client count, and a refusal is answered
  // with an HTML 429 page.
  std::int64_t wait = pages_.take(clientOf(req));
  if (wait == 0) return true;
  res.set_header("Retry-After", std::to_string(wait));
  sendHtml(res, 429, tooManyPage(wait));
  return false;
}

namespace {

// The fields of a public request, from a form or a JSON object; nullopt after answering 400.
std::optional<Fields> publicFields(const std::string& text, Response& res, bool form) {
  // Form bodies always parse. Only JSON can fail, and in that case the 400 has already been sent.
  if (form) return formFields(text);
  auto body = jsonObject(text, res);
  if (!body) return std::nullopt;
  std::string error;
  auto fields = fieldsOfJson(*body, &error);
  if (!fields) send(res, failure(400, error));
  return fields;
}

// Where the "Back" link of a form's answer leads: the page the form is on.
std::string backTo(const Fields& f, const char* page) {
  // Only a 32-hex vehicle token or a 24-hex shop slug goes into the link, with the vehicle tried
  // first, so nothing else a visitor typed reaches the path; with neither, the link is empty.
  auto get = [&](const char* key) {
    auto it = f.find(key);
    return it == f.end() ? std::string() : it->second;
  };
  std::string src = leadSource(get("src"));
  if (hexOf(get("vehicle_token"), 32)) return withSrc("/motors/v/" + get("vehicle_token"), src);
  if (!hexOf(get("shop"), 24)) return "";
  return withSrc(std::string(page) + get("shop"), src);
}

// The answer of a public request in the form it came in.
void answerPublic(Response& res, bool form, int status, const std::string& error, const std::string& back,
                  const ThanksNote& thanks) {
  // JSON callers get {"ok":true} or the failure. Form callers get the thanks page, the not-found
  // page for 404, or a problem page that links back.
  if (!form) {
    send(res, status == 200 ? Reply{200, Json{{"ok", true}}} : failure(status, error));
    return;
  }
  if (status == 200) sendHtml(res, 200, thanksPage(thanks));
  else if (status == 404) sendHtml(res, 404, notFoundPage());
  else sendHtml(res, status, formProblemPage(error, back));
}

}  // namespace

void WebHost::publicEnquiry(const Request& req, const std::string& text, Response& res) {
  bool form = fromForm(req);
  // The client's form allowance is spent before the body is parsed, so malformed posts count too.
  if (std::int64_t wait = forms_.take(clientOf(req))) {
    res.set_header("Retry-After", std::to_string(wait));
    if (form) sendHtml(res, 429, tooManyPage(wait));
    else send(res, failure(429, "Too many requests \u2014 try again in " + minutesText(wait) + "."));
    return;
  }
  auto fields = publicFields(text, res, form);
  if (!fields) return;
  ThanksNote note;
  // A part_uid field means the form sits on the parts page.
  note.back = backTo(*fields, fields->count("part_uid") ? "/motors/parts/" : "/motors/s/");
  PublicEnquiry e;
  std::string problem = readEnquiry(*fields, &e);
  if (!problem.empty()) return answerPublic(res, form, 400, problem, note.back, note);
  note.kind = e.kind;
  note.name = e.name;
  // A bot that filled the hidden field is thanked like anyone, and nothing is recorded.
  if (looksLikeABot(*fields)) return answerPublic(res, form, 200, "", note.back, note);
  PublicOutcome out = store_.addPublicEnquiry(e);
  note.profile = out.profile;
  note.what = out.what;
  note.deposit = out.deposit;
  // 409 means the vehicle can no longer be booked, and any other non-200 status reads "Not
  // found."; the text is unused on 200.
  std::string error = out.status == 409 ? "This vehicle cannot be booked any more." : "Not found.";
  answerPublic(res, form, out.status, error, note.back, note);
}

void WebHost::publicAppointment(const Request& req, const std::string& text, Response& res) {
  bool form = fromForm(req);
  if (std::int64_t wait = forms_.take(clientOf(req))) {
    res.set_header("Retry-After", std::to_string(wait));
    if (form) sendHtml(res, 429, tooManyPage(wait));
    else send(res, failure(429, "Too many requests \u2014 try again in " + minutesText(wait) + "."));
    return;
  }
  auto fields = publicFields(text, res, form);
  if (!fields) return;
  ThanksNote note;
  note.back = backTo(*fields, "/motors/book/");
  PublicAppointment a;
  std::string problem = readAppointment(*fields, &a);
  if (!problem.empty()) return answerPublic(res, form, 400, problem, note.back, note);
  note.kind = "appointment";
  note.name = a.name;
  // Reads like "<kind label> on 5 Mar 2025, <slot label>". It is built before the bot check, so a
  // bot sees the same thanks.
  note.when = labelOf(kAppointmentKinds, a.kind) + " on " + shortDate(a.prefDate) + ", " +
              labelOf(kSlots, a.slot);
  if (looksLikeABot(*fields)) return answerPublic(res, form, 200, "", note.back, note);
  PublicOutcome out = store_.addPublicAppointment(a);
  note.profile = out.profile;
  answerPublic(res, form, out.status, "Not found.", note.back, note);
}

void WebHost::install(httplib::Server& server) {
  // Builds the decoy hash now rather than on the first unknown name.
  decoyHash();
  // Bodies up to twice the largest limit are read and dropped, so the client hears why; beyond
  // that the connection is simply closed.
  server.set_payload_max_length(2 * kMaxBodyBytes);

  server.set_exception_handler([](const Request& req, Response& res, std::exception_ptr ep) {
    // Stays "unknown error" for a null pointer or a thrown value that is not a std::exception. The
    // text goes only to the log, through logSafe, and the client gets a fixed message.
    std::string what = "unknown error";
    try {
      if (ep) std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    std::cerr << "webhost: " << logSafe(req.method) << " " << logSafe(req.path) << " failed: " << logSafe(what)
              << "\n";
    send(res, failure(500, "The website could not complete the request."));
  });

  server.set_error_handler([](const Request& req, Response& res) {
    // A handler that already wrote a body keeps it; only empty error answers are filled in.
    if (!res.body.empty()) return;
    // Non-API paths get the HTML not-found page under whatever status was set.
    if (req.path.rfind("/api/", 0) != 0) {
      sendHtml(res, res.status, notFoundPage());
      return;
    }
    int status = res.status;
    // API paths get JSON: 413 and 404 have their own text, and any other status gets the general
    // one.
    std::string message = status == 413 ? "The request is too large."
                          : status == 404 ? "Not found."
                                          : "The request could not be handled.";
    send(res, failure(status, message));
  });

  auto withSession = [this](auto handler) {
    // Used for GET routes, which carry no body: the session is found and handed to the handler, or
    // the answer is 401.
    return [this, handler](const Request& req, Response& res) {
      auto session = sessionOf(req);
      if (!session) {
        send(res, failure(401, kSignInFirst));
        return;
      }
      handler(*session, req, res);
    };
  };
  // Every body is read here, a piece at a time, up to its endpoint's limit: what goes beyond is
  // read and dropped, never held, and a signed-in endpoint keeps nothing without a session.
  using BodyHandler = std::function<void(const Request&, const std::string&, Response&)>;
  auto bounded = [this](bool needsSession, BodyHandler handler) {
    return [this, needsSession, handler](const Request& req, Response& res, const httplib::ContentReader& read) {
      // Decided before reading; when it fails, 401 is answered even if the body was also too
      // large.
      const bool allowed = !needsSession || sessionOf(req).has_value();
      const std::size_t limit = bodyLimit(req.path);
      std::string body;
      // A length given up front that is over the limit is refused without holding any of it.
      bool tooLarge = req.get_header_value<std::uint64_t>("Content-Length") > limit;
      read([&](const char* data, std::size_t n) {
        // Returning true keeps the reader going, so the excess is read and dropped and the reply
        // can still be sent.
        if (!allowed || tooLarge) return true;
        if (body.size() + n > limit) {
          tooLarge = true;
          // Swapping with an empty string gives back the memory already held, not just the length.
          std::string().swap(body);
        } else {
          body.append(data, n);
        }
        return true;
      });
      if (!allowed) send(res, failure(401, kSignInFirst));
      else if (tooLarge) send(res, failure(413, "The request is too large."));
      else handler(req, body, res);
    };
  };
  auto withJson = [this, bounded](Reply (HostStore::*op)(const Session&, const Json&)) {
    return bounded(true, [this, op](const Request& req, const std::string& text, Response& res) {
      // Looked up again to get the Session itself; if the session ended after the check in
      // bounded, the answer is 401.
      auto session = sessionOf(req);
      if (!session) {
        send(res, failure(401, kSignInFirst));
        return;
      }
      auto body = jsonObject(text, res);
      if (body) send(res, (store_.*op)(*session, *body));
    });
  };
  auto route = [this](void (WebHost::*handler)(const Request&, const std::string&, Response&)) {
    // Adapts a member handler to the BodyHandler that bounded takes.
    return [this, handler](const Request& req, const std::string& text, Response& res) {
      (this->*handler)(req, text, res);
    };
  };

  // For a proxy or process manager: 200 while the database answers.
  server.Get("/healthz", [this](const Request&, Response& res) {
    // Needs no session and draws on no rate limit.
    if (store_.reachable()) send(res, Reply{200, Json{{"ok", true}}});
    else send(res, failure(503, "The database does not answer."));
  });

  // Sign-in routes need no session, but their bodies still pass the size limit.
  server.Post("/api/v1/auth/login", bounded(false, route(&WebHost::login)));
  server.Post("/api/v1/auth/mfa", bounded(false, route(&WebHost::mfa)));
  server.Post("/api/v1/auth/logout", bounded(false, route(&WebHost::logout)));

  server.Post("/api/v1/motors/sync", withJson(&HostStore::exchange));
  server.Post("/api/v1/motors/photo", withJson(&HostStore::uploadPhoto));
  server.Get(R"(/api/v1/motors/photo/([A-Za-z0-9_-]{1,64}))",
             withSession([this](const Session& s, const Request& req, Response& res) {
               // The photo id is looked up only within the session's shop.
               auto photo = store_.photo(s.shopId, req.matches[1]);
               if (photo) sendImage(res, *photo);
               else send(res, failure(404, "Unknown photo."));
             }));
  server.Post("/api/v1/motors/showroom", withJson(&HostStore::setShowroom));
  server.Post("/api/v1/motors/care/settings", withJson(&HostStore::saveCareSettings));
  server.Post("/api/v1/motors/care/sms", withJson(&HostStore::careSms));
  server.Get("/api/v1/motors/history",
             withSession([this](const Session&, const Request& q, Response& r) { history(q, r); }));
  server.Post("/api/v1/motors/history/copy", bounded(true, route(&WebHost::historyCopy)));

  server.Post("/api/v1/public/enquiry", bounded(false, route(&WebHost::publicEnquiry)));
  server.Post("/api/v1/public/appointment", bounded(false, route(&WebHost::publicAppointment)));

  // Public pages: one answer for anything not on show, whatever the reason.
  auto publicPage = [this](auto render) {
    // The client's page allowance is spent before rendering, and src passes through leadSource
    // first.
    return [this, render](const Request& req, Response& res) {
      if (!pageAllowed(req, res)) return;
      std::optional<std::string> html = render(req, leadSource(req.get_param_value("src")));
      if (html) sendHtml(res, 200, *html);
      else sendHtml(res, 404, notFoundPage());
    };
  };
  server.Get(R"(/motors/v/([0-9a-f]{32}))", publicPage([this](const Request& req, const std::string& src) {
               // An unknown vehicle token falls through to the shared 404 page.
               auto vehicle = store_.publicVehicle(req.matches[1]);
               return vehicle ? std::optional(vehiclePage(*vehicle, src)) : std::nullopt;
             }));
  server.Get(R"(/motors/v/([0-9a-f]{32})/photo/([A-Za-z0-9_-]{1,64}))",
             [this](const Request& req, Response& res) {
               if (!pageAllowed(req, res)) return;
               // Both the vehicle token and the photo id must match for the photo to be served.
               auto photo = store_.publicPhoto(req.matches[1], req.matches[2]);
               if (photo) sendImage(res, *photo);
               else sendHtml(res, 404, notFoundPage());
             });
  server.Get(R"(/motors/job/([0-9a-f]{32}))", publicPage([this](const Request& req, const std::string&) {
               auto job = store_.sharedJob(req.matches[1]);
               return job ? std::optional(jobPage(*job)) : std::nullopt;
             }));
  server.Get(R"(/motors/s/([0-9a-f]{24}))", publicPage([this](const Request& req, const std::string& src) {
               // Listing pages are served from the version-checked cache.
               return listingPage(false, req.matches[1], src);
             }));
  server.Get(R"(/motors/parts/([0-9a-f]{24}))", publicPage([this](const Request& req, const std::string& src) {
               return listingPage(true, req.matches[1], src);
             }));
  server.Get(R"(/motors/book/([0-9a-f]{24}))", publicPage([this](const Request& req, const std::string& src) {
               auto showroom = store_.showroom(req.matches[1]);
               if (!showroom) return std::optional<std::string>();
               std::string kind = req.get_param_value("kind");
               // Only test_drive and inspection are kept; anything else, or no value, books a
               // service.
               if (kind != "test_drive" && kind != "inspection") kind = "service";
               // A test drive asked for from a vehicle's page names that vehicle.
               std::string vehicle;
               std::string token = req.get_param_value("vehicle");
               // The vehicle is named only when its token is well formed and this same shop lists
               // it.
               if (hexOf(token, 32)) {
                 auto listed = store_.publicVehicle(token);
                 // Joins year, make, model and variant, skipping absent or null ones. Strings go
                 // in as they are and other values as JSON, so a numeric year 2019 gives "2019".
                 if (listed && listed->shopSlug == (*showroom)["slug"].get<std::string>())
                   for (const char* key : {"year", "make", "model", "variant"})
                     if (auto part = listed->item.find(key); part != listed->item.end() && !part->is_null())
                       vehicle += (vehicle.empty() ? "" : " ") +
                                  (part->is_string() ? part->get<std::string>() : part->dump());
               }
               return std::optional(bookPage(*showroom, src, kind, vehicle));
             }));
}

}  // namespace webhost
