// Load on the web host: N devices over M shops for a fixed time, each on its own kept-alive
// connection, with the mix of a working day (syncs with and without changes, the public pages,
// enquiries and sign-ins). Prints requests per second, p50/p99 and errors for each kind.
//
//   webhost_load [--devices N] [--shops M] [--seconds S] [--mix default|nochange|write]
//                [--slow K] [--signin-burst K [--burst-wrong] [--burst-retry-after]]
//                [--enquiries K] [--vehicles K]
//                [--host-arg ARG ...]
//
// --slow K keeps K connections that trickle a request head and never finish it; --signin-burst K
// adds K clients signing in without pause (with a wrong password under --burst-wrong; waiting as
// Retry-After asks under --burst-retry-after); --enquiries K first measures the showroom page, sends
// K enquiries to its shop, and measures it again.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Json = nlohmann::json;
using SteadyClock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Command-line settings with their defaults; shops is later clamped to between 1 and devices.
struct Options {
  int devices = 64;
  int shops = 20;
  int seconds = 10;
  std::string mix = "default";
  int slow = 0;
  int signinBurst = 0;
  bool burstWrong = false;  // the burst guesses (and is soon locked out) instead of signing in
  bool burstHonoursRetry = false;  // the burst waits as Retry-After asks
  int enquiries = 0;
  int vehiclesPerShop = 30;
  std::vector<std::string> hostArgs;
};

// One shop account: its user name (also the root of its password), the showroom slug taken from
// the URL the host returns, and the public tokens of the vehicles seeded for it.
struct Shop {
  std::string user;
  std::string slug;
  std::vector<std::string> vehicleTokens;
};

// Kinds of request, as reported.
enum Kind { kSyncIdle, kSyncWrite, kShowroom, kVehicle, kEnquiry, kSignIn, kKinds };
// Indexed by Kind, so the order here must follow the enum.
const char* kKindNames[] = {"sync (no changes)", "sync (a few records)", "showroom page",
                            "vehicle page",      "enquiry",              "sign-in"};

// Kept per device and per kind: ms holds only 200 answers, busy counts 503s, and errors counts
// everything else, including requests that got no answer.
struct Tally {
  std::vector<double> ms;
  long errors = 0;
  long busy = 0;  // 503: turned away with Retry-After
};

// A random 10.x.y.z address, last part 1 to 250, sent as X-Forwarded-For so the host sees many
// different clients.
std::string clientAddress(std::mt19937& rng) {
  return "10." + std::to_string(rng() % 250) + "." + std::to_string(rng() % 250) + "." +
         std::to_string(rng() % 250 + 1);
}

pid_t startHost(const std::vector<std::string>& args, int* port) {
  int out[2];
  if (pipe(out) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    // The host goes with the benchmark, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    std::string program = WEBHOST_PROGRAM;
    argv.push_back(program.data());
    // execv wants non-const char*, so the arguments are copied and their buffers passed.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails; _exit leaves the child without running the parent's exit
    // handlers.
    _exit(127);
  }
  close(out[1]);
  std::string line;
  char c;
  while (line.find('\n') == std::string::npos && read(out[0], &c, 1) == 1) line.push_back(c);
  std::smatch m;
  if (!std::regex_search(line, m, std::regex(R"(listening on 127\.0\.0\.1:(\d+))"))) return -1;
  *port = std::stoi(m[1]);
  return pid;
}

