/*
 * Keeps accounts, devices, challenges, sessions, envelopes and file revisions in SQL tables, on
 * whichever Database it is given. Each public method runs in a transaction of its own; a writing
 * method that returns early does not commit, and the transaction's destructor undoes what it did.
 * Methods that call lockAccount do so before their checks, so check and write are not interleaved
 * with another such call for the same account. Growth is charged through countBytes in the
 * transaction that stores the data. migrate has to run before the other methods, as it creates the
 * tables.
 */
#include "orvane/account/store.h"

#include <string>

#include "orvane/account/codec.h"

namespace orvane::account {

namespace {

using P = std::vector<Value>;

// blob is the database's type name for byte columns, BYTEA or BLOB. migrate runs the whole text
// each time, so a statement added here must do no harm when repeated. migrate also cuts at each
// ';', so none may stand inside a literal, and the last statement needs one too.
std::string schema(std::string_view blob) {
  const std::string b(blob);
  return "CREATE TABLE IF NOT EXISTS accounts (id TEXT PRIMARY KEY, recovery_key " + b +
         " NOT NULL, created_at BIGINT NOT NULL);"
         "CREATE TABLE IF NOT EXISTS devices (id TEXT PRIMARY KEY, account_id TEXT NOT NULL REFERENCES accounts(id), "
         "public_key " + b + " NOT NULL, created_at BIGINT NOT NULL);"
         "CREATE TABLE IF NOT EXISTS challenges (id TEXT PRIMARY KEY, purpose TEXT NOT NULL, subject TEXT NOT NULL, "
         "value TEXT NOT NULL, expires_at BIGINT NOT NULL);"
         "CREATE TABLE IF NOT EXISTS sessions (token_hash TEXT PRIMARY KEY, account_id TEXT NOT NULL REFERENCES accounts(id), "
         "device_id TEXT NOT NULL, expires_at BIGINT NOT NULL);"
         "CREATE TABLE IF NOT EXISTS profiles (account_id TEXT PRIMARY KEY REFERENCES accounts(id), version BIGINT NOT NULL, "
         "envelope TEXT NOT NULL);"
         "CREATE TABLE IF NOT EXISTS contacts (id TEXT PRIMARY KEY, account_id TEXT NOT NULL REFERENCES accounts(id), "
         "envelope TEXT NOT NULL, created_at BIGINT NOT NULL);"
         "CREATE TABLE IF NOT EXISTS spaces (id TEXT PRIMARY KEY, account_id TEXT NOT NULL UNIQUE REFERENCES accounts(id), "
         "status TEXT NOT NULL, limit_bytes BIGINT NOT NULL, used_bytes BIGINT NOT NULL);"
         "CREATE TABLE IF NOT EXISTS documents (id TEXT PRIMARY KEY, account_id TEXT NOT NULL REFERENCES accounts(id), "
         "space_id TEXT NOT NULL REFERENCES spaces(id), kind TEXT NOT NULL, version BIGINT NOT NULL, envelope TEXT NOT NULL, "
         "file_revision BIGINT NOT NULL, last_revision BIGINT NOT NULL, trashed BIGINT NOT NULL, created_at BIGINT NOT NULL);"
         "CREATE TABLE IF NOT EXISTS file_revisions (document_id TEXT NOT NULL REFERENCES documents(id), revision BIGINT NOT NULL, "
         "size BIGINT NOT NULL, sha256 TEXT NOT NULL, bytes " + b + " NOT NULL, created_at BIGINT NOT NULL, "
         "PRIMARY KEY (document_id, revision));"
         // A revision's bytes, in pieces read and written one at a time.
         "CREATE TABLE IF NOT EXISTS file_chunks (document_id TEXT NOT NULL, revision BIGINT NOT NULL, "
         "seq BIGINT NOT NULL, bytes " + b + " NOT NULL, PRIMARY KEY (document_id, revision, seq), "
         "FOREIGN KEY (document_id, revision) REFERENCES file_revisions (document_id, revision));"
         // file_revisions.bytes is left empty: files stored whole there by
         // earlier versions move to file_chunks as one piece.
         "INSERT INTO file_chunks (document_id, revision, seq, bytes) "
         "SELECT document_id, revision, 0, bytes FROM file_revisions WHERE length(bytes) > 0;"
         "UPDATE file_revisions SET bytes = substr(bytes, 1, 0) WHERE length(bytes) > 0;"
         "CREATE INDEX IF NOT EXISTS contacts_account ON contacts (account_id, created_at);"
         "CREATE INDEX IF NOT EXISTS documents_account ON documents (account_id, created_at);"
         "CREATE INDEX IF NOT EXISTS sessions_expiry ON sessions (expires_at);"
         "CREATE INDEX IF NOT EXISTS challenges_expiry ON challenges (expires_at);"
         // A retired device keeps its row in devices (its identifier is never
         // bound again) and loses its sessions and its sign-in.
         "CREATE TABLE IF NOT EXISTS retired_devices (id TEXT PRIMARY KEY REFERENCES devices(id), "
         "account_id TEXT NOT NULL REFERENCES accounts(id), retired_at BIGINT NOT NULL);"
         // One row per one-time step of an upgrade, once it has run.
         "CREATE TABLE IF NOT EXISTS schema_steps (step TEXT PRIMARY KEY);";
}

// Earlier versions counted only file revisions: the used figure is made
// again from everything stored, once.
constexpr const char* kRecountUsedBytes =
    "UPDATE spaces SET used_bytes = "
    "COALESCE((SELECT SUM(r.size) FROM file_revisions r JOIN documents d ON d.id = r.document_id "
    "WHERE d.space_id = spaces.id), 0) + "
    "COALESCE((SELECT SUM(length(d.envelope)) FROM documents d WHERE d.space_id = spaces.id), 0) + "
    "COALESCE((SELECT SUM(length(c.envelope)) FROM contacts c WHERE c.account_id = spaces.account_id), 0) + "
    "COALESCE((SELECT SUM(length(p.envelope)) FROM profiles p WHERE p.account_id = spaces.account_id), 0)";

// The bytes a record takes (envelopes are ASCII: characters are bytes).
std::int64_t recordBytes(const std::string& envelope) { return static_cast<std::int64_t>(envelope.size()); }

}  // namespace

// The store keeps a reference, so the database must outlive it. Creation and expiry times are in
// the unit of this clock.
AccountStore::AccountStore(Database& db, Clock now) : db_(db), now_(std::move(now)) {}

// The tables, the move of old file bytes and the recount share one transaction, so a failure on
// the way leaves the database as it was.
void AccountStore::migrate() {
  auto tx = db_.begin();
  const auto all = schema(db_.blobType());
  std::size_t start = 0;
  while (start < all.size()) {
    // For "A;B;" the cuts are "A" (start 0, end 1) and "B" (start 2, end 3); start is then 4, the
    // length, and the loop ends. The drivers thus get one statement at a time.
    const auto end = all.find(';', start);
    tx->query(std::string_view(all).substr(start, end - start));
    start = end + 1;
  }
  // The insert returns a row only the first time; later runs meet the conflict and skip the
  // recount. As the mark and the recount commit together, the step cannot be marked without having
  // been done.
  if (!tx->query("INSERT INTO schema_steps (step) VALUES ('records-counted') ON CONFLICT DO NOTHING RETURNING step").empty())
    tx->query(kRecountUsedBytes);
  tx->commit();
}

// Test and addition are one UPDATE, so nothing can come between them. With 90 used of 100, a delta
// of 10 passes and 11 changes no row and gives false. An account without a space gives false too.
// The caller then returns without a commit.
bool AccountStore::countBytes(Transaction& tx, const std::string& accountId, std::int64_t delta) {
  // Growing needs room in an active space; shrinking always passes.
  return !tx.query("UPDATE spaces SET used_bytes = used_bytes + $2 WHERE account_id = $1 "
                   "AND ($2 <= 0 OR (status = 'active' AND used_bytes + $2 <= limit_bytes)) RETURNING used_bytes",
                   P{accountId, delta})
              .empty();
}

// On PostgreSQL the clause locks the account's row until the transaction ends; on SQLite it is
// empty, as begin() already holds the write lock. Without it two calls could read the same version
// and both pass their check. False means there is no such account.
bool AccountStore::lockAccount(Transaction& tx, const std::string& accountId) {
  return !tx.query("SELECT id FROM accounts WHERE id = $1" + std::string(db_.lockClause()), P{accountId}).empty();
}

// Stores account, first device and empty space together, or nothing at all. An empty result means
// the device identifier is already in use.
std::optional<AccountStore::NewAccount> AccountStore::createAccount(const std::string& deviceId,
                                                                    const std::string& devicePublicKey,
                                                                    const std::string& recoveryPublicKey,
                                                                    std::int64_t quotaBytes) {
  auto tx = db_.begin();
  // The device row is claimed first: a second registration with the same
  // device identifier inserts nothing and stops here, whatever its key.
  NewAccount made{makeIdentifier("acc"), makeIdentifier("spc")};
  // Read once, so that the account and its first device carry the same creation time.
  const auto t = now_();
  // The account row goes in before the device and the space, whose account_id columns refer to it.
  tx->query("INSERT INTO accounts (id, recovery_key, created_at) VALUES ($1, $2, $3)",
            P{made.accountId, Blob{recoveryPublicKey}, t});
  if (tx->query("INSERT INTO devices (id, account_id, public_key, created_at) VALUES ($1, $2, $3, $4) "
                "ON CONFLICT DO NOTHING RETURNING id",
                P{deviceId, made.accountId, Blob{devicePublicKey}, t})
          .empty())
    return std::nullopt;  // rolled back: the account row goes too
  tx->query("INSERT INTO spaces (id, account_id, status, limit_bytes, used_bytes) VALUES ($1, $2, 'active', $3, 0)",
            P{made.spaceId, made.accountId, quotaBytes});
  tx->commit();
  return made;
}

// A retired device gives the same empty result as an unknown one.
std::optional<AccountStore::Device> AccountStore::device(const std::string& deviceId) {
  auto tx = db_.read();
  const auto rows = tx->query("SELECT account_id, public_key FROM devices WHERE id = $1 "
                              "AND NOT EXISTS (SELECT 1 FROM retired_devices r WHERE r.id = devices.id)",
                              P{deviceId});
  // The rows are copies held by this method, so they stay readable after the transaction has
  // ended.
  tx->commit();
  if (rows.empty()) return std::nullopt;
  return Device{rows[0].text(0), rows[0].blob(1)};
}

// Gives the key's bytes as createAccount stored them, or nothing for an unknown account.
std::optional<std::string> AccountStore::recoveryKey(const std::string& accountId) {
  auto tx = db_.read();
  const auto rows = tx->query("SELECT recovery_key FROM accounts WHERE id = $1", P{accountId});
  tx->commit();
  if (rows.empty()) return std::nullopt;
  return rows[0].blob(0);
}

// False covers an unknown account and an identifier already taken, by whichever account. A retired
// device still has its row in devices, so its identifier conflicts as well.
bool AccountStore::addDevice(const std::string& accountId, const std::string& deviceId, const std::string& publicKey) {
  auto tx = db_.begin();
  if (!lockAccount(*tx, accountId)) return false;
  const bool added = !tx->query("INSERT INTO devices (id, account_id, public_key, created_at) VALUES ($1, $2, $3, $4) "
                                "ON CONFLICT DO NOTHING RETURNING id",
                                P{deviceId, accountId, Blob{publicKey}, now_()})
                          .empty();
  if (added) tx->commit();
  return added;
}

// The identifier is the primary key, so adding the same one twice throws from the query instead of
// replacing the first.
void AccountStore::addChallenge(const std::string& id, const Challenge& c, std::int64_t expiresAt) {
  auto tx = db_.begin();
  tx->query("INSERT INTO challenges (id, purpose, subject, value, expires_at) VALUES ($1, $2, $3, $4, $5)",
            P{id, c.purpose, c.subject, c.value, expiresAt});
  tx->commit();
}

// DELETE with RETURNING reads and removes in one step, so of two requests with the same identifier
// only one gets the challenge.
std::optional<AccountStore::Challenge> AccountStore::takeChallenge(const std::string& id) {
  auto tx = db_.begin();
  const auto rows =
      tx->query("DELETE FROM challenges WHERE id = $1 RETURNING purpose, subject, value, expires_at", P{id});
  // Committed before the expiry is tested, so an expired challenge is used up too. One that
  // expires at 100 is already refused when the clock says 100.
  tx->commit();
  if (rows.empty() || rows[0].integer(3) <= now_()) return std::nullopt;
  return Challenge{rows[0].text(0), rows[0].text(1), rows[0].text(2)};
}

// Whether the device is retired is not tested here but in session() at each lookup, so a row
// written after a retirement does not work either.
void AccountStore::addSession(const std::string& tokenHash, const std::string& accountId, const std::string& deviceId,
                              std::int64_t expiresAt) {
  auto tx = db_.begin();
  tx->query("INSERT INTO sessions (token_hash, account_id, device_id, expires_at) VALUES ($1, $2, $3, $4)",
            P{tokenHash, accountId, deviceId, expiresAt});
  tx->commit();
}

// Unknown, expired and belonging to a retired device all give the same empty result. The expiry
// test is strict: a session that expires at 100 is gone at 100.
std::optional<AccountStore::Session> AccountStore::session(const std::string& tokenHash) {
  auto tx = db_.read();
  const auto rows = tx->query("SELECT account_id, device_id FROM sessions WHERE token_hash = $1 AND expires_at > $2 "
                              "AND NOT EXISTS (SELECT 1 FROM retired_devices r WHERE r.id = sessions.device_id)",
                              P{tokenHash, now_()});
  tx->commit();
  if (rows.empty()) return std::nullopt;
  return Session{rows[0].text(0), rows[0].text(1)};
}

// Ending a session that does not exist deletes nothing and is no error, so the call can be
// repeated.
void AccountStore::endSession(const std::string& tokenHash) {
  auto tx = db_.begin();
  tx->query("DELETE FROM sessions WHERE token_hash = $1", P{tokenHash});
  tx->commit();
}

// Lists only devices that are not retired. The identifier breaks ties between equal creation
// times, which keeps the order the same from call to call.
std::vector<AccountStore::DeviceEntry> AccountStore::devices(const std::string& accountId) {
  auto tx = db_.read();
  const auto rows = tx->query("SELECT id, created_at FROM devices WHERE account_id = $1 "
                              "AND NOT EXISTS (SELECT 1 FROM retired_devices r WHERE r.id = devices.id) "
                              "ORDER BY created_at, id",
                              P{accountId});
  tx->commit();
  std::vector<DeviceEntry> out;
  for (const auto& r : rows) out.push_back({r.text(0), r.integer(1)});
  return out;
}

Outcome AccountStore::retireDevice(const std::string& accountId, const std::string& deviceId) {
  auto tx = db_.begin();
  if (!lockAccount(*tx, accountId)) return Outcome::notFound;
  // The SELECT yields a row only for a device of this account, and the conflict catches one
  // already retired, so ownership test and mark are a single statement.
  if (tx->query("INSERT INTO retired_devices (id, account_id, retired_at) "
                "SELECT id, account_id, $3 FROM devices WHERE id = $1 AND account_id = $2 "
                "ON CONFLICT DO NOTHING RETURNING id",
                P{deviceId, accountId, now_()})
          .empty())
    return Outcome::notFound;  // another account's, unknown, or retired already
  // In the same transaction as the mark. session() would refuse these rows anyway; this removes
  // them.
  tx->query("DELETE FROM sessions WHERE device_id = $1", P{deviceId});
  tx->commit();
  return Outcome::ok;
}

// Only clears space: takeChallenge and session() already refuse expired rows. The test "<=" here
// matches theirs, so a row that still works is not deleted.
void AccountStore::purgeExpired() {
  auto tx = db_.begin();
  tx->query("DELETE FROM challenges WHERE expires_at <= $1", P{now_()});
  tx->query("DELETE FROM sessions WHERE expires_at <= $1", P{now_()});
  tx->commit();
}

std::optional<AccountStore::Record> AccountStore::profile(const std::string& accountId) {
  auto tx = db_.read();
  const auto rows = tx->query("SELECT envelope, version FROM profiles WHERE account_id = $1", P{accountId});
  tx->commit();
  if (rows.empty()) return std::nullopt;
  return Record{rows[0].text(0), rows[0].integer(1)};
}

// baseVersion is the version the caller's change is built on, 0 when there is no profile yet. With
// version 3 stored, a base of 3 passes and a base of 2 is a conflict. version is then stored as
// given.
Outcome AccountStore::saveProfile(const std::string& accountId, const std::string& envelope, std::int64_t version,
                                  std::int64_t baseVersion) {
  auto tx = db_.begin();
  if (!lockAccount(*tx, accountId)) return Outcome::notFound;
  const auto rows = tx->query("SELECT version, length(envelope) FROM profiles WHERE account_id = $1", P{accountId});
  const std::int64_t current = rows.empty() ? 0 : rows[0].integer(0);
  if (current != baseVersion) return Outcome::conflict;
  // Only the difference is charged: replacing 500 bytes with 620 adds 120, and a first profile
  // counts in full. A shorter envelope gives a negative delta, which passes even in a full or
  // inactive space.
  if (!countBytes(*tx, accountId, recordBytes(envelope) - (rows.empty() ? 0 : rows[0].integer(1)))) return Outcome::quota;
  if (rows.empty())
    tx->query("INSERT INTO profiles (account_id, version, envelope) VALUES ($1, $2, $3)", P{accountId, version, envelope});
  else
    tx->query("UPDATE profiles SET version = $2, envelope = $3 WHERE account_id = $1 AND version = $4",
              P{accountId, version, envelope, baseVersion});
  tx->commit();
  return Outcome::ok;
}

// An unknown account gives an empty list, just like one without contacts.
std::vector<std::string> AccountStore::contacts(const std::string& accountId) {
  auto tx = db_.read();
  const auto rows =
      tx->query("SELECT envelope FROM contacts WHERE account_id = $1 ORDER BY created_at, id", P{accountId});
  tx->commit();
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.text(0));
  return out;
}

