#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/json/padded_text.h"

namespace motors {

// An owned JSON value that keeps the key order of objects. Used for reading
// records and for the few places where foreign keys must be carried along.
class JsonValue {
 public:
  enum class Type { Null, Bool, Int, Double, String, Array, Object };
  using Array = std::vector<JsonValue>;
  using Member = std::pair<std::string, JsonValue>;
  using Object = std::vector<Member>;

  JsonValue() = default;
  JsonValue(std::nullptr_t) {}
  JsonValue(bool b) : v_(b) {}
  JsonValue(int i) : v_(static_cast<int64_t>(i)) {}
  JsonValue(int64_t i) : v_(i) {}
  JsonValue(double d) : v_(d) {}
  JsonValue(std::string s) : v_(std::move(s)) {}
  JsonValue(std::string_view s) : v_(std::string(s)) {}
  JsonValue(const char* s) : v_(std::string(s)) {}
  JsonValue(Array a) : v_(std::move(a)) {}
  JsonValue(Object o) : v_(std::move(o)) {}

  Type type() const { return static_cast<Type>(v_.index()); }
  bool isNull() const { return type() == Type::Null; }
  bool isBool() const { return type() == Type::Bool; }
  bool isInt() const { return type() == Type::Int; }
  bool isDouble() const { return type() == Type::Double; }
  bool isNumber() const { return isInt() || isDouble(); }
  bool isString() const { return type() == Type::String; }
  bool isArray() const { return type() == Type::Array; }
  bool isObject() const { return type() == Type::Object; }

  bool asBool() const { return std::get<bool>(v_); }
  int64_t asInt() const { return std::get<int64_t>(v_); }
  double asDouble() const { return std::get<double>(v_); }
  // Integer or double as a double.
  double asNumber() const { return isInt() ? static_cast<double>(asInt()) : asDouble(); }
  const std::string& asString() const { return std::get<std::string>(v_); }
  std::string& asString() { return std::get<std::string>(v_); }
  const Array& asArray() const { return std::get<Array>(v_); }
  Array& asArray() { return std::get<Array>(v_); }
  const Object& asObject() const { return std::get<Object>(v_); }
  Object& asObject() { return std::get<Object>(v_); }

  // Object member lookup; the last of duplicate keys wins, as in most decoders.
  const JsonValue* find(std::string_view key) const;
  JsonValue* find(std::string_view key);
  // Sets or appends a member (the value must be an object).
  void set(std::string_view key, JsonValue value);

  bool operator==(const JsonValue& o) const { return v_ == o.v_; }

 private:
  std::variant<std::monostate, bool, int64_t, double, std::string, Array, Object> v_;
};

// The deepest nesting of arrays and objects accepted in any JSON the app reads
// (the outermost value is level 1). The website refuses requests nested deeper,
// so nothing deeper may get in: it could never be sent on.
inline constexpr int kMaxJsonDepth = 64;

// Levels of nesting of a value: 0 for a scalar, 1 for a flat array or object.
int jsonDepth(const JsonValue& v);

struct JsonParseResult {
  std::optional<JsonValue> value;
  std::string error;  // the decoder's message when value is absent
};

// Parses a complete JSON text; refuses one nested deeper than kMaxJsonDepth.
JsonParseResult parseJson(std::string_view text);

// Compact JSON text of any value, with the writer's exact number and escape rules.
std::string toJsonText(const JsonValue& v);

}  // namespace motors

namespace motors {

// Reads a large document member by member: the text is parsed once, and the
// elements of a top-level array are handed out one at a time in a reused
// JsonValue, so a load does not build the whole document as values first.
class JsonDocumentReader {
 public:
  JsonDocumentReader();
  ~JsonDocumentReader();
  JsonDocumentReader(const JsonDocumentReader&) = delete;
  JsonDocumentReader& operator=(const JsonDocumentReader&) = delete;

  // False with the decoder's message when the text is not JSON or nests
  // deeper than kMaxJsonDepth (an empty array or object one level deeper
  // still passes: callers bound what they keep of nested values).
  bool parse(std::string_view text, std::string* error);
  // The same on a text the reader takes over (read from a file straight into
  // it); it is dropped with the reader. The elements forEachElement hands out
  // are read once: their long strings go back to the system as they are
  // copied, so that member cannot be read again.
  bool parse(PaddedText text, std::string* error);
  // Texts longer than this are read with the streaming parser (the rest with
  // the full one, which is quicker but holds the document three times over).
  // Returns the previous bound; tests lower it to read small texts that way.
  static size_t setStreamAbove(size_t bytes);
  bool rootIsObject() const;
  // The top-level member with this key (the last one when repeated).
  bool hasMember(std::string_view key) const;
  bool memberIsNull(std::string_view key) const;
  bool memberIsArray(std::string_view key) const;
  size_t arraySize(std::string_view key) const;
  // Calls fn with each element of the array member in order; stops when fn returns false.
  bool forEachElement(std::string_view key, const std::function<bool(const JsonValue&)>& fn) const;
  // The whole member as a value (for small members).
  std::optional<JsonValue> member(std::string_view key) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace motors
