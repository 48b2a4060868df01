/*
 * Exercises the program's self-update path: deciding from an app's platform block whether a newer
 * signed package is offered, naming, downloading and verifying that package, and writing the
 * PowerShell and POSIX scripts that replace the program after it ends. It also covers applying a
 * package now, when the window closes, or at the next start. The SelfUpdate fixture points the
 * temporary folder at a private directory, installs in-memory preferences and the test key, and
 * registers a program whose quit only records its code. Apply calls can therefore be observed
 * without ending the test. TearDown puts back each of the globals that SetUp changed.
 */
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/family/family_context.h"
#include "app/family/self_update.h"
#include "app/family/self_update_parts.h"
#include "app/main_window.h"
#include "app/widgets/message_bar.h"
#include "core/prefs/memory_preferences.h"
#include "family_stand_in.h"
#include "core/platform/system.h"

namespace motors {
namespace {

// The variable the system's temporary folder is read from.
#ifdef _WIN32
constexpr char kTempFolderVar[] = "TMP";
#else
constexpr char kTempFolderVar[] = "TMPDIR";
#endif

using test::FamilyStandIn;
using test::waitUntil;

// A key pair made for these tests only, and one package it signed.
const QByteArray kTestKey = QByteArray::fromBase64("TalIVaF4g4BLGH4mu2Ry1Uj0DEXNOk7gYMM2m0M7zl4=");
const QByteArray kPackage = "PK-not-really-a-zip: motors 491800\n";
const QString kPackageSha = QStringLiteral("ce6c479901c1f1becb5a04bde607f42e32f3b4ef46f0271a4189edad9aca1e02");
const QByteArray kPackageSig = QByteArray::fromBase64(
    "ImZyfaYfroPF4JKSeOOV7nQG8CM2Fn0Uzyjk59m7nGvJgo57oNiws4hbUNohcwzkEC4pgA7VLj4w2Aw5bzRlBQ==");

// Builds in the tests are written as offsets from the running build, so an offer stays newer or
// older whatever this build's number is.
const std::int64_t kBuild = veskAppBuild();

// The block goes under the field for the platform being built, because that is the block the offer
// reads. The id is kVeskAppId, so offers made from this app count as the program's own.
VeskApp appWith(const QJsonObject& block) {
  VeskApp app;
  app.id = QString::fromLatin1(kVeskAppId);
  app.name = QStringLiteral("Motors");
  app.emoji = QStringLiteral("🚗");
#ifdef Q_OS_WIN
  app.windows = block;
#else
  app.linux = block;
#endif
  return app;
}

// Numbers go in as doubles, the way QJsonObject holds them. The digest and signature are the ones
// kPackage was signed with, so callers vary only the address and the build.
QJsonObject signedBlock(const QString& zip, std::int64_t build) {
  return QJsonObject{{"build", double(build)},
                     {"zip", zip},
                     {"size", double(kPackage.size())},
                     {"sha256", kPackageSha},
                     {"sig", QString::fromLatin1(kPackageSig.toBase64())}};
}

// A private temporary folder (the update folder lives in it), preferences in memory, the
// test key, and a program stand-in whose folder is ours and whose end is only recorded.
class SelfUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    // The old value, which may be absent, is saved so TearDown can restore it. Setting the
    // variable before any update call keeps downloads and scripts inside tmp_.
    oldTmp_ = platform::envVar(kTempFolderVar);
    platform::setEnvVar(kTempFolderVar, tmp_.path().toUtf8().toStdString());
    // The update code reads and writes these shared preferences, and the tests read them back
    // through prefs_ to check the tried and ready keys.
    setFamilyPreferences(sharedPrefs_);
    setVeskUpdatePublicKeyForTests(kTestKey);
    QDir(tmp_.path()).mkpath("program");
    // A process that has already ended: the scripts started here do not wait for anyone.
    QProcess done;
    done.start("/bin/true");
    ASSERT_TRUE(done.waitForStarted());
    const qint64 pid = done.processId();
    // Waiting here makes sure the pid handed to the scripts belongs to a process that has already
    // ended.
    done.waitForFinished();
    VeskProgram program;
    program.exe = tmp_.path() + "/program/carvane";
    program.dest = tmp_.path() + "/program";
    program.pid = pid;
    // Quitting only records the exit code, so the test keeps running and can check that an apply
    // asked to end with 0.
    program.quit = [this](int code) { quits_.push_back(code); };
    program_ = program;
    setVeskProgramForTests(program);
    // Called in both SetUp and TearDown so that update state left by one test does not carry into
    // the next.
    resetVeskSelfUpdateForTests();
  }
  void TearDown() override {
    resetVeskSelfUpdateForTests();
    setVeskProgramForTests(std::nullopt);
    setVeskUpdatePublicKeyForTests({});
    setFamilyPreferences(nullptr);
    // An old value that was absent is put back as an empty string, not removed.
    platform::setEnvVar(kTempFolderVar, oldTmp_.value_or(std::string()));
  }

