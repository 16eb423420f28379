// The account rules on both real back ends (SQLite file, private PostgreSQL).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "orvane/account/codec.h"
#include "orvane/account/store.h"
#include "test_databases.h"

namespace orvane::account {
namespace {

// Runs the account store's rules against a real database, once for each back end named at the end.
// The fixture gives each test a fresh migrated database and a clock that moves only when the test
// moves it, so expiry and creation order are exact. Tests build envelopes and spooled files with
// the small helpers, call the store, then read back both the outcome and what is stored. Used
// bytes are checked as file sizes plus E for each stored record, so a change in the envelope's
// shape carries through to the sums. Two tests also write SQL directly to set up the state an
// earlier version left.
std::string envelope(std::int64_t version, char fill = 'A') {
  // The length depends only on the number of digits in the version: 1 and 2 give the same size, 10
  // would add a byte. E therefore holds for one-digit versions with any fill. The fill goes into
  // the JSON unescaped, so it must be a plain character.
  return R"({"algorithm":"A256GCM","ciphertext":")" + std::string(24, fill) + R"(","keyId":"key_AAAAAAAAAAAAAAAA","nonce":"AAAAAAAAAAAAAAAA","version":)" +
         std::to_string(version) + "}";
}
// What one record of envelope() counts against the quota.
const std::int64_t E = static_cast<std::int64_t>(envelope(1).size());
// The size is the total including the 8-byte head: payload(50, '1') is the head and 42 fill
// characters. A size below 8 would wrap around in the unsigned subtraction.
std::string payload(std::size_t size, char fill) { return "ORVNF001" + std::string(size - 8, fill); }
// Callers pass *spooled(...) straight to putFile(); the temporary lives until the end of that full
// expression, so the spool outlasts the call.
std::unique_ptr<FileSpool> spooled(std::size_t size, char fill) {
  auto spool = std::make_unique<FileSpool>("");
  spool->write(payload(size, fill));
  return spool;
}

// The string parameter names the back end, and every TEST_P below runs once for each.
class StoreTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    db_ = testing::freshDatabase(GetParam());
    // FAIL() returns from SetUp(), so the skip below is reached only where PostgreSQL is not
    // required. In both cases GoogleTest does not run the test body, and no test meets a null
    // store_.
    if (!db_ && testing::postgresRequired()) FAIL() << "PostgreSQL did not start (CI=true): " << testing::PostgresCluster::failure();
    if (!db_) GTEST_SKIP() << "PostgreSQL did not start (with CI=true this fails): " << testing::PostgresCluster::failure();
    // The store is handed a function, not a time, so a test that changes clock_ afterwards moves
    // the store's time too.
    store_ = std::make_unique<AccountStore>(*db_, [this] { return clock_.load(); });
    store_->migrate();
  }
  // The device's key is made from its identifier, so two devices get different keys and a test can
  // tell which one was kept. The default quota of 1000 covers records as well as files, so tests
  // that store more pass their own.
  AccountStore::NewAccount account(const std::string& device, std::int64_t quota = 1000) {
    auto made = store_->createAccount(device, std::string(32, 'd') + device, std::string(32, 'r'), quota);
    EXPECT_TRUE(made);
    return *made;
  }
  // A stored revision's bytes read back piece by piece, or nothing.
  std::optional<std::string> file(const std::string& accountId, const std::string& id, std::int64_t revision = 0) {
    // Revision 0 asks for the current revision, which after a restore need not be the newest.
    const auto stored = store_->storedFile(accountId, id, revision);
    if (!stored) return std::nullopt;
    std::string bytes;
    // The number of pieces is not known here: an empty piece marks the end. The size and hash
    // checks below then catch a piece that is missing, doubled or out of order.
    for (std::int64_t i = 0;; ++i) {
      const auto piece = store_->fileChunk(*stored, i);
      if (piece.empty()) break;
      bytes += piece;
    }
    EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), stored->size);
    EXPECT_EQ(toHex(sha256(bytes)), stored->sha256Hex);
    return bytes;
  }
  // Atomic because the store may read it from several writer threads at once. It is declared
  // before db_ and store_, and members are destroyed in reverse order, so it outlives the store
  // that reads it and the store goes before its database.
  std::atomic<std::int64_t> clock_{1'700'000'000'000};
  std::unique_ptr<Database> db_;
  std::unique_ptr<AccountStore> store_;
};