// A contact is a new row with its own identifier, so its envelope is charged in full and saving
// the same one twice makes two contacts.
Outcome AccountStore::addContact(const std::string& accountId, const std::string& envelope) {
  auto tx = db_.begin();
  if (!lockAccount(*tx, accountId)) return Outcome::notFound;
  if (!countBytes(*tx, accountId, recordBytes(envelope))) return Outcome::quota;
  tx->query("INSERT INTO contacts (id, account_id, envelope, created_at) VALUES ($1, $2, $3, $4)",
            P{makeIdentifier("con"), accountId, envelope, now_()});
  tx->commit();
  return Outcome::ok;
}

std::optional<AccountStore::Space> AccountStore::space(const std::string& accountId) {
  auto tx = db_.read();
  const auto rows =
      tx->query("SELECT id, status, used_bytes, limit_bytes FROM spaces WHERE account_id = $1", P{accountId});
  tx->commit();
  if (rows.empty()) return std::nullopt;
  // used_bytes comes before limit_bytes, in the SELECT as in Space; both are integers, so a swap
  // would go unnoticed by the compiler.
  return Space{rows[0].text(0), rows[0].text(1), rows[0].integer(2), rows[0].integer(3)};
}

namespace {

// documentOf reads these columns by position, so the two change together, and the query must name
// the documents table d. A file_revision of 0 means no file yet: revisions start at 1, so the
// subquery finds nothing and the size becomes 0.
constexpr const char* kDocumentColumns =
    "d.id, d.kind, d.envelope, d.version, d.file_revision, d.trashed, "
    "COALESCE((SELECT r.size FROM file_revisions r WHERE r.document_id = d.id AND r.revision = d.file_revision), 0)";

// The last two are crossed on purpose: Document takes the size (column 6) before the trashed flag
// (column 5).
AccountStore::Document documentOf(const Row& r) {
  return {r.text(0), r.text(1), r.text(2), r.integer(3), r.integer(4), r.integer(6), r.integer(5) != 0};
}

}  // namespace