// Runs the host program to completion with input on its stdin and its stderr discarded; returns
// its exit status, or -1 when the pipe fails or the child did not exit normally.
int runQuiet(const std::vector<std::string>& args, const std::string& input) {
  int in[2];
  if (pipe(in) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    close(in[0]);
    close(in[1]);
    freopen("/dev/null", "w", stderr);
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
  [[maybe_unused]] auto n = write(in[1], input.data(), input.size());
  // Closing the write end gives the child end of file after the input.
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One simulated device: a single kept-alive HTTP client to the host, plus the session token and
// sync cursor it carries between calls; each thread makes its own.
class Device {
 public:
  Device(int port, std::string client) : http_("127.0.0.1", port), client_(std::move(client)) {
    http_.set_keep_alive(true);
    // As the app's network stack does: a request goes out whole, without waiting for an ACK.
    http_.set_tcp_nodelay(true);
    http_.set_read_timeout(60, 0);
    http_.set_write_timeout(60, 0);
  }
  // Sends the device's own address unless client is given, and the session cookie once login has
  // set token.
  httplib::Result post(const std::string& path, const std::string& body, const std::string& client = "") {
    httplib::Headers h{{"X-Forwarded-For", client.empty() ? client_ : client}};
    if (!token.empty()) h.emplace("Cookie", "vesk_session=" + token);
    return http_.Post(path, h, body, "application/json");
  }
  // Public pages go out without the session cookie, from the given address.
  httplib::Result get(const std::string& path, const std::string& client) {
    return http_.Get(path, httplib::Headers{{"X-Forwarded-For", client}});
  }
  // The password follows the rule main uses when adding accounts, user + " pass"; a 503 is retried
  // every 500 ms up to 60 times, about 30 s, before the sign-in counts as failed.
  bool login(const std::string& user) {
    auto r = post("/api/v1/auth/login", Json{{"username", user}, {"password", user + " pass"}}.dump());
    // Told to come back: a burst of sign-ins is spread out, not refused.
    for (int tries = 0; r && r->status == 503 && tries < 60; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      r = post("/api/v1/auth/login", Json{{"username", user}, {"password", user + " pass"}}.dump());
    }
    if (!r || r->status != 200) return false;
    token = Json::parse(r->body)["token"];
    return true;
  }
  // Sends the current cursor (null on the first call) and the changes, with no deletions; the
  // cursor moves on only after a 200, so a failed sync is sent again from the same point.
  httplib::Result sync(const Json& changes) {
    Json req{{"since", cursor}, {"changes", changes}, {"deleted", Json::array()}};
    auto r = post("/api/v1/motors/sync", req.dump());
    if (r && r->status == 200) cursor = Json::parse(r->body)["cursor"];
    return r;
  }
  std::string token;
  Json cursor = nullptr;

 private:
  httplib::Client http_;
  std::string client_;
};

// A made-up vehicle: registration digits 1000 to 9999, year 2012 to 2023, price 200,000 to
// 1,199,000 in steps of 1,000; it is marked public, and seeding needs public tokens to come back.
Json vehicleRecord(const std::string& uid, std::mt19937& rng) {
  static const char* kMakes[] = {"Maruti", "Hyundai", "Honda", "Tata", "Mahindra", "Toyota"};
  return Json{{"uid", uid},
              {"vtype", "car"},
              {"reg_no", "HR26 AB " + std::to_string(1000 + rng() % 9000)},
              {"make", kMakes[rng() % 6]},
              {"model", "Model " + std::to_string(rng() % 40)},
              {"year", 2012 + static_cast<int>(rng() % 12)},
              {"km", static_cast<int>(rng() % 150000)},
              {"fuel", "petrol"},
              {"ask_price", 200000.0 + (rng() % 1000) * 1000.0},
              {"status", "available"},
              {"public_on", true},
              {"notes", "One owner, full service history at the dealer, new tyres fitted last year."}};
}

// Picks index floor(p·n), clamped to n−1, after a partial sort of v in place: with 200 values p
// 0.5 gives index 100 and p 0.99 index 198; an empty list gives 0.
double percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(i), v.end());
  return v[i];
}

// Connections that send a header line every few seconds and never finish.
void slowClients(int port, int count, std::atomic<bool>& running) {
  // Holds -1 for a connection that failed to open; it is tried again on the next round.
  std::vector<int> fds;
  auto open = [&] {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd);
      return -1;
    }
    // The request head is begun but never ended with a blank line, so the host keeps waiting for
    // the rest.
    const char* start = "POST /api/v1/motors/sync HTTP/1.1\r\nHost: x\r\n";
    ::send(fd, start, std::strlen(start), MSG_NOSIGNAL);
    return fd;
  };
  for (int i = 0; i < count; ++i) fds.push_back(open());
  while (running) {
    for (int& fd : fds) {
      // Cut off by the host: come back as a new slow client.
      if (fd < 0 || ::send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL) < 0) {
        if (fd >= 0) ::close(fd);
        fd = open();
      }
    }
    // A round is every 4 s, slept in 100 ms steps so that clearing running stops the loop quickly.
    for (int i = 0; i < 40 && running; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  for (int fd : fds)
    if (fd >= 0) ::close(fd);
}

}  // namespace

