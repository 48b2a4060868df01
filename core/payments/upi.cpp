#include "core/payments/upi.h"

#include <cstdio>

#include "core/figures/paise.h"

namespace motors {

namespace {

bool upiChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_';
}

}  // namespace

bool isUpiId(std::string_view id) {
  const size_t at = id.find('@');
  // Needs an '@' that is not first and has at least one character after it, and at most 255
  // characters in all: "a@" and "@bank" fail.
  if (at == std::string_view::npos || at == 0 || at + 1 >= id.size() || id.size() > 255) return false;
  if (id.find('@', at + 1) != std::string_view::npos) return false;
  for (size_t i = 0; i < id.size(); ++i)
    if (i != at && !upiChar(id[i])) return false;
  // The handle must start with a letter: "shop@okbank" passes, "shop@1bank" fails.
  const char h = id[at + 1];
  return (h >= 'a' && h <= 'z') || (h >= 'A' && h <= 'Z');
}

std::string percentEncode(std::string_view text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  // Bytes are read unsigned, so those above 127 index kHex correctly: byte 0xC3 becomes "%C3", a
  // space "%20".
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string upiPayLink(std::string_view payee, std::string_view payeeName, double rupees, std::string_view note) {
  std::string link = "upi://pay?pa=" + percentEncode(payee) + "&pn=" + percentEncode(payeeName);
  int64_t paise = 0;
  // When toPaise fails or gives zero or less, am is left out. If it gives 12345 paise, this prints
  // "123.45"; 5 paise prints "0.05".
  if (toPaise(rupees, &paise) && paise > 0) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(paise / 100),
                  static_cast<long long>(paise % 100));
    link += "&am=" + percentEncode(buf);
  }
  link += "&cu=INR";
  // pn is always present, even when empty; tn only appears when there is a note.
  if (!note.empty()) link += "&tn=" + percentEncode(note);
  return link;
}

}  // namespace motors