  VeskProgram program_;
  QString dir() const { return tmp_.path() + "/vesk_updates"; }
  // Creates the update folder if needed and returns the file's full path. The QFile closes when it
  // goes out of scope, so the bytes are on disk before the caller uses the path.
  QString put(const QString& name, const QByteArray& bytes) {
    QDir().mkpath(dir());
    QFile f(dir() + "/" + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  }
  // Builds an update 28 builds newer than this one, carrying the signed digest and signature. The
  // default -1 means the real package size, while passing 0 leaves the size unknown.
  VeskUpdate offer(const QString& zip, std::int64_t size = -1) {
    VeskUpdate u;
    u.app = appWith({});
    u.build = kBuild + 28;
    u.zip = zip;
    u.size = size < 0 ? kPackage.size() : size;
    u.sha256 = kPackageSha;
    u.signature = kPackageSig;
    return u;
  }
  struct Result {
    bool ended = false;
    QString path, error;
  };
  // veskDownload reports only through callbacks, so this helper waits until the finish callback
  // sets ended. Progress fractions are collected only when a list is given.
  Result download(const VeskUpdate& u, QList<double>* progress = nullptr) {
    Result r;
    veskDownload(
        u, nullptr,
        [progress](double f) {
          if (progress) progress->push_back(f);
        },
        [&r](const QString& path, const QString& error) {
          r = {true, path, error};
        });
    // If the wait times out, the failure is recorded and the result comes back with ended false
    // and empty strings.
    EXPECT_TRUE(waitUntil([&] { return r.ended; }));
    return r;
  }
  // Returns an empty string when no POSIX apply script exists, so the tests can call contains()
  // either way.
  QString script() const {
    QFile f(dir() + "/motors_apply.sh");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

  QTemporaryDir tmp_;
  std::optional<std::string> oldTmp_;
  std::shared_ptr<MemoryPreferences> sharedPrefs_ = std::make_shared<MemoryPreferences>();
  MemoryPreferences& prefs_ = *sharedPrefs_;
  std::vector<int> quits_;
};

TEST(SelfUpdateOffer, OffersOnlyANewerSignedPackageAtAnAcceptedAddress) {
  const QString https = QStringLiteral("https://tolven.in/static/updates/motors-1.zip");
  const QString sig = QString::fromLatin1(kPackageSig.toBase64());
  struct Case {
    const char* what;
    QJsonObject block;
    bool offered;
  };
  // Starts from the accepted block and changes one field. An undefined value removes the key, so
  // each case differs from the accepted one in exactly one way.
  auto with = [&](const char* key, QJsonValue value) {
    QJsonObject b = signedBlock(https, kBuild + 1);
    if (value.isUndefined()) b.remove(QLatin1String(key));
    else b.insert(QLatin1String(key), value);
    return b;
  };
  // Plain http is accepted only for an address on this computer, which is what the download tests'
  // local host uses.
  const Case cases[] = {
      {"newer build, signed", signedBlock(https, kBuild + 1), true},
      {"equal build is no update", signedBlock(https, kBuild), false},
      {"older build", signedBlock(https, kBuild - 1), false},
      {"no build", with("build", QJsonValue::Undefined), false},
      {"plain http elsewhere", with("zip", "http://tolven.in/static/updates/motors-1.zip"), false},
      {"another scheme", with("zip", "ftp://tolven.in/motors-1.zip"), false},
      {"empty address", with("zip", ""), false},
      {"address not a text", with("zip", 5), false},
      {"plain http to this computer", with("zip", "http://127.0.0.1:8080/static/updates/motors-1.zip"), true},
      {"no digest", with("sha256", QJsonValue::Undefined), false},
      {"digest too short", with("sha256", kPackageSha.left(63)), false},
      {"no signature", with("sig", QJsonValue::Undefined), false},
      {"signature not Base64", with("sig", "!!" + sig.mid(2)), false},
      {"signature too short", with("sig", QString::fromLatin1(kPackageSig.left(63).toBase64())), false},
  };
  // The fourth argument false asks as a desktop. With true, as the check below shows, nothing is
  // offered even for a good block.
  for (const Case& c : cases) EXPECT_EQ(veskOffer(appWith(c.block), kBuild, {}, false).has_value(), c.offered) << c.what;

  EXPECT_FALSE(veskOffer(VeskApp{}, kBuild, {}, false)) << "no block";
  EXPECT_FALSE(veskOffer(appWith(signedBlock(https, kBuild + 1)), kBuild, {}, true)) << "phone packages";

  // Fractional numbers are truncated, not rounded (491900.9 becomes 491900 and 1234.7 becomes
  // 1234), and an upper-case digest comes back lower-case.
  QJsonObject block = signedBlock(https, kBuild + 1);
  block.insert("build", 491900.9);
  block.insert("size", 1234.7);
  block.insert("sha256", kPackageSha.toUpper());
  const auto o = veskOffer(appWith(block), kBuild, {}, false, true);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->build, 491900);
  EXPECT_EQ(o->size, 1234);
  EXPECT_EQ(o->zip, https);
  EXPECT_EQ(o->sha256, kPackageSha);
  EXPECT_EQ(o->signature, kPackageSig);
  EXPECT_FALSE(o->install);
  EXPECT_TRUE(o->isSelf());
  block.remove("size");
  // A missing size gives 0, which the verify and download code treat as "size unknown".
  EXPECT_EQ(veskOffer(appWith(block), kBuild, {}, false)->size, 0);
  EXPECT_TRUE(veskOtherUpdates().isEmpty());
  EXPECT_TRUE(veskDeviceAbis().isEmpty());
}

TEST(SelfUpdateDates, BuildsAreShownAsTheirIndianCalendarDay) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {491772, "08-12-2026"}, {0, "01-01-2026"}, {1109, "01-01-2026"}, {1110, "02-01-2026"}, {525599, "01-01-2027"},
  };
  // The cases pin the day boundaries: builds 0 and 1109 fall on the first day of 2026, 1110 on the
  // next day, and 525599 on the first day of 2027. The format is day-month-year.
  for (const auto& [build, day] : cases) EXPECT_EQ(veskBuildDate(build), QString::fromLatin1(day)) << build;
}

