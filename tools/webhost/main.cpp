// webhost: the family web host for development and tests, on 127.0.0.1 over plain HTTP.
#include "family.h"
#include "update_signing.h"
#include "host_crypto.h"
#include "host_store.h"
#include "http_front.h"
#include "log_text.h"
#include "registration.h"
#include "web_server.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <thread>

namespace {

// Printed on --help with exit 0, and after a parse error with exit 2.
constexpr const char* kUsage =
    "usage: webhost --db FILE [--port N] [--seed-history FILE] [--key-file FILE]\n"
    "               [--session-ttl SECONDS] [--public-url URL] [--verbose]\n"
    "               [--workers N] [--queue N] [--hash-workers N] [--request-timeout SECONDS]\n"
    "               [--trust-proxy]\n"
    "       webhost --db FILE --add-user NAME --password-stdin [--shop NAME]\n"
    "               [--totp-secret BASE32 | --totp-secret -] [--port N ...]\n"
    "\n"
    "  --port N            serve on 127.0.0.1:N (0 picks a free port); prints\n"
    "                      \"listening on 127.0.0.1:PORT\" once ready\n"
    "  --add-user NAME     add an account; its password is the first line of stdin\n"
    "  --shop NAME         the account's shop (made when new; default: the user name)\n"
    "  --totp-secret S     require a 6-digit authenticator code; \"-\" reads the Base32\n"
    "                      secret from the next line of stdin instead of the command line\n"
    "  --seed-history FILE owner-shared histories (JSON object keyed by registration)\n"
    "  --key-file FILE     key that protects TOTP secrets at rest (default: DB.key)\n"
    "  --workers N         threads that answer requests (default 64)\n"
    "  --queue N           complete requests that may wait for a thread; more are\n"
    "                      answered 503 with Retry-After (default 256)\n"
    "  --hash-workers N    threads that check passwords (default 2)\n"
    "  --request-timeout S a request's head and body must arrive within S seconds (default 30)\n"
    "  --trust-proxy       take the client's address from X-Forwarded-For (only behind a\n"
    "                      reverse proxy that sets it)\n"
    "family services (each optional):\n"
    "  --registry FILE     app registry served at /static/vesk-apps.json (default: a sample)\n"
    "  --updates DIR       update packages, served under /static/updates/\n"
    "  --update-key FILE   Ed25519 private key (PEM) signing the packages the registry names\n"
    "  --content DIR       content packs: DIR/manifest.json and the files it names\n"
    "  --help-topics FILE  help document (default: a sample)\n"
    "  --placements FILE   placements by app and language\n"
    "\n"
    "       webhost keygen PRIVATE.pem PUBLIC.txt   make the key pair that signs update packages\n"
    "                      (PUBLIC.txt: Base64 of the raw public key, the apps' build setting)\n"
    "       webhost sign KEY.pem FILE               print a package's size, sha256 and sig as JSON\n";

// The parsed command line; the numeric fields start at the same defaults the usage text names.
struct Options {
  std::string db;
  std::optional<int> port;
  std::string addUser;
  bool passwordStdin = false;
  std::string shop;
  std::optional<std::string> totpSecret;
  std::string seedHistory;
  std::string keyFile;
  std::optional<std::int64_t> sessionTtl;
  std::string publicUrl;
  bool verbose = false;
  bool trustProxy = false;
  int workers = 64;
  int queue = 256;
  int hashWorkers = 2;
  int requestTimeout = 30;
  webhost::FamilyConfig family;
};

// Reports a failure on stderr and gives exit status 1, so callers can write `return fail(...)`.
int fail(const std::string& message) {
  std::cerr << "webhost: " << message << "\n";
  return 1;
}

// Accepts only a text that is a whole number of type T: "12" parses, while "", "12x", " 12" and
// values out of T's range give nullopt.
template <class T>
std::optional<T> number(const std::string& text) {
  T value{};
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || p != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<Options> parseArgs(int argc, char** argv, std::string* error) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Consumes the next argument as this option's value, or gives nullopt when the option is the
    // last argument.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    std::optional<std::string> v;
    if (a == "--password-stdin") o.passwordStdin = true;
    else if (a == "--verbose") o.verbose = true;
    else if (a == "--trust-proxy") o.trustProxy = true;
    else if (a == "--help" || a == "-h") {
      *error = "";
      // An empty *error with nullopt tells main to print the usage and exit 0.
      return std::nullopt;
    } else if (a == "--db" || a == "--port" || a == "--add-user" || a == "--shop" ||
               a == "--totp-secret" || a == "--seed-history" || a == "--key-file" ||
               a == "--session-ttl" || a == "--public-url" || a == "--registry" || a == "--updates" ||
               a == "--update-key" || a == "--content" || a == "--help-topics" || a == "--placements" ||
               a == "--workers" || a == "--queue" || a == "--hash-workers" || a == "--request-timeout") {
      // Every option in this list takes a value, so a missing one is refused before the value is
      // looked at.
      v = value();
      if (!v) {
        *error = a + " needs a value";
        return std::nullopt;
      }
      if (a == "--db") o.db = *v;
      else if (a == "--add-user") o.addUser = *v;
      else if (a == "--shop") o.shop = *v;
      else if (a == "--totp-secret") o.totpSecret = *v;
      else if (a == "--seed-history") o.seedHistory = *v;
      else if (a == "--key-file") o.keyFile = *v;
      else if (a == "--public-url") o.publicUrl = *v;
      else if (a == "--registry") o.family.registryFile = *v;
      else if (a == "--updates") o.family.updatesDir = *v;
      else if (a == "--update-key") o.family.updateKeyFile = *v;
      else if (a == "--content") o.family.contentDir = *v;
      else if (a == "--help-topics") o.family.helpTopicsFile = *v;
      else if (a == "--placements") o.family.placementsFile = *v;
      else if (a == "--workers" || a == "--queue" || a == "--hash-workers" || a == "--request-timeout") {
        // The four thread and size settings share one range check, and the reference below picks
        // which field takes the number.
        auto n = number<int>(*v);
        if (!n || *n < 1 || *n > 100000) {
          *error = a + " needs a number from 1 to 100000";
          return std::nullopt;
        }
        int& field = a == "--workers" ? o.workers
                     : a == "--queue" ? o.queue
                     : a == "--hash-workers" ? o.hashWorkers
                                             : o.requestTimeout;
        field = *n;
      } else if (a == "--port") {
        auto p = number<int>(*v);
        if (!p || *p < 0 || *p > 65535) {
          *error = "--port needs a number from 0 to 65535";
          return std::nullopt;
        }
        o.port = *p;
      } else {
        // --session-ttl is the only option left in the list that reaches this branch.
        auto t = number<std::int64_t>(*v);
        if (!t || *t < 1) {
          *error = "--session-ttl needs a positive number of seconds";
          return std::nullopt;
        }
        o.sessionTtl = *t;
      }
    } else {
      *error = "unknown argument " + a;
      return std::nullopt;
    }
  }
  // Whole-command checks run after all arguments are read, and only the first problem found is
  // reported.
  if (o.db.empty()) *error = "--db FILE is required";
  else if (!o.addUser.empty() && !o.passwordStdin)
    *error = "the password is read from standard input: add --password-stdin";
  else if (o.addUser.empty() && (o.passwordStdin || o.totpSecret || !o.shop.empty()))
    *error = "--password-stdin, --shop and --totp-secret go with --add-user";
  else if (o.addUser.empty() && !o.port) *error = "nothing to do: give --port or --add-user";
  else if (!o.publicUrl.empty() && !std::regex_match(o.publicUrl, std::regex(R"(https?://[^\s/]+)")))
    *error = "--public-url must be http(s)://host[:port] without a path";
  // The caller must pass an empty *error, since a non-empty one here is taken as a failure.
  if (!error->empty()) return std::nullopt;
  return o;
}

