/*
 * Tests the help page and the functions behind it. veskHelpDecode turns a JSON list, or an object
 * holding a "topics" list, into topics. veskHelpSaved prefers topics kept in the family
 * preferences over the built-in document whenever they decode to at least one topic. veskHelpShown
 * filters topics by search words and puts an opened topic first. VeskHelpPage is driven against
 * FamilyStandIn, a local HTTP server whose answers the tests set and whose requests they count;
 * its base reaches the page through MOTORS_WEB_BASE, and URLs are caught by replacing the URL
 * opener.
 */
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "app/family/family_context.h"
#include "app/family/help_page.h"
#include "app/platform/accessible_names.h"
#include "app/platform/url_launcher.h"
#include "app/widgets/message_bar.h"
#include "core/prefs/memory_preferences.h"
#include "family_stand_in.h"

namespace motors {
namespace {

using test::FamilyStandIn;
using test::waitUntil;

// Collects each topic's "id" in order; a topic without one adds an empty string.
QStringList idsOf(const HelpTopics& topics) {
  QStringList ids;
  for (const QJsonObject& topic : topics) ids << topic.value("id").toString();
  return ids;
}

// Three topics, each missing different fields: t2 has no icon, purpose, flow or tips, and t3 has
// no icon, steps or tags; the search and card tests rely on which words sit in which field.
const QByteArray kTopics = R"([
  {"id":"t1","icon":"🚗","title":"Stock Book","summary":"Cars and bikes","purpose":"Keep stock",
   "steps":["Add the vehicle","Save it"],"flow":["Sold vehicles move on"],"tips":["Search by number"],
   "tags":["Inventory"]},
  {"id":"t2","title":"Payments","summary":"Money in","steps":["Record the payment"],"tags":["cash","upi"]},
  {"id":"t3","title":"Backups","summary":"Keep a copy","purpose":"Safety of the inventory payment records",
   "flow":["written inventory daily"]}
])";

TEST(HelpDocument, ReadsAListOrAnObjectWithTopicsAndSkipsTheRest) {
  // Only array members that are objects become topics; "topics" must itself be a list, other keys
  // are ignored, and empty text or text that is not JSON gives no topics.
  const std::pair<QByteArray, QStringList> cases[] = {
      {R"({"topics":[{"id":"a"},{"id":"b"}]})", {"a", "b"}},
      {R"([{"id":"a"},7,"text",null,[1],{"id":"c"}])", {"a", "c"}},
      {R"({"topics":{"id":"a"}})", {}},
      {R"({"other":[{"id":"a"}]})", {}},
      {R"([])", {}},
      {"not json", {}},
      {"", {}},
  };
  for (const auto& [text, ids] : cases) EXPECT_EQ(idsOf(veskHelpDecode(text)), ids) << text.constData();
}

TEST(HelpDocument, TheBuiltInDocumentHasSevenCompleteTopics) {
  // Every text and list field must be filled, and the set of ids must reach seven, so no id
  // repeats.
  const HelpTopics topics = veskHelpDecode(veskHelpBuiltInDocument());
  ASSERT_EQ(topics.size(), 7);
  QSet<QString> ids;
  for (const QJsonObject& topic : topics) {
    ids << topic.value("id").toString();
    for (const char* text : {"id", "icon", "title", "summary", "purpose"})
      EXPECT_FALSE(topic.value(text).toString().isEmpty()) << text;
    for (const char* list : {"steps", "flow", "tips", "tags"})
      EXPECT_FALSE(topic.value(list).toArray().isEmpty()) << list;
  }
  EXPECT_EQ(ids.size(), 7);
}

TEST(HelpDocument, SavedTopicsWinOverTheBuiltInOnesOnlyWhenUsable) {
  std::shared_ptr<MemoryPreferences> sharedPrefs = std::make_shared<MemoryPreferences>();
  MemoryPreferences& prefs = *sharedPrefs;
  // veskHelpSaved and the page read these preferences; they are set back to null at the end so
  // later tests do not share this store.
  setFamilyPreferences(sharedPrefs);
  const QStringList builtIn = idsOf(veskHelpDecode(veskHelpBuiltInDocument()));
  EXPECT_EQ(idsOf(veskHelpSaved()), builtIn);
  // Each of these decodes to no topics, so the built-in topics are returned instead.
  for (const char* unusable : {"", "[]", "{\"topics\":[]}", "[1,2]", "broken"}) {
    prefs.setString("vesk.help.topics", unusable);
    EXPECT_EQ(idsOf(veskHelpSaved()), builtIn) << unusable;
  }
  prefs.setString("vesk.help.topics", kTopics.toStdString());
  // A usable list replaces the built-in topics entirely and is not merged with them.
  EXPECT_EQ(idsOf(veskHelpSaved()), (QStringList{"t1", "t2", "t3"}));
  setFamilyPreferences(nullptr);
}

