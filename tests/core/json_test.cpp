// The exact JSON text the shop's documents are written in, and the rules by
// which stored values are read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "core/json/fnv.h"
#include "core/json/json_value.h"
#include "core/json/json_writer.h"
#include "core/json/read_rules.h"

namespace motors {
namespace {

// For text a test expects to be valid. A failure is reported with the text and the message, and an
// empty JsonValue is returned so the test can carry on to its own checks.
JsonValue parsed(std::string_view text) {
  JsonParseResult r = parseJson(text);
  EXPECT_TRUE(r.value.has_value()) << text << ": " << r.error;
  return r.value ? *r.value : JsonValue();
}

// ---- numbers ----

TEST(JsonNumbers, WrittenInShortestFormWithWholeValuesMarked) {
  struct Case {
    double value;
    const char* text;
  };
  // Whole values get ".0" so they read back as fractions, not integers. Plain notation covers 1e-6
  // up to 1e20, and outside that the exponent form is used, with "+" on positive exponents. Digits
  // are the fewest that round-trip, so 0.1 + 0.2 needs seventeen.
  const Case cases[] = {
      {480000, "480000.0"},
      {0.5, "0.5"},
      {1234.75, "1234.75"},
      {100000, "100000.0"},
      {1, "1.0"},
      {0, "0.0"},
      {1e20, "100000000000000000000.0"},
      {123456789012345680000.0, "123456789012345680000.0"},
      {1e21, "1e+21"},
      {1.5e300, "1.5e+300"},
      {1e-6, "0.000001"},
      {1.5e-6, "0.0000015"},
      {1e-7, "1e-7"},
      {1.23e-18, "1.23e-18"},
      {5e-324, "5e-324"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-1234.75, "-1234.75"},
      {-480000, "-480000.0"},
      {-1e-7, "-1e-7"},
      {-1e21, "-1e+21"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {9007199254740993.0, "9007199254740992.0"},  // nearest double
  };
  // The expected text is streamed so a failure shows which case broke.
  for (const auto& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.text;
}

TEST(JsonNumbers, NonFiniteValuesHaveNoNumberForm) {
  // NaN and both infinities are written as the JSON literal null.
  EXPECT_EQ(numberText(std::numeric_limits<double>::quiet_NaN()), "null");
  EXPECT_EQ(numberText(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(numberText(-std::numeric_limits<double>::infinity()), "null");
}

TEST(JsonNumbers, EveryWrittenNumberReadsBackToTheSameValue) {
  // Random bit patterns cover every exponent range, not just shop-sized amounts.
  std::mt19937_64 rng(20250131);
  int checked = 0;
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = rng();
    double d;
    // 64 random bits are read as a double, covering subnormals and the largest exponents.
    // Non-finite patterns are skipped because they are written as null.
    std::memcpy(&d, &bits, sizeof d);
    if (!std::isfinite(d)) continue;
    std::string text = numberText(d);
    JsonParseResult r = parseJson(text);
    ASSERT_TRUE(r.value) << text << ": " << r.error;
    // Every written number, whole ones included, must read back as a double with the identical
    // value, never as an integer.
    ASSERT_TRUE(r.value->isDouble()) << text;
    ASSERT_EQ(r.value->asDouble(), d) << text;
    ++checked;
  }
  // Guards against a loop that skipped every pattern and so checked nothing.
  EXPECT_GT(checked, 0);
  // A few shop-sized amounts are checked the same way through asNumber.
  for (double d : {0.01, 19.99, 565000.25, 1e15 + 0.5, 3.3333333333333335}) {
    JsonValue v = parsed(numberText(d));
    EXPECT_EQ(v.asNumber(), d) << numberText(d);
  }
}

// ---- texts ----

TEST(JsonTexts, OnlyQuoteBackslashAndControlCharactersAreEscaped) {
  struct Case {
    std::string in;
    const char* out;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"", "\"\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\shop", "\"C:\\\\shop\""},
      {"a\bb\tc\nd\fe\rf", "\"a\\bb\\tc\\nd\\fe\\rf\""},
      {std::string("nul\0end", 7), "\"nul\\u0000end\""},
      {"\x01\x1f", "\"\\u0001\\u001f\""},
      {"\x0b", "\"\\u000b\""},
      {"/ and \x7f stay", "\"/ and \x7f stay\""},
      {"₹ 5,65,000 — हिन्दी 😀", "\"₹ 5,65,000 — हिन्दी 😀\""},
      {"Wiper Blade 24\"", "\"Wiper Blade 24\\\"\""},
  };
  for (const auto& c : cases) {
    std::string out;
    appendQuoted(out, c.in);
    EXPECT_EQ(out, c.out);
    // And the decoder gives back the very same text.
    JsonValue back = parsed(out);
    ASSERT_TRUE(back.isString());
    EXPECT_EQ(back.asString(), c.in);
  }
}

// ---- values and the writer ----

TEST(JsonWriterTest, CompactNestedTextWithCommasOnlyBetweenItems) {
  std::string out;
  // The writer appends to the string it was given and places the commas itself, so callers only
  // need to nest correctly. An empty optional becomes null, raw inserts its text as the value, and
  // a double keeps ".0" while integer(1) does not.
  JsonWriter w(out);
  w.beginObject();
  w.field("id", int64_t{7});
  w.field("name", std::optional<std::string>());
  w.key("list");
  w.beginArray();
  w.integer(1);
  w.number(2.5);
  w.beginObject();
  w.endObject();
  w.beginArray();
  w.endArray();
  w.string("x");
  w.endArray();
  w.field("ok", true);
  w.key("raw");
  w.raw("[1,2]");
  w.field("price", 480000.0);
  w.endObject();
  EXPECT_EQ(out, "{\"id\":7,\"name\":null,\"list\":[1,2.5,{},[],\"x\"],\"ok\":true,\"raw\":[1,2],\"price\":480000.0}");
}

TEST(JsonValueTest, ParseAndWriteKeepTextAndKeyOrder) {
  const char* texts[] = {
      "{\"z\":1,\"a\":[true,false,null],\"m\":{\"y\":\"\\u001f\\\"\",\"b\":-2}}",
      "[]",
      "{}",
      "\"₹\"",
      "[1.5,-0.25,100000.0,1e-7,9223372036854775807,-9223372036854775808]",
  };
  // Parsing and writing back reproduces the same compact text: key order kept, z before a, escapes
  // in their written form, number forms as numberText writes them, and both int64_t ends.
  for (const char* t : texts) EXPECT_EQ(toJsonText(parsed(t)), t);
}

TEST(JsonValueTest, IntegersAndFractionsStayApart) {
  // 3 and -0 are integers, while 3.0 and 1e2 are doubles because they carry a point or an
  // exponent. The last value exceeds int64_t, so it must survive as a number larger than 1e19.
  JsonValue v = parsed("[3,3.0,-0,1e2,18446744073709551615]");
  const auto& a = v.asArray();
  EXPECT_TRUE(a[0].isInt());
  EXPECT_TRUE(a[1].isDouble());
  EXPECT_TRUE(a[2].isInt());
  EXPECT_TRUE(a[3].isDouble());
  // Beyond the integer range: still a number, never a wrapped negative.
  ASSERT_TRUE(a[4].isNumber());
  EXPECT_GT(a[4].asNumber(), 1e19);
}

TEST(JsonValueTest, WhitespaceIsAcceptedOnInput) {
  // Spaces, tabs, newlines and carriage returns around tokens are accepted on input, and the value
  // is written back compact.
  JsonValue v = parsed(" {\n\t\"a\" : [ 1 , 2 ] \r\n} ");
  EXPECT_EQ(toJsonText(v), "{\"a\":[1,2]}");
}

TEST(JsonValueTest, MalformedTextIsReportedWithAMessage) {
  // The cases are empty text, an unclosed object, trailing commas, a missing value, single quotes,
  // a cut-off literal, two top-level values and a 0xff byte inside a string. Each must fail with a
  // message that is not empty.
  const char* bad[] = {"", "{", "[1,]", "{\"a\":}", "{'a':1}", "nul", "[1] [2]", "\"\xff\"", "{\"a\":1,}"};
  for (const char* t : bad) {
    JsonParseResult r = parseJson(t);
    EXPECT_FALSE(r.value.has_value()) << t;
    EXPECT_FALSE(r.error.empty()) << t;
  }
}

TEST(JsonValueTest, LastOfDuplicateKeysWinsAndSetReplaces) {
  // Both "a" entries are kept: find returns the last one, and writing repeats both. set replaces
  // "b" where it stands and appends the new key "c" at the end.
  JsonValue v = parsed("{\"a\":1,\"b\":2,\"a\":3}");
  ASSERT_NE(v.find("a"), nullptr);
  EXPECT_EQ(v.find("a")->asInt(), 3);
  EXPECT_EQ(v.find("missing"), nullptr);
  v.set("b", JsonValue("two"));
  v.set("c", JsonValue(true));
  EXPECT_EQ(v.find("b")->asString(), "two");
  EXPECT_EQ(toJsonText(v), "{\"a\":1,\"b\":\"two\",\"a\":3,\"c\":true}");
  // find on a value that is not an object returns nullptr rather than failing.
  EXPECT_EQ(JsonValue(5).find("a"), nullptr);  // not an object: nothing to find
}

// ---- FNV-1a ----

TEST(Fnv, KnownDigests) {
  struct Case {
    std::string in;
    const char* hex;
  };
  // Both forms are checked against the same digests: fnv1aHex as eight lower-case hex digits, and
  // fnv1a32 as that hex read into a number. The two must therefore agree.
  const Case cases[] = {
      {"", "811c9dc5"}, {"a", "e40c292c"}, {"abc", "1a47e90b"}, {"é", "1e9de8c1"}, {"motors", "799fcd93"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fnv1aHex(c.in), c.hex) << c.in;
    EXPECT_EQ(fnv1a32(c.in), std::stoul(c.hex, nullptr, 16)) << c.in;
  }
}

// ---- read rules ----

// Each case reads member "v" of a small document; a null json stands for a
// missing key.
const JsonValue* member(const JsonValue& doc) { return doc.find("v"); }

// A null json builds an empty object, so member finds nothing and the case stands for a missing
// key.
JsonValue doc(const char* json) {
  if (!json) return parsed("{}");
  return parsed(std::string("{\"v\":") + json + "}");
}

TEST(ReadRules, AsS) {
  struct Case {
    const char* json;
    std::string def;
    std::string expected;
  };
  // A missing key or null gives the default, but an empty string stays empty. Numbers and booleans
  // become their text, with numbers in numberText's form, so 5.0 stays "5.0" and 1e21 becomes
  // "1e+21".
  const Case cases[] = {
      {nullptr, "", ""},
      {nullptr, "car", "car"},
      {"null", "car", "car"},
      {"\"bike\"", "car", "bike"},
      {"\"\"", "car", ""},
      {"5", "", "5"},
      {"-12", "", "-12"},
      {"5.0", "", "5.0"},
      {"1234.75", "", "1234.75"},
      {"1e21", "", "1e+21"},
      {"true", "", "true"},
      {"false", "", "false"},
  };
  for (const auto& c : cases) {
    JsonValue d = doc(c.json);
    EXPECT_EQ(asS(member(d), c.def), c.expected) << (c.json ? c.json : "missing");
  }
  // With no default given, a null pointer reads as the empty string.
  EXPECT_EQ(asS(nullptr), "");
}

TEST(ReadRules, OptionalText) {
  struct Case {
    const char* json;
    std::optional<std::string> expected;
  };
  // A missing key or null gives nullopt, unlike asS, which has a default. An empty string stays
  // present as "".
  const Case cases[] = {
      {nullptr, std::nullopt}, {"null", std::nullopt}, {"\"\"", ""}, {"\"HR26\"", "HR26"}, {"5", "5"},
      {"true", "true"},        {"2.5", "2.5"},
  };
  for (const auto& c : cases) {
    JsonValue d = doc(c.json);
    EXPECT_EQ(asOptS(member(d)), c.expected) << (c.json ? c.json : "missing");
  }
}

TEST(ReadRules, AsIntAndAsIntN) {
  struct Case {
    const char* json;
    std::optional<int64_t> expected;  // absent: the default
  };
  // asIntN takes JSON integers, and strings of decimal digits with an optional '-', within
  // int64_t. Fractions are refused even when whole, and so are exponents, hex, trailing text,
  // booleans and arrays. asInt returns the same value, falling back to 0 or to the given default.
  const Case cases[] = {
      {nullptr, std::nullopt},
      {"null", std::nullopt},
      {"7", 7},
      {"-3", -3},
      {"0", 0},
      {"2019", 2019},
      {"\"2019\"", 2019},
      {"\"-12\"", -12},
      {"\"\"", std::nullopt},
      {"\"abc\"", std::nullopt},
      {"\"12abc\"", std::nullopt},
      {"\"3.0\"", std::nullopt},
      {"\"1e3\"", std::nullopt},
      {"\"0x10\"", std::nullopt},
      {"3.0", std::nullopt},
      {"2019.5", std::nullopt},
      {"2019.0", std::nullopt},
      {"1e3", std::nullopt},
      {"true", std::nullopt},
      {"9223372036854775807", INT64_MAX},
      {"\"9223372036854775807\"", INT64_MAX},
      {"\"9223372036854775808\"", std::nullopt},
      {"[1]", std::nullopt},
  };
  for (const auto& c : cases) {
    const char* label = c.json ? c.json : "missing";
    JsonValue d = doc(c.json);
    EXPECT_EQ(asIntN(member(d)), c.expected) << label;
    EXPECT_EQ(asInt(member(d)), c.expected.value_or(0)) << label;
    EXPECT_EQ(asInt(member(d), 6), c.expected.value_or(6)) << label;
  }
}

TEST(ReadRules, AsD) {
  struct Case {
    const char* json;
    std::optional<double> expected;  // absent: the default
  };
  // Numbers and numeric strings are read, exponents included. "1e999" overflows and gives the
  // default, as do empty or non-numeric text, booleans and objects. The default is 0 unless one is
  // given.
  const Case cases[] = {
      {nullptr, std::nullopt},
      {"null", std::nullopt},
      {"565000", 565000},
      {"1234.75", 1234.75},
      {"-0.5", -0.5},
      {"0", 0},
      {"\"565000\"", 565000},
      {"\"1234.75\"", 1234.75},
      {"\"1e3\"", 1000},
      {"\"-2.5\"", -2.5},
      {"\"abc\"", std::nullopt},
      {"\"\"", std::nullopt},
      {"\"12abc\"", std::nullopt},
      {"\"1e999\"", std::nullopt},
      {"true", std::nullopt},
      {"{}", std::nullopt},
  };
  for (const auto& c : cases) {
    const char* label = c.json ? c.json : "missing";
    JsonValue d = doc(c.json);
    EXPECT_EQ(asD(member(d)), c.expected.value_or(0)) << label;
    EXPECT_EQ(asD(member(d), 1), c.expected.value_or(1)) << label;
  }
}

TEST(ReadRules, AsB) {
  struct Case {
    const char* json;
    bool expected;
  };
  // True only for true, the number 1 (1.0 too), and the exact strings "1" and "true". 2, -1,
  // "TRUE", "yes" and containers all read as false.
  const Case cases[] = {
      {nullptr, false},    {"null", false},    {"true", true},     {"false", false},    {"1", true},
      {"1.0", true},       {"0", false},       {"2", false},       {"-1", false},       {"\"1\"", true},
      {"\"true\"", true},  {"\"yes\"", false}, {"\"TRUE\"", false}, {"\"True\"", false}, {"\"0\"", false},
      {"\"false\"", false}, {"\"\"", false},   {"[1]", false},     {"{}", false},
  };
  for (const auto& c : cases) {
    JsonValue d = doc(c.json);
    EXPECT_EQ(asB(member(d)), c.expected) << (c.json ? c.json : "missing");
  }
}

TEST(ReadRules, AsDate) {
  struct Case {
    const char* json;
    std::optional<LocalDateTime> expected;
  };
  // Date-only and date-time strings are read, and a fraction of seconds is accepted. Other date
  // layouts, empty text and values that are not strings give nullopt.
  const Case cases[] = {
      {nullptr, std::nullopt},
      {"null", std::nullopt},
      {"\"\"", std::nullopt},
      {"\"2024-03-05\"", LocalDateTime::fromParts(2024, 3, 5)},
      {"\"2024-03-05T10:15:00\"", LocalDateTime::fromParts(2024, 3, 5, 10, 15)},
      {"\"2024-03-05T10:15:00.000\"", LocalDateTime::fromParts(2024, 3, 5, 10, 15)},
      {"\"05/03/2024\"", std::nullopt},
      {"\"soon\"", std::nullopt},
      {"true", std::nullopt},
      {"5", std::nullopt},
  };
  for (const auto& c : cases) {
    JsonValue d = doc(c.json);
    EXPECT_EQ(asDate(member(d)), c.expected) << (c.json ? c.json : "missing");
  }
}

TEST(ReadRules, DateStrWritesTheDatePartOnly) {
  // Only the date part is written, with the year zero-padded to four digits. Time and microseconds
  // are dropped.
  EXPECT_EQ(dateStr(std::nullopt), std::nullopt);
  EXPECT_EQ(dateStr(LocalDateTime::fromParts(2024, 3, 5, 10, 15, 30, 123456)), "2024-03-05");
  EXPECT_EQ(dateStr(LocalDateTime::fromParts(987, 12, 31)), "0987-12-31");
}

TEST(ReadRules, TextLists) {
  // out starts with a stale entry to show that a missing key clears it and still returns true.
  std::vector<std::string> out{"stale"};
  JsonValue d = doc(nullptr);
  EXPECT_TRUE(asTextList(member(d), out));
  EXPECT_TRUE(out.empty());

  // Each scalar in the array is turned into its text, with numbers in the same form asS uses.
  d = doc("[\"abc\",5,true,2.5]");
  EXPECT_TRUE(asTextList(member(d), out));
  EXPECT_EQ(out, (std::vector<std::string>{"abc", "5", "true", "2.5"}));

  // A value that is not an array returns false.
  for (const char* shape : {"\"abc\"", "5", "{}", "true"}) {
    d = doc(shape);
    EXPECT_FALSE(asTextList(member(d), out)) << shape;
  }
}

TEST(ReadRules, NumberTextParsers) {
  // One optional sign is accepted, '+' included. A lone sign, inner spaces and doubled signs are
  // refused.
  EXPECT_EQ(parseIntText("42"), 42);
  EXPECT_EQ(parseIntText("-42"), -42);
  EXPECT_EQ(parseIntText(""), std::nullopt);
  EXPECT_EQ(parseIntText("-"), std::nullopt);
  EXPECT_EQ(parseIntText("4 2"), std::nullopt);
  EXPECT_EQ(parseIntText("+7"), 7);
  EXPECT_EQ(parseIntText("+-5"), std::nullopt);
  EXPECT_EQ(parseIntText("--5"), std::nullopt);
  // The text must be a finite number: "+.5" is accepted, while nan, inf and a lone dot are
  // refused.
  EXPECT_EQ(parseDoubleText("+-5"), std::nullopt);
  EXPECT_EQ(parseDoubleText("+.5"), 0.5);
  EXPECT_EQ(parseDoubleText("2.5"), 2.5);
  EXPECT_EQ(parseDoubleText("-1e-7"), -1e-7);
  EXPECT_EQ(parseDoubleText("nan"), std::nullopt);
  EXPECT_EQ(parseDoubleText("inf"), std::nullopt);
  EXPECT_EQ(parseDoubleText("."), std::nullopt);
}

}  // namespace
}  // namespace motors