TEST(SelfUpdateDialog, PercentIsShownOnceKnownRoundedToAWholeNumber) {
  const std::pair<std::optional<double>, const char*> cases[] = {
      {std::nullopt, "Downloading…"}, {0.0, "Downloading…  0%"}, {0.456, "Downloading…  46%"},
      {0.004, "Downloading…  0%"},    {0.995, "Downloading…  100%"}, {1.0, "Downloading…  100%"},
  };
  // With no progress there is no percent. Fractions are rounded to the nearest whole percent, so
  // 0.456 shows 46, 0.004 shows 0 and 0.995 already shows 100, after two spaces.
  for (const auto& [progress, text] : cases) EXPECT_EQ(veskDownloadingText(progress), QString::fromUtf8(text));
}

TEST(SelfUpdateNames, OnlyPlainPackageNamesAreAccepted) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://h/static/updates/motors-491800.zip", "motors-491800.zip"},
      {"https://h/a/b/Motors_2.0.zip?x=1#y", "Motors_2.0.zip"},
      {"https://h/static/updates/..", ""},
      {"https://h/static/updates/.", ""},
      {"https://h/static/updates/", ""},
      {"https://h/static/updates/..%2F..%2Fetc%2Fpasswd", ""},
      {"https://h/static/updates/a%5Cb.zip", ""},
      {"https://h/static/updates/it%27s.zip", ""},
      {"https://h/static/updates/a%22b.zip", ""},
      {"https://h/static/updates/a%20b.zip", ""},
      {"https://h/static/updates/caf%C3%A9.zip", ""},
  };
  // The name is the last path segment, without query or fragment. A segment that is empty, a dot
  // or two dots gives an empty name. So does one carrying an encoded slash, backslash, quote,
  // double quote, space or non-ASCII letter.
  for (const auto& [zip, name] : cases) EXPECT_EQ(veskPackageName(zip), QString::fromLatin1(name)) << zip;
}

