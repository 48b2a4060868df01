// Checking a package against the publisher's signature before anything of it runs.
#include <QCryptographicHash>
#include <QFile>

#include <openssl/evp.h>

#include <memory>

#include "app/family/self_update_parts.h"
#include "motors_update_key.h"

namespace motors {

namespace {

// Raw Ed25519 public keys are exactly this many bytes; signatureMatches rejects any other length
// before OpenSSL sees it.
constexpr int kKeyBytes = 32;
// Ed25519 signatures are exactly 64 bytes. veskVerifyPackage reports any other length as "unsigned
// package".
constexpr int kSignatureBytes = 64;

// A function-local static, so it exists on first use. An empty value means no override.
QByteArray& testKey() {
  static QByteArray key;
  return key;
}

// A non-empty key set through setVeskUpdatePublicKeyForTests wins. Otherwise the built-in Base64
// key is decoded on every call.
QByteArray publicKey() {
  if (!testKey().isEmpty()) return testKey();
  return QByteArray::fromBase64(QByteArrayLiteral(MOTORS_UPDATE_PUBLIC_KEY));
}

// Ed25519 signs the message itself, with no separate digest. So the init call gets no digest type,
// and the whole buffer goes to a single EVP_DigestVerify call. Any OpenSSL failure reads as a
// mismatch.
bool signatureMatches(const QByteArray& key, const uchar* data, qint64 size, const QByteArray& signature) {
  if (key.size() != kKeyBytes || signature.size() != kSignatureBytes) return false;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                                  static_cast<size_t>(key.size())),
      &EVP_PKEY_free);
  if (!pkey) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                          static_cast<size_t>(signature.size()), data, static_cast<size_t>(size)) == 1;
}

}  // namespace

void setVeskUpdatePublicKeyForTests(const QByteArray& rawKey) { testKey() = rawKey; }

// Returns an empty string on success, else a short reason. Checks run cheapest first: field
// shapes, an open file, size, SHA-256, then the signature. The stored hex digest is compared
// case-insensitively.
QString veskVerifyPackage(const VeskPackage& package) {
  if (package.sha256.size() != 64 || package.signature.size() != kSignatureBytes)
    return QStringLiteral("unsigned package");
  QFile file(package.path);
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("cannot read the package");
  const qint64 size = file.size();
  // A recorded size of 0 or less skips this check.
  if (package.size > 0 && size != package.size) return QStringLiteral("wrong size");
  // One mapping serves the digest and the signature (Ed25519 reads the message whole).
  const uchar* data = size > 0 ? file.map(0, size) : nullptr;
  QByteArray empty;
  if (size > 0 && !data) {
    // No mapping (an unusual file system): read it instead.
    empty = file.readAll();
    if (empty.size() != size) return QStringLiteral("cannot read the package");
    data = reinterpret_cast<const uchar*>(empty.constData());
  }
  // For an empty file, data is null. A pointer to "" with length 0 keeps both the hash and the
  // verify call away from a null buffer.
  const QByteArrayView bytes(data ? reinterpret_cast<const char*>(data) : "", size);
  const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
  if (QString::fromLatin1(digest) != package.sha256.toLower()) return QStringLiteral("checksum mismatch");
  if (!signatureMatches(publicKey(), data ? data : reinterpret_cast<const uchar*>(""), size, package.signature))
    return QStringLiteral("signature mismatch");
  return {};
}

}  // namespace motors
