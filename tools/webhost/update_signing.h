#pragma once
// Signing update packages: an Ed25519 key pair of the publisher, kept as a PEM file; the apps
// hold the public key and apply only packages whose bytes it verifies.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace webhost {

class UpdateKey {
 public:
  ~UpdateKey();
  UpdateKey(const UpdateKey&) = delete;
  UpdateKey& operator=(const UpdateKey&) = delete;

  // A fresh key pair; nullptr when the system cannot make one.
  static std::unique_ptr<UpdateKey> generate();
  // The private key from a PEM file; nullptr (and why) when it is not an Ed25519 private key.
  static std::unique_ptr<UpdateKey> load(const std::string& pemFile, std::string* error);

  // Writes the private key (PEM, readable by its owner only); "" or why not.
  std::string savePrivate(const std::string& pemFile) const;
  // Base64 of the raw 32-byte public key.
  std::string publicBase64() const;
  // The raw 64-byte signature of data; empty when signing fails.
  std::string sign(std::string_view data) const;

 private:
  explicit UpdateKey(void* pkey) : pkey_(pkey) {}
  void* pkey_;  // EVP_PKEY
};

// What the registry carries for one package file: its size, SHA-256 (hex) and signature (Base64).
struct PackageSeal {
  std::uintmax_t size = 0;
  std::string sha256;
  std::string sig;
};
// nullopt (and why) when the file cannot be read or signed.
std::optional<PackageSeal> sealPackage(const UpdateKey& key, const std::string& file, std::string* error);

}  // namespace webhost
