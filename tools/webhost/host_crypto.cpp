/*
 * Wraps OpenSSL for the host's secrets: random bytes and hex tokens, SHA-256 digests, salted
 * PBKDF2-SHA256 password hashes kept as a self-describing text, six-digit HMAC-SHA1 time codes,
 * and AES-256-GCM sealing of short secrets under a 32-byte key. The Base32 and Base64 coders are
 * written by hand. The functions share no state and need no call order. Failures come back as an
 * empty string or nullopt, not as exceptions.
 */
#include "host_crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <charconv>
#include <memory>
#include <vector>

namespace webhost {
namespace {

// Current OWASP figure for PBKDF2-HMAC-SHA256.
constexpr int kPbkdf2Iterations = 600000;
// These are the salt and derived-hash sizes in bytes, so a stored hash carries 32 and 64 hex
// digits for them.
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
// A sealed value is the 12-byte nonce, then the ciphertext, then the 16-byte tag, so it is always
// 28 bytes longer than the plain text.
constexpr std::size_t kIvBytes = 12;
constexpr std::size_t kTagBytes = 16;

// Reads two digits per byte, in either case. An odd length or a bad digit gives nullopt. The check
// on p catches a pair where only the first character parsed, such as "a+".
std::optional<std::string> fromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    unsigned v = 0;
    auto [p, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, v, 16);
    if (ec != std::errc{} || p != hex.data() + i + 2) return std::nullopt;
    out.push_back(static_cast<char>(v));
  }
  return out;
}

// Always derives kHashBytes bytes, whatever length the stored hash has. verifyPassword therefore
// refuses stored hashes of any other length.
std::optional<std::string> pbkdf2(std::string_view password, std::string_view salt, int iterations) {
  std::string out(kHashBytes, '\0');
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(),
                        static_cast<int>(out.size()),
                        reinterpret_cast<unsigned char*>(out.data())) != 1)
    return std::nullopt;
  return out;
}

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

}  // namespace

// For n of 0 it returns the empty string without asking the source, and callers cannot tell that
// from a failure.
std::string randomBytes(std::size_t n) {
  std::string out(n, '\0');
  if (n > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1)
    return {};
  return out;
}

std::string randomHex(std::size_t n) {
  std::string bytes = randomBytes(n);
  // The size check turns a failed source into an empty result rather than hex of nothing.
  // randomHex(32) yields 64 digits.
  return bytes.size() == n ? toHex(bytes) : std::string{};
}

std::string toHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    // Writes the high nibble first, so byte 0xA7 becomes "a7".
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

std::string sha256Hex(std::string_view data) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int len = 0;
  // A digest failure gives the empty string instead of 64 hex digits.
  if (EVP_Digest(data.data(), data.size(), md.data(), &len, EVP_sha256(), nullptr) != 1) return {};
  return toHex(std::string_view(reinterpret_cast<const char*>(md.data()), len));
}

bool sameSecret(std::string_view a, std::string_view b) {
  // CRYPTO_memcmp takes the same time wherever the texts first differ. Only the length check
  // returns early.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string hashPassword(std::string_view password) {
  std::string salt = randomBytes(kSaltBytes);
  if (salt.size() != kSaltBytes) return {};
  auto hash = pbkdf2(password, salt, kPbkdf2Iterations);
  if (!hash) return {};
  // The iteration count travels inside the stored text. verifyPassword uses the count a hash was
  // made with, so older hashes stay valid if kPbkdf2Iterations changes.
  return "pbkdf2_sha256$" + std::to_string(kPbkdf2Iterations) + "$" + toHex(salt) + "$" + toHex(*hash);
}

bool verifyPassword(std::string_view password, std::string_view stored) {
  constexpr std::string_view kScheme = "pbkdf2_sha256$";
  // The text is split at the first two '$' after the scheme. Everything past the second one is
  // read as hash hex, so a further '$' there makes fromHex fail.
  if (stored.substr(0, kScheme.size()) != kScheme) return false;
  std::string_view rest = stored.substr(kScheme.size());
  auto d1 = rest.find('$');
  if (d1 == std::string_view::npos) return false;
  auto d2 = rest.find('$', d1 + 1);
  if (d2 == std::string_view::npos) return false;
  int iterations = 0;
  auto [p, ec] = std::from_chars(rest.data(), rest.data() + d1, iterations);
  // The whole iteration field must be a positive decimal. "0", "-5" or "12x" are refused before
  // any costly work.
  if (ec != std::errc{} || p != rest.data() + d1 || iterations < 1) return false;
  auto salt = fromHex(rest.substr(d1 + 1, d2 - d1 - 1));
  auto want = fromHex(rest.substr(d2 + 1));
  // A salt may be empty, but an empty stored hash is refused outright.
  if (!salt || !want || want->empty()) return false;
  auto got = pbkdf2(password, *salt, iterations);
  if (!got || got->size() != want->size()) return false;
  return sameSecret(*got, *want);
}

