// No Qt here: glib's headers (libsecret) and Qt's keyword macros do not mix.
#ifdef MOTORS_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

#include "weblink/secret_store.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <memory>
#include <thread>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <wincrypt.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace motors {

namespace {

// The prefix of a stored value tells which method protected it: unprotect dispatches on it, and
// isProtected counts any of the three as protected.
constexpr std::string_view kDpapiMark = "dpapi1:";
constexpr std::string_view kKeyringMark = "keyring1:";
constexpr std::string_view kFileMark = "aesgcm1:";
constexpr const char* kKeyFileName = "motors_sync.key";
// AES-256-GCM: a 32-byte key, a 12-byte IV and a 16-byte tag, so a box is 28 bytes longer than its
// plaintext.
constexpr size_t kKeySize = 32;
constexpr size_t kIvSize = 12;
constexpr size_t kTagSize = 16;

using Key = std::array<unsigned char, kKeySize>;

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string base64(std::string_view bytes) {
  // Four characters for every three bytes, rounded up: 32 bytes give 4 * 11 = 44 characters.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

std::optional<std::string> unbase64(std::string_view text) {
  // Only whole four-character groups are taken; empty input is refused too.
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  // Three bytes per group: 44 characters make room for 33, trimmed below to 32 when one '=' ends
  // the text.
  std::string out(3 * text.size() / 4, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts the padding as zero bytes.
  size_t len = static_cast<size_t>(n);
  if (text.back() == '=') --len;
  if (text.size() >= 2 && text[text.size() - 2] == '=') --len;
  out.resize(len);
  return out;
}

// Two hex digits per byte, so 8 bytes give 16 characters; absent when the random generator fails.
std::optional<std::string> randomHex(size_t bytes) {
  std::vector<unsigned char> buf(bytes);
  if (RAND_bytes(buf.data(), static_cast<int>(buf.size())) != 1) return std::nullopt;
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char b : buf) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// ---- AES-256-GCM box: iv | ciphertext | tag, the name as additional data ----

struct CipherCtx {
  // May be null when OpenSSL cannot allocate; both box functions check before use.
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

// The name is passed as additional data, so a box sealed for one name fails its tag when opened
// under another.
std::optional<std::string> sealBox(const Key& key, std::string_view name, std::string_view plain) {
  unsigned char iv[kIvSize];
  if (RAND_bytes(iv, sizeof iv) != 1) return std::nullopt;
  CipherCtx c;
  if (!c.ctx) return std::nullopt;
  std::string out(kIvSize + plain.size() + kTagSize, '\0');
  std::memcpy(out.data(), iv, kIvSize);
  auto* body = reinterpret_cast<unsigned char*>(out.data() + kIvSize);
  int len = 0;
  // Order matters: cipher, IV length, then key and IV, then the name as additional data (no
  // output), the plaintext, the final step, and the tag written right after the ciphertext.
  if (EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kIvSize, nullptr) != 1 ||
      EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key.data(), iv) != 1 ||
      EVP_EncryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(name.data()),
                        static_cast<int>(name.size())) != 1 ||
      EVP_EncryptUpdate(c.ctx, body, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(c.ctx, body + len, &len) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, body + plain.size()) != 1)
    return std::nullopt;
  return out;
}

std::optional<std::string> openBox(const Key& key, std::string_view name, std::string_view box) {
  // Anything under 28 bytes cannot hold both IV and tag.
  if (box.size() < kIvSize + kTagSize) return std::nullopt;
  const size_t n = box.size() - kIvSize - kTagSize;
  const auto* iv = reinterpret_cast<const unsigned char*>(box.data());
  const auto* body = iv + kIvSize;
  unsigned char tag[kTagSize];
  std::memcpy(tag, body + n, kTagSize);
  CipherCtx c;
  if (!c.ctx) return std::nullopt;
  std::string out(n, '\0');
  int len = 0;
  if (EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kIvSize, nullptr) != 1 ||
      EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key.data(), iv) != 1 ||
      EVP_DecryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(name.data()),
                        static_cast<int>(name.size())) != 1 ||
      EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(out.data()), &len, body, static_cast<int>(n)) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag) != 1)
    return std::nullopt;
  int fin = 0;
  // The tag is checked here: a wrong key, a wrong name or any changed byte fails, and no plaintext
  // is returned.
  if (EVP_DecryptFinal_ex(c.ctx, reinterpret_cast<unsigned char*>(out.data()) + len, &fin) != 1) return std::nullopt;
  return out;
}