TEST(HelpSearch, EveryWordMustBeInTheTitleSummaryPurposeTagsOrSteps) {
  const HelpTopics topics = veskHelpDecode(kTopics);
  const std::pair<const char*, QStringList> cases[] = {
      {"", {"t1", "t2", "t3"}},
      {"   ", {"t1", "t2", "t3"}},
      {"  INVENTORY   payment  ", {"t3"}},  // both words, in lower case, from the purpose
      {"inventory", {"t1", "t3"}},           // a tag, and the purpose
      {"SAVE", {"t1"}},                      // a step
      {"upi", {"t2"}},
      {"sold", {}},                          // the flow is not searched
      {"daily", {}},
      {"search", {}},                        // nor are the tips
      {"stock\tbook", {"t1"}},
      {"pay cars", {}},
  };
  // nullopt means no topic is opened, so the document's order is kept.
  for (const auto& [query, ids] : cases) EXPECT_EQ(idsOf(veskHelpShown(topics, query, std::nullopt)), ids) << query;
}

TEST(HelpSearch, TheOpenedTopicComesFirstAndAnUnknownIdChangesNothing) {
  const HelpTopics topics = veskHelpDecode(kTopics);
  // The opened topic moves to the front and the others keep their order; with a query, filtering
  // comes first and t3 then moves ahead of t1.
  EXPECT_EQ(idsOf(veskHelpShown(topics, "", QString("t3"))), (QStringList{"t3", "t1", "t2"}));
  EXPECT_EQ(idsOf(veskHelpShown(topics, "", QString("nope"))), (QStringList{"t1", "t2", "t3"}));
  EXPECT_EQ(idsOf(veskHelpShown(topics, "inventory", QString("t3"))), (QStringList{"t3", "t1"}));
}

class HelpPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The local server must be listening before its base is passed to the page.
    ASSERT_TRUE(web.listening());
    qputenv("MOTORS_WEB_BASE", web.base());
    setFamilyPreferences(sharedPrefs);
    opened.clear();
    savedOpener = urlOpener();
    // Records each URL instead of opening a browser and reports success, so the help center test
    // can check the address.
    urlOpener() = [this](const QUrl& url) {
      opened << url;
      return true;
    };
  }
  void TearDown() override {
    // The page is destroyed before the opener and preferences it may use are restored.
    page.reset();
    urlOpener() = savedOpener;
    setFamilyPreferences(nullptr);
    qputenv("MOTORS_WEB_BASE", "http://127.0.0.1:9");  // the closed port the test main sets
  }

  // Opens the page and waits for its topic refresh to end.
  VeskHelpPage& open() {
    page = std::make_unique<VeskHelpPage>();
    page->resize(720, 900);
    page->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    // The page fetches topics when shown; the wait ends once the request reaches the server, and
    // the short pause gives the reply time to be applied. Tests that need the cards still wait for
    // them.
    EXPECT_TRUE(waitUntil([&] { return web.count("/api/v1/help/app/motors") > 0; }));
    QTest::qWait(50);
    return *page;
  }
  QStringList cardIds() const {
    QStringList ids;
    for (auto* card : page->findChildren<HelpTopicCard*>()) {
      if (card->parent()) ids << card->topicId();
    }
    return ids;
  }
  // Cards are named "help.topic." followed by the topic id; returns null when no card has that id.
  HelpTopicCard* card(const QString& id) const {
    return page->findChild<HelpTopicCard*>("help.topic." + id);
  }
  QStringList texts(const char* name, QWidget* within = nullptr) const {
    QStringList out;
    // With no widget given, labels are searched across the whole page.
    for (auto* label : (within ? within : page.get())->findChildren<QLabel*>(name)) out << label->text();
    return out;
  }
  QList<QAbstractButton*> sourceChips() const {
    return page->findChildren<QAbstractButton*>("help.source");
  }
  // Sets the text directly; the tests check the cards right after with no wait, so the page reacts
  // to the change at once.
  void type(const char* name, const QString& text) {
    auto* edit = page->findChild<QLineEdit*>(name);
    ASSERT_NE(edit, nullptr) << name;
    edit->setText(text);
  }
  QPushButton* button(const char* name) const { return page->findChild<QPushButton*>(name); }
  // Text of the page's current message bar, or empty when there is none.
  QString message() const {
    MessageBar* bar = MessageBar::current(page.get());
    return bar ? bar->text() : QString();
  }

  FamilyStandIn web;
  std::shared_ptr<MemoryPreferences> sharedPrefs = std::make_shared<MemoryPreferences>();
  // Binds to the object that sharedPrefs owns; it must stay declared after sharedPrefs so that
  // pointer is set first.
  MemoryPreferences& prefs = *sharedPrefs;
  std::unique_ptr<VeskHelpPage> page;
  QList<QUrl> opened;
  UrlOpener savedOpener;
};

