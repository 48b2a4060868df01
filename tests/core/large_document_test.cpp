// Large shop documents: the streaming reader that large shops are read with
// takes every text as the full reader does, and photos go to the file from
// the buffers the records hold, spliced into the vehicles' texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/json/json_value.h"
#include "core/text/sha256.h"
#include "core/prefs/file_preferences.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"
#include "temp_folder.h"

namespace motors {
namespace {

namespace fs = std::filesystem;

// Sets the reader's bound for streaming for the length of a test.
class StreamAbove {
 public:
  explicit StreamAbove(size_t bytes) : old_(JsonDocumentReader::setStreamAbove(bytes)) {}
  ~StreamAbove() { JsonDocumentReader::setStreamAbove(old_); }

 private:
  size_t old_;
};

class Folder : public TempFolder {
 public:
  Folder() : TempFolder("motors-large-") {}
};

// What a reader makes of a text, as one comparable string.
std::string readingOf(const std::string& text) {
  JsonDocumentReader r;
  std::string error;
  if (!r.parse(text, &error)) return error.rfind("FormatException: ", 0) == 0 ? "refused" : "odd error: " + error;
  std::string out = r.rootIsObject() ? "object" : "not an object";
  for (const char* key : {"list", "b"}) {
    out += std::string(" ") + key + "=";
    if (!r.hasMember(key)) {
      out += "absent";
    } else if (r.memberIsNull(key)) {
      out += "null";
    } else if (r.memberIsArray(key)) {
      out += std::to_string(r.arraySize(key)) + ":";
      r.forEachElement(key, [&](const JsonValue& e) {
        out += toJsonText(e) + ";";
        return true;
      });
    } else {
      auto m = r.member(key);
      out += m ? toJsonText(*m) : "unreadable";
    }
  }
  return out;
}

std::string deep(int levels, bool emptyInside) {
  const auto n = static_cast<size_t>(levels);
  return std::string(n, '[') + (emptyInside ? "" : "1") + std::string(n, ']');
}

TEST(StreamingReader, TakesEveryTextAsTheFullReaderDoes) {
  const std::string longPlain(200 * 1024, 'Q');
  const std::string longEscaped = std::string(100 * 1024, 'Q') + "\\n\\\"" + std::string(100 * 1024, 'R');
  struct Case {
    std::string text;
    bool readable;
  };
  const Case cases[] = {
      {R"({"list":[{"x":1},{"y":"a\"b"}],"b":null})", true},
      {R"({"list":[1,2],"b":{"k":[true]},"list":[3]})", true},  // the last of a repeated key
      {R"({"list":[1,2.5,-3,18446744073709551615,true,false,null,"\u00e9"]} )", true},
      {"{\"list\":[\"" + longPlain + "\",\"" + longPlain + "\"],\"b\":\"after\"}", true},
      {"{\"list\":[\"" + longEscaped + "\"]}", true},
      {R"({"b":1})", true},
      {"[1,2]", true},
      {"\"text\"", true},
      {"{\"list\":" + deep(63, false) + "}", true},   // 64 levels
      {"{\"list\":" + deep(64, true) + "}", true},    // an empty array a level deeper
      {"{\"list\":" + deep(64, false) + "}", false},  // 65 levels
      {"{\"list\":" + deep(5000, false) + "}", false},
      {"{not json", false},
      {R"({"list":[1,2)", false},
      {R"({"list":[1]} x)", false},
      {"[1]]", false},
      {R"({"b":tru})", false},
      {R"({"b":"\q"})", false},
      {"{\"b\":\"a\x01\"}", false},
      {"{\"list\":[\"" + longPlain + "\\x\"]}", false},
      {"{\"b\":\"\xff\"}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    std::string whole, streamed;
    {
      StreamAbove bound(SIZE_MAX);
      whole = readingOf(c.text);
    }
    {
      StreamAbove bound(0);
      streamed = readingOf(c.text);
    }
    EXPECT_EQ(streamed, whole);
    EXPECT_EQ(whole != "refused", c.readable) << whole;
  }
}

TEST(StreamingReader, AListReadOnceIsNotReadAgainFromPagesHandedBack) {
  // Its long strings' pages went back to the system as they were copied out:
  // read again, they would come back as zeros.
  StreamAbove bound(0);
  JsonDocumentReader r;
  std::string error;
  ASSERT_TRUE(r.parse("{\"list\":[\"" + std::string(300 * 1024, 'P') + "\"],\"b\":2}", &error)) << error;
  std::string first;
  EXPECT_TRUE(r.forEachElement("list", [&](const JsonValue& e) {
    first = e.asString();
    return true;
  }));
  EXPECT_EQ(first, std::string(300 * 1024, 'P'));
  EXPECT_FALSE(r.forEachElement("list", [](const JsonValue&) { return true; }));
  EXPECT_FALSE(r.member("list").has_value());
  EXPECT_EQ(r.member("b"), JsonValue(2));
}

