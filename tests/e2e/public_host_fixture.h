#pragma once
// The web host as the tests meet it: a real process on 127.0.0.1 with a fresh database in a
// temporary folder, driven with plain HTTP by devices that hold a session and a cursor.
#include "host_crypto.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

namespace webhost_e2e {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// RFC 6238's SHA-1 test secret, "12345678901234567890", in Base32.
inline constexpr const char* kTotpBase32 = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
inline constexpr const char* kTotpSecret = "12345678901234567890";
inline const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + std::string("\0\0\0\rIHDR-fake-image-bytes", 25);

struct ProcessResult {
  int exitCode = -1;
  std::string output;
};

inline void writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Starts the program with the given stdin; its stdout (and, when asked, stderr) go to outFd.
// stderr goes to errPath when one is given.
inline pid_t spawn(const std::vector<std::string>& args, const std::string& input, int* outFd,
            bool mergeStderr, const std::string& errPath = "") {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    if (mergeStderr) dup2(out[1], STDERR_FILENO);
    if (!errPath.empty()) {
      int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err >= 0) dup2(err, STDERR_FILENO);
    }
    close(in[0]), close(in[1]), close(out[0]), close(out[1]);
    std::vector<char*> argv;
    std::string program = WEBHOST_PROGRAM;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  writeAll(in[1], input);
  close(in[1]);
  *outFd = out[0];
  return pid;
}

inline ProcessResult runToEnd(const std::vector<std::string>& args, const std::string& input) {
  int fd = -1;
  pid_t pid = spawn(args, input, &fd, true);
  ProcessResult r;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) r.output.append(buf, static_cast<std::size_t>(n));
  close(fd);
  int status = 0;
  waitpid(pid, &status, 0);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

struct Answer {
  int status = 0;
  Json body;
  std::string raw;
  std::string contentType;
  std::string setCookie;
  std::string retryAfter;
};

// One signed-in app installation: its own session, cursor and client.
class Device {
 public:
  explicit Device(int port) : port_(port), client_("127.0.0.1", port) {
    client_.set_url_encode(false);
    client_.set_read_timeout(30, 0);
    // Tests send bodies of tens of megabytes; on a busy machine 5 s is not enough.
    client_.set_write_timeout(30, 0);
  }

  Answer request(const std::string& method, const std::string& path, const std::string& body,
                 const char* contentType = "application/json") {
    httplib::Headers headers{{"Accept", "application/json"}};
    if (!token.empty()) headers.emplace("Cookie", "vesk_session=" + token);
    // The host takes the last X-Forwarded-For address as the client, as behind a front.
    if (!client.empty()) headers.emplace("X-Forwarded-For", client);
    auto res = method == "GET" ? client_.Get(path, headers)
                               : client_.Post(path, headers, body, contentType);
    Answer a;
    if (!res) return a;
    a.status = res->status;
    a.raw = res->body;
    a.contentType = res->get_header_value("Content-Type");
    a.setCookie = res->get_header_value("Set-Cookie");
    a.retryAfter = res->get_header_value("Retry-After");
    a.body = Json::parse(a.raw, nullptr, false);
    return a;
  }
  Answer post(const std::string& path, const Json& body) { return request("POST", path, body.dump()); }
  Answer get(const std::string& path) { return request("GET", path, ""); }
  // An HTML form's post, as a browser sends it.
  Answer postForm(const std::string& path, const httplib::Params& fields) {
    return request("POST", path, httplib::detail::params_to_query_str(fields),
                   "application/x-www-form-urlencoded");
  }

  Answer login(const std::string& user, const std::string& password) {
    Answer a = post("/api/v1/auth/login", {{"username", user}, {"password", password}});
    if (a.status == 200 && a.body.value("ok", false)) token = a.body["token"].get<std::string>();
    return a;
  }