TEST_F(HelpPageTest, TopicsFromTheServiceReplaceTheSavedOnesAndAreKept) {
  // An older saved list, so the test can show that the service's answer replaces it.
  prefs.setString("vesk.help.topics", R"([{"id":"old","title":"Old topic"}])");
  // Here the service answers in the object form, with kTopics under "topics".
  web.answer("/api/v1/help/app/motors", 200, "{\"topics\":" + kTopics + "}");
  open();
  ASSERT_TRUE(waitUntil([&] { return cardIds() == QStringList{"t1", "t2", "t3"}; })) << cardIds().join(",").toStdString();
  EXPECT_FALSE(page->isOffline());
  EXPECT_TRUE(page->findChild<QLabel*>("help.offline")->isHidden());
  // The new topics are also written back to the preferences, so they are there the next time the
  // page is offline.
  EXPECT_EQ(idsOf(veskHelpDecode(QByteArray::fromStdString(*prefs.getString("vesk.help.topics")))),
            (QStringList{"t1", "t2", "t3"}));
}

TEST_F(HelpPageTest, NoUsableAnswerKeepsTheSavedTopicsAndShowsTheOfflineLine) {
  // Each answer fails in a different way: an empty list, an empty topics list, a server error
  // carrying good topics, and a page that is not JSON.
  const std::pair<int, QByteArray> answers[] = {{200, "[]"}, {200, R"({"topics":[]})"}, {500, kTopics}, {200, "<html>"}};
  for (const auto& [status, body] : answers) {
    prefs.setString("vesk.help.topics", R"([{"id":"kept","title":"Kept topic"}])");
    web.answer("/api/v1/help/app/motors", status, body);
    const int before = web.count("/api/v1/help/app/motors");
    // A fresh page each round, so each one makes its own request; it replaces the previous round's
    // page.
    page = std::make_unique<VeskHelpPage>();
    page->show();
    ASSERT_TRUE(waitUntil([&] { return page->isOffline(); })) << body.constData();
    EXPECT_GT(web.count("/api/v1/help/app/motors"), before);
    EXPECT_EQ(cardIds(), QStringList{"kept"});
    auto* line = page->findChild<QLabel*>("help.offline");
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), "No internet — showing the help saved on this device.");
    // The saved value is left exactly as it was.
    EXPECT_EQ(*prefs.getString("vesk.help.topics"), R"([{"id":"kept","title":"Kept topic"}])");
  }
}

TEST_F(HelpPageTest, SearchNarrowsTheCardsAndCardsOpenByMouseAndKeyboard) {
  web.answer("/api/v1/help/app/motors", 200, kTopics);
  open();
  ASSERT_TRUE(waitUntil([&] { return cardIds().size() == 3; }));
  // Case and extra spaces do not matter; only t3 holds both words.
  type("help.search", "  Inventory   PAYMENT ");
  EXPECT_EQ(cardIds(), QStringList{"t3"});
  type("help.search", "");
  EXPECT_EQ(cardIds(), (QStringList{"t1", "t2", "t3"}));

  HelpTopicCard* first = card("t1");
  EXPECT_FALSE(first->isExpanded());
  EXPECT_EQ(first->accessibleName(), "Stock Book");
  // A click near the card's top left opens it.
  QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_TRUE(first->isExpanded());
  // Opened: the purpose, then numbered steps and bulleted lists under bold headings.
  EXPECT_EQ(texts("help.topic.purpose", first), QStringList{"Keep stock"});
  EXPECT_EQ(texts("help.topic.steps.item", first), (QStringList{"1. Add the vehicle", "2. Save it"}));
  EXPECT_EQ(texts("help.topic.flow.item", first), QStringList{"• Sold vehicles move on"});
  EXPECT_EQ(texts("help.topic.tips.item", first), QStringList{"• Search by number"});
  QLabel* stepsHeading = first->findChild<QLabel*>("help.topic.steps.heading");
  ASSERT_NE(stepsHeading, nullptr);
  EXPECT_EQ(stepsHeading->text(), "Steps");
  EXPECT_TRUE(stepsHeading->font().bold());
  // A topic without tips has no tips heading; a topic without an icon gets the book.
  EXPECT_EQ(card("t2")->findChild<QLabel*>("help.topic.tips.heading"), nullptr);
  EXPECT_EQ(card("t2")->findChild<QLabel*>("help.topic.icon")->text(), "📘");

  HelpTopicCard* second = card("t2");
  second->setFocus();
  // Return and Space each toggle the focused card.
  QTest::keyClick(second, Qt::Key_Return);
  EXPECT_TRUE(second->isExpanded());
  QTest::keyClick(second, Qt::Key_Space);
  EXPECT_FALSE(second->isExpanded());
  // The state survives a search that redraws the cards.
  type("help.search", "s");
  EXPECT_TRUE(card("t1")->isExpanded());
}

