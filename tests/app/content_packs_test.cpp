/*
 * Tests how content files are chosen, where they are written, and how a refresh run downloads
 * them. veskContentToFetch picks names from a manifest by version, min_build and the versions
 * already saved; veskContentTarget maps a name into the content folder or refuses it.
 * ContentRefreshTest points the refresh at a local test server through MOTORS_WEB_BASE, fixes the
 * family clock and preferences, and resets the content module before and after each test. A
 * refresh stores only files whose size, encoding and JSON check out, records their versions under
 * "vesk.content.versions", and signals a change once per run; later calls in the same run share
 * its result.
 */
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/family/content_packs.h"
#include "app/family/family_context.h"
#include "core/prefs/memory_preferences.h"
#include "family_stand_in.h"

namespace motors {
namespace {

using test::FamilyStandIn;
using test::waitUntil;

// The build number of this binary; every case states its versions relative to it.
const std::int64_t kBuild = veskAppBuild();

// Text that is not a JSON object yields an empty object.
QJsonObject manifestOf(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }

// One manifest entry as compact JSON; min_build is added only when given.
QByteArray entry(std::int64_t v, qint64 bytes, const QString& path, std::optional<std::int64_t> minBuild = {}) {
  QJsonObject e{{"v", qint64(v)}, {"bytes", bytes}, {"path", path}};
  if (minBuild) e.insert("min_build", qint64(*minBuild));
  return QJsonDocument(e).toJson(QJsonDocument::Compact);
}

// A file is fetched only when its version is above the build, any min_build is at most the build,
// and the saved copy of the same name is older. kBuild + 5 against a saved kBuild + 4 is fetched;
// against a saved kBuild + 5 it is not.
TEST(ContentChoice, TakesFilesNewerThanTheBuildAndTheSavedCopyThatThisBuildMayUse) {
  struct Case {
    const char* what;
    QByteArray entryJson;
    std::map<QString, std::int64_t> saved;
    bool fetched;
  };
  const auto e = [](std::int64_t v, std::optional<std::int64_t> minBuild = {}) {
    return entry(v, 2, "f.json", minBuild);
  };
  const Case cases[] = {
      {"version equal to the build", e(kBuild), {}, false},
      {"version one above the build", e(kBuild + 1), {}, true},
      {"version below the build", e(kBuild - 10), {}, false},
      {"no version at all", R"({"bytes":2,"path":"f.json"})", {}, false},
      {"min_build above the build", e(kBuild + 50, kBuild + 1), {}, false},
      {"min_build equal to the build", e(kBuild + 50, kBuild), {}, true},
      {"saved copy as new", e(kBuild + 5), {{"f.json", kBuild + 5}}, false},
      {"saved copy older", e(kBuild + 5), {{"f.json", kBuild + 4}}, true},
      {"saved copy of another name", e(kBuild + 5), {{"g.json", kBuild + 9}}, true},
      {"entry not an object", "17", {}, false},
  };
  for (const Case& c : cases) {
    // Every case sits in the manifest under the one name f.json.
    const QJsonObject manifest = manifestOf(R"({"files":{"f.json":)" + c.entryJson + "}}");
    EXPECT_EQ(veskContentToFetch(manifest, c.saved), c.fetched ? QStringList{"f.json"} : QStringList{}) << c.what;
  }
  // A files member that is not an object, or none at all, yields nothing.
  EXPECT_TRUE(veskContentToFetch(manifestOf(R"({"files":[1,2]})"), {}).isEmpty());
  EXPECT_TRUE(veskContentToFetch(manifestOf(R"({"other":{}})"), {}).isEmpty());
}

// Accepted names are relative, use single forward slashes, have no dot segments, no drive letter,
// no backslash and no trailing slash; "sub/../prices.json" is refused although it would stay
// inside.
TEST(ContentNames, OnlyNamesThatStayInsideTheFolderAreWritten) {
  QTemporaryDir dir;
  const QString root = QDir::cleanPath(dir.path());
  const std::pair<const char*, const char*> cases[] = {
      {"prices.json", "prices.json"},
      {"sub/deeper/prices.json", "sub/deeper/prices.json"},
      {"..", nullptr},
      {"../escape.json", nullptr},
      {"sub/../../escape.json", nullptr},
      {"sub/../prices.json", nullptr},
      {"/etc/passwd", nullptr},
      {"C:/Windows/x.json", nullptr},
      {"C:x.json", nullptr},
      {"sub\\x.json", nullptr},
      {"sub//x.json", nullptr},
      {"sub/", nullptr},
      {"./x.json", nullptr},
      {"", nullptr},
  };
  for (const auto& [name, inside] : cases) {
    const auto target = veskContentTarget(root, QString::fromUtf8(name));
    // An accepted name maps to the folder root, a slash and the name unchanged.
    if (inside) EXPECT_EQ(target, root + "/" + inside) << name;
    else EXPECT_FALSE(target) << name;
  }
}

class ContentRefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(web.listening());
    ASSERT_TRUE(dir.isValid());
    // The refresh asks the local server through this base address.
    qputenv("MOTORS_WEB_BASE", web.base());
    setFamilyPreferences(sharedPrefs);
    // A fixed clock makes the manifest's time parameter known in advance.
    setFamilyClock([] { return std::int64_t(1'780'000'000'000); });
    setVeskContentDirForTests(dir.path() + "/vesk_content");
    // Clears what an earlier run left, so each test starts a new run.
    resetVeskContentForTests();
  }
  void TearDown() override {
    resetVeskContentForTests();
    setVeskContentDirForTests({});
    setFamilyClock({});
    setFamilyPreferences(nullptr);
    qputenv("MOTORS_WEB_BASE", "http://127.0.0.1:9");  // the closed port the test main sets
  }