TEST(SelfUpdateScripts, PowerShellScriptIsWrittenExactly) {
  // The paths contain an apostrophe to check that the PowerShell single-quoted strings double it.
  const QString text = veskApplyScript(R"(C:\Users\O'Neil\AppData\Local\Temp\vesk_updates\motors-491800.zip)",
                                       R"(C:\Users\O'Neil\AppData\Local\Temp\vesk_updates\unpacked_motors)",
                                       R"(C:\Program Files\Motors)", R"(C:\Program Files\Motors\carvane.exe)", 4242,
                                       true);
  // In order, the script waits up to 120 seconds for the process id, pauses, and unpacks into the
  // work folder. It then copies the first folder found there over the program folder, treating
  // robocopy exit codes of 8 and above as failure, and removes the work folder and the package.
  // Any error is appended to a log next to the package, and only then is the program started
  // again.
  const QString expected = QString::fromUtf8(
      "$zip = 'C:\\Users\\O''Neil\\AppData\\Local\\Temp\\vesk_updates\\motors-491800.zip'; "
      "$work = 'C:\\Users\\O''Neil\\AppData\\Local\\Temp\\vesk_updates\\unpacked_motors'; "
      "$dest = 'C:\\Program Files\\Motors'; $exe = 'C:\\Program Files\\Motors\\carvane.exe'\r\n"
      "Wait-Process -Id 4242 -Timeout 120 -ErrorAction SilentlyContinue\r\n"
      "Start-Sleep -Milliseconds 700\r\n"
      "try {\r\n"
      "  if (Test-Path -LiteralPath $work) { Remove-Item -LiteralPath $work -Recurse -Force }\r\n"
      "  Expand-Archive -LiteralPath $zip -DestinationPath $work -Force -ErrorAction Stop\r\n"
      "  $src = Get-ChildItem -LiteralPath $work -Directory | Select-Object -First 1\r\n"
      "  if (-not $src) { throw \"empty update\" }\r\n"
      "  robocopy $src.FullName $dest /E /R:5 /W:1 /NFL /NDL /NJH /NJS /NP | Out-Null\r\n"
      "  if ($LASTEXITCODE -ge 8) { throw \"copy failed (robocopy $LASTEXITCODE)\" }\r\n"
      "  Remove-Item -LiteralPath $work -Recurse -Force; Remove-Item -LiteralPath $zip -Force\r\n"
      "} catch { Add-Content -LiteralPath ($zip + \".log\") -Value (\"\" + (Get-Date) + \" \" + $_) }\r\n"
      "Start-Process -FilePath $exe\r\n");
  EXPECT_EQ(text, expected);
  // Without the restart flag the script ends at the catch line. Counting bare LF gives the same 12
  // as CR LF, so no line ends with LF alone.
  const QString noRestart = veskApplyScript("z", "w", "d", "e", 1, false);
  EXPECT_FALSE(noRestart.contains("Start-Process"));
  EXPECT_TRUE(noRestart.endsWith("$_) }\r\n"));
  EXPECT_EQ(noRestart.count("\r\n"), 12);
  EXPECT_EQ(noRestart.count('\n'), 12) << "every line ends with CR LF";
}

TEST(SelfUpdateScripts, ShellQuotingSurvivesTheShell) {
#ifdef _WIN32
  GTEST_SKIP() << "reads the POSIX script; Windows starts the PowerShell one (its text is checked on every build)";
#endif
  const char* texts[] = {"/tmp/plain", "/tmp/it's here", "/tmp/$HOME `id` \"q\"", "/tmp/a\\b; rm -rf x", "''", ""};
  for (const char* text : texts) {
    QProcess sh;
    // Each text is quoted, run through a real shell and printed back, which must give it
    // unchanged. The texts cover quotes, dollar signs, backticks, a backslash, a semicolon and the
    // empty string.
    sh.start("/bin/sh", {"-c", "printf %s " + veskShellQuoted(QString::fromUtf8(text))});
    ASSERT_TRUE(sh.waitForFinished());
    EXPECT_EQ(sh.readAllStandardOutput(), QByteArray(text)) << text;
  }
  EXPECT_EQ(veskPowerShellQuoted("O'Neil's"), QStringLiteral("'O''Neil''s'"));
  const QString sh = veskApplyScriptPosix("/t/it's.zip", "/t/w", "/opt/m", "/opt/m/carvane", 77, false);
  // Inside a POSIX single-quoted string, a quote is written as close quote, escaped quote, reopen
  // quote.
  EXPECT_TRUE(sh.contains("zip='/t/it'\\''s.zip'")) << sh.toStdString();
  // The POSIX script checks the program's pid with kill -0. The string setsid appears only when a
  // restart is asked for.
  EXPECT_TRUE(sh.contains("kill -0 77 ")) << sh.toStdString();
  EXPECT_FALSE(sh.contains("setsid"));
  EXPECT_TRUE(veskApplyScriptPosix("z", "w", "d", "e", 77, true).contains("setsid"));
}

