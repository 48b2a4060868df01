/*
 * Keeps the host's users, shops and sign-in state in one SQLite database. Each HostStore method
 * that touches db_ holds mu_ meanwhile, so one thread at a time uses the connection. open must
 * come first: it keeps the key that seals TOTP secrets and brings the schema up to date. Sign-in
 * runs account, then either startSession directly or startMfa followed by finishMfa. session and
 * endSession then look up or drop the token. Tokens are stored only as their SHA-256 hex.
 */
#include "host_store.h"

#include "host_crypto.h"
#include "host_dates.h"

namespace webhost {
namespace {

// A pending second-factor step lasts five minutes and allows five wrong codes before its token is
// dropped.
constexpr std::int64_t kMfaTtlSeconds = 5 * 60;
constexpr std::int64_t kMfaMaxFailures = 5;
// Codes of the neighbouring steps are accepted too, for clocks a little apart.
constexpr std::int64_t kTotpDrift = 1;
// 128 bits, the least RFC 4226 allows for a shared secret.
constexpr std::size_t kMinTotpSecretBytes = 16;

// Accepts exactly six ASCII digits. Any other text skips the code check in finishMfa and counts as
// a failure.
bool sixDigits(const std::string& code) {
  if (code.size() != 6) return false;
  for (char c : code)
    if (c < '0' || c > '9') return false;
  return true;
}

// Length is counted in bytes, and only C0 controls and DEL are refused. UTF-8 names pass, so a
// 64-byte limit may hold fewer than 64 letters.
bool plainName(const std::string& s, std::size_t maxLen) {
  if (s.empty() || s.size() > maxLen) return false;
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace

Reply failure(int status, const std::string& message) {
  return Reply{status, Json{{"ok", false}, {"error", message}}};
}

// Must precede every other call. The key is kept for sealing and unsealing TOTP secrets, and the
// migrations run under the same lock.
void HostStore::open(const std::string& path, std::string secretKey) {
  std::lock_guard lock(mu_);
  secretKey_ = std::move(secretKey);
  db_.open(path);
  createSchema();
}

namespace {

// The schema, one step per entry; a database records how many it has had (user_version), and a
// host applies the rest on open. Steps are only ever appended.
const char* const kMigrations[] = {
    R"sql(
    CREATE TABLE IF NOT EXISTS shops(
      id INTEGER PRIMARY KEY,
      name TEXT NOT NULL UNIQUE,
      slug TEXT NOT NULL UNIQUE,
      seq INTEGER NOT NULL DEFAULT 0,
      showroom_on INTEGER NOT NULL DEFAULT 0,
      care_auto INTEGER NOT NULL DEFAULT 0,
      care_before INTEGER NOT NULL DEFAULT 15,
      care_every INTEGER NOT NULL DEFAULT 7,
      profile TEXT NOT NULL,
      profile_seq INTEGER NOT NULL DEFAULT 0,
      profile_origin INTEGER NOT NULL DEFAULT 0);
    CREATE TABLE IF NOT EXISTS users(
      id INTEGER PRIMARY KEY,
      name TEXT NOT NULL UNIQUE,
      shop_id INTEGER NOT NULL REFERENCES shops(id),
      password_hash TEXT NOT NULL,
      totp_sealed BLOB,
      totp_last_step INTEGER NOT NULL DEFAULT 0);
    -- AUTOINCREMENT: a session id marks a device's own changes, so an id must never come back.
    CREATE TABLE IF NOT EXISTS sessions(
      id INTEGER PRIMARY KEY AUTOINCREMENT,
      token_hash TEXT NOT NULL UNIQUE,
      user_id INTEGER NOT NULL REFERENCES users(id),
      expires_at INTEGER NOT NULL);
    CREATE TABLE IF NOT EXISTS mfa_pending(
      token_hash TEXT PRIMARY KEY,
      user_id INTEGER NOT NULL REFERENCES users(id),
      expires_at INTEGER NOT NULL,
      failures INTEGER NOT NULL DEFAULT 0);
    CREATE TABLE IF NOT EXISTS items(
      shop_id INTEGER NOT NULL REFERENCES shops(id),
      kind TEXT NOT NULL,
      uid TEXT NOT NULL,
      seq INTEGER NOT NULL,
      origin INTEGER NOT NULL,
      deleted INTEGER NOT NULL DEFAULT 0,
      updated_at TEXT NOT NULL,
      body TEXT NOT NULL,
      photo BLOB,
      photo_type TEXT,
      PRIMARY KEY(shop_id, kind, uid));
    CREATE INDEX IF NOT EXISTS items_by_seq ON items(shop_id, seq);
    CREATE TABLE IF NOT EXISTS links(
      token TEXT PRIMARY KEY,
      shop_id INTEGER NOT NULL REFERENCES shops(id),
      kind TEXT NOT NULL,
      uid TEXT NOT NULL);
  )sql",
    // The showroom reads a shop's vehicles and parts by kind, in change order, without walking
    // past its enquiries and everything else.
    "CREATE INDEX IF NOT EXISTS items_by_kind ON items(shop_id, kind, seq)",
};

}  // namespace

void HostStore::createSchema() {
  std::int64_t version = 0;
  {
    // user_version counts the migration steps applied, so a new database reads 0 and runs them
    // all.
    Stmt q(db_, "PRAGMA user_version");
    if (q.step()) version = q.i64(0);
  }
  const auto steps = static_cast<std::int64_t>(std::size(kMigrations));
  // Each step and its version bump run inside one transaction and are committed together.
  for (std::int64_t i = version; i < steps; ++i) {
    Transaction tx(db_);
    // Another host may have applied it in the meantime.
    std::int64_t now = 0;
    {
      Stmt q(db_, "PRAGMA user_version");
      if (q.step()) now = q.i64(0);
    }
    // Reading the version again inside the transaction catches a step another host applied after
    // the first read, and such a step is not run twice.
    if (now > i) continue;
    db_.exec(kMigrations[i]);
    db_.exec(("PRAGMA user_version = " + std::to_string(i + 1)).c_str());
    tx.commit();
  }
}

bool HostStore::reachable() {
  std::lock_guard lock(mu_);
  try {
    Stmt q(db_, "SELECT count(*) FROM shops");
    // Any database error, including a missing table, reports the store as unreachable instead of
    // throwing.
    return q.step();
  } catch (const DbError&) {
    return false;
  }
}

std::string HostStore::addUser(const std::string& name, const std::string& password,
                               const std::string& shopName,
                               const std::optional<std::string>& totpSecret) {
  // Input is checked and the password hashed before the lock is taken, so the slow PBKDF2 work
  // does not hold up other store calls.
  if (!plainName(name, 64)) return "The user name must be 1 to 64 characters without control characters.";
  if (password.empty()) return "The password must not be empty.";
  if (!plainName(shopName, 120)) return "The shop name must be 1 to 120 characters without control characters.";
  std::optional<std::string> sealed;
  if (totpSecret) {
    // The secret here is raw bytes, and 16 bytes are 128 bits. 26 Base32 characters carry 130
    // bits, enough for 16 bytes, while 25 give only 15.
    if (totpSecret->size() < kMinTotpSecretBytes)
      return "The TOTP secret must hold at least 128 bits (26 Base32 characters).";
    sealed = seal(secretKey_, *totpSecret);
    if (!sealed) return "Could not protect the TOTP secret.";
  }
  std::string hash = hashPassword(password);
  if (hash.empty()) return "Could not hash the password.";

  std::lock_guard lock(mu_);
  Transaction tx(db_);
  {
    Stmt q(db_, "SELECT 1 FROM users WHERE name = ?");
    // Nothing has been inserted yet when a duplicate name returns here.
    if (q.bind(1, name).step()) return "The user " + name + " exists already.";
  }
  std::int64_t shopId = 0;
  {
    Stmt q(db_, "SELECT id FROM shops WHERE name = ?");
    if (q.bind(1, shopName).step()) shopId = q.i64(0);
  }
  // A shop is created with the first user who names it, and later users naming the same shop join
  // it.
  if (shopId == 0) {
    // The slug is 24 hex digits from 12 random bytes; an empty result means the random source
    // failed.
    std::string slug = randomHex(12);
    if (slug.empty()) return "The secure random source failed.";
    Json profile{{"name", shopName}, {"tagline", ""}, {"phone", ""}, {"address", ""}};
    // The profile is the shop's first change, so a first exchange brings the name down.
    Stmt ins(db_,
             "INSERT INTO shops(name, slug, seq, profile, profile_seq, profile_origin) "
             "VALUES(?, ?, 1, ?, 1, 0)");
    ins.bind(1, shopName).bind(2, slug).bind(3, dumpJson(profile)).run();
    // This reads the connection's last insert, which is this one because mu_ is held.
    shopId = sqlite3_last_insert_rowid(db_.raw());
  }
  Stmt ins(db_, "INSERT INTO users(name, shop_id, password_hash, totp_sealed) VALUES(?, ?, ?, ?)");
  ins.bind(1, name).bind(2, shopId).bind(3, hash);
  if (sealed) ins.bindBlob(4, *sealed);
  else ins.bindNull(4);
  ins.run();
  tx.commit();
  return "";
}

// The third field is true when a TOTP secret is stored, which tells the caller whether a
// second-factor step is needed.
std::optional<Account> HostStore::account(const std::string& name) {
  std::lock_guard lock(mu_);
  Stmt q(db_, "SELECT id, password_hash, totp_sealed IS NOT NULL FROM users WHERE name = ?");
  if (!q.bind(1, name).step()) return std::nullopt;
  return Account{q.i64(0), q.text(1), q.i64(2) != 0};
}

// When a clock is configured, it replaces the system clock for every expiry and every TOTP step.
std::int64_t HostStore::clockNow() const { return config_.clock ? config_.clock() : unixNow(); }

// The client gets 64 hex digits, and only their SHA-256 is stored. Each new session prunes the
// expired sessions of all users. An empty result means the random source failed.
std::string HostStore::startSession(std::int64_t userId) {
  std::string token = randomHex(32);
  if (token.empty()) return {};
  std::lock_guard lock(mu_);
  std::int64_t now = clockNow();
  Stmt(db_, "DELETE FROM sessions WHERE expires_at <= ?").bind(1, now).run();
  Stmt(db_, "INSERT INTO sessions(token_hash, user_id, expires_at) VALUES(?, ?, ?)")
      .bind(1, sha256Hex(token))
      .bind(2, userId)
      .bind(3, now + config_.sessionTtlSeconds)
      .run();
  return token;
}

// Uses the same token scheme as sessions, in its own table and with the five-minute lifetime.
std::string HostStore::startMfa(std::int64_t userId) {
  std::string token = randomHex(32);
  if (token.empty()) return {};
  std::lock_guard lock(mu_);
  std::int64_t now = clockNow();
  Stmt(db_, "DELETE FROM mfa_pending WHERE expires_at <= ?").bind(1, now).run();
  Stmt(db_, "INSERT INTO mfa_pending(token_hash, user_id, expires_at) VALUES(?, ?, ?)")
      .bind(1, sha256Hex(token))
      .bind(2, userId)
      .bind(3, now + kMfaTtlSeconds)
      .run();
  return token;
}

// Unknown covers a missing, expired or unusable token, and WrongCode covers any bad code, the last
// allowed one included. userId is written only on Accepted.
MfaOutcome HostStore::finishMfa(const std::string& mfaToken, const std::string& code,
                                std::int64_t* userId) {
  std::lock_guard lock(mu_);
  std::string hash = sha256Hex(mfaToken);
  std::int64_t now = clockNow();
  std::int64_t user = 0, expiresAt = 0, failures = 0, lastStep = 0;
  std::optional<std::string> secret;
  {
    Stmt q(db_,
           "SELECT p.user_id, p.expires_at, p.failures, u.totp_sealed, u.totp_last_step "
           "FROM mfa_pending p JOIN users u ON u.id = p.user_id WHERE p.token_hash = ?");
    if (!q.bind(1, hash).step()) return MfaOutcome::Unknown;
    user = q.i64(0);
    expiresAt = q.i64(1);
    failures = q.i64(2);
    lastStep = q.i64(4);
    if (!q.isNull(3)) secret = unseal(secretKey_, q.text(3));
  }
  // An expired row, or one whose user has no secret or one that fails to unseal, is deleted, so
  // the token cannot be tried again.
  if (expiresAt <= now || !secret) {
    Stmt(db_, "DELETE FROM mfa_pending WHERE token_hash = ?").bind(1, hash).run();
    return MfaOutcome::Unknown;
  }
  if (sixDigits(code)) {
    std::int64_t step = now / kTotpPeriod;
    // With a drift of one, three steps are tried. At now = 1,000,000,020 the step is 33,333,334,
    // so codes for 33,333,333 to 33,333,335 are checked.
    for (std::int64_t s = step - kTotpDrift; s <= step + kTotpDrift; ++s) {
      // A code is good once: steps up to the last one used are refused.
      if (s <= lastStep || !sameSecret(totpCode(*secret, s), code)) continue;
      // Recording the step and consuming the token commit together, so the same code cannot be
      // accepted again.
      Transaction tx(db_);
      Stmt(db_, "UPDATE users SET totp_last_step = ? WHERE id = ?").bind(1, s).bind(2, user).run();
      Stmt(db_, "DELETE FROM mfa_pending WHERE token_hash = ?").bind(1, hash).run();
      tx.commit();
      *userId = user;
      return MfaOutcome::Accepted;
    }
  }
  // failures counts the earlier wrong tries. The fifth wrong code arrives with failures at 4 and
  // deletes the token, so a token allows at most five guesses.
  if (failures + 1 >= kMfaMaxFailures)
    Stmt(db_, "DELETE FROM mfa_pending WHERE token_hash = ?").bind(1, hash).run();
  else
    Stmt(db_, "UPDATE mfa_pending SET failures = failures + 1 WHERE token_hash = ?").bind(1, hash).run();
  return MfaOutcome::WrongCode;
}

// Expired rows are not removed here. The query's expiry condition hides them until the next
// startSession prunes them.
std::optional<Session> HostStore::session(const std::string& token) {
  std::lock_guard lock(mu_);
  Stmt q(db_,
         "SELECT s.id, s.user_id, u.shop_id FROM sessions s JOIN users u ON u.id = s.user_id "
         "WHERE s.token_hash = ? AND s.expires_at > ?");
  if (!q.bind(1, sha256Hex(token)).bind(2, clockNow()).step()) return std::nullopt;
  return Session{q.i64(0), q.i64(1), q.i64(2)};
}

// An unknown or already ended token deletes nothing and raises no error.
void HostStore::endSession(const std::string& token) {
  std::lock_guard lock(mu_);
  Stmt(db_, "DELETE FROM sessions WHERE token_hash = ?").bind(1, sha256Hex(token)).run();
}

// An unknown user gives an empty object rather than an error.
Json HostStore::userJson(std::int64_t userId) {
  std::lock_guard lock(mu_);
  Stmt q(db_, "SELECT u.name, s.name FROM users u JOIN shops s ON s.id = u.shop_id WHERE u.id = ?");
  if (!q.bind(1, userId).step()) return Json::object();
  return Json{{"username", q.text(0)}, {"shop", q.text(1)}};
}

}  // namespace webhost
