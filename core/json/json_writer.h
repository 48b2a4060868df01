#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace motors {

class JsonValue;

// Appends the shortest round-trip text of d by the ECMAScript rules, with
// ".0" after whole values below 1e21 (480000.0, 0.5, 1e+21, 1e-7).
// Non-finite values have no JSON form and are written as null.
void appendNumber(std::string& out, double d);
std::string numberText(double d);

// Appends s as a JSON string: only the quotation mark, backslash and control
// characters are escaped; everything else goes out as is.
void appendQuoted(std::string& out, std::string_view s);

// A compact JSON writer that appends to a caller-owned buffer. Commas are
// placed automatically; keys are written with key().
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void beginObject() { sep(); out_.push_back('{'); push(); }
  void endObject() { out_.push_back('}'); pop(); }
  void beginArray() { sep(); out_.push_back('['); push(); }
  void endArray() { out_.push_back(']'); pop(); }
  void key(std::string_view k) { sep(); appendQuoted(out_, k); out_.push_back(':'); afterKey_ = true; }

  void null() { sep(); out_.append("null"); }
  void boolean(bool b) { sep(); out_.append(b ? "true" : "false"); }
  void integer(int64_t i);
  void number(double d) { sep(); appendNumber(out_, d); }
  void string(std::string_view s) { sep(); appendQuoted(out_, s); }
  // Already encoded JSON text, inserted as one value.
  void raw(std::string_view json) { sep(); out_.append(json); }
  void value(const JsonValue& v);

  // Field helpers for the record writers.
  void field(std::string_view k, std::string_view s) { key(k); string(s); }
  void field(std::string_view k, const char* s) { key(k); string(s); }
  void field(std::string_view k, const std::string& s) { key(k); string(s); }
  void field(std::string_view k, const std::optional<std::string>& s) {
    key(k);
    if (s) string(*s); else null();
  }
  void field(std::string_view k, int64_t i) { key(k); integer(i); }
  void field(std::string_view k, int i) { key(k); integer(i); }
  void field(std::string_view k, const std::optional<int64_t>& i) {
    key(k);
    if (i) integer(*i); else null();
  }
  void field(std::string_view k, double d) { key(k); number(d); }
  void field(std::string_view k, bool b) { key(k); boolean(b); }

 private:
  void sep() {
    if (afterKey_) { afterKey_ = false; return; }
    if (depth_ > 0) {
      if (hasItem_[depth_ - 1]) out_.push_back(',');
      hasItem_[depth_ - 1] = true;
    }
  }
  void push() { hasItem_.push_back(false); ++depth_; }
  void pop() { hasItem_.pop_back(); --depth_; }

  std::string& out_;
  std::vector<char> hasItem_;
  size_t depth_ = 0;
  bool afterKey_ = false;
};

}  // namespace motors