TEST_F(HelpPageTest, AskingTwiceQuicklySendsOneQuestionAndShowsTheAnswerWithSources) {
  web.answer("/api/v1/help/app/motors", 200, kTopics);
  web.answer("/api/v1/help/ask", 200,
             R"({"answer":"See **Backups** and **Payments**.","sources":[{"id":"t3","title":"Backups"},5,{"id":"t2","title":"Payments"}]})");
  open();
  ASSERT_TRUE(waitUntil([&] { return cardIds().size() == 3; }));
  type("help.search", "stock");
  // Replies are held back so the page can be checked while it waits for an answer.
  web.hold();
  type("help.question", "  how do I keep a copy?  ");
  // While the first question is pending, further clicks, Return and direct ask() calls send
  // nothing and do not replace it; the question is trimmed both where it is shown and where it is
  // sent.
  QTest::mouseClick(button("help.ask"), Qt::LeftButton);
  type("help.question", "a second question");
  QTest::mouseClick(button("help.ask"), Qt::LeftButton);
  QTest::keyClick(page->findChild<QLineEdit*>("help.question"), Qt::Key_Return);
  page->ask();
  EXPECT_TRUE(page->isAsking());
  EXPECT_FALSE(button("help.ask")->isEnabled());
  EXPECT_TRUE(button("help.ask")->text().isEmpty());  // the spinner shows instead
  EXPECT_EQ(texts("help.chat.question"), QStringList{"❓ how do I keep a copy?"});
  ASSERT_TRUE(waitUntil([&] { return web.count("/api/v1/help/ask") == 1; }));
  QTest::qWait(100);
  EXPECT_EQ(web.count("/api/v1/help/ask"), 1);
  // The body carries the app, the trimmed question and the current language.
  const QJsonObject sent = QJsonDocument::fromJson(web.seen().last().body).object();
  EXPECT_EQ(sent, (QJsonObject{{"app", "motors"}, {"question", "how do I keep a copy?"}, {"lang", "en"}}));

  // Letting the held reply go lets the page finish asking.
  web.release();
  ASSERT_TRUE(waitUntil([&] { return !page->isAsking(); }));
  EXPECT_TRUE(button("help.ask")->isEnabled());
  EXPECT_EQ(button("help.ask")->text(), "Ask");
  // The bold markers are stripped from the answer.
  EXPECT_EQ(texts("help.chat.answer"), QStringList{"See Backups and Payments."});
  QStringList chips;
  for (auto* chip : sourceChips()) chips << chip->text();
  // The 5 among the sources is not an object and is skipped; each remaining source becomes a chip
  // showing a book mark and its title.
  EXPECT_EQ(chips, (QStringList{"📖 Backups", "📖 Payments"}));

  // A source opens its topic at the top and clears the search.
  QTest::mouseClick(sourceChips().first(), Qt::LeftButton);
  EXPECT_TRUE(page->findChild<QLineEdit*>("help.search")->text().isEmpty());
  EXPECT_EQ(cardIds(), (QStringList{"t3", "t1", "t2"}));
  EXPECT_TRUE(card("t3")->isExpanded());
  EXPECT_FALSE(card("t1")->isExpanded());
  // Closed by hand, then opened again from its source: it opens again.
  card("t3")->setExpanded(false);
  QTest::mouseClick(sourceChips().first(), Qt::LeftButton);
  EXPECT_TRUE(card("t3")->isExpanded());
}

