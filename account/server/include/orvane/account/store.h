#pragma once
// The account API's rules over the storage interface: every call scoped to
// one account, versions compared inside the transaction that writes, the
// quota counted in the transaction that stores the bytes (files and records
// alike: the used figure is everything stored), challenges taken
// (deleted) in one statement before anyone looks at a signature.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "orvane/account/database.h"
#include "orvane/account/spool.h"

namespace orvane::account {

enum class Outcome { ok, notFound, conflict, quota, notAFile };

class AccountStore {
 public:
  using Clock = std::function<std::int64_t()>;  // milliseconds since the epoch
  AccountStore(Database& db, Clock now);

  // Creates the tables when missing.
  void migrate();
  std::int64_t now() const { return now_(); }

  // --- accounts, devices, challenges, sessions
  struct NewAccount {
    std::string accountId, spaceId;
  };
  // Nothing when the device identifier is already registered (it is never rebound).
  std::optional<NewAccount> createAccount(const std::string& deviceId, const std::string& devicePublicKey,
                                          const std::string& recoveryPublicKey, std::int64_t quotaBytes);
  struct Device {
    std::string accountId, publicKey;
  };
  // A device in service (a retired one is not found).
  std::optional<Device> device(const std::string& deviceId);
  std::optional<std::string> recoveryKey(const std::string& accountId);
  // False when the device identifier exists already, or the account does not.
  bool addDevice(const std::string& accountId, const std::string& deviceId, const std::string& publicKey);

  struct Challenge {
    std::string purpose, subject, value;
  };
  void addChallenge(const std::string& id, const Challenge& challenge, std::int64_t expiresAt);
  // Deletes the challenge and gives it when it had not expired: a second call
  // with the same identifier finds nothing.
  std::optional<Challenge> takeChallenge(const std::string& id);

  void addSession(const std::string& tokenHash, const std::string& accountId, const std::string& deviceId,
                  std::int64_t expiresAt);
  struct Session {
    std::string accountId, deviceId;
  };
  std::optional<Session> session(const std::string& tokenHash);
  // Signing out: the token stops working.
  void endSession(const std::string& tokenHash);
  // The account's devices still in service, oldest first.
  struct DeviceEntry {
    std::string id;
    std::int64_t createdAt = 0;
  };
  std::vector<DeviceEntry> devices(const std::string& accountId);
  // Takes a device of the account out of service: its sessions end at once
  // and its key signs in no more (device() no longer finds it). notFound for
  // another account's device, an unknown or an already retired one.
  Outcome retireDevice(const std::string& accountId, const std::string& deviceId);
  // Drops expired challenges and sessions.
  void purgeExpired();

  // --- issuer profile
  struct Record {
    std::string envelope;
    std::int64_t version = 0;
  };
  std::optional<Record> profile(const std::string& accountId);
  // `version` must be baseVersion + 1 (checked by the caller); conflict when
  // the stored version is not baseVersion (0: none stored yet).
  Outcome saveProfile(const std::string& accountId, const std::string& envelope, std::int64_t version,
                      std::int64_t baseVersion);

  // --- customers
  std::vector<std::string> contacts(const std::string& accountId);
  Outcome addContact(const std::string& accountId, const std::string& envelope);

  // --- documents space
  struct Space {
    std::string id, status;
    std::int64_t usedBytes = 0, limitBytes = 0;
  };
  std::optional<Space> space(const std::string& accountId);

  struct Document {
    std::string id, kind, envelope;
    std::int64_t version = 0, fileRevision = 0, activeSizeBytes = 0;
    bool trashed = false;
  };
  std::vector<Document> documents(const std::string& accountId, bool trashed);
  // The new identifier, or notFound (a "file" names a space that is not the account's).
  struct Created {
    Outcome outcome;
    std::string id;
  };
  Created createDocument(const std::string& accountId, const std::string& kind, const std::string& spaceId,
                         const std::string& envelope);
  Outcome updateDocument(const std::string& accountId, const std::string& id, const std::string& envelope,
                         std::int64_t version, std::int64_t baseVersion);
  // The spooled bytes become the next revision, stored in pieces of
  // kFileChunkBytes, in the transaction that checks the base revision and
  // moves the quota.
  Outcome putFile(const std::string& accountId, const std::string& id, std::int64_t baseRevision, FileSpool& payload);
  static constexpr std::size_t kFileChunkBytes = 1 << 20;

  // A stored revision: the current one (revision 0 asked) or the given one.
  struct StoredFile {
    std::string documentId;
    std::int64_t revision = 0, size = 0;
    std::string sha256Hex;
  };
  std::optional<StoredFile> storedFile(const std::string& accountId, const std::string& id, std::int64_t revision = 0);
  // Piece `index` of a stored revision found by storedFile (revisions never
  // change once written); empty past the last one.
  std::string fileChunk(const StoredFile& file, std::int64_t index);
  struct Revision {
    std::int64_t revision = 0, size = 0;
    std::string sha256Hex;
  };
  struct Versions {
    std::vector<Revision> items;
    std::int64_t current = 0;
  };
  std::optional<Versions> versions(const std::string& accountId, const std::string& id);
  // conflict for the current revision.
  Outcome restoreVersion(const std::string& accountId, const std::string& id, std::int64_t revision);
  Outcome setTrashed(const std::string& accountId, const std::string& id, bool trashed);

  // Everything of the caller's space, trashed items included, with every revision.
  struct ExportItem {
    Document document;
    std::vector<Revision> revisions;
  };
  std::optional<std::vector<ExportItem>> exportItems(const std::string& accountId, const std::string& spaceId);

 private:
  bool lockAccount(Transaction& tx, const std::string& accountId);
  // Moves the account's used bytes by `delta` under the lock taken by
  // lockAccount; false (nothing moved) when growing would cross the limit.
  bool countBytes(Transaction& tx, const std::string& accountId, std::int64_t delta);
  Database& db_;
  Clock now_;
};

}  // namespace orvane::account
