#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace motors {

// The text without leading and trailing white space.
inline std::string trimText(std::string_view s) {
  constexpr std::string_view kBlank = " \t\n\r\f\v";
  size_t b = s.find_first_not_of(kBlank);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(kBlank);
  return std::string(s.substr(b, e - b + 1));
}

// Trimmed text, absent when nothing is left.
inline std::optional<std::string> trimOrNone(std::string_view s) {
  std::string t = trimText(s);
  if (t.empty()) return std::nullopt;
  return t;
}

}  // namespace motors
