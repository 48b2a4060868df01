// The self-update against the web host process: the registry is fetched and kept, the package
// it names is downloaded, checked against the publisher's key and applied to a program folder
// of the test's own, which is then started again. Tampered packages are refused before anything
// of them runs.
#include "public_host_fixture.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <sys/stat.h>

#include "app/family/family_context.h"
#include "app/family/registry.h"
#include "app/family/self_update.h"
#include "app/family/self_update_parts.h"
#include "app/widgets/message_bar.h"
#include "core/prefs/memory_preferences.h"

namespace {

using namespace webhost_e2e;
using motors::VeskPackage;
using motors::VeskUpdate;

// Polls the condition every 20 ms through QTest::qWait, which keeps the event loop turning so
// network replies, timers and child processes can progress. It returns a final evaluation, so a
// condition that turns true right at the deadline still counts. The default limit is 15 seconds.
bool waitUntil(const std::function<bool()>& cond, int ms = 15000) {
  QElapsedTimer clock;
  clock.start();
  while (!cond() && clock.elapsed() < ms) QTest::qWait(20);
  return cond();
}

// Reads the whole file in binary, so the package bytes compare exactly with what was written.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Creates any missing parent folders, truncates the file, then replaces its permissions. The
// default of owner read and write is not executable, so the program script is written with
// owner_all instead.
void writeFile(const fs::path& path, const std::string& bytes, fs::perms perms = fs::perms::owner_read |
                                                                                  fs::perms::owner_write) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  fs::permissions(path, perms);
}

// A zip archive of stored (uncompressed) entries with Unix modes, as a release pipeline makes
// one: directories end with "/".
class ZipWriter {
 public:
  // Appends a local header and the raw data to out_, and a matching central directory entry to
  // central_. The offset is taken before the header is written, so the central entry points at
  // that header. Method 0 means stored, so the compressed and uncompressed sizes are the same
  // length. Version-made-by (3 << 8) | 20 marks a Unix host, and readers then take the mode from
  // the high 16 bits of the external attributes. For example, 0100755 is an executable regular
  // file and 040755 a directory. Sizes and counts are written as 16 and 32 bits with no zip64.
  void add(const std::string& name, const std::string& data, std::uint32_t mode) {
    const std::uint32_t crc = crc32(data);
    const std::uint32_t offset = static_cast<std::uint32_t>(out_.size());
    u32(out_, 0x04034b50), u16(out_, 20), u16(out_, 0), u16(out_, 0), u16(out_, 0), u16(out_, 0x21);
    u32(out_, crc), u32(out_, data.size()), u32(out_, data.size()), u16(out_, name.size()), u16(out_, 0);
    out_ += name + data;
    u32(central_, 0x02014b50), u16(central_, (3 << 8) | 20), u16(central_, 20), u16(central_, 0),
        u16(central_, 0), u16(central_, 0), u16(central_, 0x21);
    u32(central_, crc), u32(central_, data.size()), u32(central_, data.size()), u16(central_, name.size());
    u16(central_, 0), u16(central_, 0), u16(central_, 0), u16(central_, 0), u32(central_, mode << 16);
    u32(central_, offset);
    central_ += name;
    ++count_;
  }
  // Appends the end-of-central-directory record to a copy, so it can be called more than once. The
  // central directory starts right after the local entries, which makes its offset out_.size().
  // Both entry counts equal count_, since there is a single disk.
  std::string bytes() const {
    std::string zip = out_ + central_;
    u32(zip, 0x06054b50), u16(zip, 0), u16(zip, 0), u16(zip, count_), u16(zip, count_);
    u32(zip, central_.size()), u32(zip, out_.size()), u16(zip, 0);
    return zip;
  }