// Returns either the trashed documents or the others, not both. The flag is kept as 0 or 1 in an
// integer column and is bound that way.
std::vector<AccountStore::Document> AccountStore::documents(const std::string& accountId, bool trashed) {
  auto tx = db_.read();
  const auto rows = tx->query(std::string("SELECT ") + kDocumentColumns +
                                  " FROM documents d WHERE d.account_id = $1 AND d.trashed = $2 ORDER BY d.created_at, d.id",
                              P{accountId, std::int64_t(trashed ? 1 : 0)});
  tx->commit();
  std::vector<Document> out;
  for (const auto& r : rows) out.push_back(documentOf(r));
  return out;
}

// An unknown account, an account without a space and a file naming a different space are all
// answered notFound. For a kind other than "file" the spaceId passed in is not looked at.
AccountStore::Created AccountStore::createDocument(const std::string& accountId, const std::string& kind,
                                                   const std::string& spaceId, const std::string& envelope) {
  auto tx = db_.begin();
  if (!lockAccount(*tx, accountId)) return {Outcome::notFound, {}};
  const auto spaces = tx->query("SELECT id FROM spaces WHERE account_id = $1", P{accountId});
  if (spaces.empty()) return {Outcome::notFound, {}};
  // A file names its space; an automation lives in the account's one space.
  if (kind == "file" && spaces[0].text(0) != spaceId) return {Outcome::notFound, {}};
  if (!countBytes(*tx, accountId, recordBytes(envelope))) return {Outcome::quota, {}};
  Created made{Outcome::ok, makeIdentifier("doc")};
  // Starts at version 1, the baseVersion the first updateDocument must name, and at file revision
  // 0, the baseRevision the first putFile must name.
  tx->query("INSERT INTO documents (id, account_id, space_id, kind, version, envelope, file_revision, last_revision, "
            "trashed, created_at) VALUES ($1, $2, $3, $4, 1, $5, 0, 0, 0, $6)",
            P{made.id, accountId, spaces[0].text(0), kind, envelope, now_()});
  tx->commit();
  return made;
}

