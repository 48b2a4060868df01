/*
 * Tests the translation layer: initI18nFromText loads a JSON catalogue keyed by language code and
 * then by source text, setLang chooses one of seventeen languages, and t looks a text up in the
 * chosen language only, falling back to the English text itself. The tests cover the starting
 * language taken from saved preferences, the changed signal and the saved choice on each switch,
 * damaged catalogues, and the fixed language list. The catalogue and the current language are
 * shared across tests, so TearDown reloads an empty catalogue with no preferences after each test.
 */
#include "app/i18n/i18n.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <set>

#include "core/prefs/memory_preferences.h"

namespace motors {
namespace {

// Two languages with different coverage. "Count" maps to a JSON number to check non-string values.
// "ta" has only "Save", so "Cancel" shows the per-text fallback.
const QByteArray kCatalogue = R"({
  "hi": {"Save": "सहेजें", "Cancel": "रद्द करें", "Count": 3},
  "ta": {"Save": "சேமி"}
})";

class I18nTest : public ::testing::Test {
 protected:
  // Reloads with an empty catalogue and no preferences so that a catalogue or language set by one
  // test does not carry into the next.
  void TearDown() override { initI18nFromText({}, nullptr); }
  MemoryPreferences prefs;
};

TEST_F(I18nTest, StartsInTheSavedLanguageOnlyWhenItIsOneOfTheSeventeen) {
  struct Case {
    std::optional<std::string> saved;
    QString expected;
  };
  // Codes must match exactly: absent, unknown "fr", empty and upper-case "HI" all start in
  // English. The three-letter codes are accepted as well.
  const Case cases[] = {
      {std::nullopt, "en"}, {"fr", "en"},   {"", "en"},     {"HI", "en"},
      {"hi", "hi"},         {"mai", "mai"}, {"doi", "doi"},
  };
  for (const Case& c : cases) {
    // A fresh store for each case, so an absent value is truly unset and nothing from the previous
    // case is read.
    MemoryPreferences p;
    if (c.saved) p.setString("app_lang", *c.saved);
    initI18nFromText(kCatalogue, &p);
    EXPECT_EQ(appLang().code(), c.expected) << (c.saved ? *c.saved : "(absent)");
  }
}

TEST_F(I18nTest, MissingTranslationFallsBackToEnglishOneTextAtATime) {
  initI18nFromText(kCatalogue, &prefs);
  setLang("hi");
  EXPECT_EQ(t("Save"), QString::fromUtf8("सहेजें"));
  EXPECT_EQ(t("Cancel"), QString::fromUtf8("रद्द करें"));
  EXPECT_EQ(t("Delete"), "Delete");
  // The catalogue holds the number 3, and t returns it as the text "3".
  EXPECT_EQ(t("Count"), "3");  // values are taken as text

  setLang("ta");
  EXPECT_EQ(t("Save"), QString::fromUtf8("சேமி"));
  EXPECT_EQ(t("Cancel"), "Cancel");  // no other language is tried

  setLang("bn");  // a language the catalogue does not have
  EXPECT_EQ(t("Save"), "Save");

  setLang("en");
  EXPECT_EQ(t("Save"), "Save");
}

TEST_F(I18nTest, EmptyTextStaysEmptyInEveryLanguage) {
  // Even a catalogue entry for the empty text does not apply: t("") stays empty in all seventeen
  // languages.
  initI18nFromText(R"({"hi": {"": "खाली"}})", &prefs);
  for (const Language& lang : languages()) {
    setLang(lang.code);
    EXPECT_EQ(t(""), "") << lang.code;
  }
}

TEST_F(I18nTest, SwitchingNotifiesOnceAndSavesTheChoice) {
  initI18nFromText(kCatalogue, &prefs);
  QSignalSpy spy(&appLang(), &AppLang::changed);
  setLang("ta");
  // A second switch to the language already chosen emits nothing, so the spy holds only one call,
  // carrying the new code.
  setLang("ta");
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toString(), "ta");
  EXPECT_EQ(prefs.getString("app_lang"), "ta");

  setLang("fr");  // unknown codes select English, and English is saved
  EXPECT_EQ(appLang().code(), "en");
  EXPECT_EQ(prefs.getString("app_lang"), "en");
  EXPECT_EQ(spy.count(), 2);
}

