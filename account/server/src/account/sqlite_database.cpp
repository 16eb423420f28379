/*
 * Runs the Database and Transaction interfaces on SQLite, and defines how a Row's values are read
 * as integers, text or bytes. SqliteDatabase owns one writer connection behind a timed mutex and a
 * pool of readers; begin and read lend a connection to a SqliteTransaction together with a
 * callback that gives it back. A transaction destroyed without a successful commit is rolled back
 * before its connection is released. The database has to outlive its transactions, since they hold
 * its connections and their callbacks point into it.
 */
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>
#include <string>

#include "orvane/account/database.h"

namespace orvane::account {

// Text is accepted because the PostgreSQL side hands column types other than its plain integers
// and bytes over as text: "12" gives 12. NULL and bytes throw.
std::int64_t Row::integer(std::size_t i) const {
  if (const auto* v = std::get_if<std::int64_t>(&values.at(i))) return *v;
  if (const auto* s = std::get_if<std::string>(&values.at(i))) return std::stoll(*s);
  throw DatabaseError("column is not an integer");
}
// The reference points into this Row and is valid only as long as the Row is. Bytes are accepted
// as text, and blob() accepts text as bytes.
const std::string& Row::text(std::size_t i) const {
  if (const auto* v = std::get_if<std::string>(&values.at(i))) return *v;
  if (const auto* b = std::get_if<Blob>(&values.at(i))) return b->bytes;
  throw DatabaseError("column is not text");
}
const std::string& Row::blob(std::size_t i) const {
  if (const auto* b = std::get_if<Blob>(&values.at(i))) return b->bytes;
  if (const auto* v = std::get_if<std::string>(&values.at(i))) return *v;
  throw DatabaseError("column is not bytes");
}

namespace {

class SqliteDatabase;

// How long a call waits for the database lock, held by this process's writer
// or by another process, before it is answered "unavailable".
constexpr int kLockWaitMs = 5000;

// The mask reduces an extended code to its primary one: SQLITE_BUSY_SNAPSHOT, 517, becomes 5,
// SQLITE_BUSY. Code and message belong to the connection's latest call, so this has to run before
// another call on it.
DatabaseError sqliteError(sqlite3* db, const std::string& what) {
  const int code = sqlite3_errcode(db) & 0xff;
  const auto kind = code == SQLITE_BUSY || code == SQLITE_LOCKED ? DatabaseError::Kind::unavailable
                    : code == SQLITE_FULL                        ? DatabaseError::Kind::full
                                                                 : DatabaseError::Kind::failed;
  return DatabaseError(what + sqlite3_errmsg(db), kind);
}

// A transaction on one connection; `release` gives the connection back.
class SqliteTransaction : public Transaction {
 public:
  SqliteTransaction(sqlite3* db, const char* begin, std::function<void()> release)
      : db_(db), release_(std::move(release)) {
    try {
      exec(begin);
    } catch (...) {
      // The destructor does not run when the constructor throws. Without this call the writer's
      // mutex would stay locked, or a reader would be lost to the pool.
      release_();
      throw;
    }
  }
  // The rollback comes before the release, so the next user does not get a connection with an open
  // transaction.
  ~SqliteTransaction() override {
    if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    release_();
  }
  // Only the first statement in sql is compiled and run, so a script has to be split by the
  // caller, as AccountStore::migrate does.
  std::vector<Row> query(std::string_view sql, const std::vector<Value>& params) override {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
      throw sqliteError(db_, "sqlite prepare: ");
    // Frees the statement on the normal return and on the throws below.
    struct Finalize {
      sqlite3_stmt* s;
      ~Finalize() { sqlite3_finalize(s); }
    } finalize{stmt};
    for (std::size_t i = 0; i < params.size(); ++i) {
      // SQLite treats "$1" as a name, so values are bound by name: params[0] goes to "$1", and a
      // parameter used several times in the text is bound once.
      const std::string name = "$" + std::to_string(i + 1);
      const int index = sqlite3_bind_parameter_index(stmt, name.c_str());
      // The statement does not mention this parameter; its value is skipped.
      if (index == 0) continue;
      int rc = SQLITE_OK;
      const auto& p = params[i];
      if (std::holds_alternative<std::monostate>(p)) {
        rc = sqlite3_bind_null(stmt, index);
      } else if (const auto* n = std::get_if<std::int64_t>(&p)) {
        rc = sqlite3_bind_int64(stmt, index, *n);
      } else if (const auto* s = std::get_if<std::string>(&p)) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the statement does not depend on the
        // caller's buffer.
        rc = sqlite3_bind_text64(stmt, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      } else {
        const auto& b = std::get<Blob>(p).bytes;
        rc = sqlite3_bind_blob64(stmt, index, b.data(), b.size(), SQLITE_TRANSIENT);
      }
      if (rc != SQLITE_OK) throw DatabaseError("sqlite bind");
    }
    std::vector<Row> rows;
    for (;;) {
      const int rc = sqlite3_step(stmt);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) throw sqliteError(db_, "sqlite step: ");
      Row row;
      const int n = sqlite3_column_count(stmt);
      for (int c = 0; c < n; ++c) {
        switch (sqlite3_column_type(stmt, c)) {
          case SQLITE_NULL:
            row.values.emplace_back(std::monostate{});
            break;
          case SQLITE_INTEGER:
            row.values.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(stmt, c)));
            break;
          case SQLITE_BLOB: {
            // SQLite gives a null pointer for a blob of length zero, hence the empty string in its
            // place.
            const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, c));
            row.values.emplace_back(Blob{std::string(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)))});
            break;
          }
          // Text, and floating-point values too, which SQLite turns into text. The text call comes
          // before the byte count, so that the count is that of the converted text.
          default: {
            const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            row.values.emplace_back(std::string(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
          }
        }
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  void commit() override {
    exec("COMMIT");
    // Reached only when COMMIT succeeded; after a failed one the destructor still rolls back.
    done_ = true;
  }

 private:
  void exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw sqliteError(db_, "sqlite: ");
  }
  sqlite3* db_;
  std::function<void()> release_;
  bool done_ = false;
};

