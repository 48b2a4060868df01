// Commands of the website link: link, sync, unlink and status. They share the
// app's session and sync state through the same preference folder.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "core/platform/system.h"
#include "weblink/secret_store.h"
#include "weblink/motor_sync.h"
#include "weblink/sync_texts.h"
#include "tools/motorsctl/cli.h"

namespace motors::cli {
namespace {

// The event loop the website calls run on, for the length of one command.
class QtRun {
 public:
  // Members are built in declaration order, so argc_, name_ and argv_ exist before app_ receives
  // them. app_ is destroyed first, so they outlive it.
  QtRun() : app_(argc_, argv_) {}

 private:
  int argc_ = 1;
  char name_[10] = "motorsctl";
  char* argv_[2] = {name_, nullptr};
  QCoreApplication app_;
};

// Runs start(finish) and waits until finish is called.
template <class T>
T await(const std::function<void(std::function<void(const T&)>)>& start) {
  // A local loop per call: the command blocks here while the website call runs on Qt's events.
  QEventLoop loop;
  std::optional<T> out;
  start([&](const T& value) {
    out = value;
    loop.quit();
  });
  // If start calls finish before returning, out is already set and the loop is never entered.
  // Entering it then would wait for a quit that has already happened.
  if (!out) loop.exec();
  return *out;
}

std::unique_ptr<MotorSync> openSync(Context& c) {
  // The sync object works on the open store and the same preference folder as the app, with its
  // secrets kept there too. load() brings in the saved session and sync state before any check on
  // them.
  auto sync = std::make_unique<MotorSync>(*c.store, c.prefs, std::make_unique<SecretStore>(c.prefs->dir()));
  sync->load();
  return sync;
}

// Only vehicles, jobs and parts count. A store holding just other lists is treated as empty for
// the first-exchange question.
bool hasRecords(const MotorStore& s) { return !s.vehicles().empty() || !s.jobs().empty() || !s.parts().empty(); }

// One line from the terminal without echo, or from standard input when that is no terminal.
std::optional<std::string> readLine(const char* prompt, bool hidden) {
  std::string line;
  if (platform::stdinIsTerminal()) {
    // The prompt goes to stderr so stdout stays free for output.
    std::fprintf(stderr, "%s", prompt);
    std::fflush(stderr);
    bool got = false;
    if (hidden) {
      platform::EchoOff quiet;
      got = static_cast<bool>(std::getline(std::cin, line));
      // Echo is off, so the user's Enter was not shown; this newline keeps later messages off the
      // prompt line.
      std::fputc('\n', stderr);
    } else {
      got = static_cast<bool>(std::getline(std::cin, line));
    }
    if (!got) return std::nullopt;
  } else if (!std::getline(std::cin, line)) {
    return std::nullopt;
  }
  // Drops the carriage return of a CRLF line, so "k\r" still matches "k".
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

enum class FirstChoice { Ask, Mine, Website };

// --add-mine / --use-website; false on anything else.
bool takeChoice(const std::string& arg, FirstChoice& choice) {
  if (arg == "--add-mine") choice = FirstChoice::Mine;
  else if (arg == "--use-website") choice = FirstChoice::Website;
  else return false;
  return true;
}

constexpr const char* kChoiceNeeded =
    "this store already has records: add --add-mine to add them to the website, or --use-website to take the "
    "website's records instead";

// Whether a first exchange would have to ask, and it cannot.
bool choiceMissing(const MotorSync& sync, const MotorStore& store, FirstChoice choice) {
  // True only before the first exchange (no cursor), with local records, no flag given, and no
  // terminal to ask on.
  return !sync.cursor() && hasRecords(store) && choice == FirstChoice::Ask && !platform::stdinIsTerminal();
}

// The first exchange asks, as the app does, whether this store's records join
// the website's or give way to them; later exchanges just run.
int exchange(MotorSync& sync, const MotorStore& store, FirstChoice choice) {
  bool replaceLocal = false;
  // The question arises only on the first exchange of a store that has records; otherwise
  // replaceLocal stays false.
  if (!sync.cursor() && hasRecords(store)) {
    if (choice == FirstChoice::Ask) {
      auto answer = readLine(
          "This store already has records. Keep them and add them to the website (k), or take the website's records "
          "instead (w)? [k/w] ",
          false);
      // Anything but exactly "k" or "w", or end of input, stops before any exchange.
      if (!answer || (*answer != "k" && *answer != "w")) return fail(kChoiceNeeded);
      choice = *answer == "w" ? FirstChoice::Website : FirstChoice::Mine;
    }
    replaceLocal = choice == FirstChoice::Website;
  }
  const SyncResult r = await<SyncResult>([&](auto done) { sync.sync(replaceLocal, done); });
  // That message already tells of the failed write: it is not told twice.
  if (!r.ok && r.message == QString::fromUtf8(sync_text::kNotSaved)) writeFailureTold();
  // Exit code 1 with the website's message; the local store keeps whatever the failed sync left.
  if (!r.ok) return fail(r.message.toStdString());
  return 0;
}

int linkCmd(Context& c) {
  std::string userName;
  bool askCode = false;
  FirstChoice choice = FirstChoice::Ask;
  for (size_t i = 0; i < c.args.size(); ++i) {
    const std::string& a = c.args[i];
    if (a == "--user" && i + 1 < c.args.size()) userName = c.args[++i];
    else if (a.rfind("--user=", 0) == 0) userName = a.substr(7);
    else if (a == "--code") askCode = true;
    else if (!takeChoice(a, choice)) return fail("usage: link --user NAME [--code] [--add-mine|--use-website]");
  }
  // --user is required, in either "--user NAME" or "--user=NAME" form.
  if (userName.empty()) return fail("usage: link --user NAME [--code] [--add-mine|--use-website]");

  // Must exist before any website call and for as long as the sync object is used.
  QtRun qt;
  auto sync = openSync(c);
  if (!sync->webBase().ok()) return fail(sync->webBase().error.toStdString());
  if (sync->linked())
    return fail("already linked as " + sync->user().value_or(QString()).toStdString() +
                "; run \"motorsctl unlink\" first");
  // Checked before the password prompt, so a run that could never finish fails before signing in.
  if (choiceMissing(*sync, *c.store, choice)) return fail(kChoiceNeeded);

  auto password = readLine("Password: ", true);
  if (!password || password->empty()) return fail("no password given");
  SyncResult r = await<SyncResult>(
      [&](auto done) { sync->signIn(QString::fromStdString(userName), QString::fromStdString(*password), done); });
  // The password text is overwritten in place once the sign-in call has answered.
  password->assign(password->size(), '\0');
  // A refused sign-in that carries an MFA token needs a second step. Without --code the command
  // stops there rather than prompting for the code.
  if (!r.ok && r.mfaToken) {
    if (!askCode) return fail("this account also needs the 6-digit code from an authenticator app: run again with --code");
    auto code = readLine("6-digit code from your authenticator app: ", false);
    if (!code) return fail("no code given");
    // The token is copied out of r before r is replaced by the verification result.
    const QString mfaToken = *r.mfaToken;
    r = await<SyncResult>([&](auto done) { sync->verifyMfa(mfaToken, QString::fromStdString(*code), done); });
  }
  if (!r.ok) return fail(r.message.toStdString());
  std::fprintf(stderr, "Signed in as %s.\n", sync->user().value_or(QString()).toUtf8().constData());
  // Signed in but not exchanged: the session stays, and the exchange's exit code is returned.
  if (int rc = exchange(*sync, *c.store, choice)) return rc;
  std::fprintf(stderr, "Linked: this store and the website now share one set of books.\n");
  return 0;
}

int syncNow(Context& c) {
  FirstChoice choice = FirstChoice::Ask;
  for (const std::string& a : c.args)
    if (!takeChoice(a, choice)) return fail("usage: sync [--add-mine|--use-website]");
  QtRun qt;
  auto sync = openSync(c);
  // sync never signs in; it needs a session saved by an earlier link.
  if (!sync->linked()) return fail("not linked: run \"motorsctl link --user NAME\" first");
  if (choiceMissing(*sync, *c.store, choice)) return fail(kChoiceNeeded);
  if (int rc = exchange(*sync, *c.store, choice)) return rc;
  std::fprintf(stderr, "Synced.\n");
  return 0;
}

int unlinkCmd(Context& c) {
  if (!c.args.empty()) return fail("usage: unlink");
  QtRun qt;
  auto sync = openSync(c);
  // Read before signOut, which clears the session and would make linked() false.
  const bool wasLinked = sync->linked();
  sync->signOut();
  // Give the website's sign-out its chance; the session is gone here either way.
  QEventLoop loop;
  QTimer poll;
  // Polls every 20 ms and ends the loop once no website call is still in flight.
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (sync->callsInFlight() == 0) loop.quit();
  });
  poll.start(20);
  // The loop is entered only when sign-out left a call pending.
  if (sync->callsInFlight() > 0) loop.exec();
  std::fprintf(stderr, wasLinked ? "Signed out; the records here stay.\n" : "Not linked.\n");
  return 0;
}

int statusCmd(Context& c) {
  if (!c.args.empty()) return fail("usage: status");
  QtRun qt;
  auto sync = openSync(c);
  const WebBase& base = sync->webBase();
  // The temporary string lives until the end of the full expression, so its c_str() stays valid
  // during printf.
  std::printf("website: %s\n", base.ok() ? base.address.toUtf8().constData()
                                         : ("refused (" + base.error.toStdString() + ")").c_str());
  std::printf("linked: %s\n", sync->linked() ? "yes" : "no");
  std::printf("user: %s\n", sync->user().value_or(QString()).toUtf8().constData());
  std::printf("cursor: %s\n", sync->cursor() ? "set" : "none");
  std::printf("last synced: %s\n", sync->lastSyncAt() ? sync->lastSyncAt()->isoString().c_str() : "never");
  // Counts the entries the saved sync state records for the website.
  std::printf("items the website holds: %zu\n", sync->syncState().prints.size());
  return 0;
}

// Only status is read-only. link, sync and unlink change data, so main locks the store and logs
// their changes.
const bool registered =
    registerCommand({"link", "link --user NAME [--code] [--add-mine|--use-website]  sign in to the website and sync "
                             "(password from the terminal or stdin)",
                     linkCmd}) &&
    registerCommand({"sync", "sync [--add-mine|--use-website]  exchange changes with the website", syncNow}) &&
    registerCommand({"unlink", "unlink                sign out of the website (records stay)", unlinkCmd}) &&
    registerCommand({"status", "status                the website link and sync state", statusCmd, kReadOnly});

}  // namespace
}  // namespace motors::cli