TEST_F(HelpPageTest, ASourceOfNoKnownTopicOnlyClearsTheSearch) {
  web.answer("/api/v1/help/app/motors", 200, kTopics);
  web.answer("/api/v1/help/ask", 200, R"({"answer":"Maybe this.","sources":[{"id":"gone","title":"Gone"}]})");
  open();
  ASSERT_TRUE(waitUntil([&] { return cardIds().size() == 3; }));
  type("help.question", "anything");
  // Asks directly, without the button.
  page->ask();
  ASSERT_TRUE(waitUntil([&] { return sourceChips().size() == 1; }));
  type("help.search", "payments");
  EXPECT_EQ(cardIds(), QStringList{"t2"});
  QTest::mouseClick(sourceChips().first(), Qt::LeftButton);
  EXPECT_TRUE(page->findChild<QLineEdit*>("help.search")->text().isEmpty());
  // The unknown id leaves the order as it was and opens no card.
  EXPECT_EQ(cardIds(), (QStringList{"t1", "t2", "t3"}));
  for (const QString& id : cardIds()) EXPECT_FALSE(card(id)->isExpanded()) << id.toStdString();
}

TEST_F(HelpPageTest, AnswersWithoutAResponseOrWhenRateLimitedSayWhy) {
  web.answer("/api/v1/help/app/motors", 200, kTopics);
  open();
  struct Case {
    int status;
    QByteArray body;
    QString shown;
  };
  // A 429 shows the rate limit line whatever its body; any other status shows the decoded answer
  // with bold removed, or nothing when there is no answer, and a reply that is not JSON shows the
  // offline line.
  const Case cases[] = {
      {429, R"({"answer":"ignored"})", "Too many requests — please try again later."},
      {200, R"({"answer":"First"})", "First"},
      {429, "Slow down", "Too many requests — please try again later."},  // a front's page, not JSON
      {500, R"({"answer":"The **service** had a problem."})", "The service had a problem."},
      {200, R"({"sources":[]})", ""},
      {200, "not json", "No internet — showing the help saved on this device."},
  };
  // Each round waits for the page to finish before the next answer is set, so answers cannot mix.
  for (const Case& c : cases) {
    web.answer("/api/v1/help/ask", c.status, c.body);
    type("help.question", "q");
    page->ask();
    ASSERT_TRUE(waitUntil([&] { return !page->isAsking(); }));
    // value(0) is the newest answer and gives an empty string when there is no answer label.
    EXPECT_EQ(texts("help.chat.answer").value(0), c.shown) << c.body.constData();
  }
  // Newest first.
  EXPECT_EQ(texts("help.chat.question").size(), 6);
  // No host at all.
  qputenv("MOTORS_WEB_BASE", "http://127.0.0.1:1");
  // Nothing answers at this address, so the ask fails with no reply and shows the offline line;
  // TearDown sets the base back.
  type("help.question", "offline?");
  page->ask();
  ASSERT_TRUE(waitUntil([&] { return !page->isAsking(); }));
  EXPECT_EQ(texts("help.chat.answer").value(0), "No internet — showing the help saved on this device.");
}