// ---- the key ----

// Without a folder (preferences held in memory) the key lasts as long as the process.
std::optional<Key> processKey() {
  // One key per process, guarded by a mutex because the worker threads started by runLater may ask
  // for it at once.
  static std::mutex mu;
  static std::optional<Key> key;
  std::lock_guard lock(mu);
  if (!key) {
    Key k;
    if (RAND_bytes(k.data(), static_cast<int>(k.size())) != 1) return std::nullopt;
    key = k;
  }
  return key;
}

#ifndef _WIN32
// The key file as it is; absent when missing or unusable. wrongSize tells a
// damaged file (which may be replaced) from one that must not be touched.
std::optional<Key> readKeyFile(const std::string& path, bool* wrongSize) {
  *wrongSize = false;
  // O_NOFOLLOW refuses a symbolic link at the key's path.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<Key> key;
  // A file that is not regular or belongs to another user gives no key and leaves wrongSize false,
  // so fileKey will not replace it.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
    // Whoever else could read the key could read the session.
    if ((st.st_mode & 077) != 0) ::fchmod(fd, 0600);
    // A wrong size marks the file damaged, which lets fileKey write a new key over it.
    if (static_cast<size_t>(st.st_size) != kKeySize) {
      *wrongSize = true;
    } else {
      Key k;
      size_t got = 0;
      while (got < k.size()) {
        ssize_t r = ::read(fd, k.data() + got, k.size() - got);
        // Interrupted reads are retried; short reads loop until the 32 bytes are in or the file
        // ends.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
      }
      // Fewer bytes than the size promised (the file shrank) counts as damaged as well.
      if (got == k.size()) key = k;
      else *wrongSize = true;
    }
  }
  ::close(fd);
  return key;
}

// A fresh key written whole to a private temporary file and then put in
// place, so another process never reads half a key. When two processes make
// one at once, the first in place wins and both use it.
std::optional<Key> createKeyFile(const std::string& dir, const std::string& path, bool replace) {
  ::mkdir(dir.c_str(), 0700);
  auto suffix = randomHex(8);
  if (!suffix) return std::nullopt;
  // The process id plus a random suffix keeps two writers from ever sharing a temporary file.
  const std::string tmp = dir + "/." + kKeyFileName + ".tmp-" + std::to_string(::getpid()) + "-" + *suffix;
  // O_EXCL makes the open fail rather than reuse any existing file at that name.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::nullopt;
  Key k;
  bool ok = RAND_bytes(k.data(), static_cast<int>(k.size())) == 1;
  size_t done = 0;
  while (ok && done < k.size()) {
    ssize_t w = ::write(fd, k.data() + done, k.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) ok = false;
    else done += static_cast<size_t>(w);
  }
  // Synced before being put in place, so the file is whole on disk when it becomes the key.
  ok = ok && ::fsync(fd) == 0;
  // close is checked even after a failure; both must succeed.
  ok = (::close(fd) == 0) && ok;
  if (ok) {
    if (replace) {
      // Replacing a damaged key: rename swaps it in one step.
      ok = ::rename(tmp.c_str(), path.c_str()) == 0;
    } else {
      // link, unlike rename, fails when the key file already exists, so a key another process put
      // in place is never overwritten; the temporary name is removed either way.
      ok = ::link(tmp.c_str(), path.c_str()) == 0;
      ::unlink(tmp.c_str());
      if (!ok && errno == EEXIST) {
        bool wrong = false;
        // Lost the race: the winner's key is read and used.
        return readKeyFile(path, &wrong);
      }
    }
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return std::nullopt;
  }
  return k;
}
#endif