// Replaces the envelope only; the file revisions stay as they are. The account is part of the
// lookup, so another account's document is answered notFound, like an unknown one.
Outcome AccountStore::updateDocument(const std::string& accountId, const std::string& id, const std::string& envelope,
                                     std::int64_t version, std::int64_t baseVersion) {
  auto tx = db_.begin();
  if (!lockAccount(*tx, accountId)) return Outcome::notFound;
  const auto rows =
      tx->query("SELECT version, length(envelope) FROM documents WHERE id = $1 AND account_id = $2", P{id, accountId});
  if (rows.empty()) return Outcome::notFound;
  if (rows[0].integer(0) != baseVersion) return Outcome::conflict;
  // Charged by the difference, as in saveProfile: 300 bytes in place of 400 give 100 back.
  if (!countBytes(*tx, accountId, recordBytes(envelope) - rows[0].integer(1))) return Outcome::quota;
  tx->query("UPDATE documents SET version = $3, envelope = $4 WHERE id = $1 AND account_id = $2",
            P{id, accountId, version, envelope});
  tx->commit();
  return Outcome::ok;
}

// Stores the spooled upload as a new revision and makes it current; older revisions stay. The
// spool must be completely written by now, and it serves for one call only, because sha256Hex
// finishes its hash.
Outcome AccountStore::putFile(const std::string& accountId, const std::string& id, std::int64_t baseRevision,
                              FileSpool& payload) {
  auto tx = db_.begin();
  if (!lockAccount(*tx, accountId)) return Outcome::notFound;
  const auto rows = tx->query("SELECT kind, file_revision, last_revision FROM documents "
                              "WHERE id = $1 AND account_id = $2",
                              P{id, accountId});
  if (rows.empty()) return Outcome::notFound;
  if (rows[0].text(0) != "file") return Outcome::notAFile;
  // Compared with the current revision, not the highest one; the two differ after restoreVersion.
  if (rows[0].integer(1) != baseRevision) return Outcome::conflict;
  const auto size = payload.size();
  // The quota and the bytes in one transaction: the counter moves only when
  // the revision and its pieces are written.
  if (!countBytes(*tx, accountId, size)) return Outcome::quota;
  // Numbered after the highest revision so far. With revisions 1 to 3 and 1 restored, the upload
  // names base 1 and becomes 4, so it does not collide with 2 or 3.
  const std::int64_t revision = rows[0].integer(2) + 1;
  // Written before the pieces, whose foreign key refers to this row. The bytes column may not be
  // null, so it gets an empty value.
  tx->query("INSERT INTO file_revisions (document_id, revision, size, sha256, bytes, created_at) "
            "VALUES ($1, $2, $3, $4, $5, $6)",
            P{id, revision, size, payload.sha256Hex(), Blob{}, now_()});
  std::int64_t seq = 0;
  // Holds one piece in memory at a time. A size of two chunks plus one byte gives seq 0, 1 and 2,
  // the last with a single byte; an empty file gets no pieces.
  for (std::int64_t offset = 0; offset < size; ++seq) {
    auto piece = payload.readAt(offset, kFileChunkBytes);
    if (piece.empty()) throw DatabaseError("the upload spool is shorter than its size");
    offset += static_cast<std::int64_t>(piece.size());
    tx->query("INSERT INTO file_chunks (document_id, revision, seq, bytes) VALUES ($1, $2, $3, $4)",
              P{id, revision, seq, Blob{std::move(piece)}});
  }
  // Both numbers move together here; restoreVersion later moves file_revision alone.
  tx->query("UPDATE documents SET file_revision = $2, last_revision = $2 WHERE id = $1", P{id, revision});
  tx->commit();
  return Outcome::ok;
}