TEST_F(SelfUpdate, PackagesAreCheckedForSizeDigestAndSignature) {
  QByteArray changed = kPackage;
  // Flipping the low bit of one byte changes the content but not the length, so only the digest
  // and signature checks can catch it.
  changed[5] = changed[5] ^ 1;
  QByteArray otherSig = kPackageSig;
  otherSig[0] = otherSig[0] ^ 1;
  struct Case {
    const char* what;
    QByteArray bytes;
    std::int64_t size;
    QString sha;
    QByteArray sig;
    bool ok;
  };
  // A size of 0 skips the length check. A digest recomputed for changed bytes still fails on the
  // signature. A missing signature or a missing digest is refused outright.
  const Case cases[] = {
      {"as signed", kPackage, kPackage.size(), kPackageSha, kPackageSig, true},
      {"no size given", kPackage, 0, kPackageSha, kPackageSig, true},
      {"one byte changed", changed, kPackage.size(), kPackageSha, kPackageSig, false},
      {"one byte changed, digest to match", changed, kPackage.size(),
       QString::fromLatin1(QCryptographicHash::hash(changed, QCryptographicHash::Sha256).toHex()), kPackageSig, false},
      {"wrong signature", kPackage, kPackage.size(), kPackageSha, otherSig, false},
      {"wrong size", kPackage, kPackage.size() + 1, kPackageSha, kPackageSig, false},
      {"unsigned", kPackage, kPackage.size(), kPackageSha, {}, false},
      {"no digest", kPackage, kPackage.size(), {}, kPackageSig, false},
  };
  for (const Case& c : cases) {
    VeskPackage p{put("motors-1.zip", c.bytes), kBuild + 1, c.size, c.sha, c.sig};
    // An empty string means the package passed; any other text is the reason it did not.
    EXPECT_EQ(veskVerifyPackage(p).isEmpty(), c.ok) << c.what << ": " << veskVerifyPackage(p).toStdString();
  }
  // The publisher's built-in key is not the test key.
  setVeskUpdatePublicKeyForTests({});
  EXPECT_FALSE(veskVerifyPackage({put("motors-1.zip", kPackage), kBuild + 1, 0, kPackageSha, kPackageSig}).isEmpty());
}

TEST_F(SelfUpdate, DownloadStreamsToAPartFileAndKeepsOnlyAVerifiedPackage) {
  FamilyStandIn host;
  ASSERT_TRUE(host.listening());
  // motors-3 answers with one byte more than the signed package, and motors-4 answers with an
  // error status.
  host.answer("/static/updates/motors-2.zip", 200, kPackage);
  host.answer("/static/updates/motors-3.zip", 200, kPackage + "x");
  host.answer("/static/updates/motors-4.zip", 503, "busy");
  const QString base = QString::fromLatin1(host.base()) + "/static/updates/";

  QList<double> progress;
  Result ok = download(offer(base + "motors-2.zip"), &progress);
  EXPECT_TRUE(ok.error.isEmpty()) << ok.error.toStdString();
  // The finished file takes the package name from the address, no .part file is left behind, and
  // the last progress value is exactly 1.
  EXPECT_EQ(ok.path, dir() + "/motors-2.zip");
  EXPECT_FALSE(QFile::exists(ok.path + ".part"));
  ASSERT_FALSE(progress.isEmpty());
  EXPECT_DOUBLE_EQ(progress.back(), 1.0);

  // Longer than announced: refused, the finished name never appears.
  Result longer = download(offer(base + "motors-3.zip"));
  EXPECT_EQ(longer.error, "incomplete download");
  EXPECT_FALSE(QFile::exists(dir() + "/motors-3.zip"));
  // Size unknown, bytes not the signed ones: downloaded, then refused and deleted.
  Result tampered = download(offer(base + "motors-3.zip", 0));
  EXPECT_TRUE(tampered.error.startsWith("verification failed")) << tampered.error.toStdString();
  EXPECT_TRUE(tampered.path.isEmpty());
  EXPECT_FALSE(QFile::exists(dir() + "/motors-3.zip"));

  EXPECT_EQ(download(offer(base + "motors-4.zip")).error, "HTTP 503");
  // A path the host was never told to answer gives 404. A name that is not plain is refused with
  // its own message.
  EXPECT_EQ(download(offer(base + "motors-5.zip")).error, "HTTP 404");
  EXPECT_EQ(download(offer(base + "it%27s.zip")).error, "not a plain package name");
}