std::optional<Key> fileKey(const std::string& dir, bool create) {
  // No folder means the process key, so what is protected then cannot be opened by a later run.
  if (dir.empty()) return processKey();
#ifdef _WIN32
  (void)create;
  return std::nullopt;  // DPAPI serves on Windows
#else
  const std::string path = dir + "/" + kKeyFileName;
  bool wrongSize = false;
  if (auto k = readKeyFile(path, &wrongSize)) return k;
  if (!create) return std::nullopt;
  // Something is at the path but could not be read as a key: it is left alone and no key results.
  if (!wrongSize && ::access(path.c_str(), F_OK) == 0) return std::nullopt;  // someone else's, or not a file
  return createKeyFile(dir, path, wrongSize);
#endif
}

// ---- the desktop's secret service ----

#ifdef MOTORS_HAVE_LIBSECRET
const SecretSchema* keyringSchema() {
  // Built once; each secret is found by its name and id attributes together.
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "in.tolven.motors.Secret";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0].name = "name";
    s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    s.attributes[1].name = "id";
    s.attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return s;
  }();
  return &schema;
}

// Whether a secret service runs or can be started on the session bus. Asked
// once per process with a short time limit: without a session bus (servers,
// CI) libsecret would otherwise wait for a service that never answers.
bool keyringAvailable() {
  static const bool available = [] {
    // Without a session bus address no D-Bus call is made at all.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) return false;
    GError* error = nullptr;
    GDBusConnection* conn = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!conn) {
      if (error) g_error_free(error);
      return false;
    }
    bool found = false;
    // First asks, within 1000 ms, whether the secret service is running now.
    GVariant* owned = g_dbus_connection_call_sync(
        conn, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000,
        nullptr, &error);
    if (owned) {
      gboolean has = FALSE;
      g_variant_get(owned, "(b)", &has);
      found = has;
      g_variant_unref(owned);
    } else if (error) {
      g_clear_error(&error);
    }
    if (!found) {
      // Else whether the bus could start it on demand.
      GVariant* names = g_dbus_connection_call_sync(
          conn, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListActivatableNames",
          nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, &error);
      if (names) {
        GVariantIter* it = nullptr;
        const gchar* name = nullptr;
        g_variant_get(names, "(as)", &it);
        while (g_variant_iter_loop(it, "&s", &name))
          if (std::strcmp(name, "org.freedesktop.secrets") == 0) found = true;
        g_variant_iter_free(it);
        g_variant_unref(names);
      } else if (error) {
        g_clear_error(&error);
      }
    }
    g_object_unref(conn);
    return found;
  }();
  return available;
}

std::optional<std::string> keyringStore(std::string_view name, std::string_view secret) {
  if (!keyringAvailable()) return std::nullopt;
  // A fresh id for every store, so each protect makes its own entry; the stored value holds only
  // the mark and this id, never the secret.
  auto id = randomHex(16);
  if (!id) return std::nullopt;
  const std::string n(name), s(secret);
  GError* error = nullptr;
  const gboolean ok = secret_password_store_sync(keyringSchema(), SECRET_COLLECTION_DEFAULT, "TOLVEN Motors website session",
                                                 s.c_str(), nullptr, &error, "name", n.c_str(), "id", id->c_str(), nullptr);
  // The error is only freed; success is judged by ok.
  if (error) g_error_free(error);
  if (!ok) return std::nullopt;
  return std::string(kKeyringMark) + *id;
}

std::optional<std::string> keyringLookup(std::string_view name, std::string_view id) {
  if (!keyringAvailable()) return std::nullopt;
  const std::string n(name), i(id);
  GError* error = nullptr;
  gchar* found = secret_password_lookup_sync(keyringSchema(), nullptr, &error, "name", n.c_str(), "id", i.c_str(), nullptr);
  if (error) g_error_free(error);
  if (!found) return std::nullopt;
  std::string out(found);
  // Keyring strings are freed with their own function.
  secret_password_free(found);
  return out;
}