// Revision 0 asks for the current one. The condition then has no $3, so only two values are
// passed. A document without a file has no row to join and gives an empty result. Only the
// description is returned; the bytes come from fileChunk.
std::optional<AccountStore::StoredFile> AccountStore::storedFile(const std::string& accountId, const std::string& id,
                                                                 std::int64_t revision) {
  auto tx = db_.read();
  const std::string which = revision == 0 ? "r.revision = d.file_revision" : "r.revision = $3";
  const auto rows = tx->query("SELECT r.revision, r.size, r.sha256 FROM documents d "
                              "JOIN file_revisions r ON r.document_id = d.id "
                              "WHERE d.id = $1 AND d.account_id = $2 AND " + which,
                              revision == 0 ? P{id, accountId} : P{id, accountId, revision});
  tx->commit();
  if (rows.empty()) return std::nullopt;
  return StoredFile{id, rows[0].integer(0), rows[0].integer(1), rows[0].text(2)};
}

// The account is not tested here, so file has to come from storedFile, which did that. Pieces
// count from 0, and an empty string means past the last one, since stored pieces are not empty.
// Each piece has its own short transaction, so none stays open during a long download; the pieces
// of a stored revision are not rewritten by later uploads.
std::string AccountStore::fileChunk(const StoredFile& file, std::int64_t index) {
  auto tx = db_.read();
  auto rows = tx->query("SELECT bytes FROM file_chunks WHERE document_id = $1 AND revision = $2 AND seq = $3",
                        P{file.documentId, file.revision, index});
  tx->commit();
  if (rows.empty()) return {};
  return rows[0].blob(0);
}