TEST_F(HelpPageTest, ContactSupportRefusesAnEmptyContactAndReportsTheTicket) {
  web.answer("/api/v1/help/app/motors", 200, kTopics);
  open();
  // Opens the dialog, fills its three fields and sends; the short wait lets the page handle the
  // click before the message is read.
  auto fillAndSend = [&](const QString& name, const QString& contact, const QString& message) {
    QTest::mouseClick(button("help.contact"), Qt::LeftButton);
    auto* dialog = page->findChild<QDialog*>("help.contactDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Contact support");
    dialog->findChild<QLineEdit*>("help.contact.name")->setText(name);
    dialog->findChild<QLineEdit*>("help.contact.contact")->setText(contact);
    dialog->findChild<QPlainTextEdit*>("help.contact.message")->setPlainText(message);
    QTest::mouseClick(dialog->findChild<QPushButton*>("help.contact.send"), Qt::LeftButton);
    QTest::qWait(20);
  };
  const QString refusal = "Please write your message and a phone number or email.";
  // A contact of spaces and a message of blank lines are both refused as empty, and no ticket
  // request is sent.
  fillAndSend("Asha", "   ", "The app is slow");
  EXPECT_EQ(message(), refusal);
  fillAndSend("Asha", "98765 43210", " \n ");
  EXPECT_EQ(message(), refusal);
  EXPECT_EQ(web.count("/api/v1/help/ticket"), 0);

  web.answer("/api/v1/help/ticket", 200, R"({"ok":true,"ticket_id":41})");
  // The fields are trimmed before sending, and the reply's ticket_id is shown in the thanks.
  fillAndSend("  Asha ", " 98765 43210 ", " The app is slow \n");
  ASSERT_TRUE(waitUntil([&] { return message().startsWith("Thank"); }));
  EXPECT_EQ(message(), "Thank you — we will reply on your phone or email. Ticket no. 41");
  EXPECT_EQ(QJsonDocument::fromJson(web.seen().last().body).object(),
            (QJsonObject{{"app", "motors"}, {"name", "Asha"}, {"contact", "98765 43210"}, {"message", "The app is slow"}}));

  // Each differs from the one before, so the wait ends on the new message.
  const QString tooMany = "Too many requests — please try again later.";
  const QString notSent = "Could not send — please try again.";
  // "ok" must be the boolean true, so the string "true" counts as not sent; a 429 shows the rate
  // limit line whatever its body, and other failures show the could-not-send line.
  const std::tuple<int, QByteArray, QString> failures[] = {
      {200, R"({"ok":"true","ticket_id":3})", notSent}, {429, R"({"ok":false})", tooMany}, {500, "oops", notSent},
      {429, "Slow down", tooMany}};
  for (const auto& [status, body, shown] : failures) {
    web.answer("/api/v1/help/ticket", status, body);
    // An empty name is accepted; only the contact and the message are required.
    fillAndSend("", "a@b.in", "hello");
    EXPECT_TRUE(waitUntil([&] { return message() == shown; })) << body.constData() << " " << message().toStdString();
  }

  // Cancel sends nothing.
  const int before = web.count("/api/v1/help/ticket");
  QTest::mouseClick(button("help.contact"), Qt::LeftButton);
  auto* dialog = page->findChild<QDialog*>("help.contactDialog");
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QLineEdit*>("help.contact.contact")->setText("a@b.in");
  // Cancel closes the dialog with a contact filled in and sends no request.
  QTest::mouseClick(dialog->findChild<QPushButton*>("help.contact.cancel"), Qt::LeftButton);
  QTest::qWait(50);
  EXPECT_EQ(web.count("/api/v1/help/ticket"), before);
}

TEST_F(HelpPageTest, TheHelpCenterOpensInTheBrowserAndControlsHaveNames) {
  web.answer("/api/v1/help/app/motors", 200, kTopics);
  web.answer("/api/v1/help/ask", 200, R"({"answer":"See this.","sources":[{"id":"t2","title":"Payments"}]})");
  open();
  type("help.question", "payments?");
  page->ask();
  ASSERT_TRUE(waitUntil([&] { return sourceChips().size() == 1; }));
  type("help.search", "pay");  // shows the field's clear button too
  // Every control, the topic cards and the source chips included, announces a name.
  int controls = 0;
  // Only visible widgets that count as accessible controls are checked, and more than five must be
  // found.
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (!w->isVisible() || !isAccessibleControl(w)) continue;
    ++controls;
    EXPECT_FALSE(announcedName(w).isEmpty()) << w->metaObject()->className() << " " << w->objectName().toStdString();
  }
  EXPECT_GT(controls, 5);
  EXPECT_EQ(announcedName(card("t2")), "Payments");
  EXPECT_EQ(announcedName(sourceChips().first()), "Payments");
  // The help center address is the web base followed by /help/, and it goes to the recording
  // opener.
  QTest::mouseClick(button("help.center"), Qt::LeftButton);
  EXPECT_EQ(opened, QList<QUrl>{QUrl(QString::fromUtf8(web.base()) + "/help/")});
  EXPECT_EQ(button("help.contact")->text(), "🎫 Contact support");
  EXPECT_EQ(button("help.center")->text(), "📚 Open the full Help Center");
  EXPECT_EQ(page->findChild<QLineEdit*>("help.question")->placeholderText(), "Ask a question about this app");
  EXPECT_EQ(page->findChild<QLineEdit*>("help.search")->placeholderText(), "Search help");
  // Beyond the announced name, these controls must have accessibleName set on the widget itself.
  for (const char* name : {"help.question", "help.ask", "help.search", "help.contact", "help.center"}) {
    auto* w = page->findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name;
    EXPECT_FALSE(w->accessibleName().isEmpty()) << name;
  }
}

}  // namespace
}  // namespace motors