// Creates the accounts, starts the host, seeds every shop, optionally runs the enquiry test, then
// runs the timed mix and prints a table per kind.
int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // A flag given without its value gets "", which std::stoi rejects by throwing.
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--devices") o.devices = std::stoi(next());
    else if (a == "--shops") o.shops = std::stoi(next());
    else if (a == "--seconds") o.seconds = std::stoi(next());
    else if (a == "--mix") o.mix = next();
    else if (a == "--slow") o.slow = std::stoi(next());
    else if (a == "--signin-burst") o.signinBurst = std::stoi(next());
    else if (a == "--burst-wrong") o.burstWrong = true;
    else if (a == "--burst-retry-after") o.burstHonoursRetry = true;
    else if (a == "--enquiries") o.enquiries = std::stoi(next());
    else if (a == "--vehicles") o.vehiclesPerShop = std::stoi(next());
    else if (a == "--host-arg") o.hostArgs.push_back(next());
    else {
      std::cerr << "unknown argument " << a << "\n";
      return 2;
    }
  }
  // For example, 8 devices and the default 20 shops give 8 shops, each with one device.
  o.shops = std::max(1, std::min(o.shops, o.devices));
  // A write to a socket the host has closed then fails with an error instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);

  std::string dirPattern = (fs::temp_directory_path() / "webhost-load-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so dirPattern then holds the folder actually made.
  if (!mkdtemp(dirPattern.data())) return 1;
  const fs::path dir = dirPattern;
  const std::string db = (dir / "host.db").string();

  std::vector<Shop> shops(static_cast<std::size_t>(o.shops));
  for (int s = 0; s < o.shops; ++s) shops[static_cast<std::size_t>(s)].user = "shop" + std::to_string(s);
  pid_t host = -1;
  int port = 0;
  auto setupStart = SteadyClock::now();
  {
    // Accounts are made a few at a time: each hashes a password.
    std::atomic<int> next{0};
    std::vector<std::thread> makers;
    // Four threads take shop indexes from the shared counter, so each account is added exactly
    // once.
    for (int t = 0; t < 4; ++t)
      makers.emplace_back([&] {
        for (int s; (s = next++) < o.shops;) {
          const std::string& user = shops[static_cast<std::size_t>(s)].user;
          if (runQuiet({"--db", db, "--add-user", user, "--password-stdin"}, user + " pass\n") != 0)
            std::cerr << "could not add " << user << "\n";
        }
      });
    for (auto& t : makers) t.join();
  }
  // Port 0 lets the host choose a free port, which startHost reads back; --trust-proxy goes with
  // the X-Forwarded-For addresses every Device sends, and any --host-arg values follow.
  std::vector<std::string> args{"--db", db, "--port", "0", "--trust-proxy"};
  args.insert(args.end(), o.hostArgs.begin(), o.hostArgs.end());
  host = startHost(args, &port);
  if (host <= 0) {
    std::cerr << "the host did not start\n";
    return 1;
  }

  // Every shop lists its vehicles and opens its showroom.
  {
    // A fixed seed gives the same addresses and vehicles on every run.
    std::mt19937 rng(7);
    for (auto& shop : shops) {
      Device d(port, clientAddress(rng));
      if (!d.login(shop.user)) {
        std::cerr << "sign-in failed for " << shop.user << "\n";
        return 1;
      }
      Json list = Json::array();
      for (int v = 0; v < o.vehiclesPerShop; ++v) list.push_back(vehicleRecord("seed" + std::to_string(v), rng));
      auto r = d.sync(Json{{"vehicle", list}});
      if (!r || r->status != 200) return 1;
      const Json answer = Json::parse(r->body);
      // Vehicle pages and enquiries need a public token, so a shop that gets none stops the
      // benchmark.
      for (const auto& v : answer["records"]["vehicle"]) shop.vehicleTokens.push_back(v["public_token"]);
      if (shop.vehicleTokens.empty()) {
        std::cerr << "no public vehicles came back for " << shop.user << "\n";
        return 1;
      }
      auto open = d.post("/api/v1/motors/showroom", R"({"on": true})");
      std::string url = Json::parse(open->body)["showroom"]["url"];
      // The slug is the URL's last path segment, e.g. a URL ending "/s/abc" gives "abc".
      shop.slug = url.substr(url.rfind('/') + 1);
    }
  }
  // Posts an enquiry about a random vehicle of the shop, each from a new random address.
  auto enquire = [&](Device& d, const Shop& shop, std::mt19937& rng) {
    Json e{{"shop", shop.slug}, {"kind", "enquiry"}, {"name", "Meena"}, {"contact", "+91 98765 43210"},
           {"message", "Is it still available?"},
           {"vehicle_token", shop.vehicleTokens[rng() % shop.vehicleTokens.size()]}};
    return d.post("/api/v1/public/enquiry", e.dump(), clientAddress(rng));
  };
  if (o.enquiries > 0) {
    // The first shop collects many enquiries; its showroom page should not care.
    std::mt19937 rng(11);
    // Fetches the first shop's showroom 200 times and returns the median in milliseconds.
    auto measure = [&] {
      Device d(port, "10.200.0.1");
      std::vector<double> ms;
      for (int i = 0; i < 200; ++i) {
        auto start = SteadyClock::now();
        // A different lead source each time: the page is made afresh, not taken from the cache.
        d.get("/motors/s/" + shops[0].slug + "?src=s" + std::to_string(i), clientAddress(rng));
        ms.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count());
      }
      return percentile(ms, 0.5);
    };
    double before = measure();
    std::vector<std::thread> senders;
    // Each thread sends only while its decrement saw a count above zero, so exactly o.enquiries
    // enquiries go out across the eight threads.
    std::atomic<int> left{o.enquiries};
    for (int t = 0; t < 8; ++t)
      senders.emplace_back([&, t] {
        std::mt19937 r(static_cast<unsigned>(100 + t));
        Device d(port, "10.201.0.1");
        while (left-- > 0) enquire(d, shops[0], r);
      });
    for (auto& t : senders) t.join();
    double after = measure();
    std::printf("showroom page made afresh, p50: %.2f ms with no enquiries, %.2f ms with %d (ratio %.2f)\n", before,
                after, o.enquiries, after / before);
  }
  std::printf("setup: %d shops, %d devices, %.1f s\n", o.shops, o.devices,
              std::chrono::duration<double>(SteadyClock::now() - setupStart).count());

  // Mix weights by kind.
  std::vector<int> weights;
  // The weights follow the order of Kind; in the default mix, out of every 100 picks about 50 are
  // idle syncs, 15 writes, 15 showroom pages, 10 vehicle pages, 8 enquiries and 2 sign-ins.
  if (o.mix == "nochange") weights = {100, 0, 0, 0, 0, 0};
  else if (o.mix == "write") weights = {0, 100, 0, 0, 0, 0};
  else weights = {50, 15, 15, 10, 8, 2};

  std::atomic<bool> running{true};
  std::thread slow;
  if (o.slow > 0) slow = std::thread(slowClients, port, o.slow, std::ref(running));
  std::vector<std::thread> burst;
  std::atomic<long> burstSignIns{0}, burstBusy{0};
  const bool burstWrong = o.burstWrong;
  const bool burstHonoursRetry = o.burstHonoursRetry;
  // Each burst client signs into shop b modulo the shop count, from a new address each time, with
  // no pause between attempts; under burstHonoursRetry it sleeps a fixed second after each 503,
  // and every attempt is counted.
  for (int b = 0; b < o.signinBurst; ++b)
    burst.emplace_back([&, b] {
      std::mt19937 rng(static_cast<unsigned>(500 + b));
      Device d(port, clientAddress(rng));
      while (running) {
        const std::string& user = shops[static_cast<std::size_t>(b) % shops.size()].user;
        auto r = d.post("/api/v1/auth/login",
                        Json{{"username", user}, {"password", burstWrong ? "wrong" : user + " pass"}}.dump(),
                        clientAddress(rng));
        ++burstSignIns;
        if (r && r->status == 503) {
          ++burstBusy;
          // Told when to come back, a client that does not spins on its own connection.
          if (burstHonoursRetry) std::this_thread::sleep_for(std::chrono::seconds(1));
        }
      }
    });

  // One row per device, so threads record without a lock; the rows are merged after every device
  // thread has joined.
  std::vector<std::array<Tally, kKinds>> tallies(static_cast<std::size_t>(o.devices));
  std::vector<std::thread> devices;
  // ready counts devices that have finished signing in, or failed to; go then releases them all at
  // once.
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  SteadyClock::time_point start, end;
  std::mutex startMu;
  for (int i = 0; i < o.devices; ++i)
    devices.emplace_back([&, i] {
      std::mt19937 rng(static_cast<unsigned>(1000 + i));
      const Shop& shop = shops[static_cast<std::size_t>(i % o.shops)];
      Device d(port, clientAddress(rng));
      // A failed sign-in is recorded as a sign-in error, and the device still counts as ready so
      // the start does not wait on it.
      if (!d.login(shop.user)) {
        tallies[static_cast<std::size_t>(i)][kSignIn].errors++;
        ++ready;
        return;
      }
      // The first sync sets the cursor, so the measured idle syncs start from a current cursor.
      d.sync(Json::object());
      ++ready;
      while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      SteadyClock::time_point stopAt;
      {
        // end is written by main under startMu before go is set, and read back here under the same
        // lock.
        std::lock_guard lock(startMu);
        stopAt = end;
      }
      std::discrete_distribution<int> pick(weights.begin(), weights.end());
      int written = 0;
      while (SteadyClock::now() < stopAt) {
        Kind kind = static_cast<Kind>(pick(rng));
        auto t0 = SteadyClock::now();
        auto send = [&]() -> httplib::Result {
          switch (kind) {
            case kSyncIdle: return d.sync(Json::object());
            case kSyncWrite: {
              Json list = Json::array();
              for (int k = 0; k < 3; ++k)
                list.push_back(vehicleRecord("d" + std::to_string(i) + "-" + std::to_string(written++ % 200), rng));
              return d.sync(Json{{"vehicle", list}});
            }
            case kShowroom: return d.get("/motors/s/" + shop.slug, clientAddress(rng));
            case kVehicle:
              return d.get("/motors/v/" + shop.vehicleTokens[rng() % shop.vehicleTokens.size()], clientAddress(rng));
            case kEnquiry: return enquire(d, shop, rng);
            default:
              // Covers kSignIn: a fresh sign-in posted while the device is already signed in; the
              // answer does not change d.token.
              return d.post("/api/v1/auth/login",
                            Json{{"username", shop.user}, {"password", shop.user + " pass"}}.dump(),
                            clientAddress(rng));
          }
        };
        httplib::Result r = send();
        double ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count();
        // Only successful answers add a time, so p50 and p99 leave out busy and failed requests.
        Tally& t = tallies[static_cast<std::size_t>(i)][kind];
        if (r && r->status == 503) t.busy++;
        else if (!r || r->status != 200) t.errors++;
        else t.ms.push_back(ms);
      }
    });
  // Everyone signed in first (sign-ins are spread out when many come at once); then the clock runs.
  while (ready < o.devices) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  {
    std::lock_guard lock(startMu);
    start = SteadyClock::now();
    end = start + std::chrono::seconds(o.seconds);
  }
  go = true;
  for (auto& t : devices) t.join();
  // Measured until every device has joined, so it covers the requests still in flight when the
  // time ran out.
  double elapsed = std::chrono::duration<double>(SteadyClock::now() - start).count();
  // The burst and slow clients stop only after the devices finish, so they run through the whole
  // measured time.
  running = false;
  for (auto& t : burst) t.join();
  if (slow.joinable()) slow.join();

  std::printf("%-22s %9s %10s %9s %9s %7s %7s\n", "kind", "answers", "per s", "p50 ms", "p99 ms", "errors",
              "busy");
  long total = 0;
  for (int k = 0; k < kKinds; ++k) {
    Tally all;
    for (auto& d : tallies) {
      all.ms.insert(all.ms.end(), d[k].ms.begin(), d[k].ms.end());
      all.errors += d[k].errors;
      all.busy += d[k].busy;
    }
    // Kinds with no requests at all are left out, e.g. only the idle sync row appears under the
    // nochange mix.
    if (all.ms.empty() && all.errors == 0 && all.busy == 0) continue;
    total += static_cast<long>(all.ms.size());
    double p50 = percentile(all.ms, 0.5), p99 = percentile(all.ms, 0.99);
    std::printf("%-22s %9zu %10.1f %9.2f %9.2f %7ld %7ld\n", kKindNames[k], all.ms.size(),
                static_cast<double>(all.ms.size()) / elapsed, p50, p99, all.errors, all.busy);
  }
  // The total counts only successful answers.
  std::printf("%-22s %9ld %10.1f\n", "all", total, static_cast<double>(total) / elapsed);
  if (o.signinBurst > 0)
    std::printf("sign-in burst: %ld attempts (%ld turned away busy)\n", burstSignIns.load(), burstBusy.load());

  // Stops the host and waits for it, then removes the temporary folder, ignoring any error.
  if (host > 0) {
    kill(host, SIGTERM);
    waitpid(host, nullptr, 0);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