 private:
  // Writes little-endian, low byte first, as zip fields require.
  static void u16(std::string& s, std::size_t v) {
    s += char(v & 0xff), s += char((v >> 8) & 0xff);
  }
  static void u32(std::string& s, std::size_t v) {
    u16(s, v & 0xffff), u16(s, (v >> 16) & 0xffff);
  }
  // Bitwise CRC-32 with the reflected polynomial 0xedb88320, all-ones start and final inversion,
  // as zip uses. 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so the
  // polynomial is XORed in only then.
  static std::uint32_t crc32(const std::string& data) {
    std::uint32_t c = 0xffffffffu;
    for (unsigned char b : data) {
      c ^= b;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
  }
  // out_ holds local headers with their data and central_ holds directory entries; count_ counts
  // the entries added.
  std::string out_, central_;
  std::size_t count_ = 0;
};

// The program: a shell script that notes in its folder which version was started.
std::string programText(const std::string& version) {
  // The quoted dirname "$0" keeps the test's path, with its blank and apostrophe, in one piece.
  // The started file then holds "old\n" or "new\n".
  return "#!/bin/sh\necho " + version + " > \"$(dirname \"$0\")/started\"\n";
}

class SelfUpdateE2e : public WebhostTest {
 protected:
  void SetUp() override {
    WebhostTest::SetUp();
    // The build is set 60 above the running one, so the registry names a newer build. For example,
    // with a running build of 100 the package is named "motors-160.zip".
    build_ = motors::veskAppBuild() + 60;
    name_ = "motors-" + std::to_string(build_) + ".zip";
    // The publisher's key pair, made by the host's own command.
    ProcessResult r = runToEnd({"keygen", key("publisher.pem"), key("publisher.txt")}, "");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    r = runToEnd({"keygen", key("stranger.pem"), key("stranger.txt")}, "");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string pub = readFile(key("publisher.txt"));
    // The public key file is base64 text. trimmed drops the trailing newline before decoding, and
    // the result becomes the key that downloads are checked against.
    motors::setVeskUpdatePublicKeyForTests(QByteArray::fromBase64(QByteArray::fromStdString(pub).trimmed()));

    // The update folder lives in a temporary folder of this test.
    oldTmp_ = qgetenv("TMPDIR");
    qputenv("TMPDIR", QByteArray::fromStdString((dir_ / "tmp").string()));
    fs::create_directories(dir_ / "tmp");

    // The installed program, and the package of the next build: one top-level folder.
    program_ = dir_ / "program dir's";  // a blank and an apostrophe in the path, on purpose
    // kept.txt is not in the package, so the tests can check that files the package does not name
    // survive an update.
    writeFile(program_ / "carvane", programText("old"), fs::perms::owner_all);
    writeFile(program_ / "kept.txt", "user file");
    writeFile(program_ / "data" / "notes.txt", "old notes");
    ZipWriter zip;
    zip.add("carvane-next/", "", 040755);
    zip.add("carvane-next/carvane", programText("new"), 0100755);
    zip.add("carvane-next/data/", "", 040755);
    zip.add("carvane-next/data/notes.txt", "new notes", 0100644);
    package_ = zip.bytes();
    writeFile(dir_ / "updates" / name_, package_);

    // In-memory preferences, so ready and tried entries start empty in every test.
    prefs_ = std::make_shared<motors::MemoryPreferences>();
    motors::setFamilyPreferences(prefs_);
    motors::resetVeskRegistryForTests();
    motors::resetVeskSelfUpdateForTests();
    motors::VeskProgram program;
    program.exe = QString::fromStdString((program_ / "carvane").string());
    program.dest = QString::fromStdString(program_.string());
    // Quits are recorded rather than ending the test process. The tests check both the codes and
    // how many there were.
    program.quit = [this](int code) { quits_.push_back(code); };
    // The process the script waits for: one that has already ended, unless a test says otherwise.
    QProcess ended;
    ended.start("/bin/true");
    ASSERT_TRUE(ended.waitForStarted());
    // QProcess reports no process id once the process has ended, so the id is read between start
    // and finish.
    program.pid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    motors::setVeskProgramForTests(program);
  }

