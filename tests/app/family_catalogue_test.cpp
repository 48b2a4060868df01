/*
 * Checks the compiled-in family text catalogue and the built-in section and app lists against
 * fixed expectations. familyCatalogue() yields entries of one English text plus one translation
 * slot per entry of kFamilyLanguages. The tests require every entry to be unique and fully
 * translated while keeping certain marks. They also require every text the pages show, every
 * section title and subtitle and every built-in app description to be a key there. Finally rt()
 * must pick the family translation in the family's languages and the app catalogue's translation
 * in other languages.
 */
#include "app/family/family_catalogue.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QString>

#include "app/family/family_context.h"
#include "app/family/registry.h"
#include "app/i18n/i18n.h"

namespace motors {
namespace {

// Every text the family pages, the update messages and the help page show
// through rt(), written as they must appear in English.
const char* const kShownTexts[] = {
    // Shared profile labels.
    "Name", "Date of birth", "Mobile", "Business", "Vehicle no.", "Plot length (ft)", "Plot breadth (ft)",
    "Bearing (°)", "Facing",
    // Apps button, apps page and its cards.
    "TOLVEN apps", "Update available", "Help & support", "Connect my TOLVEN apps",
    "Shares these details with every TOLVEN app on this device, so you enter them once.",
    "Nothing to share yet — fill in your details in this app first.", "Connect",
    "No other TOLVEN app to connect yet.", "Connected — your other TOLVEN apps now have these details.", "Updates",
    "Check again", "This app", "Up to date", "Released", "Update", "All your TOLVEN apps are up to date.",
    "Could not open it.",
    // Self-update.
    "Update downloaded — it installs when you close the app.", "Restart now", "Updating to the new version…",
    "Downloading…", "Could not download — check your internet connection.",
    // Help page, its questions and the support dialog.
    "Ask a question about this app", "Ask", "Search help", "Steps", "How it works", "Tips",
    "No internet — showing the help saved on this device.", "Too many requests — please try again later.",
    "Contact support", "Your name", "Phone or email", "Your message", "Cancel", "Send",
    "Please write your message and a phone number or email.",
    "Thank you — we will reply on your phone or email. Ticket no.", "Could not send — please try again.",
    "Open the full Help Center",
    // The vehicle card's link to the number-plate app.
    "Read number plate",
};

// Languages outside kFamilyLanguages: for these rt() has only the app catalogue, so every family
// text must be translated there as well.
const QStringList kFallbackLanguages = {"sa", "mai", "kok", "doi"};

// Works on UCS-4 so characters beyond the Basic Multilingual Plane compare as one value rather
// than as a surrogate pair. Two ranges count as emoji here: U+1F000–U+1FAFF and the symbol and
// dingbat block U+2600–U+27BF.
bool hasEmoji(const QString& text) {
  for (char32_t c : text.toUcs4())
    if ((c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF)) return true;
  return false;
}

// The English side of every entry as a set, so each membership check below is one lookup.
QSet<QString> catalogueTexts() {
  QSet<QString> texts;
  for (const FamilyEntry& e : familyCatalogue()) texts.insert(QString::fromUtf8(e.english));
  return texts;
}

class FamilyCatalogueTest : public ::testing::Test {
 protected:
  // The bundled app catalogue, as the program loads it; English, kept nowhere.
  void SetUp() override { initI18n(nullptr); }
  // Repeats the SetUp call after each test, since FamilyTextsFollowTheLanguage switches language
  // with setLang().
  void TearDown() override { initI18n(nullptr); }
};

// For each entry the English must be non-blank and unique. Each language slot must hold a
// non-blank text that differs from the English and keeps the marks the English carries.
TEST_F(FamilyCatalogueTest, EveryEntryIsTranslatedOnceInTheTwelveLanguages) {
  QSet<QString> seen;
  for (const FamilyEntry& e : familyCatalogue()) {
    const QString english = QString::fromUtf8(e.english);
    SCOPED_TRACE(english.toStdString());
    EXPECT_FALSE(english.trimmed().isEmpty());
    EXPECT_FALSE(seen.contains(english)) << "listed twice";
    seen.insert(english);
    for (size_t i = 0; i < kFamilyLanguages.size(); ++i) {
      SCOPED_TRACE(kFamilyLanguages[i]);
      // A null slot is read as an empty text, so the assertion below reports it instead of reading
      // a null pointer.
      const QString translated = e.translations[i] ? QString::fromUtf8(e.translations[i]) : QString();
      // ASSERT ends the whole test at the first missing translation, so entries after it go
      // unchecked until it is filled.
      ASSERT_FALSE(translated.trimmed().isEmpty());
      EXPECT_NE(translated, english);
      // The callers put the emoji in front; the maker's name stays in Latin letters.
      EXPECT_FALSE(hasEmoji(translated)) << translated.toStdString();
      if (english.contains(QStringLiteral("TOLVEN"))) {
        EXPECT_TRUE(translated.contains(QStringLiteral("TOLVEN"))) << translated.toStdString();
      }
      // A trailing ellipsis (U+2026), as in "Downloading…", marks work in progress and must
      // survive translation.
      if (english.endsWith(QChar(0x2026))) {
        EXPECT_TRUE(translated.endsWith(QChar(0x2026))) << translated.toStdString();
      }
      // The degree sign (U+00B0) of "Bearing (°)" is a unit, so each translation must still
      // contain it.
      if (english.contains(QChar(0x00B0))) {
        EXPECT_TRUE(translated.contains(QChar(0x00B0))) << translated.toStdString();
      }
    }
  }
}

// Anything shown through rt() that is not a key of the family catalogue gets no family
// translation. So each shown text, each section title and subtitle, and each built-in app's about
// text must be present.
TEST_F(FamilyCatalogueTest, HoldsEveryShownTextSectionAndAppDescription) {
  const QSet<QString> texts = catalogueTexts();
  for (const char* shown : kShownTexts) EXPECT_TRUE(texts.contains(QString::fromUtf8(shown))) << shown;
  for (const VeskSection& s : veskSections()) {
    EXPECT_TRUE(texts.contains(s.title)) << s.title.toStdString();
    EXPECT_TRUE(texts.contains(s.subtitle)) << s.subtitle.toStdString();
  }
  for (const VeskApp& app : builtInVeskApps()) EXPECT_TRUE(texts.contains(app.about)) << app.id.toStdString();
}

// Only the first three sections have fixed ids and English texts. The other two need only a
// distinct id and an emoji. Each of the 21 built-in apps derives its scheme and package from its
// id by a fixed prefix, uses the id as its web folder, and must name an existing section.
TEST_F(FamilyCatalogueTest, BuiltInAppsFillTheFiveSectionsWithOneRecordEach) {
  const QList<VeskSection>& sections = veskSections();
  ASSERT_EQ(sections.size(), 5);
  struct Fixed {
    const char* id;
    const char* title;
    const char* subtitle;
  };
  const Fixed fixed[] = {
      {"general", "General purpose apps", "Everyday apps for everyone."},
      {"social", "Social & communication", "Chat, mail, photos and videos with the people you know."},
      {"business", "Business apps", "Run a shop or a trade — credit, stock, sales and books."},
  };
  // Compares positions 0 to 2 only; sections 3 and 4 are checked by the loop after this one.
  for (size_t i = 0; i < std::size(fixed); ++i) {
    EXPECT_EQ(sections[i].id, QString::fromUtf8(fixed[i].id));
    EXPECT_EQ(sections[i].title, QString::fromUtf8(fixed[i].title));
    EXPECT_EQ(sections[i].subtitle, QString::fromUtf8(fixed[i].subtitle));
  }
  QSet<QString> sectionIds;
  for (const VeskSection& s : sections) {
    EXPECT_FALSE(s.emoji.isEmpty()) << s.id.toStdString();
    sectionIds.insert(s.id);
  }
  // Equal ids collapse in the set, so a size of 5 proves all five ids differ.
  EXPECT_EQ(sectionIds.size(), 5) << "section ids must differ";

  const QList<VeskApp>& apps = builtInVeskApps();
  EXPECT_EQ(apps.size(), 21);
  QSet<QString> ids;
  QSet<QString> usedSections;
  for (const VeskApp& app : apps) {
    SCOPED_TRACE(app.id.toStdString());
    EXPECT_FALSE(ids.contains(app.id)) << "id listed twice";
    ids.insert(app.id);
    EXPECT_FALSE(app.name.isEmpty());
    EXPECT_FALSE(app.emoji.isEmpty());
    EXPECT_FALSE(app.about.isEmpty());
    EXPECT_EQ(app.scheme, QStringLiteral("tolven-") + app.id);
    EXPECT_EQ(app.package, QStringLiteral("in.tolven.") + app.id);
    EXPECT_EQ(app.web, app.id);
    // An app naming an unknown section would match no group when apps are grouped by section.
    EXPECT_TRUE(sectionIds.contains(app.section)) << app.section.toStdString();
    usedSections.insert(app.section);
    // Compiled-in records carry no translations and no builds.
    EXPECT_TRUE(app.aboutT.empty());
    EXPECT_FALSE(app.android || app.windows || app.linux);
  }
  // Set equality here means every section holds at least one app.
  EXPECT_EQ(usedSections, sectionIds) << "a section without apps";
  // This app, and the app the vehicle card's number link opens.
  EXPECT_TRUE(ids.contains(QString::fromUtf8(kVeskAppId)));
  EXPECT_TRUE(ids.contains(QStringLiteral("plates")));
}

// Each case sets a language and compares rt() with either a fixed text or, when expected is null,
// with t() of the same key. In English the key comes back unchanged.
TEST_F(FamilyCatalogueTest, FamilyTextsFollowTheLanguage) {
  struct Case {
    const char* lang;
    const char* english;
    const char* expected;  // null: the app catalogue's own translation
  };
  const Case cases[] = {
      {"hi", "Connect my TOLVEN apps", "मेरे TOLVEN ऐप्स जोड़ें"},
      {"hi", "Read number plate", "नंबर प्लेट पढ़ें"},
      {"ta", "Check again", "மீண்டும் சரிபார்"},
      {"ta", "Downloading…", "பதிவிறக்குகிறது…"},
      {"en", "Check again", "Check again"},
      {"en", "Downloading…", "Downloading…"},
      {"sa", "Check again", nullptr},
      {"doi", "Downloading…", nullptr},
  };
  for (const Case& c : cases) {
    setLang(QString::fromUtf8(c.lang));
    const QString english = QString::fromUtf8(c.english);
    // For "sa" and "doi" the family catalogue has no slot, so rt() must equal the app catalogue's
    // own lookup t().
    const QString expected = c.expected ? QString::fromUtf8(c.expected) : t(english);
    EXPECT_EQ(rt(english), expected) << c.lang << " " << c.english;
  }

  // Outside the family's twelve languages rt() reads the app catalogue: every
  // family text must be there too, or the user sees English.
  for (const QString& lang : kFallbackLanguages) {
    setLang(lang);
    for (const FamilyEntry& e : familyCatalogue()) {
      const QString english = QString::fromUtf8(e.english);
      // Getting the English key back means neither catalogue translated this entry for the
      // language.
      EXPECT_NE(rt(english), english) << lang.toStdString() << ": " << e.english;
    }
  }
}

}  // namespace
}  // namespace motors
