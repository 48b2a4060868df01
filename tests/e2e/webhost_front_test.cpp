// The host under load and abuse: slow and vanishing clients, full queues, sign-in bursts, forged
// client addresses, lost answers and two first runs at once, all over real sockets.
#include "public_host_fixture.h"

#include "hash_pool.h"
#include "throttle.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <sstream>

namespace webhost_e2e {
namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A bare TCP connection to the host, for clients no HTTP library would imitate.
class RawClient {
 public:
  explicit RawClient(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    timeval tv{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~RawClient() { close(); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  bool send(const std::string& text) {
    return fd_ >= 0 && ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // Everything until the host closes the connection (or the receive timeout).
  std::string readToEnd() {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd_, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

std::string loginRequest(const std::string& user, const std::string& password) {
  std::string body = Json{{"username", user}, {"password", password}}.dump();
  return "POST /api/v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
         "Content-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// ---- the front: slow, idle and too many clients ----

TEST_F(ShopTest, AnswersGoOutWithoutWaitingForTheClientsAcknowledgement) {
  Device a = signedIn("alice", "alice pass");
  // One kept-alive connection that sends at once, as the app's does: any wait is the host's.
  httplib::Client http("127.0.0.1", port_);
  http.set_keep_alive(true);
  http.set_tcp_nodelay(true);
  const httplib::Headers cookie{{"Cookie", "vesk_session=" + a.token}};
  const std::string noChanges = R"({"since": null, "changes": {}, "deleted": []})";
  std::vector<double> times;
  for (int i = 0; i < 40; ++i) {
    auto start = Clock::now();
    auto r = http.Post("/api/v1/motors/sync", cookie, noChanges, "application/json");
    times.push_back(msSince(start));
    ASSERT_TRUE(r && r->status == 200);
  }
  // Held back for a delayed acknowledgement, every answer after the first few takes 40 ms.
  EXPECT_LT(median(times), 20.0);
}

TEST_F(ShopTest, ListensWithABacklogForBurstsOfConnections) {
  FILE* out = ::popen(("ss -ltnH 'sport = :" + std::to_string(port_) + "'").c_str(), "r");
  ASSERT_NE(out, nullptr);
  char line[512] = {};
  std::string text;
  while (std::fgets(line, sizeof line, out)) text += line;
  ::pclose(out);
  // "LISTEN 0 <backlog> 127.0.0.1:PORT ..."
  std::istringstream fields(text);
  std::string state;
  long queued = -1, backlog = -1;
  fields >> state >> queued >> backlog;
  ASSERT_EQ(state, "LISTEN") << text;
  EXPECT_GE(backlog, 512) << text;
}

class SlowClientTest : public ShopTest {
 protected:
  void SetUp() override {
    extra_ = {"--workers", "2", "--request-timeout", "3"};
    ShopTest::SetUp();
  }
};

TEST_F(SlowClientTest, SlowClientsCostOnlyThemselves) {
  // Many more trickling clients than workers, each sending a header line now and then.
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 24; ++i) {
    slow.push_back(std::make_unique<RawClient>(port_));
    ASSERT_TRUE(slow.back()->connected());
    slow.back()->send(i % 2 ? "GET /motors/s/0123 HTTP/1.1\r\n" : "POST /api/v1/motors/sync HTTP/1.1\r\n");
  }
  std::atomic<bool> trickling{true};
  std::thread trickle([&] {
    while (trickling) {
      for (auto& c : slow) c->send("X-Slow: 1\r\n");
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
  });
  Device a = signedIn("alice", "alice pass");
  std::vector<double> times;
  for (int i = 0; i < 20; ++i) {
    auto start = Clock::now();
    a.sync();
    times.push_back(msSince(start));
  }
  // Held up by the trickling clients, an answer would wait for their deadline (3 s).
  EXPECT_LT(median(times), 100.0) << "other clients are answered at once";
  EXPECT_LT(*std::max_element(times.begin(), times.end()), 2000.0);

  // A request that has not arrived whole by its deadline is turned away, however busy its sender.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  trickling = false;
  trickle.join();
  for (std::size_t i = 0; i < slow.size(); i += 6) {
    std::string answer = slow[i]->readToEnd();
    EXPECT_EQ(answer.rfind("HTTP/1.1 408", 0), 0u) << answer;
  }

  // A body that stops half way is cut off the same way, and costs no one else.
  RawClient half(port_);
  half.send("POST /api/v1/auth/login HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"user");
  auto start = Clock::now();
  EXPECT_EQ(a.sync()["ok"], true);
  EXPECT_LT(msSince(start), 500.0);
  std::string answer = half.readToEnd();
  EXPECT_EQ(answer.rfind("HTTP/1.1 408", 0), 0u) << answer;
  EXPECT_GE(msSince(start), 2000.0) << "the deadline counts from the request's first byte";
}

TEST_F(WebhostTest, AFullQueueIsAnsweredBusyWithRetryAfter) {
  addUser("alice", "alice pass", "Sharma Motors");
  startServer({"--workers", "1", "--queue", "1", "--hash-workers", "1"});
  std::vector<Answer> answers(10);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < answers.size(); ++i)
    threads.emplace_back([&, i] { answers[i] = Device(port_).login("alice", "wrong " + std::to_string(i)); });
  for (auto& t : threads) t.join();
  int busy = 0, checked = 0;
  for (const Answer& a : answers) {
    if (a.status == 503) {
      ++busy;
      EXPECT_EQ(a.retryAfter, "1");
      EXPECT_EQ(a.body["ok"], false) << a.raw;
      EXPECT_EQ(a.body["error"], "The website is busy. Please try again in a moment.");
    } else {
      EXPECT_EQ(a.status, 401) << a.raw;
      ++checked;
    }
  }
  EXPECT_GT(busy, 0) << "one worker and one waiting place cannot take ten sign-ins at once";
  EXPECT_GT(checked, 0);
  // Turned away unchecked, they did not count as wrong guesses.
  EXPECT_EQ(Device(port_).login("alice", "alice pass").status, 200);
}

// ---- sign-in: its own threads ----

TEST(HashPool, ChecksOnItsOwnThreadsWithABoundedQueue) {
  std::mutex gate;
  std::unique_lock hold(gate);
  std::atomic<int> ran{0};
  webhost::HashPool pool(1, 2, [&](const std::string& password, const std::string& hash) {
    ++ran;
    std::lock_guard wait(gate);
    return password == hash;
  });
  using Outcome = webhost::HashPool::Outcome;
  std::vector<Outcome> outcomes(3, Outcome::Busy);
  std::vector<std::thread> waiting;
  waiting.emplace_back([&] { outcomes[0] = pool.verify("a", "a"); });
  while (ran == 0) std::this_thread::yield();
  // One check runs (held at the gate); two may wait, the next is told to come back.
  waiting.emplace_back([&] { outcomes[1] = pool.verify("b", "x"); });
  waiting.emplace_back([&] { outcomes[2] = pool.verify("c", "c", [] { return true; }); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(pool.verify("d", "d"), Outcome::Busy);
  hold.unlock();
  for (auto& t : waiting) t.join();
  EXPECT_EQ(outcomes[0], Outcome::Match);
  EXPECT_EQ(outcomes[1], Outcome::NoMatch);
  EXPECT_EQ(outcomes[2], Outcome::Gone) << "a check whose client has gone is dropped";
  EXPECT_EQ(ran, 2) << "the dropped check never ran";
}

TEST_F(ShopTest, ASignInBurstLeavesSyncsAnswered) {
  Device a = signedIn("alice", "alice pass");
  a.sync();
  std::atomic<bool> burst{true};
  std::atomic<int> signIns{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 48; ++i)
    threads.emplace_back([&, i] {
      Device d(port_);
      d.client = "10.9." + std::to_string(i) + ".1";
      while (burst) {
        d.request("POST", "/api/v1/auth/login", Json{{"username", "carol"}, {"password", "carol pass"}}.dump());
        ++signIns;
      }
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::vector<double> times;
  for (int i = 0; i < 30; ++i) {
    auto start = Clock::now();
    EXPECT_EQ(a.sync()["ok"], true);
    times.push_back(msSince(start));
  }
  burst = false;
  for (auto& t : threads) t.join();
  EXPECT_GT(signIns, 48);
  EXPECT_LT(median(times), 50.0) << "password checks do not take the workers syncs need";
}

TEST_F(ShopTest, SignInsOfClientsThatLeftAreNotChecked) {
  // Each check costs a noticeable fraction of a second; twenty of them would take seconds.
  std::vector<std::unique_ptr<RawClient>> gone;
  for (int i = 0; i < 20; ++i) {
    gone.push_back(std::make_unique<RawClient>(port_));
    gone.back()->send(loginRequest("carol", "guess " + std::to_string(i)));
    gone.back()->close();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  auto start = Clock::now();
  Device d(port_);
  d.client = "10.7.7.7";
  EXPECT_EQ(d.login("alice", "alice pass").status, 200);
  double one = msSince(start);
  start = Clock::now();
  Device e(port_);
  e.client = "10.7.7.8";
  EXPECT_EQ(e.login("ravi", "ravi pass").status, 200);
  double quiet = msSince(start);
  EXPECT_LT(one, 4 * quiet + 200) << "waited behind checks for clients that had gone";
}

// ---- client addresses ----

TEST_F(WebhostTest, ForwardedForIsIgnoredUnlessTheProxyIsTrusted) {
  addUser("alice", "alice pass", "Sharma Motors");
  behindProxy_ = false;
  startServer();
  // The form limit counts per client: every forged address is still this one client.
  auto post = [&](const std::string& forwarded) {
    Device d(port_);
    d.client = forwarded;
    return d.post("/api/v1/public/enquiry", {{"shop", "nope"}});
  };
  for (int i = 0; i < 10; ++i) EXPECT_NE(post("10.0.0." + std::to_string(i)).status, 429) << i;
  EXPECT_EQ(post("10.0.0.99").status, 429);
  stopServer();

  behindProxy_ = true;
  startServer();
  for (int i = 0; i < 10; ++i) EXPECT_NE(post("10.0.1.1").status, 429) << i;
  EXPECT_EQ(post("10.0.1.1").status, 429);
  EXPECT_NE(post("10.0.1.2").status, 429) << "behind a trusted front, the address it names is the client";
}

// ---- limits forget in time buckets ----

TEST(Throttle, KeysAreForgottenAsTheirTimePassesWithoutSweeps) {
  std::int64_t now = 0;
  webhost::RateWindow pages(3, 60, [&] { return now; });
  webhost::Backoff guard({2, 60, 600, 3600}, [&] { return now; });
  for (int i = 0; i < 20000; ++i) {
    pages.take("10.0." + std::to_string(i));
    guard.fail("user" + std::to_string(i));
  }
  EXPECT_EQ(pages.keys(), 20000u);
  now = 30;
  pages.take("late");
  EXPECT_EQ(pages.take("late"), 0);
  EXPECT_EQ(pages.keys(), 20001u) << "keys inside their window are kept";
  now = 70;
  EXPECT_EQ(pages.take("other"), 0);
  EXPECT_LE(pages.keys(), 2u) << "a passed window's keys are gone";
  EXPECT_EQ(pages.take("late"), 0) << "the third of three in its window";
  EXPECT_EQ(pages.take("late"), 20) << "a kept key is still limited";

  guard.fail("user1");
  guard.fail("user1");
  EXPECT_GT(guard.lockedFor("user1"), 0);
  now = 3600 + 60;
  guard.fail("fresh");
  EXPECT_LE(guard.keys(), 2u) << "quiet keys are forgotten";
  EXPECT_EQ(guard.lockedFor("user1"), 0);
}

// ---- the host's own keys reach a sender whose answer was lost ----

TEST_F(ShopTest, ASenderWhoseAnswerWasLostGetsTheHostsTokensOnResend) {
  Device a = signedIn("alice", "alice pass");
  a.sync();
  const Json changes{{"vehicle", {vehicle("v1", 500000, true)}},
                     {"job", {{{"uid", "j1"}, {"status", "open"}, {"complaint", "noise"}}}}};
  const auto cursor = a.cursor;
  Json first = a.sync(changes);
  ASSERT_NE(itemOf(first, "vehicle", "v1"), nullptr);
  const std::string publicToken = (*itemOf(first, "vehicle", "v1"))["public_token"];
  const std::string shareToken = (*itemOf(first, "job", "j1"))["share_token"];

  // The answer never arrived: the device sends the same changes from the same cursor.
  a.cursor = cursor;
  Json resent = a.sync(changes);
  ASSERT_NE(itemOf(resent, "vehicle", "v1"), nullptr) << resent.dump();
  ASSERT_NE(itemOf(resent, "job", "j1"), nullptr) << resent.dump();
  EXPECT_EQ((*itemOf(resent, "vehicle", "v1"))["public_token"], publicToken) << "the same link, not a new one";
  EXPECT_EQ((*itemOf(resent, "job", "j1"))["share_token"], shareToken);

  // Once it has them, its own later edits are not sent back to it.
  Json edited = a.sync({{"vehicle", {vehicle("v1", 450000, true)}}});
  EXPECT_EQ(itemOf(edited, "vehicle", "v1"), nullptr) << edited.dump();
  Device r = signedIn("ravi", "ravi pass");
  Json other = r.sync();
  ASSERT_NE(itemOf(other, "vehicle", "v1"), nullptr);
  EXPECT_EQ((*itemOf(other, "vehicle", "v1"))["public_token"], publicToken);
  EXPECT_EQ((*itemOf(other, "vehicle", "v1"))["ask_price"], 450000);
}

TEST_F(ShopTest, AnExchangeThatChangesNothingWritesNothing) {
  Device a = signedIn("alice", "alice pass");
  a.sync({{"vehicle", {vehicle("v1", 500000)}}});
  const fs::path wal = db_ + "-wal";
  ASSERT_TRUE(fs::exists(wal));
  const auto before = fs::file_size(wal);
  const Json sameProfile{{"name", "Sharma Motors"}};
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(a.sync()["ok"], true);
    EXPECT_EQ(a.sync(Json::object(), Json::array(), &sameProfile)["ok"], true);
  }
  EXPECT_EQ(fs::file_size(wal), before) << "nothing was committed to disk";
  Json changed = a.sync({{"vehicle", {vehicle("v2", 1)}}});
  EXPECT_GT(fs::file_size(wal), before) << "a real change still is";
  Device r = signedIn("ravi", "ravi pass");
  EXPECT_EQ(uidsOf(r.sync(), "vehicle"), (std::set<std::string>{"v1", "v2"}));
}

TEST_F(ShopTest, HealthCheckAnswersWithoutASessionEvenWhenBusy) {
  Device probe(port_);
  Answer fine = probe.get("/healthz");
  EXPECT_EQ(fine.status, 200);
  EXPECT_EQ(fine.body, (Json{{"ok", true}}));
  EXPECT_EQ(fine.contentType, "application/json; charset=utf-8");
  // Checked during a whole shop's first exchange (the database busy writing), it still answers.
  Json many = Json::array();
  for (int i = 0; i < 3000; ++i) many.push_back(vehicle("bulk" + std::to_string(i), 1000.0 + i));
  Device a = signedIn("alice", "alice pass");
  std::thread big([&] { EXPECT_EQ(a.sync({{"vehicle", many}})["ok"], true); });
  for (int i = 0; i < 5; ++i) EXPECT_EQ(probe.get("/healthz").status, 200);
  big.join();
}

// ---- files on disk ----

TEST_F(WebhostTest, FirstRunsAtOnceShareOneKeyAndTheDatabaseIsTheOwnersOnly) {
  for (int round = 0; round < 3; ++round) {
    const std::string db = (dir_ / ("race" + std::to_string(round) + ".db")).string();
    std::vector<ProcessResult> results(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i)
      threads.emplace_back([&, i] {
        results[i] = runToEnd({"--db", db, "--add-user", "user" + std::to_string(i), "--password-stdin"},
                              "pass\n");
      });
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < results.size(); ++i)
      EXPECT_EQ(results[i].exitCode, 0) << "round " << round << ", run " << i << ": " << results[i].output;
    for (const std::string& file : {db, db + ".key"}) {
      struct stat st{};
      ASSERT_EQ(::stat(file.c_str(), &st), 0) << file;
      EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
    }
    std::ifstream key(db + ".key");
    std::string hex;
    key >> hex;
    EXPECT_EQ(hex.size(), 64u);
    int leftovers = 0;
    for (const auto& entry : fs::directory_iterator(dir_))
      if (entry.path().filename().string().find(".key.new") != std::string::npos) ++leftovers;
    EXPECT_EQ(leftovers, 0) << "no half-made key files are left behind";
  }
  // Every account made in the race can sign in: they all used the one key.
  db_ = (dir_ / "race0.db").string();
  startServer();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Device(port_).login("user" + std::to_string(i), "pass").status, 200) << i;
}

}  // namespace
}  // namespace webhost_e2e
