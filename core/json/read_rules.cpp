/*
 * Converts JSON values into the field types records read, never failing: a missing pointer or JSON
 * null gives the default or an empty optional, numbers given as text are parsed, and other values
 * are read through their text form. textForm flattens any value into plain text, and the as...
 * readers build on it and on the two text parsers.
 */
#include "core/json/read_rules.h"

#include <charconv>
#include <cmath>

#include "core/json/json_writer.h"

namespace motors {

namespace {

bool absent(const JsonValue* v) { return v == nullptr || v->isNull(); }

// Only space, tab, newline and carriage return count as blanks.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Strings are appended unquoted at every level and object keys too, with ", " between items: ["a",
// 1, {"k": true}] becomes "[a, 1, {k: true}]".
void appendTextForm(std::string& out, const JsonValue& v) {
  switch (v.type()) {
    case JsonValue::Type::Null: out.append("null"); break;
    case JsonValue::Type::Bool: out.append(v.asBool() ? "true" : "false"); break;
    case JsonValue::Type::Int: out.append(std::to_string(v.asInt())); break;
    case JsonValue::Type::Double: {
      double d = v.asDouble();
      // appendNumber writes negative zero as "0.0", so the sign is kept here by hand.
      if (d == 0 && std::signbit(d)) out.append("-0.0");
      else appendNumber(out, d);
      break;
    }
    case JsonValue::Type::String: out.append(v.asString()); break;
    case JsonValue::Type::Array: {
      out.push_back('[');
      bool first = true;
      for (const auto& e : v.asArray()) {
        if (!first) out.append(", ");
        first = false;
        appendTextForm(out, e);
      }
      out.push_back(']');
      break;
    }
    case JsonValue::Type::Object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [k, e] : v.asObject()) {
        if (!first) out.append(", ");
        first = false;
        out.append(k);
        out.append(": ");
        appendTextForm(out, e);
      }
      out.push_back('}');
      break;
    }
  }
}

}  // namespace

std::string textForm(const JsonValue& v) {
  if (v.isString()) return v.asString();
  std::string out;
  appendTextForm(out, v);
  return out;
}

std::optional<int64_t> parseIntText(std::string_view s) {
  s = trim(s);
  // from_chars accepts '-' but not '+', so a single '+' is removed first; "+-5" is refused, "-5"
  // goes to from_chars as is.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return std::nullopt;  // one sign only
  }
  if (s.empty()) return std::nullopt;
  int64_t v = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  // Refused when trailing text remains ("12ab") or the value does not fit in int64, which
  // from_chars reports as out of range.
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<double> parseDoubleText(std::string_view s) {
  s = trim(s);
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return std::nullopt;  // one sign only
  }
  if (s.empty()) return std::nullopt;
  double v = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars also reads "inf" and "nan"; those and overflowing texts such as "1e999" give no
  // value.
  if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string asS(const JsonValue* v, const std::string& def) {
  if (absent(v)) return def;
  return textForm(*v);
}

std::optional<std::string> asOptS(const JsonValue* v) {
  if (absent(v)) return std::nullopt;
  return textForm(*v);
}

int64_t asInt(const JsonValue* v, int64_t def) {
  if (absent(v)) return def;
  if (v->isInt()) return v->asInt();
  // A Bool reaches the text parser as "true" and so yields def; a string such as " 42 " yields 42.
  if (v->isDouble()) return def;  // a number with a fraction part, also 3.0
  return parseIntText(textForm(*v)).value_or(def);
}

std::optional<int64_t> asIntN(const JsonValue* v) {
  if (absent(v)) return std::nullopt;
  if (v->isInt()) return v->asInt();
  if (v->isDouble()) return std::nullopt;
  return parseIntText(textForm(*v));
}

double asD(const JsonValue* v, double def) {
  if (absent(v)) return def;
  if (v->isNumber()) return v->asNumber();
  // A Bool or array has a text form that does not parse, so it gives def.
  return parseDoubleText(textForm(*v)).value_or(def);
}

// Only true, the integer 1, the double 1.0, "1" and "true" read as true; 2, "TRUE" and "yes" read
// as false.
bool asB(const JsonValue* v) {
  if (absent(v)) return false;
  if (v->isBool()) return v->asBool();
  if (v->isInt()) return v->asInt() == 1;
  if (v->isDouble()) return v->asDouble() == 1.0;
  if (v->isString()) return v->asString() == "1" || v->asString() == "true";
  return false;
}

std::optional<LocalDateTime> asDate(const JsonValue* v) {
  if (absent(v)) return std::nullopt;
  std::string s = textForm(*v);
  if (s.empty()) return std::nullopt;
  return parseIso(s);
}

// out is cleared first, so an absent value yields true with an empty list; elements go through
// textForm, so 5 becomes "5" and nested lists their bracketed text.
bool asTextList(const JsonValue* v, std::vector<std::string>& out) {
  out.clear();
  if (absent(v)) return true;
  if (!v->isArray()) return false;
  out.reserve(v->asArray().size());
  for (const auto& e : v->asArray()) out.push_back(textForm(e));
  return true;
}

std::optional<std::string> dateStr(const std::optional<LocalDateTime>& d) {
  if (!d) return std::nullopt;
  return d->dateString();
}

}  // namespace motors