  // -1 marks no answer yet, since 0 files stored is a valid result; the wait fails the test if the
  // callback never runs.
  int refresh() {
    int result = -1;
    refreshVeskContent([&](int stored) { result = stored; });
    EXPECT_TRUE(waitUntil([&] { return result >= 0; }));
    return result;
  }
  QByteArray stored(const QString& name) const {
    QFile file(dir.path() + "/vesk_content/" + name);
    // "<missing>" stands out from any real content, including an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  QJsonObject savedVersions() const {
    // An unset or unreadable entry gives an empty object.
    return QJsonDocument::fromJson(QByteArray::fromStdString(prefs.getString("vesk.content.versions").value_or("")))
        .object();
  }
  void serveFile(const QByteArray& path, const QByteArray& bytes) {
    web.answer("/static/app-content/motors/" + path, 200, bytes);
  }

  FamilyStandIn web;
  QTemporaryDir dir;
  std::shared_ptr<MemoryPreferences> sharedPrefs = std::make_shared<MemoryPreferences>();
  // The same preferences the family module was given, so the test reads what the refresh saved.
  MemoryPreferences& prefs = *sharedPrefs;
};

TEST_F(ContentRefreshTest, StoresCheckedFilesWithTheirVersionsOncePerRun) {
  const QByteArray good = R"({"rates":[1,2,3]})";
  const QByteArray deep = "[\"नमस्ते\"]";
  const QByteArray scalar = "42";
  const QByteArray v1 = QByteArray::number(kBuild + 1), v7 = QByteArray::number(kBuild + 7);
  // Nine entries: three good ones, then one whose declared size is one byte too many, one whose
  // bytes are not UTF-8, one whose JSON has a trailing comma, one the server does not serve, one
  // whose name leaves the folder and one no newer than the build.
  const QByteArray manifest = "{\"files\":{"
      "\"good.json\":" + entry(kBuild + 1, good.size(), "files/good.json") + ","
      "\"sub/deep.json\":" + entry(kBuild + 7, deep.size(), "files/deep.json") + ","
      "\"scalar.json\":" + entry(kBuild + 2, scalar.size(), "files/scalar.json") + ","
      "\"short.json\":" + entry(kBuild + 3, good.size() + 1, "files/good.json") + ","
      "\"latin1.json\":" + entry(kBuild + 3, 9, "files/latin1.json") + ","
      "\"broken.json\":" + entry(kBuild + 3, 8, "files/broken.json") + ","
      "\"missing.json\":" + entry(kBuild + 3, 2, "files/missing.json") + ","
      "\"../evil.json\":" + entry(kBuild + 3, good.size(), "files/good.json") + ","
      "\"old.json\":" + entry(kBuild, good.size(), "files/good.json") + "}}";
  web.answer("/static/app-content/motors/manifest.json", 200, manifest);
  serveFile("files/good.json", good);
  serveFile("files/deep.json", deep);
  serveFile("files/scalar.json", scalar);
  serveFile("files/latin1.json", "[\"caf\xE9\"]");
  serveFile("files/broken.json", "{\"a\":1,}");
  QSignalSpy bumped(&veskContentVersion(), &VeskContentVersion::changed);

  // Only good.json, sub/deep.json and the bare number in scalar.json pass every check.
  EXPECT_EQ(refresh(), 3);
  EXPECT_EQ(stored("good.json"), good);
  EXPECT_EQ(stored("sub/deep.json"), deep);  // the sub-folder was made
  EXPECT_EQ(stored("scalar.json"), scalar);
  for (const char* refused : {"short.json", "latin1.json", "broken.json", "missing.json", "old.json"})
    EXPECT_EQ(stored(refused), "<missing>") << refused;
  EXPECT_FALSE(QFile::exists(dir.path() + "/evil.json"));
  // No .part file may be left, whether the file was kept or refused.
  EXPECT_EQ(QDir(dir.path() + "/vesk_content").entryList(QStringList{"*.part"}, QDir::Files), QStringList{});
  EXPECT_EQ(savedVersions(), (QJsonObject{{"good.json", qint64(kBuild + 1)},
                                          {"sub/deep.json", qint64(kBuild + 7)},
                                          {"scalar.json", qint64(kBuild + 2)}}));
  // One change signal for the whole run, not one per file.
  EXPECT_EQ(bumped.count(), 1);
  // The manifest is asked for with the time in minutes; the one-byte-long file is fetched but
  // refused, the file with the escaping name and the one made before this build never are.
  const auto& seen = web.seen();
  ASSERT_FALSE(seen.isEmpty());
  // 1,780,000,000,000 / 60,000 is 29,666,666 after integer division.
  EXPECT_EQ(seen.first().target, "/static/app-content/motors/manifest.json?t=" +
                                     QByteArray::number(1'780'000'000'000 / 60000));
  // Files are fetched one at a time in the manifest's own order (not sorted by name).
  QList<QByteArray> files;
  // Strips the common prefix so only the file paths are compared.
  for (const auto& s : seen.mid(1)) files << s.path.mid(QByteArray("/static/app-content/motors/").size());
  EXPECT_EQ(files, (QList<QByteArray>{"files/good.json", "files/deep.json", "files/scalar.json", "files/good.json",
                                      "files/latin1.json", "files/broken.json", "files/missing.json"}));

  // A second call in the same run joins the first: nothing more is asked.
  const auto asked = web.seen().size();
  EXPECT_EQ(refresh(), 3);
  EXPECT_EQ(web.seen().size(), asked);
  EXPECT_EQ(bumped.count(), 1);
}