void keyringClear(std::string_view name, std::string_view id) {
  if (!keyringAvailable()) return;
  const std::string n(name), i(id);
  GError* error = nullptr;
  secret_password_clear_sync(keyringSchema(), nullptr, &error, "name", n.c_str(), "id", i.c_str(), nullptr);
  if (error) g_error_free(error);
}
#endif

// ---- Windows per-user data protection ----

#ifdef _WIN32
std::optional<std::string> dpapiProtect(std::string_view name, std::string_view secret) {
  DATA_BLOB in{static_cast<DWORD>(secret.size()), reinterpret_cast<BYTE*>(const_cast<char*>(secret.data()))};
  // The name is passed as entropy, so unprotecting under another name fails.
  DATA_BLOB entropy{static_cast<DWORD>(name.size()), reinterpret_cast<BYTE*>(const_cast<char*>(name.data()))};
  DATA_BLOB out{};
  // CRYPTPROTECT_UI_FORBIDDEN makes the call fail rather than show a prompt.
  if (!CryptProtectData(&in, L"TOLVEN Motors", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return std::nullopt;
  std::string blob(reinterpret_cast<const char*>(out.pbData), out.cbData);
  LocalFree(out.pbData);
  return std::string(kDpapiMark) + base64(blob);
}

std::optional<std::string> dpapiUnprotect(std::string_view name, std::string_view text) {
  auto blob = unbase64(text);
  if (!blob) return std::nullopt;
  DATA_BLOB in{static_cast<DWORD>(blob->size()), reinterpret_cast<BYTE*>(blob->data())};
  DATA_BLOB entropy{static_cast<DWORD>(name.size()), reinterpret_cast<BYTE*>(const_cast<char*>(name.data()))};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return std::nullopt;
  std::string plain(reinterpret_cast<const char*>(out.pbData), out.cbData);
  // The plaintext is wiped in the system buffer before it is freed.
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return plain;
}
#endif

}  // namespace

// keyDir is the key file's folder (empty for the process key), useKeyring allows the desktop's
// secret service, and offThread lets mayWait and protectMayWait send keyring work to a thread.
struct SecretStore::Impl {
  std::string keyDir;
  bool useKeyring = true;
  bool offThread = false;
};

namespace {

// Runs work on its own thread with a copy of the store's settings (the store
// may be gone before it ends) and hands the result back to context's thread.
// context may be destroyed while the work runs, so the worker never looks at
// it: it posts to a relay object of context's thread that it keeps alive
// itself, and whether context is still there is asked on that thread.
void runLater(std::string keyDir, bool useKeyring, QObject* context,
              std::function<std::optional<std::string>(SecretStore&)> work, SecretStore::Result done) {
  // A relay is made only when there is both a context and a done to call.
  std::shared_ptr<QObject> relay;
  if (context && done) {
    // The deleter uses deleteLater, so the relay is destroyed on its own thread whichever thread
    // drops the last reference.
    relay.reset(new QObject, [](QObject* o) { o->deleteLater(); });
    relay->moveToThread(context->thread());
  }
  QPointer<QObject> guard(context);
  std::thread([keyDir = std::move(keyDir), useKeyring, guard, relay, work = std::move(work),
               done = std::move(done)]() mutable {
    // The worker builds its own SecretStore from the copied settings and never touches the
    // caller's.
    SecretStore store(keyDir, useKeyring);
    std::optional<std::string> result = work(store);
    // Without a relay (forgetLater) the result is simply dropped.
    if (!relay) return;
    QObject* target = relay.get();
    QMetaObject::invokeMethod(
        target,
        [guard, relay = std::move(relay), done = std::move(done), result = std::move(result)] {
          // Checked on the context's thread: when the context is gone, done is skipped; the
          // captured relay lives until this call has run.
          if (guard) done(result);
        },
        Qt::QueuedConnection);
  }).detach();
}

}  // namespace

void SecretStore::setAskOffThread(bool on) { impl_->offThread = on; }

bool SecretStore::protectMayWait() const {
#ifdef MOTORS_HAVE_LIBSECRET
  // Only in a keyring build with off-thread asking turned on and the keyring allowed.
  return impl_->offThread && impl_->useKeyring;
#else
  return false;
#endif
}

bool SecretStore::mayWait(std::string_view stored) const {
#ifdef MOTORS_HAVE_LIBSECRET
  // Only keyring values may wait; file boxes open at once.
  return impl_->offThread && startsWith(stored, kKeyringMark);
#else
  (void)stored;
  return false;
#endif
}

void SecretStore::protectLater(QObject* context, std::string name, std::string secret, Result done) {
  runLater(impl_->keyDir, impl_->useKeyring, context,
           [name = std::move(name), secret = std::move(secret)](SecretStore& s) { return s.protect(name, secret); },
           std::move(done));
}

void SecretStore::unprotectLater(QObject* context, std::string name, std::string stored, Result done) {
  runLater(impl_->keyDir, impl_->useKeyring, context,
           [name = std::move(name), stored = std::move(stored)](SecretStore& s) { return s.unprotect(name, stored); },
           std::move(done));
}

void SecretStore::forgetLater(std::string name, std::string stored) {
  runLater(impl_->keyDir, impl_->useKeyring, nullptr,
           [name = std::move(name), stored = std::move(stored)](SecretStore& s) {
             s.forget(name, stored);
             return std::optional<std::string>();
           },
           {});
}

SecretStore::SecretStore(std::string keyDir, bool useKeyring) : impl_(std::make_unique<Impl>()) {
  impl_->keyDir = std::move(keyDir);
  impl_->useKeyring = useKeyring;
}

SecretStore::~SecretStore() = default;

bool SecretStore::isProtected(std::string_view stored) {
  // A value with none of these marks is what load takes as one left in the clear.
  return startsWith(stored, kDpapiMark) || startsWith(stored, kKeyringMark) || startsWith(stored, kFileMark);
}

// Reports the method protect would try first; the keyring answer also depends on keyringAvailable.
std::string SecretStore::method() {
#ifdef _WIN32
  return "dpapi";
#else
#ifdef MOTORS_HAVE_LIBSECRET
  if (impl_->useKeyring && keyringAvailable()) return "keyring";
#endif
  return "file";
#endif
}

std::optional<std::string> SecretStore::protect(std::string_view name, std::string_view secret) {
#ifdef _WIN32
  return dpapiProtect(name, secret);
#else
#ifdef MOTORS_HAVE_LIBSECRET
  // Keyring first; when storing there fails, the file key serves instead.
  if (impl_->useKeyring)
    if (auto stored = keyringStore(name, secret)) return stored;
#endif
  // create is true here: a missing key file is made.
  auto key = fileKey(impl_->keyDir, true);
  if (!key) return std::nullopt;
  auto box = sealBox(*key, name, secret);
  if (!box) return std::nullopt;
  return std::string(kFileMark) + base64(*box);
#endif
}

std::optional<std::string> SecretStore::unprotect(std::string_view name, std::string_view stored) {
  if (startsWith(stored, kFileMark)) {
    auto box = unbase64(stored.substr(kFileMark.size()));
    // create is false: a new key could never open an older box, so none is made.
    auto key = fileKey(impl_->keyDir, false);
    if (!box || !key) return std::nullopt;
    return openBox(*key, name, *box);
  }
#ifdef MOTORS_HAVE_LIBSECRET
  if (startsWith(stored, kKeyringMark)) return keyringLookup(name, stored.substr(kKeyringMark.size()));
#endif
#ifdef _WIN32
  if (startsWith(stored, kDpapiMark)) return dpapiUnprotect(name, stored.substr(kDpapiMark.size()));
#endif
  // An unknown mark, or one this build cannot open, gives no secret.
  return std::nullopt;
}

void SecretStore::forget(std::string_view name, std::string_view stored) {
#ifdef MOTORS_HAVE_LIBSECRET
  // Only keyring entries hold anything beyond the stored value; file and DPAPI values are gone
  // once the preference is removed.
  if (startsWith(stored, kKeyringMark)) keyringClear(name, stored.substr(kKeyringMark.size()));
#else
  (void)name;
  (void)stored;
#endif
}

}  // namespace motors