TEST_P(StoreTest, ADeviceIsNeverRebound) {
  const auto a = account("dev_AAAAAAAAAAAAAAAA");
  // Both keys differ from the first call's, so the two checks below would show if the refused call
  // had replaced the key or the account.
  EXPECT_FALSE(store_->createAccount("dev_AAAAAAAAAAAAAAAA", std::string(32, 'x'), std::string(32, 'y'), 1000));
  EXPECT_EQ(store_->device("dev_AAAAAAAAAAAAAAAA")->publicKey, std::string(32, 'd') + "dev_AAAAAAAAAAAAAAAA");
  EXPECT_EQ(store_->device("dev_AAAAAAAAAAAAAAAA")->accountId, a.accountId);
  // Recovery adds a new device only.
  EXPECT_FALSE(store_->addDevice(a.accountId, "dev_AAAAAAAAAAAAAAAA", std::string(32, 'z')));
  // No such account exists, and the attempt must not take the device identifier either: the next
  // line adds that same device.
  EXPECT_FALSE(store_->addDevice("acc_BBBBBBBBBBBBBBBB", "dev_CCCCCCCCCCCCCCCC", std::string(32, 'z')));
  EXPECT_TRUE(store_->addDevice(a.accountId, "dev_CCCCCCCCCCCCCCCC", std::string(32, 'z')));
  EXPECT_EQ(store_->device("dev_CCCCCCCCCCCCCCCC")->accountId, a.accountId);
  const auto space = store_->space(a.accountId);
  ASSERT_TRUE(space);
  EXPECT_EQ(space->id, a.spaceId);
  EXPECT_EQ(space->status, "active");
  EXPECT_EQ(space->limitBytes, 1000);
}

TEST_P(StoreTest, ChallengesAreSingleUseAndExpire) {
  // Two challenges with the same expiry: one is taken in time, the other is left until the clock
  // reaches it.
  store_->addChallenge("chl_AAAAAAAAAAAAAAAA", {"session", "dev_X", "v1"}, clock_ + 1000);
  store_->addChallenge("chl_BBBBBBBBBBBBBBBB", {"session", "dev_X", "v2"}, clock_ + 1000);
  const auto first = store_->takeChallenge("chl_AAAAAAAAAAAAAAAA");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->value, "v1");
  EXPECT_FALSE(store_->takeChallenge("chl_AAAAAAAAAAAAAAAA")) << "replayed";
  // Moves the clock to exactly the expiry time, which already counts as expired. Replayed, expired
  // and unknown challenges all give the same empty result.
  clock_ += 1000;
  EXPECT_FALSE(store_->takeChallenge("chl_BBBBBBBBBBBBBBBB")) << "expired";
  EXPECT_FALSE(store_->takeChallenge("chl_CCCCCCCCCCCCCCCC")) << "unknown";
}

TEST_P(StoreTest, SessionsExpire) {
  const auto a = account("dev_AAAAAAAAAAAAAAAA");
  store_->addSession("hash", a.accountId, "dev_AAAAAAAAAAAAAAAA", clock_ + 500);
  EXPECT_EQ(store_->session("hash")->accountId, a.accountId);
  EXPECT_FALSE(store_->session("other"));
  // As with challenges, a session ends at its expiry time and not one step after it.
  clock_ += 500;
  EXPECT_FALSE(store_->session("hash"));
  store_->purgeExpired();
  // Back at a time when the session would still be valid, so only its removal by purgeExpired()
  // can explain that it is not found.
  clock_ -= 500;
  EXPECT_FALSE(store_->session("hash")) << "purged";
}

