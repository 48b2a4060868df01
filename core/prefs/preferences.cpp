/*
 * Gives the defaults a store may keep: joining parts into one text, padding a text read through
 * getString, and refusing every blob call.
 */
#include "core/prefs/preferences.h"

namespace motors {

bool Preferences::setStringParts(const std::string& key, const std::vector<std::string_view>& parts) {
  std::string all;
  size_t n = 0;
  // Sizes are summed first so the joined text is allocated once; an empty parts list stores an
  // empty text.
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

bool Preferences::setBlob(const std::string&, std::string_view) { return false; }
std::optional<std::string> Preferences::getBlob(const std::string&) const { return std::nullopt; }
bool Preferences::removeBlob(const std::string&) { return false; }

bool isBlobName(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

}  // namespace motors