// Newest first, but current need not be the first item: after a restore it may name an older one.
// A document without a file gives current 0 and an empty list, an unknown document an empty
// optional.
std::optional<AccountStore::Versions> AccountStore::versions(const std::string& accountId, const std::string& id) {
  auto tx = db_.read();
  const auto doc = tx->query("SELECT file_revision FROM documents WHERE id = $1 AND account_id = $2", P{id, accountId});
  if (doc.empty()) return std::nullopt;
  const auto rows = tx->query(
      "SELECT revision, size, sha256 FROM file_revisions WHERE document_id = $1 ORDER BY revision DESC", P{id});
  tx->commit();
  Versions out;
  out.current = doc[0].integer(0);
  for (const auto& r : rows) out.items.push_back({r.integer(0), r.integer(1), r.text(2)});
  return out;
}

// Only moves the pointer to the current revision. No bytes are copied, so nothing is charged, and
// last_revision stays, so the next upload still gets a fresh number.
Outcome AccountStore::restoreVersion(const std::string& accountId, const std::string& id, std::int64_t revision) {
  auto tx = db_.begin();
  if (!lockAccount(*tx, accountId)) return Outcome::notFound;
  const auto doc = tx->query("SELECT file_revision FROM documents WHERE id = $1 AND account_id = $2", P{id, accountId});
  if (doc.empty()) return Outcome::notFound;
  if (tx->query("SELECT revision FROM file_revisions WHERE document_id = $1 AND revision = $2", P{id, revision}).empty())
    return Outcome::notFound;
  // Tested after the lookup, so a revision that does not exist, 0 included, is notFound even for a
  // document without a file.
  if (doc[0].integer(0) == revision) return Outcome::conflict;
  // The restored revision becomes current again; the next upload is based on it.
  tx->query("UPDATE documents SET file_revision = $2 WHERE id = $1", P{id, revision});
  tx->commit();
  return Outcome::ok;
}