// Each character adds five bits, and a byte is emitted whenever eight are held; leftover bits at
// the end are dropped. For "MY", M=12 and Y=24 give ten bits, and their top eight, 102, become the
// byte "f".
std::optional<std::string> base32Decode(std::string_view text) {
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a';
    else if (c >= '2' && c <= '7') v = c - '2' + 26;
    else if (c == '=' || c == ' ' || c == '-') continue;
    else return std::nullopt;
    // At most twelve bits are pending when a byte is taken, so bits shifted past the top of the
    // 32-bit buffer are never read.
    buffer = (buffer << 5) | static_cast<std::uint32_t>(v);
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

// Three input bytes become four characters, and a trailing one or two bytes are padded with "=="
// or "=". For "Ma", n is 0x4D6100, which gives T, W, E and then "=".
std::string base64Encode(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    std::uint32_t n = (static_cast<unsigned char>(bytes[i]) << 16) |
                      (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                      static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(kAlphabet[(n >> 18) & 63]);
    out.push_back(kAlphabet[(n >> 12) & 63]);
    out.push_back(kAlphabet[(n >> 6) & 63]);
    out.push_back(kAlphabet[n & 63]);
  }
  if (i < bytes.size()) {
    std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out.push_back(kAlphabet[(n >> 18) & 63]);
    out.push_back(kAlphabet[(n >> 12) & 63]);
    out.push_back(i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
  std::size_t pad = 0;
  while (pad < 2 && !text.empty() && text.back() == '=') {
    text.remove_suffix(1);
    ++pad;
  }
  // Up to two '=' are stripped first. A single leftover character holds only six bits, too few for
  // a byte, so it is refused. When padding was present, the padded length must be a multiple of
  // four: "QQ=" fails, while "QQ==" and "QQ" both give "A".
  if (text.size() % 4 == 1) return std::nullopt;
  if (pad > 0 && (text.size() + pad) % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else return std::nullopt;
    // Accumulates six bits at a time, the way Base32 does with five. The spare bits of a final
    // partial group are dropped.
    buffer = (buffer << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

// Takes the HMAC-SHA1 of the step written as an 8-byte big-endian counter. It then reads four
// bytes at the offset given by the low nibble of the last MAC byte, clears their top bit and keeps
// the last six decimal digits.
std::string totpCode(std::string_view secret, std::int64_t step) {
  unsigned char msg[8];
  auto counter = static_cast<std::uint64_t>(step);
  for (int i = 7; i >= 0; --i) {
    msg[i] = static_cast<unsigned char>(counter & 0xFF);
    counter >>= 8;
  }
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // A SHA-1 MAC is 20 bytes, and requiring that many keeps offset + 3, at most 18, inside it.
  if (!HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()), msg, sizeof msg, mac, &len) ||
      len < 20)
    return {};
  int offset = mac[len - 1] & 0x0F;
  std::uint32_t binary = ((mac[offset] & 0x7F) << 24) | (mac[offset + 1] << 16) |
                         (mac[offset + 2] << 8) | mac[offset + 3];
  std::string code = std::to_string(binary % 1000000);
  // Left-pads with zeros, so 4213 becomes "004213"; callers compare this exact six-character text.
  return std::string(6 - code.size(), '0') + code;
}

// Any key that is not exactly 32 bytes is refused. Each call draws a fresh random nonce, so
// sealing the same text twice gives different outputs.
std::optional<std::string> seal(std::string_view key, std::string_view plain) {
  if (key.size() != 32) return std::nullopt;
  std::string iv = randomBytes(kIvBytes);
  if (iv.size() != kIvBytes) return std::nullopt;
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return std::nullopt;
  std::string out = iv;
  // The output is sized up front: the nonce, then ciphertext as long as the plain text, then the
  // tag written at dst + plain.size().
  out.resize(kIvBytes + plain.size() + kTagBytes);
  auto* k = reinterpret_cast<const unsigned char*>(key.data());
  auto* ivp = reinterpret_cast<const unsigned char*>(iv.data());
  auto* dst = reinterpret_cast<unsigned char*>(out.data()) + kIvBytes;
  int len = 0;
  if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k, ivp) != 1 ||
      EVP_EncryptUpdate(ctx.get(), dst, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1)
    return std::nullopt;
  int tail = 0;
  // Final adds no bytes in GCM, but it must run before the tag can be read.
  if (EVP_EncryptFinal_ex(ctx.get(), dst + len, &tail) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, dst + plain.size()) != 1)
    return std::nullopt;
  return out;
}

std::optional<std::string> unseal(std::string_view key, std::string_view sealed) {
  // Anything shorter than nonce plus tag cannot be a sealed value. Exactly 28 bytes opens to the
  // empty text.
  if (key.size() != 32 || sealed.size() < kIvBytes + kTagBytes) return std::nullopt;
  std::size_t n = sealed.size() - kIvBytes - kTagBytes;
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return std::nullopt;
  std::string out(n, '\0');
  // Mirrors seal's layout, with the nonce in the first 12 bytes and the tag in the last 16.
  std::string tag(sealed.substr(kIvBytes + n));
  int len = 0;
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                         reinterpret_cast<const unsigned char*>(key.data()),
                         reinterpret_cast<const unsigned char*>(sealed.data())) != 1 ||
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                        reinterpret_cast<const unsigned char*>(sealed.data()) + kIvBytes,
                        static_cast<int>(n)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1)
    return std::nullopt;
  int tail = 0;
  // The tag is set before Final, which checks it. A wrong key, any changed byte or a wrong tag
  // makes Final fail, and then nothing decrypted is returned.
  if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + len, &tail) != 1)
    return std::nullopt;
  return out;
}

}  // namespace webhost
