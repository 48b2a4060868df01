/*
 * Checks the table of business guides and the GuideCard widget built from each entry.
 * guideEntries() must give eight entries in a fixed key order, each with four tips and one to
 * three licences. createGuideScreen makes one card per entry, all collapsed; a click toggles only
 * that card. An expanded card shows the summary, the figures, bulleted tips, and a licences line
 * only when there are licences. A card's texts are translated once, when the card is built, with
 * each part of a line looked up on its own.
 */
#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "app/i18n/i18n.h"
#include "app/screens/guide_screen.h"

namespace motors {
namespace {

QList<GuideCard*> cardsOf(QWidget* page) { return page->findChildren<GuideCard*>(); }

// Clicks at mid-width but a fixed 20 px from the top, so the same point is hit whether the card is
// collapsed or expanded.
void tap(QWidget* card) { QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 20)); }

TEST(Guide, TableHoldsEightLinesOfBusinessInOrderWithFourTipsAndSomePapers) {
  const char* keys[] = {"two_wheeler_flip", "consignment",       "certified_used_car", "service_workshop",
                        "spares_counter",   "dismantle_salvage", "commercial_tractor", "ev_battery"};
  const std::vector<GuideEntry>& entries = guideEntries();
  ASSERT_EQ(entries.size(), std::size(keys));
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(keys[i]);
    EXPECT_STREQ(entries[i].key, keys[i]);
    EXPECT_EQ(entries[i].tips.size(), 4u);
    EXPECT_GE(entries[i].licences.size(), 1u);
    EXPECT_LE(entries[i].licences.size(), 3u);
  }
}

TEST(Guide, CardsStartCollapsedAndOpenIndependently) {
  std::unique_ptr<QWidget> page(createGuideScreen());
  page->resize(700, 900);
  page->show();
  QList<GuideCard*> cards = cardsOf(page.get());
  ASSERT_EQ(cards.size(), 8);
  for (GuideCard* card : cards) {
    EXPECT_FALSE(card->isExpanded());
    EXPECT_TRUE(card->findChild<QWidget*>("guide.body")->isHidden());
  }
  EXPECT_EQ(cards[0]->objectName(), "guide.card.two_wheeler_flip");
  EXPECT_EQ(cards[0]->findChild<QLabel*>("guide.subtitle")->text(),
            QString::fromUtf8("Capital: Low (Rs 30k-2 L rolling) · Risk: Low"));

  tap(cards[2]);
  tap(cards[5]);
  // Only the two tapped cards are open; opening one card never closes another.
  for (int i = 0; i < cards.size(); ++i) EXPECT_EQ(cards[i]->isExpanded(), i == 2 || i == 5) << i;
  EXPECT_FALSE(cards[2]->findChild<QWidget*>("guide.body")->isHidden());

  tap(cards[2]);
  EXPECT_FALSE(cards[2]->isExpanded());
  EXPECT_TRUE(cards[5]->isExpanded());

  // A page opened again starts collapsed whatever the last one showed.
  std::unique_ptr<QWidget> again(createGuideScreen());
  for (GuideCard* card : cardsOf(again.get())) EXPECT_FALSE(card->isExpanded());
}

TEST(Guide, ExpandedCardShowsFiguresTipsAndPapersAndLeavesOutAnEmptyPapersLine) {
  // One made-up entry reused for every case; only its licences change between cases.
  GuideEntry entry{"test", "🚲", "Bicycles", "Tiny", "10%", "Slow", "Low", "Sell bicycles.", {"Tip one", "Tip two"}, {}};
  struct Case {
    std::vector<const char*> licences;
    QString line;  // empty: no line
  };
  // An empty list gives no licences label at all; otherwise the label joins the papers with a
  // comma and a space after the heading.
  const Case cases[] = {
      {{}, QString()},
      {{"Trade licence"}, "Licences & papers: Trade licence"},
      {{"Trade licence", "GST registration"}, "Licences & papers: Trade licence, GST registration"},
  };
  for (const Case& c : cases) {
    entry.licences = c.licences;
    GuideCard card(entry);
    // Opened directly, with no click, before the body's labels are read.
    card.setExpanded(true);
    EXPECT_EQ(card.findChild<QLabel*>("guide.summary")->text(), "Sell bicycles.");
    EXPECT_EQ(card.findChild<QLabel*>("guide.figures")->text(), QString::fromUtf8("Margin: 10% · Turnover: Slow"));
    QStringList tips;
    for (QLabel* tip : card.findChildren<QLabel*>("guide.tip")) tips.append(tip->text());
    EXPECT_EQ(tips, QStringList({QString::fromUtf8("• Tip one"), QString::fromUtf8("• Tip two")}));
    QLabel* licences = card.findChild<QLabel*>("guide.licences");
    EXPECT_EQ(licences != nullptr, !c.line.isEmpty());
    if (licences) {
      EXPECT_EQ(licences->text(), c.line);
    }
  }
}

TEST(Guide, TableTextsAreTranslatedPartByPart) {
  initI18nFromText(R"({"hi": {"Capital": "पूंजी", "Low": "कम", "Used two-wheeler flipping": "पुराने दोपहिया"}})",
                   nullptr);
  setLang("hi");
  GuideCard card(guideEntries().front());
  // The language and the catalogue are reset before the checks, so the Hindi texts show that the
  // card keeps what it translated when it was built.
  setLang("en");
  initI18n(nullptr);
  EXPECT_EQ(card.findChild<QLabel*>("guide.title")->text(), QString::fromUtf8("पुराने दोपहिया"));
  // "Risk" and the capital have no entry in this catalogue and stay English.
  EXPECT_EQ(card.findChild<QLabel*>("guide.subtitle")->text(),
            QString::fromUtf8("पूंजी: Low (Rs 30k-2 L rolling) · Risk: कम"));
}

}  // namespace
}  // namespace motors