TEST_P(StoreTest, StaleVersionsChangeNothing) {
  const auto a = account("dev_AAAAAAAAAAAAAAAA");
  // The last two arguments are the new version and the version it replaces. A first save must name
  // 0 as its base; naming 1 with nothing stored is a conflict.
  EXPECT_EQ(store_->saveProfile(a.accountId, envelope(2), 2, 1), Outcome::conflict) << "nothing stored yet";
  EXPECT_EQ(store_->saveProfile(a.accountId, envelope(1), 1, 0), Outcome::ok);
  // The different fill makes an overwrite visible in the comparison that follows.
  EXPECT_EQ(store_->saveProfile(a.accountId, envelope(1, 'B'), 1, 0), Outcome::conflict);
  EXPECT_EQ(store_->profile(a.accountId)->envelope, envelope(1));

  const auto doc = store_->createDocument(a.accountId, "file", a.spaceId, envelope(1));
  ASSERT_EQ(doc.outcome, Outcome::ok);
  EXPECT_EQ(store_->updateDocument(a.accountId, doc.id, envelope(2), 2, 1), Outcome::ok);
  EXPECT_EQ(store_->updateDocument(a.accountId, doc.id, envelope(2, 'C'), 2, 1), Outcome::conflict);
  // For files only the base revision is passed; the store gives the new number itself, here 1.
  EXPECT_EQ(store_->putFile(a.accountId, doc.id, 0, *spooled(100, 'a')), Outcome::ok);
  EXPECT_EQ(store_->putFile(a.accountId, doc.id, 0, *spooled(100, 'b')), Outcome::conflict);
  const auto docs = store_->documents(a.accountId, false);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].envelope, envelope(2));
  EXPECT_EQ(docs[0].fileRevision, 1);
  EXPECT_EQ(*file(a.accountId, doc.id), payload(100, 'a'));
  // The document's record was replaced by one of equal size, so it counts once and not once per
  // version.
  EXPECT_EQ(store_->space(a.accountId)->usedBytes, 100 + 2 * E) << "the file, the profile and the document's record";
}

TEST_P(StoreTest, ParallelWritersFromOneBaseExactlyOneWins) {
  // The larger quota has room for all eight writers' files, so running out of space cannot be the
  // reason that one loses.
  const auto a = account("dev_AAAAAAAAAAAAAAAA", 1 << 20);
  const auto doc = store_->createDocument(a.accountId, "file", a.spaceId, envelope(1));
  std::atomic<int> profileWins{0}, fileWins{0}, conflicts{0};
  std::vector<std::thread> writers;
  // Each thread takes its own copy of i, since the loop goes on changing it, and so each writes a
  // different profile and file. All of them name base 0.
  for (int i = 0; i < 8; ++i)
    writers.emplace_back([&, i] {
      const auto p = store_->saveProfile(a.accountId, envelope(1, char('A' + i)), 1, 0);
      const auto f = store_->putFile(a.accountId, doc.id, 0, *spooled(200, char('a' + i)));
      profileWins += p == Outcome::ok;
      fileWins += f == Outcome::ok;
      // Counts conflicts alone, so a loser answered with some other outcome would leave the total
      // short.
      conflicts += (p == Outcome::conflict) + (f == Outcome::conflict);
    });
  for (auto& t : writers) t.join();
  EXPECT_EQ(profileWins, 1);
  EXPECT_EQ(fileWins, 1);
  // Eight threads make two writes each, 16 in all; one profile and one file win, which leaves 14.
  EXPECT_EQ(conflicts, 14);
  EXPECT_EQ(store_->space(a.accountId)->usedBytes, 200 + 2 * E) << "the losers' bytes are not counted";
  EXPECT_EQ(store_->versions(a.accountId, doc.id)->items.size(), 1u);
}

TEST_P(StoreTest, QuotaIsCheckedWithTheWrite) {
  // The two documents' records take up 2 * E, leaving exactly 1000 bytes for files.
  const auto a = account("dev_AAAAAAAAAAAAAAAA", 1000 + 2 * E);
  const auto doc = store_->createDocument(a.accountId, "file", a.spaceId, envelope(1));
  const auto automation = store_->createDocument(a.accountId, "automation", "", envelope(1));
  EXPECT_EQ(store_->putFile(a.accountId, doc.id, 0, *spooled(600, 'a')), Outcome::ok);
  // 600 + 401 = 1001, one byte too many. The refused write must leave both the used figure and the
  // current revision as they were.
  EXPECT_EQ(store_->putFile(a.accountId, doc.id, 1, *spooled(401, 'b')), Outcome::quota);
  EXPECT_EQ(store_->space(a.accountId)->usedBytes, 600 + 2 * E);
  EXPECT_EQ(store_->versions(a.accountId, doc.id)->current, 1);
  // The base is still 1 because the refused write used up no revision. 600 + 400 fills the space,
  // as the earlier revision goes on counting beside the new one.
  EXPECT_EQ(store_->putFile(a.accountId, doc.id, 1, *spooled(400, 'b')), Outcome::ok) << "exactly at the limit";
  EXPECT_EQ(store_->space(a.accountId)->usedBytes, 1000 + 2 * E);
  // The space is full by now, yet the answer is notAFile: the document's kind decides before the
  // quota does.
  EXPECT_EQ(store_->putFile(a.accountId, automation.id, 0, *spooled(40, 'c')), Outcome::notAFile);

  // Full: no record may grow the space; one of the same size still replaces.
  EXPECT_EQ(store_->addContact(a.accountId, envelope(1)), Outcome::quota);
  EXPECT_EQ(store_->createDocument(a.accountId, "automation", "", envelope(1)).outcome, Outcome::quota);
  // No profile is stored yet, so even this first save would add E bytes.
  EXPECT_EQ(store_->saveProfile(a.accountId, envelope(1), 1, 0), Outcome::quota);
  // envelope(2) is as long as envelope(1), so the space grows by 0 bytes and the write passes at
  // the limit.
  EXPECT_EQ(store_->updateDocument(a.accountId, automation.id, envelope(2), 2, 1), Outcome::ok);
  EXPECT_TRUE(store_->contacts(a.accountId).empty());
  EXPECT_FALSE(store_->profile(a.accountId));
  EXPECT_EQ(store_->documents(a.accountId, false).size(), 2u);
  EXPECT_EQ(store_->space(a.accountId)->usedBytes, 1000 + 2 * E);
}