TEST_F(SelfUpdate, AnExistingCompletePackageIsReusedWithoutARequestAndOldOnesAreCleared) {
  FamilyStandIn host;
  ASSERT_TRUE(host.listening());
  const QString zip = QString::fromLatin1(host.base()) + "/static/updates/motors-9.zip";
  // A complete copy of the offered package is already in the folder, next to an older package of
  // this app, its log, two scripts and another app's package.
  put("motors-9.zip", kPackage);
  put("motors-8.zip", "old");
  put("motors-8.zip.log", "old");
  put("motors_apply.ps1", "script");
  put("motors-x.ps1", "script");
  put("notes-1.zip", "another app");

  Result r = download(offer(zip));
  EXPECT_EQ(r.path, dir() + "/motors-9.zip");
  // No request reached the host, so the kept copy was used. Only the older motors package and its
  // log were removed; the scripts and the other app's package remain.
  EXPECT_EQ(host.seen().size(), 0);
  QStringList left = QDir(dir()).entryList(QDir::Files);
  left.sort();
  EXPECT_EQ(left, (QStringList{"motors-9.zip", "motors-x.ps1", "motors_apply.ps1", "notes-1.zip"}));

  // A kept copy of the wrong length is fetched again; one that fails the checks is deleted.
  put("motors-9.zip", kPackage + "more");
  host.answer("/static/updates/motors-9.zip", 200, kPackage);
  EXPECT_TRUE(download(offer(zip)).error.isEmpty());
  // The copy of the wrong length led to exactly one request for the package.
  EXPECT_EQ(host.count("/static/updates/motors-9.zip"), 1);
  QByteArray changed = kPackage;
  changed[0] = 'X';
  put("motors-9.zip", changed);
  EXPECT_TRUE(download(offer(zip)).error.startsWith("verification failed"));
  EXPECT_FALSE(QFile::exists(dir() + "/motors-9.zip"));
}

TEST_F(SelfUpdate, ApplyStartsTheScriptOnlyForAVerifiedPackageInTheUpdateFolder) {
#ifdef _WIN32
  GTEST_SKIP() << "reads the POSIX script; Windows starts the PowerShell one (its text is checked on every build)";
#endif
  const VeskPackage good{put("motors-9.zip", kPackage), kBuild + 28, kPackage.size(), kPackageSha, kPackageSig};
  QString error;
  // true asks for a restart. The apply records quit code 0 and stores the build as tried.
  ASSERT_TRUE(veskApplyPackage(good, true, &error)) << error.toStdString();
  EXPECT_EQ(quits_, std::vector<int>{0});
  EXPECT_EQ(prefs_.getInt(kUpdateTriedKey), kBuild + 28);
  const QString text = script();
  EXPECT_TRUE(text.contains("zip=" + veskShellQuoted(good.path)));
  EXPECT_TRUE(text.contains("dest=" + veskShellQuoted(tmp_.path() + "/program")));
  EXPECT_TRUE(text.contains("work=" + veskShellQuoted(dir() + "/unpacked_motors")));

  prefs_.remove(kUpdateTriedKey);
  QByteArray changed = kPackage;
  changed[3] = '!';
  const VeskPackage bad{put("motors-10.zip", changed), kBuild + 29, kPackage.size(), kPackageSha, kPackageSig};
  EXPECT_FALSE(veskApplyPackage(bad, true, &error));
  EXPECT_TRUE(error.startsWith("verification failed")) << error.toStdString();
  // A package that fails verification is deleted, no script is written for it, and the tried key
  // stays unset.
  EXPECT_FALSE(QFile::exists(bad.path));
  EXPECT_FALSE(script().contains("motors-10.zip")) << "no script written for it";
  EXPECT_FALSE(prefs_.getInt(kUpdateTriedKey));

  // A signed package somewhere else is not ours to apply.
  QFile outside(tmp_.path() + "/motors-9.zip");
  ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
  outside.write(kPackage);
  outside.close();
  // The file is signed and intact but lies outside the update folder, so it is refused and quit is
  // not called a second time.
  EXPECT_FALSE(veskApplyPackage({outside.fileName(), kBuild + 28, 0, kPackageSha, kPackageSig}, false));
  EXPECT_EQ(quits_.size(), 1u);
}

TEST_F(SelfUpdate, NothingIsStartedForAProgramFolderThatCannotBeWritten) {
  VeskProgram program = program_;
  program.dest = tmp_.path() + "/gone";  // as unwritable to the script as a system folder
  setVeskProgramForTests(program);
  // The check fails for a folder that does not exist. Apply then stops before writing a script,
  // calling quit or storing the tried build.
  EXPECT_FALSE(veskProgramFolderWritable());
  const VeskPackage package{put("motors-9.zip", kPackage), kBuild + 28, 0, kPackageSha, kPackageSig};
  QString error;
  EXPECT_FALSE(veskApplyPackage(package, true, &error));
  EXPECT_EQ(error, "the program folder cannot be written");
  EXPECT_TRUE(quits_.empty());
  EXPECT_FALSE(QFile::exists(dir() + "/motors_apply.sh"));
  EXPECT_FALSE(prefs_.getInt(kUpdateTriedKey));
}