  // A sleeping process a test left behind is killed first, and then every override is undone. An
  // unset TMPDIR (null) is unset again rather than set to empty.
  void TearDown() override {
    if (running_.state() != QProcess::NotRunning) {
      running_.kill();
      running_.waitForFinished();
    }
    motors::resetVeskSelfUpdateForTests();
    motors::setVeskProgramForTests(std::nullopt);
    motors::setVeskUpdatePublicKeyForTests({});
    motors::setFamilyPreferences(nullptr);
    motors::resetVeskRegistryForTests();
    qputenv("MOTORS_WEB_BASE", "http://127.0.0.1:9");  // the closed port the test main sets
    if (oldTmp_.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", oldTmp_);
    WebhostTest::TearDown();
  }

  std::string key(const char* name) const { return (dir_ / name).string(); }

  // The registry names the package by its path on the host; extra members are pinned as given.
  void serve(const std::string& keyFile, const Json& pinned = Json::object()) {
    Json block{{"build", build_}, {"zip", "/static/updates/" + name_}};
    for (auto& [k, v] : pinned.items()) block[k] = v;
    Json registry{{"apps",
                   {{{"id", "motors"}, {"name", "Motors"}, {"emoji", "🚗"}, {"section", "business"},
                     {"linux", block}, {"windows", block}},
                    {{"id", "notes"}, {"name", "Daily Notes"}, {"emoji", "📝"}}}}};
    writeFile(dir_ / "registry.json", registry.dump());
    std::vector<std::string> args{"--registry", (dir_ / "registry.json").string(), "--updates",
                                  (dir_ / "updates").string()};
    if (!keyFile.empty()) args.insert(args.end(), {"--update-key", keyFile});
    startServer(args);
    qputenv("MOTORS_WEB_BASE", QByteArray("http://127.0.0.1:") + QByteArray::number(port_));
  }

  // Returns the offer, or nullopt when none is made or the callback never fires within the wait.
  std::optional<VeskUpdate> offer() {
    bool ended = false;
    std::optional<VeskUpdate> result;
    motors::veskSelfUpdate(true, nullptr, [&](std::optional<VeskUpdate> o) {
      result = o;
      ended = true;
    });
    EXPECT_TRUE(waitUntil([&] { return ended; }));
    return result;
  }

  // Success gives a path and an empty error. A refusal gives an empty path and an error text.
  std::pair<QString, QString> download(const VeskUpdate& update) {
    bool ended = false;
    QString path, error;
    motors::veskDownload(update, nullptr, {}, [&](const QString& p, const QString& e) {
      path = p, error = e, ended = true;
    });
    EXPECT_TRUE(waitUntil([&] { return ended; }));
    return {path, error};
  }

  // The program as installed, untouched by any update.
  void expectProgramUntouched(const char* what) {
    EXPECT_EQ(readFile(program_ / "carvane"), programText("old")) << what;
    EXPECT_EQ(readFile(program_ / "data" / "notes.txt"), "old notes") << what;
    EXPECT_FALSE(fs::exists(program_ / "started")) << what;
    EXPECT_FALSE(prefs_->getInt(motors::kUpdateTriedKey)) << what;
    EXPECT_TRUE(quits_.empty()) << what;
  }

  fs::path updateDir() const { return dir_ / "tmp" / "vesk_updates"; }

  std::int64_t build_ = 0;
  std::string name_;
  std::string package_;
  fs::path program_;
  QByteArray oldTmp_;
  std::shared_ptr<motors::MemoryPreferences> prefs_;
  std::vector<int> quits_;
  // A process whose id the apply script waits on in the first test.
  QProcess running_;
};

TEST_F(SelfUpdateE2e, UpdateIsOfferedDownloadedVerifiedAppliedAndTheProgramRestarted) {
  serve(key("publisher.pem"));
  // The program is still running while the script starts: it waits for this process.
  running_.start("/bin/sleep", {"1"});
  ASSERT_TRUE(running_.waitForStarted());
  motors::VeskProgram program = motors::veskProgram();
  program.pid = running_.processId();
  motors::setVeskProgramForTests(program);

  QWidget button;
  button.resize(640, 480);
  button.show();
  // The whole chain runs from here, and the ready entry in the preferences marks its end.
  motors::veskCheckForUpdates(&button);
  ASSERT_TRUE(waitUntil([&] { return prefs_->getString(motors::kUpdateReadyKey).has_value(); }));

  // The registry was applied and kept for the next start.
  const auto cached = prefs_->getString("vesk.registry");
  ASSERT_TRUE(cached);
  // The cached registry text must contain the host's "sig" member.
  EXPECT_NE(cached->find("\"sig\""), std::string::npos);
  EXPECT_EQ(motors::veskUpdateCount().value(), 1);
  EXPECT_TRUE(motors::veskExitHookArmed());

  const QJsonObject ready = QJsonDocument::fromJson(QByteArray::fromStdString(*prefs_->getString(
                                                        motors::kUpdateReadyKey))).object();
  EXPECT_EQ(ready.value("build").toInteger(), build_);
  EXPECT_EQ(fs::path(ready.value("path").toString().toStdString()), updateDir() / name_);
  EXPECT_EQ(readFile(updateDir() / name_), package_);

  motors::MessageBar* bar = motors::MessageBar::current(&button);
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->text(), QStringLiteral("Update downloaded — it installs when you close the app."));
  EXPECT_TRUE(bar->isLasting());
  ASSERT_TRUE(bar->actionButton());
  EXPECT_EQ(bar->actionButton()->text(), QStringLiteral("Restart now"));
  expectProgramUntouched("before the user acts");

  // Clicking requests a quit with code 0 and records the build as tried. It also disarms the exit
  // hook, so the later close does not start a second apply.
  bar->actionButton()->click();
  EXPECT_EQ(quits_, std::vector<int>{0});
  EXPECT_EQ(prefs_->getInt(motors::kUpdateTriedKey), build_);
  EXPECT_FALSE(motors::veskExitHookArmed()) << "closing the window must not apply it twice";