TEST_P(StoreTest, AnEarlierUsedFigureIsRecountedOnceFromWhatIsStored) {
  const auto a = account("dev_AAAAAAAAAAAAAAAA");
  const auto doc = store_->createDocument(a.accountId, "file", a.spaceId, envelope(1));
  ASSERT_EQ(store_->putFile(a.accountId, doc.id, 0, *spooled(50, '1')), Outcome::ok);
  ASSERT_EQ(store_->addContact(a.accountId, envelope(1)), Outcome::ok);
  ASSERT_EQ(store_->saveProfile(a.accountId, envelope(1), 1, 0), Outcome::ok);
  {
    // As an earlier version left it: files only, and no step recorded.
    auto tx = db_->begin();
    tx->query("UPDATE spaces SET used_bytes = 50");
    // migrate() goes by the steps recorded here; without the record it counts the used bytes
    // again.
    tx->query("DELETE FROM schema_steps");
    tx->commit();
  }
  store_->migrate();
  // The recount finds the 50-byte file and three records: document, contact and profile.
  EXPECT_EQ(store_->space(a.accountId)->usedBytes, 50 + 3 * E);
  {
    auto tx = db_->begin();
    // 7 matches nothing that is stored, so it can only survive if the next migrate() leaves the
    // figure alone.
    tx->query("UPDATE spaces SET used_bytes = 7");
    tx->commit();
  }
  store_->migrate();
  EXPECT_EQ(store_->space(a.accountId)->usedBytes, 7) << "recounted once only";
}

TEST_P(StoreTest, VersionsRestoreAndTrash) {
  const auto a = account("dev_AAAAAAAAAAAAAAAA");
  const auto doc = store_->createDocument(a.accountId, "file", a.spaceId, envelope(1));
  ASSERT_EQ(store_->putFile(a.accountId, doc.id, 0, *spooled(50, '1')), Outcome::ok);
  ASSERT_EQ(store_->putFile(a.accountId, doc.id, 1, *spooled(60, '2')), Outcome::ok);
  // Restoring what is already current is a conflict, while a revision that never existed is
  // notFound.
  EXPECT_EQ(store_->restoreVersion(a.accountId, doc.id, 2), Outcome::conflict) << "the current revision";
  EXPECT_EQ(store_->restoreVersion(a.accountId, doc.id, 3), Outcome::notFound);
  // Makes revision 1 current again without adding a new revision; revision 2 stays stored and
  // readable by number.
  EXPECT_EQ(store_->restoreVersion(a.accountId, doc.id, 1), Outcome::ok);
  EXPECT_EQ(*file(a.accountId, doc.id), payload(50, '1'));
  EXPECT_EQ(*file(a.accountId, doc.id, 2), payload(60, '2'));
  // The base must be the current revision, now 1. Revision 2 is the newest but no longer current,
  // so it is refused.
  EXPECT_EQ(store_->putFile(a.accountId, doc.id, 2, *spooled(40, '3')), Outcome::conflict);
  // The new number follows the highest one given, not the current one: from base 1 the file
  // becomes revision 3, and revision 2 is not overwritten.
  EXPECT_EQ(store_->putFile(a.accountId, doc.id, 1, *spooled(40, '3')), Outcome::ok);
  const auto v = store_->versions(a.accountId, doc.id);
  EXPECT_EQ(v->current, 3);
  ASSERT_EQ(v->items.size(), 3u);
  // versions() lists the newest revision first.
  EXPECT_EQ(v->items[0].revision, 3);
  EXPECT_EQ(v->items[0].sha256Hex, toHex(sha256(payload(40, '3'))));

  EXPECT_EQ(store_->setTrashed(a.accountId, doc.id, true), Outcome::ok);
  // A trashed document leaves the normal list but is kept: passing true shows it, and clearing the
  // mark brings it back.
  EXPECT_TRUE(store_->documents(a.accountId, false).empty());
  EXPECT_EQ(store_->documents(a.accountId, true).size(), 1u);
  EXPECT_EQ(store_->setTrashed(a.accountId, doc.id, false), Outcome::ok);
  EXPECT_EQ(store_->documents(a.accountId, false).size(), 1u);
}

