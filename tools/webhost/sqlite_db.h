#pragma once
// A thin SQLite wrapper. Failures throw DbError; the request boundary turns them into a 500
// answer, and an open Transaction rolls back, so a failed request never half-applies.

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace webhost {

struct DbError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Db {
 public:
  Db() = default;
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  void open(const std::string& path);
  void exec(const char* sql);
  std::int64_t changes() const { return sqlite3_changes64(db_); }
  sqlite3* raw() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

class Stmt {
 public:
  Stmt(Db& db, const char* sql);
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& bind(int i, std::int64_t v);
  Stmt& bind(int i, std::string_view v);
  Stmt& bind(int i, const char* v) { return bind(i, std::string_view(v)); }
  Stmt& bindBlob(int i, std::string_view v);
  Stmt& bindNull(int i);

  // True while a row is available.
  bool step();
  // Runs a statement that returns no rows.
  void run();

  std::int64_t i64(int col) const;
  std::string text(int col) const;
  bool isNull(int col) const;

 private:
  void check(int rc) const;
  Db& db_;
  sqlite3_stmt* st_ = nullptr;
};

class Transaction {
 public:
  explicit Transaction(Db& db);
  ~Transaction();
  void commit();

 private:
  Db& db_;
  bool done_ = false;
};

}  // namespace webhost