// A line of stdin without its line end; the terminal does not echo it.
std::optional<std::string> readSecretLine(const char* prompt) {
  // Echo is switched off only when stdin is a terminal; piped input is read as it comes.
  bool tty = isatty(STDIN_FILENO);
  termios old{};
  if (tty) {
    std::cerr << prompt << std::flush;
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // The old settings are restored right after the read, so the terminal echoes again even when
    // the read fails.
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  bool ok = static_cast<bool>(std::getline(std::cin, line));
  if (tty) {
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::cerr << "\n";
  }
  // nullopt only when nothing could be read at all; an empty line gives an empty string, which the
  // callers treat as a failure.
  if (!ok && line.empty()) return std::nullopt;
  // Drops the carriage return of a CRLF line end, so a password piped from a file with CRLF line
  // ends has no stray \r.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The 32-byte key that seals TOTP secrets, made on first use and readable by the owner only.
// It is written whole to a temporary file and linked into place: of two first runs at once, one
// makes it and the other reads that one, never a half-written file.
std::optional<std::string> loadOrCreateKey(const std::string& path, std::string* error) {
  // Only a missing file is created; an existing one is always read and checked below.
  if (::access(path.c_str(), F_OK) != 0) {
    // The process id makes the temporary name differ between two runs started at the same time.
    std::string temp = path + ".new-" + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
      *error = "cannot write the key file " + path;
      return std::nullopt;
    }
    std::string hex = webhost::randomHex(32);
    // Writes exactly 64 hex characters and syncs them to disk before the file can appear under its
    // final name.
    bool ok = hex.size() == 64 && ::write(fd, hex.data(), hex.size()) == 64 && ::fsync(fd) == 0;
    ::close(fd);
    // EEXIST means another run linked its key first; that counts as success, and its key is the
    // one read below.
    if (ok && ::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) ok = false;
    ::unlink(temp.c_str());
    if (!ok) {
      *error = "cannot write the key file " + path;
      return std::nullopt;
    }
  }
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) {
    *error = "cannot read the key file " + path;
    return std::nullopt;
  }
  // Any group or other permission bit refuses the file, e.g. mode 0644 fails and 0600 passes.
  if ((st.st_mode & 077) != 0) {
    *error = "the key file " + path + " must be readable by its owner only (chmod 600)";
    return std::nullopt;
  }
  std::ifstream in(path);
  std::string hex;
  in >> hex;
  // Only 64 lowercase hex digits are accepted; uppercase or a shorter text is refused.
  if (hex.size() != 64 || hex.find_first_not_of("0123456789abcdef") != std::string::npos) {
    *error = "the key file " + path + " does not hold a key";
    return std::nullopt;
  }
  std::string key;
  // Each pair of digits becomes one byte, e.g. "a3" gives 0xA3, for 32 bytes in all.
  for (std::size_t i = 0; i < 64; i += 2)
    key.push_back(static_cast<char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return key;
}

// Public tokens are credentials of a kind: logs show the route, not the token.
std::string redactedPath(const std::string& path) {
  // Anchored at the start, it keeps the route prefix and hides only the hex run after it:
  // "/motors/v/3fa9/photo/x" logs as "/motors/v/…/photo/x".
  static const std::regex kToken(R"(^(/motors/(?:v|job|s|book|parts)/)[0-9a-f]+)");
  return std::regex_replace(path, kToken, "$1…");
}

}  // namespace

