#pragma once

// Small ASCII text helpers shared by the business rules.

#include <optional>
#include <string>
#include <string_view>

namespace motors {

inline bool isSpace(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v';
}
inline char upper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }
inline char lower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

// The text without leading and trailing white space.
inline std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && isSpace(s[b])) ++b;
  while (e > b && isSpace(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

inline std::string upper(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = upper(ch);
  return out;
}

inline std::string lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = lower(ch);
  return out;
}

// Trimmed text, absent when nothing is left.
inline std::optional<std::string> trimOrNone(std::string_view s) {
  std::string t = trim(s);
  if (t.empty()) return std::nullopt;
  return t;
}

// The text with its first letter in upper case ("inspection" -> "Inspection").
inline std::string capFirst(std::string_view s) {
  std::string out(s);
  if (!out.empty()) out[0] = upper(out[0]);
  return out;
}

}  // namespace motors
