/*
 * Wraps one SQLite connection: Db opens and tunes it, Stmt prepares a statement, binds 1-based
 * parameters and steps through rows read by 0-based column, and Transaction holds a write
 * transaction that rolls back on destruction unless commit() ran. Each SQLite failure becomes a
 * DbError carrying the connection's message. Stmt and Transaction keep a reference to their Db,
 * which must be opened first and must outlive them.
 */
#include "sqlite_db.h"

#include <fcntl.h>
#include <unistd.h>

namespace webhost {

Db::~Db() {
  if (db_) sqlite3_close_v2(db_);
}

void Db::open(const std::string& path) {
  // Password and session hashes and every shop's records: made readable by the owner only. SQLite
  // gives its journal files the same rights as the database.
  if (int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0) ::close(fd);
  // The ::open above only makes an absent file, with mode 0600; an existing database keeps its
  // mode and contents, and that open's failure is ignored.
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    // A null handle after failure means SQLite could not even allocate one; otherwise the handle
    // holds the message and the destructor closes it.
    std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
    throw DbError("cannot open " + path + ": " + msg);
  }
  sqlite3_busy_timeout(db_, 5000);
  exec("PRAGMA journal_mode=WAL");
  exec("PRAGMA synchronous=FULL");
  exec("PRAGMA foreign_keys=ON");
}

void Db::exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errmsg(db_);
    sqlite3_free(err);
    throw DbError(msg);
  }
}

Stmt::Stmt(Db& db, const char* sql) : db_(db) {
  if (sqlite3_prepare_v2(db.raw(), sql, -1, &st_, nullptr) != SQLITE_OK)
    throw DbError(sqlite3_errmsg(db.raw()));
}

Stmt::~Stmt() { sqlite3_finalize(st_); }

void Stmt::check(int rc) const {
  if (rc != SQLITE_OK) throw DbError(sqlite3_errmsg(db_.raw()));
}

Stmt& Stmt::bind(int i, std::int64_t v) {
  check(sqlite3_bind_int64(st_, i, v));
  return *this;
}

Stmt& Stmt::bind(int i, std::string_view v) {
  check(sqlite3_bind_text64(st_, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

Stmt& Stmt::bindBlob(int i, std::string_view v) {
  check(sqlite3_bind_blob64(st_, i, v.data(), v.size(), SQLITE_TRANSIENT));
  return *this;
}

Stmt& Stmt::bindNull(int i) {
  check(sqlite3_bind_null(st_, i));
  return *this;
}

bool Stmt::step() {
  int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw DbError(sqlite3_errmsg(db_.raw()));
}

void Stmt::run() {
  while (step()) {
  }
}

std::int64_t Stmt::i64(int col) const { return sqlite3_column_int64(st_, col); }

// Reads the raw bytes with their length, so embedded NUL bytes survive; SQL NULL gives an empty
// string, which isNull tells apart from a real empty value.
std::string Stmt::text(int col) const {
  const void* p = sqlite3_column_blob(st_, col);
  int n = sqlite3_column_bytes(st_, col);
  return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string{};
}

bool Stmt::isNull(int col) const { return sqlite3_column_type(st_, col) == SQLITE_NULL; }

// IMMEDIATE takes the write lock at BEGIN, waiting up to the busy timeout, so a busy database is
// met at the start rather than at the first write.
Transaction::Transaction(Db& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  if (!done_) {
    try {
      db_.exec("ROLLBACK");
    } catch (const DbError&) {
      // Nothing more can be done; the connection reports the failure on its next use.
    }
  }
}

// done_ is set only after COMMIT succeeds, so a failed commit still gets a ROLLBACK from the
// destructor.
void Transaction::commit() {
  db_.exec("COMMIT");
  done_ = true;
}

}  // namespace webhost