TEST_F(ContentRefreshTest, AFailedNewerCopyLeavesThePreviousFileAndVersion) {
  const QByteArray old = R"({"old":true})";
  // A copy and its version are set up as a previous run would have left them.
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/vesk_content"));
  QFile file(dir.path() + "/vesk_content/rates.json");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(old);
  file.close();
  const QByteArray saved = "{\"rates.json\":" + QByteArray::number(kBuild + 1) + "}";
  prefs.setString("vesk.content.versions", saved.toStdString());
  const QByteArray fresh = R"({"old":false})";
  web.answer("/static/app-content/motors/manifest.json", 200,
             "{\"files\":{\"rates.json\":" + entry(kBuild + 2, fresh.size() - 1, "rates.json") + "}}");
  serveFile("rates.json", fresh);
  QSignalSpy bumped(&veskContentVersion(), &VeskContentVersion::changed);

  EXPECT_EQ(refresh(), 0);
  EXPECT_EQ(stored("rates.json"), old);
  // The saved versions stay exactly as they were.
  EXPECT_EQ(prefs.getString("vesk.content.versions"), saved.toStdString());
  EXPECT_EQ(bumped.count(), 0);

  // The next run takes the right size and replaces the copy.
  resetVeskContentForTests();
  web.answer("/static/app-content/motors/manifest.json", 200,
             "{\"files\":{\"rates.json\":" + entry(kBuild + 2, fresh.size(), "rates.json") + "}}");
  EXPECT_EQ(refresh(), 1);
  EXPECT_EQ(stored("rates.json"), fresh);
  EXPECT_EQ(savedVersions().value("rates.json").toInteger(), kBuild + 2);
}

TEST_F(ContentRefreshTest, AManifestThatCannotBeReadEndsWithNothing) {
  // A server error, JSON that is not an object and text that is not JSON all yield 0 stored.
  const std::pair<int, QByteArray> answers[] = {{500, "{}"}, {200, "[1,2]"}, {200, "not json"}};
  for (const auto& [status, body] : answers) {
    resetVeskContentForTests();
    web.answer("/static/app-content/motors/manifest.json", status, body);
    EXPECT_EQ(refresh(), 0) << body.constData();
  }
  // Unreadable saved versions count as none.
  resetVeskContentForTests();
  // Unreadable saved versions are treated as none, so a.json is fetched and the saved list is
  // replaced by it alone.
  prefs.setString("vesk.content.versions", "[oops");
  web.answer("/static/app-content/motors/manifest.json", 200,
             "{\"files\":{\"a.json\":" + entry(kBuild + 1, 2, "a.json") + "}}");
  serveFile("a.json", "{}");
  EXPECT_EQ(refresh(), 1);
  EXPECT_EQ(savedVersions(), (QJsonObject{{"a.json", qint64(kBuild + 1)}}));
}

}  // namespace
}  // namespace motors
