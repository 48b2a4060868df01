/*
 * Turns doubles, strings and whole JsonValue trees into compact JSON text. appendNumber and
 * appendQuoted append to a caller's buffer; JsonWriter builds on them; toJsonText runs a fresh
 * writer over a value, so every text follows the same number and escape rules.
 */
#include "core/json/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/json/json_value.h"

namespace motors {

void appendNumber(std::string& out, double d) {
  // NaN and infinities become null, so the text stays valid JSON.
  if (!std::isfinite(d)) {
    out.append("null");
    return;
  }
  if (d == 0) {
    out.append("0.0");  // -0 also reads back as 0
    return;
  }
  // Shortest digits and decimal exponent, then laid out by the ECMAScript
  // Number::toString rules.
  char buf[64];
  // With no precision given, to_chars writes the shortest digits that read back as the same
  // double, e.g. 480000 as "4.8e+05"; the layout below works from those digits and the exponent.
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
  bool neg = false;
  if (sci.front() == '-') {
    neg = true;
    sci.remove_prefix(1);
  }
  size_t ePos = sci.find('e');
  std::string_view mant = sci.substr(0, ePos);
  int exp10 = 0;
  // from_chars refuses a leading '+', so a '+' after the 'e' is skipped; '-' is read with the
  // number.
  std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp10);
  char digits[32];
  int k = 0;
  for (char c : mant)
    if (c != '.') digits[k++] = c;
  while (k > 1 && digits[k - 1] == '0') --k;
  // For 480000, digits "48", k = 2 and exp10 = 5, so n = 6: the first branch writes "48", four
  // zeros and ".0".
  int n = exp10 + 1;  // position of the decimal point relative to the digits
  if (neg) out.push_back('-');
  if (k <= n && n <= 21) {
    out.append(digits, static_cast<size_t>(k));
    out.append(static_cast<size_t>(n - k), '0');
    out.append(".0");
  } else if (0 < n && n <= 21) {
    out.append(digits, static_cast<size_t>(n));
    out.push_back('.');
    out.append(digits + n, static_cast<size_t>(k - n));
  } else if (-6 < n && n <= 0) {
    out.append("0.");
    out.append(static_cast<size_t>(-n), '0');
    out.append(digits, static_cast<size_t>(k));
  } else {
    out.push_back(digits[0]);
    if (k > 1) {
      out.push_back('.');
      out.append(digits + 1, static_cast<size_t>(k - 1));
    }
    out.push_back('e');
    int e = n - 1;
    out.push_back(e < 0 ? '-' : '+');
    out.append(std::to_string(e < 0 ? -e : e));
  }
}

std::string numberText(double d) {
  std::string s;
  appendNumber(s, d);
  return s;
}

void appendQuoted(std::string& out, std::string_view s) {
  static const char* kHex = "0123456789abcdef";
  out.push_back('"');
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Bytes from 0x80 up pass unchanged, so UTF-8 goes out as is; runs of plain bytes are copied
    // in one append.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + start, i - start);
    start = i + 1;
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\f': out.append("\\f"); break;
      case '\r': out.append("\\r"); break;
      default: {
        char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        out.append(esc, 6);
      }
    }
  }
  out.append(s.data() + start, s.size() - start);
  out.push_back('"');
}

void JsonWriter::integer(int64_t i) {
  sep();
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, i);
  out_.append(buf, static_cast<size_t>(res.ptr - buf));
}

// Walks the value recursively; object members go out in their stored order, duplicate keys
// included, and Int values go out without ".0".
void JsonWriter::value(const JsonValue& v) {
  switch (v.type()) {
    case JsonValue::Type::Null: null(); break;
    case JsonValue::Type::Bool: boolean(v.asBool()); break;
    case JsonValue::Type::Int: integer(v.asInt()); break;
    case JsonValue::Type::Double: number(v.asDouble()); break;
    case JsonValue::Type::String: string(v.asString()); break;
    case JsonValue::Type::Array:
      beginArray();
      for (const auto& e : v.asArray()) value(e);
      endArray();
      break;
    case JsonValue::Type::Object:
      beginObject();
      for (const auto& [k, e] : v.asObject()) {
        key(k);
        value(e);
      }
      endObject();
      break;
  }
}

std::string toJsonText(const JsonValue& v) {
  std::string out;
  JsonWriter w(out);
  w.value(v);
  return out;
}

}  // namespace motors
