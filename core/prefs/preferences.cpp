#include "core/prefs/preferences.h"

namespace motors {

bool Preferences::setStringParts(const std::string& key, const std::vector<std::string_view>& parts) {
  std::string all;
  size_t n = 0;
  for (auto p : parts) n += p.size();
  all.reserve(n);
  for (auto p : parts) all.append(p);
  return setString(key, all);
}

std::optional<PaddedText> Preferences::getPaddedString(const std::string& key) const {
  auto text = getString(key);
  if (!text) return std::nullopt;
  return PaddedText(*text);
}

}  // namespace motors
