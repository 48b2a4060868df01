// Content packs and the help page of the app against the web host process: files stored with
// their versions (and a name that would leave the content folder never written), help topics,
// questions and tickets, and the host's per-client limit on them.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QDialog>

#include "public_host_fixture.h"

#include "app/family/content_packs.h"
#include "app/family/family_context.h"
#include "app/family/help_page.h"
#include "app/widgets/message_bar.h"
#include "core/prefs/memory_preferences.h"

namespace motors {
namespace {

using webhost_e2e::Answer;
using webhost_e2e::Device;
using webhost_e2e::Json;
namespace fs = std::filesystem;

// Polls every 10 ms while processing events. It returns a fresh check of cond, so a condition that
// turns true right at the deadline still counts.
bool waitUntil(const std::function<bool()>& cond, int ms = 15000) {
  QElapsedTimer clock;
  clock.start();
  while (!cond() && clock.elapsed() < ms) QTest::qWait(10);
  return cond();
}

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// before the next line runs.
void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class FamilyHelpE2E : public webhost_e2e::WebhostTest {
 protected:
  void SetUp() override {
    WebhostTest::SetUp();
    ASSERT_TRUE(device.isValid());
    setFamilyPreferences(sharedPrefs);
    resetVeskContentForTests();
    // Points the app's content folder inside the temporary device directory, so stored files can
    // be checked and are removed with it.
    setVeskContentDirForTests(device.path() + "/vesk_content");
  }
  void TearDown() override {
    // The page is destroyed before the content state and the family preferences it was created
    // with are reset.
    page.reset();
    resetVeskContentForTests();
    setVeskContentDirForTests({});
    setFamilyPreferences(nullptr);
    qputenv("MOTORS_WEB_BASE", "http://127.0.0.1:9");  // the closed port the test main sets
    WebhostTest::TearDown();
  }
  void start(const std::vector<std::string>& extra) {
    startServer(extra);
    // port_ is only known once the server has started, so the app's base address is set
    // afterwards.
    qputenv("MOTORS_WEB_BASE", QByteArray("http://127.0.0.1:") + QByteArray::number(port_));
  }
  QByteArray stored(const QString& name) const {
    QFile file(device.path() + "/vesk_content/" + name);
    // "<missing>" marks a file that was never written, distinct from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  QStringList texts(const char* name) const {
    QStringList out;
    for (auto* label : page->findChildren<QLabel*>(name)) out << label->text();
    return out;
  }
  // Types the question, asks, and waits until the page stops asking. It returns the first answer
  // label's text, or an empty string if there is none.
  QString ask(const QString& question) {
    page->findChild<QLineEdit*>("help.question")->setText(question);
    page->ask();
    EXPECT_TRUE(waitUntil([&] { return !page->isAsking(); }));
    return texts("help.chat.answer").value(0);
  }

  QTemporaryDir device;  // the app's side: its content folder
  std::shared_ptr<MemoryPreferences> sharedPrefs = std::make_shared<MemoryPreferences>();
  // Declared after sharedPrefs, so the shared object already exists when this reference is bound
  // to it.
  MemoryPreferences& prefs = *sharedPrefs;
  std::unique_ptr<VeskHelpPage> page;
};

TEST_F(FamilyHelpE2E, ContentFilesAreStoredWithVersionsAndAnEscapingNameIsNeverWritten) {
  const std::int64_t build = veskAppBuild();
  const std::string rates = R"({"labour_rate":450})";
  const std::string models = "[\"Swift\",\"Activa\"]";
  const fs::path content = dir_ / "content";
  writeFile(content / "motors" / "files" / "rates.json", rates);
  writeFile(content / "motors" / "files" / "models.json", models);
  // The manifest gives this file's size as 7, which matches the 7 bytes written, but the content
  // is not complete JSON; the test expects it not to be stored.
  writeFile(content / "motors" / "files" / "bad.json", "{\"cut\":");
  // Lies outside the app's folder and is used below to check that the host refuses paths that
  // climb out of it.
  writeFile(content / "secret.json", "{\"secret\":1}");
  // Of these five entries only rates.json and lists/models.json are expected to be stored.
  // bad.json, the escaping name, and future.json (whose min_build is one above this build) are
  // not, hence the count of 2.
  Json files{
      {"rates.json", {{"path", "files/rates.json"}, {"bytes", rates.size()}, {"v", build + 10}}},
      {"lists/models.json", {{"path", "files/models.json"}, {"bytes", models.size()}, {"v", build + 20}}},
      {"bad.json", {{"path", "files/bad.json"}, {"bytes", 7}, {"v", build + 10}}},
      {"../../escaped.json", {{"path", "files/rates.json"}, {"bytes", rates.size()}, {"v", build + 10}}},
      {"future.json", {{"path", "files/rates.json"}, {"bytes", rates.size()}, {"v", build + 10},
                       {"min_build", build + 1}}},
  };
  writeFile(content / "motors" / "manifest.json", Json{{"files", files}}.dump());
  start({"--content", content.string()});

  // The host itself serves nothing outside an app's folder.
  Device raw(port_);
  EXPECT_EQ(raw.get("/static/app-content/motors/files/rates.json").raw, rates);
  for (const char* outside : {"/static/app-content/motors/../secret.json", "/static/app-content/motors/%2e%2e/secret.json",
                              "/static/app-content/motors/files/nothing.json", "/static/app-content/other/manifest.json"})
    EXPECT_EQ(raw.get(outside).status, 404) << outside;

  int result = -1;
  // The callback receives the number of files stored; -1 means it has not been called yet.
  refreshVeskContent([&](int stored) { result = stored; });
  ASSERT_TRUE(waitUntil([&] { return result >= 0; }));
  EXPECT_EQ(result, 2);
  EXPECT_EQ(stored("rates.json").toStdString(), rates);
  EXPECT_EQ(stored("lists/models.json").toStdString(), models);
  EXPECT_EQ(stored("bad.json"), "<missing>");
  EXPECT_EQ(stored("future.json"), "<missing>");
  // "../../escaped.json" under the content folder would climb above the device directory, so both
  // that folder and the one above it are checked.
  EXPECT_FALSE(fs::exists(fs::path(device.path().toStdString()).parent_path() / "escaped.json"));
  EXPECT_FALSE(fs::exists(fs::path(device.path().toStdString()) / "escaped.json"));
  const QJsonObject versions =
      QJsonDocument::fromJson(QByteArray::fromStdString(*prefs.getString("vesk.content.versions"))).object();
  // Versions are kept only for the two files that were stored.
  EXPECT_EQ(versions, (QJsonObject{{"rates.json", qint64(build + 10)}, {"lists/models.json", qint64(build + 20)}}));

  // The next run finds nothing newer.
  resetVeskContentForTests();
  result = -1;
  refreshVeskContent([&](int stored) { result = stored; });
  ASSERT_TRUE(waitUntil([&] { return result >= 0; }));
  EXPECT_EQ(result, 0);
}

TEST_F(FamilyHelpE2E, TopicsQuestionsAndTicketsWithTheHostsLimit) {
  const Json topics = Json::array({
      {{"id", "stock"}, {"title", "Vehicle stock"}, {"summary", "Cars and bikes you hold."},
       {"tags", {"inventory", "car"}}, {"steps", {"Add the vehicle"}}},
      {{"id", "backup"}, {"title", "Backups"}, {"summary", "Keep a copy of the data."},
       {"tags", {"restore", "copy"}}, {"steps", {"Export a backup file"}}},
  });
  writeFile(dir_ / "help.json", Json{{"topics", topics}}.dump());
  start({"--help-topics", (dir_ / "help.json").string()});

  page = std::make_unique<VeskHelpPage>();
  page->resize(700, 900);
  page->show();
  // Topics arrive asynchronously after the page is shown and are also cached in prefs.
  ASSERT_TRUE(waitUntil([&] { return page->topics().size() == 2; }));
  EXPECT_FALSE(page->isOffline());
  ASSERT_TRUE(prefs.getString("vesk.help.topics"));

  // The answer names the matching topic, without its markers, with it as the source.
  EXPECT_EQ(ask("How do I restore a backup file?"), "This topic may help: Backups. Keep a copy of the data.");
  QStringList chips;
  for (auto* chip : page->findChildren<QAbstractButton*>("help.source")) chips << chip->text();
  EXPECT_EQ(chips, QStringList{"📖 Backups"});
  const QString polite = ask("zzz qqq");
  EXPECT_TRUE(polite.startsWith("Sorry, no help topic")) << polite.toStdString();
  // A question with no matching topic leaves the number of source chips at one.
  EXPECT_TRUE(page->findChildren<QAbstractButton*>("help.source").size() == 1);

  // A ticket.
  page->contactSupport();
  auto* dialog = page->findChild<QDialog*>("help.contactDialog");
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QLineEdit*>("help.contact.contact")->setText("98765 43210");
  dialog->findChild<QPlainTextEdit*>("help.contact.message")->setPlainText("Please call me");
  QTest::mouseClick(dialog->findChild<QPushButton*>("help.contact.send"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] {
    MessageBar* bar = MessageBar::current(page.get());
    return bar && bar->text().startsWith("Thank you");
  }));
  // Ticket number 1, because this is the first ticket on a fresh host.
  EXPECT_EQ(MessageBar::current(page.get())->text(), "Thank you — we will reply on your phone or email. Ticket no. 1");

