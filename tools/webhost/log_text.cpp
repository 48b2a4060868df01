/*
 * Copies text for the log, turning C0 controls, DEL, the backslash and UTF-8 encoded
 * U+0080..U+009F into \xNN escapes. Escaping the backslash keeps a literal "\x41" in the input
 * apart from an escape made here.
 */
#include "log_text.h"

namespace webhost {

std::string logSafe(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  auto escape = [&](unsigned char c) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F || c == '\\') {
      escape(c);
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // U+0080..U+009F: terminals take some of these as controls too.
      escape(c);
      // Both bytes of the pair are escaped and i skips the second, so C2 85 becomes \xc2\x85.
      escape(static_cast<unsigned char>(text[++i]));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace webhost
