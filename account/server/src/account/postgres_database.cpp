#include <condition_variable>
#include <mutex>
#include <pqxx/pqxx>
#include <string>
#include <vector>

#include "orvane/account/database.h"

namespace orvane::account {

namespace {

// PostgreSQL's type OIDs, which query matches to turn integers into int64 and bytea into Blob;
// other non-null values stay text.
constexpr unsigned kInt8 = 20, kInt4 = 23, kInt2 = 21, kBytea = 17;

// Every parameter goes as text; "$n::bytea" is not needed because PostgreSQL
// reads the text form "\x…" of a bytea parameter.
class PostgresDatabase;

class PostgresTransaction : public Transaction {
 public:
  PostgresTransaction(PostgresDatabase& db, std::unique_ptr<pqxx::connection> connection);
  ~PostgresTransaction() override;

  std::vector<Row> query(std::string_view sql, const std::vector<Value>& params) override {
    std::vector<std::string> text;
    text.reserve(params.size());
    for (const auto& p : params) {
      if (const auto* n = std::get_if<std::int64_t>(&p)) {
        text.push_back(std::to_string(*n));
      } else if (const auto* s = std::get_if<std::string>(&p)) {
        text.push_back(*s);
      } else if (const auto* b = std::get_if<Blob>(&p)) {
        text.push_back(work_->esc_raw(reinterpret_cast<const unsigned char*>(b->bytes.data()), b->bytes.size()));
      } else {
        throw DatabaseError("null parameters are not used");
      }
    }
    pqxx::result result;
    try {
      result = work_->exec_params(std::string(sql), pqxx::prepare::make_dynamic_params(text));
    } catch (const pqxx::broken_connection&) {
      broken_ = true;
      throw DatabaseError("postgresql: connection lost", DatabaseError::Kind::unavailable);
    } catch (const pqxx::sql_error& e) {
      throw DatabaseError(std::string("postgresql: ") + e.sqlstate(), kindOf(e.sqlstate()));
    }
    std::vector<Row> rows;
    rows.reserve(result.size());
    for (const auto& r : result) {
      Row row;
      for (pqxx::row::size_type c = 0; c < r.size(); ++c) {
        const auto& f = r[c];
        if (f.is_null()) {
          row.values.emplace_back(std::monostate{});
          continue;
        }
        const auto type = f.type();
        if (type == kInt8 || type == kInt4 || type == kInt2) {
          row.values.emplace_back(f.as<std::int64_t>());
        } else if (type == kBytea) {
          const pqxx::binarystring bytes(f);
          row.values.emplace_back(Blob{bytes.str()});
        } else {
          row.values.emplace_back(std::string(f.c_str(), f.size()));
        }
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  void commit() override {
    try {
      work_->commit();
    } catch (const pqxx::broken_connection&) {  // in_doubt_error too: not acknowledged
      broken_ = true;
      throw DatabaseError("postgresql: connection lost at commit", DatabaseError::Kind::unavailable);
    } catch (const pqxx::sql_error& e) {
      throw DatabaseError(std::string("postgresql: ") + e.sqlstate(), kindOf(e.sqlstate()));
    }
    committed_ = true;
  }

 private:
  // Connection errors (class 08), a server shutting down or starting (57P0x),
  // too many connections: unavailable; disk full (53100): full.
  static DatabaseError::Kind kindOf(const std::string& state) {
    if (state.starts_with("08") || state.starts_with("57P") || state == "53300") return DatabaseError::Kind::unavailable;
    if (state == "53100") return DatabaseError::Kind::full;
    return DatabaseError::Kind::failed;
  }
  bool broken_ = false;  // the connection is dropped, not given back to the pool
  PostgresDatabase& db_;
  std::unique_ptr<pqxx::connection> connection_;
  std::unique_ptr<pqxx::work> work_;
  bool committed_ = false;
};

// A fixed pool of connections; a transaction holds one for its lifetime. A
// connection lost (the server restarted) leaves a null place in the pool,
// connected again when a transaction takes it.
class PostgresDatabase : public Database {
 public:
  PostgresDatabase(const std::string& uri, unsigned connections) : uri_(uri) {
    try {
      // Zero is raised to one, since begin would wait for ever on an empty pool.
      for (unsigned i = 0; i < std::max(1u, connections); ++i) idle_.push_back(std::make_unique<pqxx::connection>(uri));
    } catch (const std::exception&) {
      throw DatabaseError("cannot connect to the PostgreSQL database");  // the URI may hold a password: not shown
    }
  }

  std::unique_ptr<Transaction> begin() override {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [&] { return !idle_.empty(); });
    auto connection = std::move(idle_.back());
    idle_.pop_back();
    lock.unlock();
    // A connection lost earlier (null) or closed is made again.
    if (!connection || !connection->is_open()) {
      try {
        connection = std::make_unique<pqxx::connection>(uri_);
      } catch (const std::exception&) {
        giveBack(nullptr);
        throw DatabaseError("cannot reconnect to the PostgreSQL database", DatabaseError::Kind::unavailable);
      }
    }
    return std::make_unique<PostgresTransaction>(*this, std::move(connection));
  }
  std::unique_ptr<Transaction> read() override { return begin(); }
  std::string_view lockClause() const override { return " FOR UPDATE"; }
  std::string_view blobType() const override { return "BYTEA"; }

  void giveBack(std::unique_ptr<pqxx::connection> connection) {
    {
      std::lock_guard lock(mutex_);
      idle_.push_back(std::move(connection));
    }
    available_.notify_one();
  }

 private:
  std::string uri_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<pqxx::connection>> idle_;
};

PostgresTransaction::PostgresTransaction(PostgresDatabase& db, std::unique_ptr<pqxx::connection> connection)
    : db_(db), connection_(std::move(connection)) {
  try {
    work_ = std::make_unique<pqxx::work>(*connection_);
  } catch (const std::exception&) {
    db_.giveBack(nullptr);  // made again by the next transaction
    throw DatabaseError("postgresql: cannot begin", DatabaseError::Kind::unavailable);
  }
}

PostgresTransaction::~PostgresTransaction() {
  try {
    if (work_ && !committed_) work_->abort();
  } catch (...) {
  }
  work_.reset();
  if (broken_) connection_.reset();
  db_.giveBack(std::move(connection_));
}

}  // namespace

std::unique_ptr<Database> openPostgres(const std::string& uri, unsigned connections) {
  return std::make_unique<PostgresDatabase>(uri, connections);
}

}  // namespace orvane::account