// Every call with another account's identifiers is answered as for unknown
// ones, and changes nothing of the owner's.
TEST_P(StoreTest, CrossAccountMatrix) {
  const auto a = account("dev_AAAAAAAAAAAAAAAA");
  const auto b = account("dev_BBBBBBBBBBBBBBBB");
  const auto doc = store_->createDocument(a.accountId, "file", a.spaceId, envelope(1));
  ASSERT_EQ(store_->putFile(a.accountId, doc.id, 0, *spooled(50, '1')), Outcome::ok);
  // The second revision lets the calls below name an older one, which the owner could really read
  // or restore.
  ASSERT_EQ(store_->putFile(a.accountId, doc.id, 1, *spooled(50, '2')), Outcome::ok);
  ASSERT_EQ(store_->saveProfile(a.accountId, envelope(1), 1, 0), Outcome::ok);
  ASSERT_EQ(store_->addContact(a.accountId, envelope(1)), Outcome::ok);

  const auto& B = b.accountId;
  EXPECT_EQ(store_->createDocument(B, "file", a.spaceId, envelope(1)).outcome, Outcome::notFound);
  // The version and base would be right for the owner, as is base 2 in the putFile() call below.
  // The answer must therefore be notFound, not conflict, which would reveal that the document
  // exists.
  EXPECT_EQ(store_->updateDocument(B, doc.id, envelope(2), 2, 1), Outcome::notFound);
  EXPECT_EQ(store_->putFile(B, doc.id, 2, *spooled(50, 'x')), Outcome::notFound);
  EXPECT_FALSE(file(B, doc.id));
  EXPECT_FALSE(file(B, doc.id, 1));
  EXPECT_FALSE(store_->versions(B, doc.id));
  EXPECT_EQ(store_->restoreVersion(B, doc.id, 1), Outcome::notFound);
  EXPECT_EQ(store_->setTrashed(B, doc.id, true), Outcome::notFound);
  EXPECT_FALSE(store_->exportItems(B, a.spaceId));
  // Calls that name only the account have nothing foreign to refuse, so they give empty results.
  EXPECT_TRUE(store_->documents(B, false).empty());
  EXPECT_TRUE(store_->contacts(B).empty());
  EXPECT_FALSE(store_->profile(B));
  // Profiles are kept per account: B's first save from base 0 succeeds although A already has one
  // at version 1.
  EXPECT_EQ(store_->saveProfile(B, envelope(1), 1, 0), Outcome::ok) << "B's own profile";
  EXPECT_EQ(store_->profile(a.accountId)->envelope, envelope(1));

  const auto docs = store_->documents(a.accountId, false);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].version, 1);
  EXPECT_EQ(docs[0].fileRevision, 2);
  EXPECT_FALSE(docs[0].trashed);
  // Two 50-byte revisions and three records: document, profile and contact. None of B's attempts
  // may be charged to A.
  EXPECT_EQ(store_->space(a.accountId)->usedBytes, 100 + 3 * E);
  EXPECT_EQ(store_->space(B)->usedBytes, E) << "B's profile only";
}