  // Ten questions and tickets a minute per client: the eleventh is refused, for this client only.
  for (int i = 3; i < 10; ++i) EXPECT_FALSE(ask("car").startsWith("Too many")) << i;
  EXPECT_EQ(ask("car"), "Too many requests — please try again later.");
  Device other(port_);
  // A different client value, which the host counts separately from the page's requests.
  other.client = "10.1.2.3";
  Answer fine = other.post("/api/v1/help/ticket", {{"app", "motors"}, {"contact", "a@b.in"}, {"message", "hi"}});
  EXPECT_EQ(fine.status, 200) << fine.raw;
  // Ticket ids continue across clients: this is the second ticket.
  EXPECT_EQ(fine.body, (Json{{"ok", true}, {"ticket_id", 2}}));
  Answer missing = other.post("/api/v1/help/ticket", {{"app", "motors"}, {"contact", " "}, {"message", "hi"}});
  EXPECT_EQ(missing.status, 400);
  EXPECT_TRUE(missing.body.is_object());
  // The two ticket posts (including the refused 400) plus these eight questions make ten for this
  // client, so the eleventh gets 429 and a Retry-After value.
  for (int i = 0; i < 8; ++i) other.post("/api/v1/help/ask", {{"question", "car"}});
  Answer refused = other.post("/api/v1/help/ask", {{"question", "car"}});
  EXPECT_EQ(refused.status, 429);
  EXPECT_TRUE(refused.body.is_object() && refused.body.contains("error")) << refused.raw;
  EXPECT_FALSE(refused.retryAfter.empty());
}

TEST_F(FamilyHelpE2E, TheSampleDocumentIsServedWithoutAFileAndABadFileStopsTheHost) {
  // No help file is given, so the host serves its built-in sample document.
  start({});
  Device raw(port_);
  Answer help = raw.get("/api/v1/help/app/motors");
  ASSERT_EQ(help.status, 200);
  ASSERT_TRUE(help.body.contains("topics"));
  EXPECT_FALSE(help.body["topics"].empty());
  // The server is stopped before the bad-file run, which uses the same database.
  stopServer();

  writeFile(dir_ / "bad.json", "{\"no_topics\":true}");
  // Port 0 with an invalid help file: the host is expected to exit on its own with a non-zero code
  // and name the problem in its output.
  auto r = webhost_e2e::runToEnd({"--db", db_, "--port", "0", "--help-topics", (dir_ / "bad.json").string()}, "");
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.output.find("not a help document"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace motors