  // On a timeout, the apply script's log is printed for diagnosis.
  ASSERT_TRUE(waitUntil([&] { return fs::exists(program_ / "started"); }, 20000))
      << readFile(updateDir() / (name_ + ".log"));
  // If started exists while the sleeping process still runs, the script did not wait for it.
  EXPECT_FALSE(running_.state() != QProcess::NotRunning && fs::exists(program_ / "started"))
      << "the script waited for the program to end";
  EXPECT_EQ(readFile(program_ / "started"), "new\n");
  EXPECT_EQ(readFile(program_ / "carvane"), programText("new"));
  EXPECT_EQ(readFile(program_ / "data" / "notes.txt"), "new notes");
  EXPECT_EQ(readFile(program_ / "kept.txt"), "user file");
  // After a success the script removes the package, its unpacked folder and its log.
  EXPECT_TRUE(waitUntil([&] { return !fs::exists(updateDir() / name_); }));
  EXPECT_FALSE(fs::exists(updateDir() / "unpacked_motors"));
  EXPECT_FALSE(fs::exists(updateDir() / (name_ + ".log")));
}

TEST_F(SelfUpdateE2e, ATriedBuildIsNotAppliedAtStartButIsReadiedForTheNextCloseAgain) {
  serve(key("publisher.pem"));
  const std::optional<VeskUpdate> o = offer();
  ASSERT_TRUE(o);
  auto [path, error] = download(*o);
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  const VeskPackage package = VeskPackage::of(*o, path);
  // This reproduces a build that was already readied and tried once. The registry is reset so the
  // check starts from nothing.
  prefs_->setString(motors::kUpdateReadyKey, QJsonDocument(package.toJson()).toJson().toStdString());
  prefs_->setInt(motors::kUpdateTriedKey, build_);
  motors::resetVeskRegistryForTests();

  QWidget button;
  button.resize(640, 480);
  button.show();
  motors::veskCheckForUpdates(&button);
  // Because the build is marked tried, the check only arms the exit hook and shows the bar. No
  // quit happens and no apply script is written, and the ready entry stays.
  ASSERT_TRUE(waitUntil([&] { return motors::veskExitHookArmed(); }));
  EXPECT_TRUE(quits_.empty()) << "not applied at start";
  EXPECT_FALSE(fs::exists(updateDir() / "motors_apply.sh"));
  EXPECT_TRUE(prefs_->getString(motors::kUpdateReadyKey));
  ASSERT_TRUE(motors::MessageBar::current(&button));
  EXPECT_EQ(motors::MessageBar::current(&button)->text(),
            QStringLiteral("Update downloaded — it installs when you close the app."));

  // The window closes: the package is applied without a restart.
  motors::runVeskExitHook();
  EXPECT_TRUE(quits_.empty());
  ASSERT_TRUE(waitUntil([&] { return readFile(program_ / "data" / "notes.txt") == "new notes"; }, 20000))
      << readFile(updateDir() / (name_ + ".log"));
  QTest::qWait(500);
  EXPECT_FALSE(fs::exists(program_ / "started")) << "no restart after a plain close";
}

TEST_F(SelfUpdateE2e, UpdateButtonDownloadsWithItsDialogThenAppliesAndRestarts) {
  serve(key("publisher.pem"));
  const std::optional<VeskUpdate> o = offer();
  ASSERT_TRUE(o);
  EXPECT_EQ(o->build, build_);
  EXPECT_EQ(o->size, static_cast<std::int64_t>(package_.size()));

  QWidget page;
  page.resize(640, 480);
  page.show();
  std::optional<bool> result;
  motors::runVeskUpdate(&page, *o, [&](bool ok) { result = ok; });
  // The dialog is found at once, before any download has ended.
  EXPECT_TRUE(page.findChild<QWidget*>("update-dialog")) << "shown while downloading";
  ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
  EXPECT_TRUE(*result);
  EXPECT_EQ(quits_, std::vector<int>{0});
  EXPECT_TRUE(waitUntil([&] { return !page.findChild<QWidget*>("update-dialog"); }));
  ASSERT_TRUE(waitUntil([&] { return fs::exists(program_ / "started"); }, 20000))
      << readFile(updateDir() / (name_ + ".log"));
  EXPECT_EQ(readFile(program_ / "started"), "new\n");
  EXPECT_EQ(readFile(program_ / "data" / "notes.txt"), "new notes");
}

TEST_F(SelfUpdateE2e, TamperedPackagesAreRefusedWithNothingRun) {
  // The host's sign command prints a JSON seal for the untouched package. Pinning that seal in a
  // case makes the registry vouch for the original bytes.
  ProcessResult signedOut = runToEnd({"sign", key("publisher.pem"), (dir_ / "updates" / name_).string()}, "");
  ASSERT_EQ(signedOut.exitCode, 0) << signedOut.output;
  const Json seal = Json::parse(signedOut.output);
  ASSERT_EQ(seal["size"], package_.size());

  std::string changed = package_;
  // Flips the lowest bit of the middle byte, so the size stays right but the content no longer
  // matches the seal.
  changed[changed.size() / 2] ^= 1;
  struct Case {
    const char* what;
    std::string keyFile;  // the key the host signs with; "" for none
    Json pinned;          // what the registry states itself
    std::string onDisk;   // the package the host then serves
    bool offered;
    const char* error;
  };
  // Only the unsigned case is not offered. The others are offered, and each download must fail
  // with the given error prefix.
  const Case cases[] = {
      {"one byte changed after signing", key("publisher.pem"), seal, changed, true, "verification failed"},
      {"signed by another key", key("stranger.pem"), Json::object(), package_, true, "verification failed"},
      {"wrong size", key("publisher.pem"), Json{{"size", package_.size() + 1}}, package_, true,
       "incomplete download"},
      {"unsigned", "", Json::object(), package_, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case resets the registry and writes its own package, so no state carries over from the
    // previous case.
    motors::resetVeskRegistryForTests();
    writeFile(dir_ / "updates" / name_, c.onDisk);
    serve(c.keyFile, c.pinned);
    const std::optional<VeskUpdate> o = offer();
    EXPECT_EQ(o.has_value(), c.offered);
    if (o) {
      auto [path, error] = download(*o);
      EXPECT_TRUE(path.isEmpty());
      EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
      EXPECT_FALSE(fs::exists(updateDir() / name_));
      // A copy slipped into the update folder by other means is not applied either.
      writeFile(updateDir() / name_, c.onDisk);
      // veskApplyPackage must return false for a planted copy and must not write an apply script.
      EXPECT_FALSE(motors::veskApplyPackage(VeskPackage::of(*o, QString::fromStdString((updateDir() / name_).string())),
                                            true));
      EXPECT_FALSE(fs::exists(updateDir() / "motors_apply.sh"));
    } else {
      // Even asked directly, an unsigned package is fetched but never kept.
      VeskUpdate bare;
      bare.app.id = "motors";
      bare.build = build_;
      bare.zip = QStringLiteral("http://127.0.0.1:%1/static/updates/").arg(port_) + QString::fromStdString(name_);
      auto [path, error] = download(bare);
      EXPECT_TRUE(error.startsWith("verification failed")) << error.toStdString();
      EXPECT_FALSE(fs::exists(updateDir() / name_));
    }
    // The wait gives any script that had started time enough to copy before the program is
    // checked.
    QTest::qWait(1500);  // a script, had one started, would have copied by now
    expectProgramUntouched(c.what);
    // Stopping the server lets the next case start it again with its own key and pins.
    stopServer();
  }
}

TEST_F(SelfUpdateE2e, HostServesOnlyPlainPackageNamesFromItsFolder) {
  writeFile(dir_ / "secret.txt", "not for anyone");
  serve(key("publisher.pem"));
  httplib::Client client("127.0.0.1", port_);
  auto ok = client.Get("/static/updates/" + name_);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(ok->body, package_);
  // Encoded and plain parent steps, a missing name and encoded dots must all be 404, just as a
  // file that does not exist is.
  for (const char* path : {"/static/updates/..%2Fsecret.txt", "/static/updates/../secret.txt",
                           "/static/updates/missing.zip", "/static/updates/%2E%2E"}) {
    auto res = client.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
  }
  // The registry is fetched with a query string attached, and its platform block is checked below.
  auto reg = client.Get("/static/vesk-apps.json?t=1");
  ASSERT_TRUE(reg);
  const Json doc = Json::parse(reg->body);
  const Json& block = doc["apps"][0]["linux"];
  // The host turns the relative zip path into an absolute URL with its port. It also adds the
  // package's size and a SHA-256 digest of 64 hex characters. The second app, with no block of its
  // own, gets none.
  EXPECT_EQ(block["zip"], "http://127.0.0.1:" + std::to_string(port_) + "/static/updates/" + name_);
  EXPECT_EQ(block["size"], package_.size());
  EXPECT_EQ(block["sha256"].get<std::string>().size(), 64u);
  EXPECT_FALSE(doc["apps"][1].contains("linux"));
}

}  // namespace