  // One exchange from the device's cursor; the cursor moves on only when it succeeds.
  Json sync(const Json& changes = Json::object(), const Json& deleted = Json::array(),
            const Json* profile = nullptr) {
    Json req{{"since", cursor ? Json(*cursor) : Json(nullptr)}, {"changes", changes}, {"deleted", deleted}};
    if (profile) req["profile"] = *profile;
    Answer a = post("/api/v1/motors/sync", req);
    EXPECT_EQ(a.status, 200) << a.raw;
    if (a.status == 200) cursor = a.body["cursor"].get<std::string>();
    return a.body;
  }

  int port() const { return port_; }
  std::string token;
  std::optional<std::string> cursor;
  std::string client;  // when set, sent as X-Forwarded-For

 private:
  int port_;
  httplib::Client client_;
};

// uids of the items of one kind in an answer's "records".
inline std::set<std::string> uidsOf(const Json& answer, const char* kind) {
  std::set<std::string> out;
  if (answer.contains("records") && answer["records"].contains(kind))
    for (const auto& item : answer["records"][kind]) out.insert(item["uid"].get<std::string>());
  return out;
}

inline const Json* itemOf(const Json& answer, const char* kind, const std::string& uid) {
  if (!answer.contains("records") || !answer["records"].contains(kind)) return nullptr;
  for (const auto& item : answer["records"][kind])
    if (item["uid"] == uid) return &item;
  return nullptr;
}

inline Json vehicle(const std::string& uid, double askPrice, bool publicOn = false) {
  return Json{{"uid", uid},           {"vtype", "car"},     {"reg_no", "HR26 AB 1001"},
              {"make", "Maruti"},     {"model", "Swift"},   {"year", 2019},
              {"ask_price", askPrice}, {"status", "available"}, {"public_on", publicOn}};
}

class WebhostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "webhost-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    db_ = (dir_ / "host.db").string();
  }

  void TearDown() override {
    stopServer();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void addUser(const std::string& name, const std::string& password, const std::string& shop,
               const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{"--db", db_, "--add-user", name, "--password-stdin", "--shop", shop};
    args.insert(args.end(), extra.begin(), extra.end());
    ProcessResult r = runToEnd(args, password + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.output;
  }

  void startServer(const std::vector<std::string>& extra = {}, const std::string& errPath = "") {
    std::vector<std::string> args{"--db", db_, "--port", "0"};
    if (behindProxy_) args.push_back("--trust-proxy");
    args.insert(args.end(), extra.begin(), extra.end());
    int fd = -1;
    pid_ = spawn(args, "", &fd, false, errPath);
    ASSERT_GT(pid_, 0);
    outFd_ = fd;
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      char c[256];
      ssize_t n = read(fd, c, sizeof c);
      if (n <= 0) break;
      line.append(c, static_cast<std::size_t>(n));
    }
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, std::regex(R"(^listening on 127\.0\.0\.1:(\d+)\n)"))) << line;
    port_ = std::stoi(m[1]);
  }

  void stopServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "webhost did not stop cleanly";
    close(outFd_);
    pid_ = -1;
  }

  Device signedIn(const std::string& user, const std::string& password) {
    Device d(port_);
    Answer a = d.login(user, password);
    EXPECT_EQ(a.status, 200) << a.raw;
    return d;
  }

  fs::path dir_;
  std::string db_;
  // The tests stand for clients behind a front of the host's own: X-Forwarded-For names them.
  bool behindProxy_ = true;
  pid_t pid_ = -1;
  int outFd_ = -1;
  int port_ = 0;
};

// A shop with two users, and a second shop whose data must never mix with the first.
class ShopTest : public WebhostTest {
 protected:
  void SetUp() override {
    WebhostTest::SetUp();
    addUser("alice", "alice pass", "Sharma Motors");
    addUser("ravi", "ravi pass", "Sharma Motors");
    addUser("carol", "carol pass", "Other Motors");
    startServer(extra_);
  }
  std::vector<std::string> extra_;
};


}  // namespace webhost_e2e