// "keygen PRIVATE.pem PUBLIC.txt" and "sign KEY.pem FILE": the publisher's key pair for update
// packages, and what the registry carries for one package.
int updateKeyCommand(const std::vector<std::string>& args) {
  // args[0] is "keygen" or "sign", as main checks before calling.
  if (args[0] == "keygen") {
    if (args.size() != 3) return fail("usage: webhost keygen PRIVATE.pem PUBLIC.txt");
    auto key = webhost::UpdateKey::generate();
    if (!key) return fail("cannot make a key pair");
    // The private key is saved first, so a public file is never written for a key that could not
    // be kept.
    std::string problem = key->savePrivate(args[1]);
    if (!problem.empty()) return fail(problem);
    std::ofstream out(args[2], std::ios::binary | std::ios::trunc);
    out << key->publicBase64() << "\n";
    if (!out.flush()) return fail("cannot write " + args[2]);
    // The public key also goes to stdout, the value the apps' build setting takes.
    std::cout << key->publicBase64() << std::endl;
    return 0;
  }
  if (args.size() != 3) return fail("usage: webhost sign KEY.pem FILE");
  std::string error;
  auto key = webhost::UpdateKey::load(args[1], &error);
  if (!key) return fail(error);
  auto seal = webhost::sealPackage(*key, args[2], &error);
  if (!seal) return fail(error);
  // The package's size, sha256 and sig, in that order, as one compact JSON line.
  nlohmann::ordered_json out{{"size", seal->size}, {"sha256", seal->sha256}, {"sig", seal->sig}};
  std::cout << out.dump() << std::endl;
  return 0;
}

