/*
 * Holds an Ed25519 key in an OpenSSL EVP_PKEY behind an opaque pointer that only UpdateKey frees,
 * and uses it to make, load, save, export and sign. sealPackage reads a whole package file into
 * memory, signs its raw bytes, and bundles the size, hex SHA-256 and Base64 signature. Failures
 * come back as nullptr, nullopt, or an empty or explanatory string rather than as exceptions. The
 * `error` pointers are written on failure, so they must be non-null.
 */
#include "update_signing.h"

#include "host_crypto.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace webhost {

namespace {

EVP_PKEY* pkeyOf(void* p) { return static_cast<EVP_PKEY*>(p); }

}  // namespace

UpdateKey::~UpdateKey() { EVP_PKEY_free(pkeyOf(pkey_)); }

std::unique_ptr<UpdateKey> UpdateKey::generate() {
  EVP_PKEY* pkey = nullptr;
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  // The context is freed on both paths, and a key left half-made by a failure is freed as well.
  const bool ok = ctx && EVP_PKEY_keygen_init(ctx) == 1 && EVP_PKEY_keygen(ctx, &pkey) == 1;
  EVP_PKEY_CTX_free(ctx);
  if (!ok) {
    EVP_PKEY_free(pkey);
    return nullptr;
  }
  return std::unique_ptr<UpdateKey>(new UpdateKey(pkey));
}

std::unique_ptr<UpdateKey> UpdateKey::load(const std::string& pemFile, std::string* error) {
  FILE* f = std::fopen(pemFile.c_str(), "rb");
  if (!f) {
    *error = "cannot read " + pemFile;
    return nullptr;
  }
  EVP_PKEY* pkey = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  // Any other key type, such as an RSA key, is refused with the same message.
  if (!pkey || EVP_PKEY_id(pkey) != EVP_PKEY_ED25519) {
    EVP_PKEY_free(pkey);
    *error = pemFile + " is not an Ed25519 private key";
    return nullptr;
  }
  return std::unique_ptr<UpdateKey>(new UpdateKey(pkey));
}

std::string UpdateKey::savePrivate(const std::string& pemFile) const {
  // Made owner-only before the key goes in.
  const mode_t old = umask(077);
  FILE* f = std::fopen(pemFile.c_str(), "wb");
  umask(old);
  if (!f) return "cannot write " + pemFile;
  // An existing file keeps its mode when truncated: make it owner-only as well.
  if (fchmod(fileno(f), 0600) != 0) {
    std::fclose(f);
    return "cannot protect " + pemFile;
  }
  const bool ok = PEM_write_PrivateKey(f, pkeyOf(pkey_), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  // fclose flushes the buffered PEM text, so its failure also means the file is incomplete.
  const bool closed = std::fclose(f) == 0;
  return ok && closed ? std::string() : "cannot write " + pemFile;
}

std::string UpdateKey::publicBase64() const {
  unsigned char raw[32];
  size_t len = sizeof raw;
  if (EVP_PKEY_get_raw_public_key(pkeyOf(pkey_), raw, &len) != 1 || len != sizeof raw) return {};
  return base64Encode(std::string_view(reinterpret_cast<const char*>(raw), len));
}

std::string UpdateKey::sign(std::string_view data) const {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  std::string sig(64, '\0');
  size_t len = sig.size();
  const bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, pkeyOf(pkey_)) == 1 &&
                  EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                                 reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
  EVP_MD_CTX_free(ctx);
  // Ed25519 signs the message itself with no separate digest, which is why the digest is null and
  // the call is one-shot; anything but 64 bytes counts as failure.
  if (!ok || len != 64) return {};
  return sig;
}

std::optional<PackageSeal> sealPackage(const UpdateKey& key, const std::string& file, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *error = "cannot read " + file;
    return std::nullopt;
  }
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string data = bytes.str();
  const std::string sig = key.sign(data);
  if (sig.empty()) {
    *error = "cannot sign " + file;
    return std::nullopt;
  }
  return PackageSeal{data.size(), sha256Hex(data), base64Encode(sig)};
}

}  // namespace webhost
