#pragma once
// The one storage interface of the account API: a SQL database reached through
// transactions. Two back ends: SQLite (a file under the data directory, the
// embedded default) and PostgreSQL (several server processes on one database).
// The account rules (AccountStore) are written once over this interface.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvane::account {

struct Blob {
  std::string bytes;
};
using Value = std::variant<std::monostate, std::int64_t, std::string, Blob>;

struct Row {
  std::vector<Value> values;
  std::int64_t integer(std::size_t i) const;
  const std::string& text(std::size_t i) const;
  const std::string& blob(std::size_t i) const;
  bool isNull(std::size_t i) const { return std::holds_alternative<std::monostate>(values.at(i)); }
};

struct DatabaseError : std::runtime_error {
  // unavailable: the database cannot be reached or stayed locked past the
  // call's wait (try again later); full: its disk is full; failed: anything else.
  enum class Kind { failed, unavailable, full };
  explicit DatabaseError(const std::string& what, Kind k = Kind::failed) : std::runtime_error(what), kind(k) {}
  Kind kind;
};

// Statements use $1, $2 … for parameters. A transaction not committed is
// rolled back when destroyed.
class Transaction {
 public:
  virtual ~Transaction() = default;
  virtual std::vector<Row> query(std::string_view sql, const std::vector<Value>& params = {}) = 0;
  virtual void commit() = 0;
};

class Database {
 public:
  virtual ~Database() = default;
  // Write transactions are serialised per account by AccountStore, which
  // reads the account's row with lockClause() first.
  virtual std::unique_ptr<Transaction> begin() = 0;
  // A transaction that only reads. On SQLite it runs on one of the reader
  // connections, beside the one writer (WAL), instead of waiting for it.
  virtual std::unique_ptr<Transaction> read() = 0;
  // " FOR UPDATE" where row locks exist; empty for SQLite, whose write
  // transactions take the database lock at their start.
  virtual std::string_view lockClause() const = 0;
  // The schema's column type for bytes ("BLOB" or "BYTEA").
  virtual std::string_view blobType() const = 0;
};

// A SQLite file in WAL mode (created with its schema when missing): one
// writer connection and `readers` reader connections.
std::unique_ptr<Database> openSqlite(const std::string& file, unsigned readers = 4);
// A PostgreSQL database from a connection URI; `connections` is the pool size.
std::unique_ptr<Database> openPostgres(const std::string& uri, unsigned connections);

}  // namespace orvane::account