int main(int argc, char** argv) {
  // Both subcommands are handled before option parsing, so they need no --db.
  if (argc >= 2 && (std::string(argv[1]) == "keygen" || std::string(argv[1]) == "sign"))
    return updateKeyCommand(std::vector<std::string>(argv + 1, argv + argc));
  std::string error;
  auto options = parseArgs(argc, argv, &error);
  if (!options) {
    if (error.empty()) {
      std::cout << kUsage;
      return 0;
    }
    std::cerr << "webhost: " << error << "\n" << kUsage;
    return 2;
  }
  const Options& o = *options;

  // Without --key-file the key sits beside the database as DB.key.
  auto key = loadOrCreateKey(o.keyFile.empty() ? o.db + ".key" : o.keyFile, &error);
  if (!key) return fail(error);

  webhost::HostConfig config;
  if (o.sessionTtl) config.sessionTtlSeconds = *o.sessionTtl;
  webhost::HostStore store(config);
  try {
    // Opening needs the key, which is why the key is loaded first; database errors are reported as
    // ordinary failures.
    store.open(o.db, *key);
  } catch (const webhost::DbError& e) {
    return fail(e.what());
  }

  if (!o.addUser.empty()) {
    auto password = readSecretLine("Password: ");
    if (!password || password->empty()) return fail("no password on standard input");
    std::optional<std::string> secret;
    if (o.totpSecret) {
      std::optional<std::string> text = *o.totpSecret;
      // With "-" the secret is the next line of stdin, after the password line.
      if (*text == "-") text = readSecretLine("TOTP secret (Base32): ");
      if (text) secret = webhost::base32Decode(*text);
      // An unreadable line or text that is not Base32 both end here.
      if (!secret) return fail("the TOTP secret is not Base32");
    }
    std::string shop = o.shop.empty() ? o.addUser : o.shop;
    try {
      std::string problem = store.addUser(o.addUser, *password, shop, secret);
      if (!problem.empty()) return fail(problem);
    } catch (const webhost::DbError& e) {
      return fail(e.what());
    }
    std::cerr << "webhost: added " << o.addUser << " to the shop " << shop
              << (secret ? " (with an authenticator code)" : "") << "\n";
    // With --port as well, the server starts after the account is added.
    if (!o.port) return 0;
  }

  // The sample book is the default; --seed-history loads the given file into it, and any problem
  // with that file stops the start.
  webhost::HistoryBook history = webhost::HistoryBook::sample();
  if (!o.seedHistory.empty()) {
    std::ifstream in(o.seedHistory, std::ios::binary);
    if (!in) return fail("cannot read " + o.seedHistory);
    std::stringstream text;
    text << in.rdbuf();
    std::string problem = history.load(text.str());
    if (!problem.empty()) return fail(o.seedHistory + ": " + problem);
  }

  // Signals are taken by one thread that stops the server; every other thread keeps them blocked.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Blocked before any thread is started here; threads made later inherit the mask, so SIGINT and
  // SIGTERM go only to the sigwait below.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Writing to a socket the client has closed then fails with EPIPE instead of ending the process.
  signal(SIGPIPE, SIG_IGN);

  webhost::FrontOptions front;
  front.workers = o.workers;
  front.queueLimit = static_cast<std::size_t>(o.queue);
  front.requestSeconds = o.requestTimeout;
  // A quarter of the workers may read large bodies at once, at least one: 64 workers give 16, 3
  // give 1.
  front.largeReaders = std::max(1, o.workers / 4);
  webhost::HttpFront server(front);
  webhost::Limits limits;
  limits.hashThreads = o.hashWorkers;
  limits.trustProxy = o.trustProxy;
  webhost::WebHost host(store, history, config, webhost::steadyClock(), limits);
  host.install(server);
  webhost::FamilyConfig family = o.family;
  family.trustProxy = o.trustProxy;
  // The family services go on the same server; a problem with their files stops the start.
  std::string familyProblem = webhost::installFamily(server, family, config, webhost::steadyClock());
  if (!familyProblem.empty()) return fail(familyProblem);
  if (o.verbose) {
    // The path is redacted before logSafe, so the regex sees the raw path; both method and path
    // are escaped.
    server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
      std::cerr << webhost::logSafe(req.method) << " " << webhost::logSafe(redactedPath(req.path)) << " "
                << res.status << "\n";
    });
  }

  // *o.port is set here because parseArgs refuses a run with neither --port nor --add-user, and an
  // --add-user run without --port has already returned.
  int port = server.bindTo("127.0.0.1", *o.port);
  if (port <= 0) return fail("cannot listen on 127.0.0.1:" + std::to_string(*o.port));
  // The base needs the real port, so with --port 0 it can only be known after bindTo.
  config.publicBase = o.publicUrl.empty() ? "http://127.0.0.1:" + std::to_string(port) : o.publicUrl;

  // Waits for SIGINT or SIGTERM and asks the server to stop; the thread is detached and main does
  // not wait for it.
  std::thread([&server, stopSignals] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    server.shutdown();
  }).detach();

  // Printed only after the socket listens, so a test reading this line can connect at once.
  std::cout << "listening on 127.0.0.1:" << port << std::endl;
  // Returns when shutdown() has stopped the server.
  bool ok = server.serve();
  return ok ? 0 : fail("the server stopped unexpectedly");
}