TEST_P(StoreTest, FilesAreStoredInPiecesAndEarlierWholeFilesMoveToPieces) {
  const auto a = account("dev_AAAAAAAAAAAAAAAA", 10 << 20);
  const auto doc = store_->createDocument(a.accountId, "file", a.spaceId, envelope(1));
  // Two whole pieces and a part: the pieces come back in order and whole.
  const std::size_t size = 2 * AccountStore::kFileChunkBytes + 12345;
  auto spool = std::make_unique<FileSpool>("");
  std::string sent = "ORVNF001";
  // The byte pattern repeats every 251 bytes, so pieces that are swapped or shifted by anything
  // but a multiple of 251 change the content.
  for (std::size_t i = sent.size(); i < size; ++i) sent += static_cast<char>(i * 7 % 251);
  // Feeds the spool in several writes, whose size need not match the store's pieces. substr()
  // shortens the last one to what is left.
  for (std::size_t at = 0; at < sent.size(); at += 65536) spool->write(std::string_view(sent).substr(at, 65536));
  ASSERT_EQ(store_->putFile(a.accountId, doc.id, 0, *spool), Outcome::ok);
  EXPECT_EQ(*file(a.accountId, doc.id), sent);
  // The file fills pieces 0 and 1 and part of 2, so 3 is the first index past the end; file()
  // relies on this empty answer to stop.
  EXPECT_EQ(store_->fileChunk(*store_->storedFile(a.accountId, doc.id), 3), "") << "nothing past the last piece";
  EXPECT_EQ(store_->space(a.accountId)->usedBytes, static_cast<std::int64_t>(size) + E);

  // A revision written whole into file_revisions by an earlier version reads
  // back the same after the next start's migration.
  const std::string legacy = payload(3000, 'L');
  {
    auto tx = db_->begin();
    // The size and hash must be those of the bytes, because file() compares both when it reads the
    // revision back.
    tx->query("INSERT INTO file_revisions (document_id, revision, size, sha256, bytes, created_at) "
              "VALUES ($1, 2, $2, $3, $4, 0)",
              {doc.id, std::int64_t(legacy.size()), toHex(sha256(legacy)), Blob{legacy}});
    // Both columns have to move: file_revision selects what is current, and last_revision is the
    // highest number given so far.
    tx->query("UPDATE documents SET file_revision = 2, last_revision = 2 WHERE id = $1", {doc.id});
    tx->commit();
  }
  store_->migrate();
  store_->migrate();  // a second start moves nothing twice
  EXPECT_EQ(*file(a.accountId, doc.id), legacy);
  // Moving the whole file of revision 2 must leave the pieces of revision 1 as they were.
  EXPECT_EQ(*file(a.accountId, doc.id, 1), sent);
}

TEST_P(StoreTest, ExportHoldsTheCallersItemsOnly) {
  const auto a = account("dev_AAAAAAAAAAAAAAAA");
  const auto b = account("dev_BBBBBBBBBBBBBBBB");
  const auto kept = store_->createDocument(a.accountId, "file", a.spaceId, envelope(1));
  clock_ += 1;  // listed in creation order
  const auto trashed = store_->createDocument(a.accountId, "file", a.spaceId, envelope(1, 'T'));
  clock_ += 1;
  const auto rule = store_->createDocument(a.accountId, "automation", "", envelope(1, 'R'));
  // Belongs to the other account, so it must not appear among the three items below.
  store_->createDocument(b.accountId, "file", b.spaceId, envelope(1, 'Z'));
  ASSERT_EQ(store_->putFile(a.accountId, kept.id, 0, *spooled(50, '1')), Outcome::ok);
  ASSERT_EQ(store_->putFile(a.accountId, kept.id, 1, *spooled(70, '2')), Outcome::ok);
  ASSERT_EQ(store_->setTrashed(a.accountId, trashed.id, true), Outcome::ok);
  const auto items = store_->exportItems(a.accountId, a.spaceId);
  ASSERT_TRUE(items);
  // The trashed document and the automation, which was created without a space, are exported too.
  ASSERT_EQ(items->size(), 3u);
  EXPECT_EQ((*items)[0].document.id, kept.id);
  ASSERT_EQ((*items)[0].revisions.size(), 2u);
  // Revisions come oldest first here, the reverse of versions(): index 1 is the second file, of 70
  // bytes.
  EXPECT_EQ((*items)[0].revisions[1].size, 70);
  EXPECT_EQ((*items)[1].document.id, trashed.id);
  EXPECT_TRUE((*items)[1].document.trashed);
  EXPECT_EQ((*items)[2].document.id, rule.id);
}

// The strings go to freshDatabase() through GetParam() and also end the test names, as in
// Backends/StoreTest.SessionsExpire/sqlite. GoogleTest allows only letters, digits and underscores
// there, so a new back end's name must keep to them.
INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& param) { return param.param; });

}  // namespace
}  // namespace orvane::account