TEST_F(SelfUpdate, TheCloseHookAppliesTheArmedPackageOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "reads the POSIX script; Windows starts the PowerShell one (its text is checked on every build)";
#endif
  // Running the hook with nothing armed writes no script.
  runVeskExitHook();
  EXPECT_FALSE(QFile::exists(dir() + "/motors_apply.sh")) << "nothing armed";
  const VeskPackage first{put("motors-8.zip", kPackage), kBuild + 20, 0, kPackageSha, kPackageSig};
  const VeskPackage second{put("motors-9.zip", kPackage), kBuild + 28, 0, kPackageSha, kPackageSig};
  veskInstallOnExit(first);
  // Arming twice keeps only the later package. The hook applies it without the restart line and
  // without calling quit, then disarms.
  veskInstallOnExit(second);
  EXPECT_TRUE(veskExitHookArmed());
  runVeskExitHook();
  EXPECT_TRUE(script().contains("motors-9.zip"));
  EXPECT_FALSE(script().contains("setsid")) << "the user closed the window: no restart";
  EXPECT_EQ(prefs_.getInt(kUpdateTriedKey), kBuild + 28);
  EXPECT_TRUE(quits_.empty());
  EXPECT_FALSE(veskExitHookArmed());

  // A failing apply is ignored: the window still closes.
  QFile::remove(second.path);
  veskInstallOnExit(second);
  runVeskExitHook();
  // The hook disarms even when the apply fails because the package file was removed.
  EXPECT_FALSE(veskExitHookArmed());
}

TEST_F(SelfUpdate, ClosingTheWindowAppliesTheArmedPackageOnlyWhenTheCloseIsAllowed) {
#ifdef _WIN32
  GTEST_SKIP() << "reads the POSIX script; Windows starts the PowerShell one (its text is checked on every build)";
#endif
  const VeskPackage package{put("motors-9.zip", kPackage), kBuild + 28, 0, kPackageSha, kPackageSig};
  MainWindow window(std::make_unique<MemoryPreferences>());
  bool allow = false;
  window.setCloseCheck([&] { return allow; });
  window.show();
  veskInstallOnExit(package);
  // The close check refuses, so the window stays open and the package stays armed. Once the check
  // allows it, close applies the package and disarms.
  window.close();
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(veskExitHookArmed()) << "the window stayed: nothing applied";
  EXPECT_FALSE(QFile::exists(dir() + "/motors_apply.sh"));
  allow = true;
  window.close();
  EXPECT_FALSE(veskExitHookArmed());
  EXPECT_TRUE(script().contains("motors-9.zip"));
  EXPECT_TRUE(quits_.empty()) << "the window's own close ends the program";
}

TEST_F(SelfUpdate, RestartingNowAsksTheWindowsCloseQuestionFirst) {
#ifdef _WIN32
  GTEST_SKIP() << "reads the POSIX script; Windows starts the PowerShell one (its text is checked on every build)";
#endif
  // The stand-in program, but asked the way the real one is: through the main window.
  setVeskProgramForTests(std::nullopt);
  VeskProgram program = program_;
  // Clearing the test program first makes veskProgram() return the default one, and its mayEnd is
  // taken from there. The other fields, including the recording quit, stay the test's.
  program.mayEnd = veskProgram().mayEnd;
  setVeskProgramForTests(program);
  const VeskPackage package{put("motors-9.zip", kPackage), kBuild + 28, 0, kPackageSha, kPackageSig};
  MainWindow window(std::make_unique<MemoryPreferences>());
  bool allow = false;  // as after a failed save whose question was answered Cancel
  window.setCloseCheck([&] { return allow; });
  window.show();
  veskInstallOnExit(package);

  // While the window refuses to close, apply fails before writing a script, calling quit or
  // storing the tried build, and the exit hook stays armed.
  EXPECT_FALSE(veskApplyPackage(package, true));
  EXPECT_TRUE(quits_.empty());
  EXPECT_FALSE(QFile::exists(dir() + "/motors_apply.sh")) << "nothing started while the window stays";
  EXPECT_FALSE(prefs_.getInt(kUpdateTriedKey));
  EXPECT_TRUE(veskExitHookArmed()) << "the update still waits for the close";

  allow = true;
  EXPECT_TRUE(veskApplyPackage(package, true));
  EXPECT_EQ(quits_, std::vector<int>{0});
  EXPECT_TRUE(script().contains("setsid"));
}

