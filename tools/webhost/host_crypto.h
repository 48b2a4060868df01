#pragma once
// Secrets of the web host: random tokens, password hashes, TOTP codes, sealed TOTP seeds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace webhost {

// Bytes from the operating system's secure source; empty when it fails.
std::string randomBytes(std::size_t n);
// n random bytes as 2n lower-case hexadecimal digits; empty when the source fails.
std::string randomHex(std::size_t n);

std::string toHex(std::string_view bytes);
std::string sha256Hex(std::string_view data);
// Constant-time comparison of two texts of equal length (false when lengths differ).
bool sameSecret(std::string_view a, std::string_view b);

// "pbkdf2_sha256$<iterations>$<salt hex>$<hash hex>"; empty when hashing fails.
std::string hashPassword(std::string_view password);
bool verifyPassword(std::string_view password, std::string_view stored);

// RFC 4648 Base32 (case-insensitive, padding and spaces ignored); nullopt on a bad character.
std::optional<std::string> base32Decode(std::string_view text);

// Standard Base64 with padding.
std::string base64Encode(std::string_view bytes);
// Strict standard Base64 (padding optional, nothing but the alphabet); nullopt when malformed.
std::optional<std::string> base64Decode(std::string_view text);

// RFC 6238 code (HMAC-SHA1, 6 digits) of the given 30-second step.
std::string totpCode(std::string_view secret, std::int64_t step);
inline constexpr std::int64_t kTotpPeriod = 30;

// Authenticated encryption (AES-256-GCM) of small secrets at rest; key is 32 bytes.
std::optional<std::string> seal(std::string_view key, std::string_view plain);
std::optional<std::string> unseal(std::string_view key, std::string_view sealed);

}  // namespace webhost