class LargeShop : public ::testing::TestWithParam<bool> {};

TEST_P(LargeShop, PhotosGoToTheFileWholeAndComeBackWithEitherReader) {
  StreamAbove bound(GetParam() ? 0 : SIZE_MAX);
  Folder dir;
  ASSERT_FALSE(dir.path().empty());
  auto prefs = std::make_shared<FilePreferences>(dir.path());
  ASSERT_TRUE(prefs->open());
  // Long ones (whose pages the streaming reader hands back), one that needs
  // escaping and so cannot go out as it is held, and an empty one.
  const std::vector<std::string> photos = {std::string(150 * 1024, 'A'), "a\"b\\c\nd/e", "",
                                           std::string(90 * 1024, 'B') + "\t" + std::string(90 * 1024, 'C')};
  MotorStore s;
  s.init(prefs);
  Vehicle v;
  v.make = "Maruti";
  v.photos.assign(photos.begin(), photos.end());
  const int64_t id = s.addVehicle(v).id;
  ASSERT_TRUE(s.flush());

  // A change of other fields keeps the photos in the buffers they had.
  Vehicle before = *s.vehicleById(id);
  Vehicle changed = before;
  changed.askPrice = 425000;
  ASSERT_TRUE(s.saveVehicle(changed));
  ASSERT_TRUE(s.flush());
  for (size_t k = 0; k < photos.size(); ++k) {
    if (!photos[k].empty()) EXPECT_TRUE(s.vehicleById(id)->photos[k].sameBuffer(before.photos[k])) << k;
  }

  // The document names each photo by its content's hash, and the file of
  // that name holds the photo exactly, read by a reader that knows nothing
  // of how they were put there.
  auto text = prefs->getString(kStoreKey);
  ASSERT_TRUE(text);
  JsonParseResult parsed = parseJson(*text);
  ASSERT_TRUE(parsed.value) << parsed.error;
  const JsonValue* saved = nullptr;
  for (const JsonValue& e : parsed.value->find("vehicles")->asArray())
    if (e.find("id")->asInt() == id) saved = &e;
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(saved->find("photos")->asArray().size(), photos.size());
  for (size_t k = 0; k < photos.size(); ++k) {
    const std::string& name = saved->find("photos")->asArray()[k].asString();
    EXPECT_EQ(name, sha256Hex(photos[k]));
    EXPECT_TRUE(prefs->getBlob(name) == photos[k]) << k;
  }
  EXPECT_EQ(saved->find("ask_price")->asNumber(), 425000);

  MotorStore next;
  next.init(prefs);
  ASSERT_EQ(next.problemText(), "");
  const Vehicle* back = next.vehicleById(id);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->photos, std::vector<PhotoData>(photos.begin(), photos.end()));
  EXPECT_EQ(next.toJson(), s.toJson());
}

TEST(PhotoText, EveryCharacterThatNeedsEscapingIsFoundWhereverItLies) {
  // A photo held as it is goes into the document unescaped: one that needed
  // escaping and was taken for plain would make the whole document unreadable.
  const std::string base = "QUJDREVGR0hJSktMTU5PUFFSU1RVVldY+/=";
  std::vector<std::string> texts = {base, "\xc3\xa9\xe0\xa4\x95\x7f" + base};
  for (const char* odd : {"\"", "\\", "\n", "\x01", "\x1f", "\t"}) {
    for (size_t at : {size_t{0}, size_t{7}, size_t{9}, size_t{16}, base.size() - 1, base.size()}) {
      std::string t = base;
      t.insert(at, odd);
      texts.push_back(t);
    }
  }
  MotorStore s;
  s.init(std::make_shared<MemoryPreferences>());
  Vehicle v;
  v.photos.assign(texts.begin(), texts.end());
  const int64_t id = s.addVehicle(v).id;
  JsonParseResult parsed = parseJson(s.toJson());
  ASSERT_TRUE(parsed.value) << parsed.error;
  const JsonValue* saved = nullptr;
  for (const JsonValue& e : parsed.value->find("vehicles")->asArray())
    if (e.find("id")->asInt() == id) saved = &e;
  ASSERT_NE(saved, nullptr);
  const auto& got = saved->find("photos")->asArray();
  ASSERT_EQ(got.size(), texts.size());
  for (size_t k = 0; k < texts.size(); ++k) EXPECT_EQ(got[k].asString(), texts[k]) << k;
}

INSTANTIATE_TEST_SUITE_P(Readers, LargeShop, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "streaming" : "whole"); });

}  // namespace
}  // namespace motors