// Only sets the flag: the document keeps its revisions and its bytes still count as used. Setting
// the value it already has is ok too, as the UPDATE still returns the row.
Outcome AccountStore::setTrashed(const std::string& accountId, const std::string& id, bool trashed) {
  auto tx = db_.begin();
  if (!lockAccount(*tx, accountId)) return Outcome::notFound;
  if (tx->query("UPDATE documents SET trashed = $3 WHERE id = $1 AND account_id = $2 RETURNING id",
                P{id, accountId, std::int64_t(trashed ? 1 : 0)})
          .empty())
    return Outcome::notFound;
  tx->commit();
  return Outcome::ok;
}

// Lists the space's documents, trashed ones included, with their revisions. An empty optional
// means the space is not this account's; a space without documents gives an empty list. File
// contents are not part of the result.
std::optional<std::vector<AccountStore::ExportItem>> AccountStore::exportItems(const std::string& accountId,
                                                                               const std::string& spaceId) {
  auto tx = db_.read();
  if (tx->query("SELECT id FROM spaces WHERE id = $1 AND account_id = $2", P{spaceId, accountId}).empty())
    return std::nullopt;
  const auto docs = tx->query(std::string("SELECT ") + kDocumentColumns +
                                  " FROM documents d WHERE d.account_id = $1 AND d.space_id = $2 ORDER BY d.created_at, d.id",
                              P{accountId, spaceId});
  std::vector<ExportItem> out;
  for (const auto& r : docs) {
    // Filled before the inner query, which takes the document's identifier from it. Revisions go
    // oldest first here, the reverse of versions().
    ExportItem item{documentOf(r), {}};
    for (const auto& v : tx->query("SELECT revision, size, sha256 FROM file_revisions WHERE document_id = $1 "
                                   "ORDER BY revision",
                                   P{item.document.id}))
      item.revisions.push_back({v.integer(0), v.integer(1), v.text(2)});
    out.push_back(std::move(item));
  }
  tx->commit();
  return out;
}

}  // namespace orvane::account