TEST_F(SelfUpdate, APackageLeftReadyIsAppliedAtStartOnlyWhenNewerPresentUntriedAndIntact) {
#ifdef _WIN32
  GTEST_SKIP() << "reads the POSIX script; Windows starts the PowerShell one (its text is checked on every build)";
#endif
  QWidget window;
  window.resize(600, 400);
  window.show();
  // Stores the package as ready-to-apply JSON under kUpdateReadyKey, as an earlier run would have
  // left it.
  auto ready = [&](std::int64_t build, const QString& path) {
    VeskPackage p{path, build, kPackage.size(), kPackageSha, kPackageSig};
    prefs_.setString(kUpdateReadyKey, QJsonDocument(p.toJson()).toJson().toStdString());
  };
  const QString pkg = put("motors-9.zip", kPackage);

  ready(kBuild, pkg);
  EXPECT_FALSE(veskPendingUpdate(&window, &prefs_)) << "not newer";
  // A package that is not newer is not applied, and its ready entry is dropped. A missing file is
  // handled the same way below.
  EXPECT_FALSE(prefs_.getString(kUpdateReadyKey));

  ready(kBuild + 28, dir() + "/motors-gone.zip");
  EXPECT_FALSE(veskPendingUpdate(&window, &prefs_)) << "file missing";
  EXPECT_FALSE(prefs_.getString(kUpdateReadyKey));

  prefs_.setString(kUpdateReadyKey, "{not json");
  // Text that does not parse as JSON is refused.
  EXPECT_FALSE(veskPendingUpdate(&window, &prefs_));

  ready(kBuild + 28, pkg);
  prefs_.setInt(kUpdateTriedKey, kBuild + 28);
  EXPECT_FALSE(veskPendingUpdate(&window, &prefs_)) << "already tried";
  // A build that was already tried is not applied at start.
  EXPECT_TRUE(prefs_.getString(kUpdateReadyKey)) << "kept for the normal check";

  prefs_.setInt(kUpdateTriedKey, kBuild + 1);
  // Once the tried build is older, a newer, intact package is announced in a message bar and
  // applied after a pause. Quit is therefore recorded only later, within 4 seconds, along with the
  // restart script and the tried build.
  ASSERT_TRUE(veskPendingUpdate(&window, &prefs_));
  ASSERT_TRUE(MessageBar::current(&window));
  EXPECT_EQ(MessageBar::current(&window)->text(), QStringLiteral("Updating to the new version…"));
  EXPECT_TRUE(quits_.empty()) << "a pause first";
  ASSERT_TRUE(waitUntil([&] { return !quits_.empty(); }, 4000));
  EXPECT_TRUE(script().contains("setsid")) << "restarted after the update";
  EXPECT_EQ(prefs_.getInt(kUpdateTriedKey), kBuild + 28);

  // Tampered while waiting for the next start: dropped, never announced.
  QByteArray changed = kPackage;
  changed[0] = 'Q';
  const QString bad = put("motors-9.zip", changed);
  ready(kBuild + 28, bad);
  // Tried is reset so that only the changed bytes can stop the apply. The file is deleted and the
  // entry removed.
  prefs_.setInt(kUpdateTriedKey, 0);
  EXPECT_FALSE(veskPendingUpdate(&window, &prefs_));
  EXPECT_FALSE(QFile::exists(bad));
  EXPECT_FALSE(prefs_.getString(kUpdateReadyKey));
}

TEST_F(SelfUpdate, UpdateButtonIgnoresOtherAppsAndReportsAFailedDownload) {
  QWidget window;
  window.resize(600, 400);
  window.show();
  VeskUpdate other = offer("https://h/static/updates/notes-2.zip");
  other.app.id = "notes";
  std::optional<bool> result;
  // An update for another app id fires the callback at once with false, before any dialog or
  // request.
  runVeskUpdate(&window, other, [&](bool ok) { result = ok; });
  ASSERT_TRUE(result);
  EXPECT_FALSE(*result);

  FamilyStandIn host;
  ASSERT_TRUE(host.listening());
  // The host holds the request, so the dialog can be inspected while the download is still
  // running.
  host.hold();
  result.reset();
  runVeskUpdate(&window, offer(QString::fromLatin1(host.base()) + "/static/updates/motors-9.zip"),
                [&](bool ok) { result = ok; });
  auto* dialog = window.findChild<QDialog*>("update-dialog");
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->isModal());
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("🚗 Motors"));
  EXPECT_EQ(dialog->findChild<QLabel*>("update-dialog-text")->text(), QStringLiteral("Downloading…"));
  // A maximum of 0 makes QProgressBar show a busy indicator until a progress fraction arrives.
  EXPECT_EQ(dialog->findChild<QProgressBar*>("update-dialog-bar")->maximum(), 0) << "indeterminate at first";
  dialog->reject();
  // Rejecting the dialog does not close it.
  EXPECT_TRUE(dialog->isVisible()) << "only the download's end closes it";
  host.release();
  // After release the download ends without a package. The callback gets false, a message bar
  // reports the failure, and quit is never called.
  ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
  EXPECT_FALSE(*result);
  ASSERT_TRUE(MessageBar::current(&window));
  EXPECT_EQ(MessageBar::current(&window)->text(),
            QStringLiteral("Could not download — check your internet connection."));
  EXPECT_TRUE(quits_.empty());
}

}  // namespace
}  // namespace motors