sqlite3* openConnection(const std::string& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    // The message belongs to the connection, so it is copied before the close. A failed open can
    // still leave a handle to close, and closing a null one does nothing.
    const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw DatabaseError("cannot open the database: " + message);
  }
  sqlite3_busy_timeout(db, kLockWaitMs);
  for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON"})
    if (sqlite3_exec(db, pragma, nullptr, nullptr, nullptr) != SQLITE_OK) {
      const std::string message = sqlite3_errmsg(db);
      sqlite3_close(db);
      throw DatabaseError("sqlite: " + message);
    }
  return db;
}

// One writer connection, one write transaction at a time (SQLite has one
// writer anyway), and a few reader connections that read the last committed
// state while the writer works.
class SqliteDatabase : public Database {
 public:
  // At least one reader is opened, since read() would otherwise wait for ever. If an open fails
  // the destructor does not run, so the connections made so far are closed here.
  SqliteDatabase(const std::string& file, unsigned readers) : writer_(openConnection(file)) {
    try {
      for (unsigned i = 0; i < std::max(1u, readers); ++i) idleReaders_.push_back(openConnection(file));
    } catch (...) {
      for (auto* r : idleReaders_) sqlite3_close(r);
      sqlite3_close(writer_);
      throw;
    }
  }
  ~SqliteDatabase() override {
    for (auto* r : idleReaders_) sqlite3_close(r);
    sqlite3_close(writer_);
  }

  std::unique_ptr<Transaction> begin() override {
    // Behind the other writers of this process, then (BEGIN IMMEDIATE, busy
    // timeout) behind another process's lock: each wait is bounded.
    if (!writerMutex_.try_lock_for(std::chrono::milliseconds(kLockWaitMs)))
      throw DatabaseError("sqlite: the writer stayed busy", DatabaseError::Kind::unavailable);
    // The mutex must be unlocked by the thread that locked it: the transaction has to be destroyed
    // on the thread that called begin(), and that thread must not call begin() again before then.
    return std::make_unique<SqliteTransaction>(writer_, "BEGIN IMMEDIATE", [this] { writerMutex_.unlock(); });
  }
  std::unique_ptr<Transaction> read() override {
    std::unique_lock lock(readersMutex_);
    readerFree_.wait(lock, [&] { return !idleReaders_.empty(); });
    sqlite3* reader = idleReaders_.back();
    idleReaders_.pop_back();
    lock.unlock();
    // A plain BEGIN takes no lock yet; the state the transaction sees is fixed at its first
    // SELECT.
    return std::make_unique<SqliteTransaction>(reader, "BEGIN", [this, reader] {
      {
        std::lock_guard back(readersMutex_);
        idleReaders_.push_back(reader);
      }
      readerFree_.notify_one();
    });
  }
  // Empty because BEGIN IMMEDIATE already keeps other writers out of the whole database, so there
  // are no rows to lock.
  std::string_view lockClause() const override { return ""; }
  std::string_view blobType() const override { return "BLOB"; }

 private:
  // Used only by the transaction that holds writerMutex_.
  sqlite3* writer_;
  std::timed_mutex writerMutex_;
  std::mutex readersMutex_;
  std::condition_variable readerFree_;
  std::vector<sqlite3*> idleReaders_;
};

}  // namespace

std::unique_ptr<Database> openSqlite(const std::string& file, unsigned readers) {
  return std::make_unique<SqliteDatabase>(file, readers);
}

}  // namespace orvane::account