TEST_F(I18nTest, AFailedSaveStillSwitchesForThisRun) {
  initI18nFromText(kCatalogue, &prefs);
  // Writes now fail: the switch still takes effect in memory and translations apply, but nothing
  // is stored.
  prefs.setFailWrites(true);
  setLang("hi");
  EXPECT_EQ(appLang().code(), "hi");
  EXPECT_EQ(t("Save"), QString::fromUtf8("सहेजें"));
  EXPECT_EQ(prefs.getString("app_lang"), std::nullopt);
}

TEST_F(I18nTest, DamagedCatalogueLeavesEverythingInEnglishButLanguagesStillSwitch) {
  // Cases: empty, not JSON, an array at the top, one language whose value is not an object (which
  // also drops the valid "hi" entry), and truncated JSON.
  const QByteArray damaged[] = {
      "", "not json", "[1, 2]", R"({"hi": {"Save": "सहेजें"}, "ta": "oops"})", R"({"hi": {"Save": )",
  };
  for (const QByteArray& text : damaged) {
    MemoryPreferences p;
    initI18nFromText(text, &p);
    setLang("hi");
    EXPECT_EQ(t("Save"), "Save") << text.toStdString();
    // Short labels come from the built-in language list rather than the catalogue, so they remain
    // when the catalogue is unusable.
    EXPECT_EQ(langShortLabel(appLang().code()), QString::fromUtf8("हिं"));
    EXPECT_EQ(p.getString("app_lang"), "hi");
  }
}

// Only the chosen language is taken from the catalogue: each switch reads that
// language's texts and nothing of the one before.
TEST_F(I18nTest, EachSwitchReadsOnlyTheChosenLanguage) {
  initI18nFromText(kCatalogue, &prefs);
  // Before any switch the language is English, so the text comes back unchanged.
  EXPECT_EQ(t("Save"), "Save");
  const struct {
    const char* lang;
    const char* save;
    const char* cancel;
  } steps[] = {
      {"hi", "सहेजें", "रद्द करें"}, {"ta", "சேமி", "Cancel"}, {"en", "Save", "Cancel"},
      {"mr", "Save", "Cancel"},    {"hi", "सहेजें", "रद्द करें"},
  };
  for (const auto& step : steps) {
    setLang(step.lang);
    EXPECT_EQ(t("Save"), QString::fromUtf8(step.save)) << step.lang;
    EXPECT_EQ(t("Cancel"), QString::fromUtf8(step.cancel)) << step.lang;
  }
  // A new catalogue replaces the old one for the language already chosen.
  initI18nFromText(R"({"hi": {"Save": "बचाएं"}})", &prefs);
  EXPECT_EQ(t("Save"), QString::fromUtf8("बचाएं"));
  EXPECT_EQ(t("Cancel"), "Cancel");
}

TEST_F(I18nTest, LanguagesAreTheSeventeenInMenuOrder) {
  const auto langs = languages();
  ASSERT_EQ(langs.size(), 17u);
  const char* order[] = {"en", "hi", "mr", "bn", "te", "ta",  "gu",  "kn", "ml",
                         "pa", "or", "as", "ne", "sa", "mai", "kok", "doi"};
  std::set<std::string> labels;
  for (size_t i = 0; i < langs.size(); ++i) {
    EXPECT_STREQ(langs[i].code, order[i]);
    EXPECT_TRUE(isValidLang(langs[i].code));
    labels.insert(langs[i].shortLabel);
  }
  // Seventeen distinct entries in the set mean that no two languages share a short label.
  EXPECT_EQ(labels.size(), 17u);
  EXPECT_EQ(langShortLabel("or"), QString::fromUtf8("ଓଡ଼ି"));
  // An unknown code's short label falls back to "EN".
  EXPECT_EQ(langShortLabel("xx"), "EN");
  EXPECT_FALSE(isValidLang("fr"));
}

TEST_F(I18nTest, BundledCatalogueTranslatesTheSaveButtonInEveryLanguage) {
  // Loads the bundled catalogue instead of text. Every non-English language must translate both
  // keys, and "Select…" includes its ellipsis character as part of the key.
  initI18n(&prefs);
  for (const Language& lang : languages()) {
    if (QString(lang.code) == "en") continue;
    setLang(lang.code);
    EXPECT_NE(t("Save"), "Save") << lang.code;
    EXPECT_NE(t("Select…"), QString::fromUtf8("Select…")) << lang.code;
  }
}

}  // namespace
}  // namespace motors
