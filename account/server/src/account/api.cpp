/*
 * Turns account API requests into AccountStore calls, and their results into JSON answers or
 * streamed bodies. `plan` sees only a request's head: it sets the body limit and gives an upload a
 * FileSpool that counts its bytes in the shared ledger. `handle` splits the target into a Call,
 * passes it to `route` and adds the CORS headers. `route` walks one static table, open routes
 * first and then those needing a session, and runs the handler found for the path and method.
 * Downloads and the export leave as body sources that read stored pieces after `handle` has
 * returned, so the store must outlive the answers still being sent.
 */
#include "orvane/account/api.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <nlohmann/json.hpp>

#include "orvane/account/codec.h"
#include "orvane/common/text_codec.h"

namespace orvane::account {

using nlohmann::json;
using server::Request;
using server::Response;

namespace {

// Reads a whole decimal number of at most 15 characters, so the largest result, 999999999999999,
// stays below 2^53. from_chars takes no leading "+" or space, and the end check refuses trailing
// text: "12" gives 12, "12a" gives nothing. A "-" does parse, so it is `min` that refuses
// negatives. Leading zeros pass: "007" gives 7.
std::optional<std::int64_t> parseCount(std::string_view s, std::int64_t min) {
  if (s.empty() || s.size() > 15) return std::nullopt;
  std::int64_t v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v < min) return std::nullopt;
  return v;
}

// The common shape of the JSON answers, errors included. "no-store" keeps account data and tokens
// out of HTTP caches, and "nosniff" holds browsers to the declared type.
Response jsonAnswer(int status, const json& body) {
  return Response{status,
                  {{"Content-Type", "application/json; charset=utf-8"},
                   {"Cache-Control", "no-store"},
                   {"X-Content-Type-Options", "nosniff"}},
                  body.dump(),
                  std::nullopt};
}

// Builds an error answer from a status and a code. The code goes out unchanged for programs to
// test, beside a French text for people; the status also decides which extra header is added, so
// callers need not set any.
Response failure(int status, std::string_view code) {
  static const std::map<std::string_view, const char*> messages{
      {"invalid_request", "Requête invalide."},
      {"unauthorized", "Session absente ou expirée."},
      {"proof_refused", "Preuve refusée."},
      {"not_found", "Introuvable."},
      {"method_not_allowed", "Méthode non permise."},
      {"conflict", "Version périmée : rechargez puis recommencez."},
      {"device_exists", "Cet appareil est déjà enregistré."},
      {"quota_exceeded", "Espace de stockage plein."},
      {"not_a_file", "Ce document n'a pas de fichier."},
      {"invalid_file", "Fichier chiffré invalide."},
      {"rate_limited", "Trop de tentatives, réessayez plus tard."},
      {"current_device", "C'est l'appareil de cette session : déconnectez-vous plutôt."},
      {"unavailable", "Service momentanément indisponible : rien n'a été enregistré, réessayez dans un instant."},
      {"storage_full", "Le stockage du serveur est plein : rien n'a été enregistré, réessayez plus tard."},
  };
  // A code missing from the table still gives a valid answer, with the generic text:
  // "server_error" takes this path.
  const auto m = messages.find(code);
  auto answer = jsonAnswer(status, json{{"error", m == messages.end() ? "Opération impossible" : m->second},
                                        {"code", code}});
  // HTTP asks a 401 to name the authentication scheme it expects.
  if (status == 401) answer.headers.emplace_back("WWW-Authenticate", "Bearer");
  // 60 seconds matches the one-minute window of rateLimited: after that wait the client is counted
  // in a new window.
  if (status == 429) answer.headers.emplace_back("Retry-After", "60");
  if (status == 503) answer.headers.emplace_back("Retry-After", "5");
  return answer;
}

// A storage failure as the client sees it: nothing of the call was kept.
Response databaseFailure(const DatabaseError& e) {
  switch (e.kind) {
    case DatabaseError::Kind::unavailable:
      return failure(503, "unavailable");
    case DatabaseError::Kind::full:
      return failure(507, "storage_full");
    case DatabaseError::Kind::failed:
      break;
  }
  return failure(500, "server_error");
}

// A JSON body that is an object, or nothing (also for one nested too deep).
std::optional<json> objectBody(const std::string& body) {
  auto parsed = parseJson(body);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return parsed;
}

// Gives a pointer into `o`, or null when the member is absent or not a string. Nothing is copied,
// so the parsed body must stay alive and unchanged while the pointer is used; handlers keep it in
// a local for that reason.
const std::string* stringField(const json& o, const char* name) {
  const auto it = o.find(name);
  return it != o.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// Accepts integers from 0 to 2^53-1, the range a JavaScript number holds exactly. A fraction such
// as 1.0 is stored by the JSON library as a float and is refused.
std::optional<std::int64_t> integerField(const json& o, const char* name) {
  const auto it = o.find(name);
  if (it == o.end() || !it->is_number_integer()) return std::nullopt;
  // An unsigned value above the int64 range turns negative in this conversion, so the test below
  // refuses it too: 18446744073709551615 becomes -1.
  const auto v = it->get<std::int64_t>();
  if (v < 0 || v > (std::int64_t(1) << 53) - 1) return std::nullopt;
  return v;
}

// The envelope member as canonical JSON text with its version, checked.
std::optional<std::pair<std::string, std::int64_t>> envelopeField(const json& o, std::size_t maxBytes) {
  const auto it = o.find("envelope");
  if (it == o.end()) return std::nullopt;
  // Checked whole before it is written out as text.
  const auto version = checkParsedEnvelope(*it, EnvelopeLimits{maxBytes});
  if (!version) return std::nullopt;
  // dump() writes compact text with the object's keys sorted, so two envelopes that differ only in
  // spacing or member order are stored as the same bytes.
  return std::make_pair(it->dump(), *version);
}

}  // namespace

// One request as the handlers see it, built by `handle` on its stack and valid only for that call.
struct AccountApi::Call {
  // A reference: the request must outlive the Call, and handlers read its body, sink and headers
  // through it.
  const Request& request;
  std::vector<std::string> parts;  // decoded segments after /api/v1
  std::map<std::string, std::string> query;
  // Filled by `route` before any route that needs a session runs. Handlers of open routes must not
  // read it, because it is still empty there.
  std::optional<AccountStore::Session> session;
};

// Keeps a reference to the store, which therefore has to outlive this object.
AccountApi::AccountApi(AccountStore& store, ApiOptions options) : store_(store), options_(std::move(options)) {}

// Compares the raw path, cut at the query or fragment, without decoding escapes. "/api?x=1"
// belongs to the API; "/apix" does not.
bool AccountApi::owns(std::string_view target) {
  target = target.substr(0, target.find_first_of("?#"));
  return target == "/api" || target.starts_with("/api/");
}

// Finds the live session behind a bearer token, or nothing. It reads only the headers, so `plan`
// can use it before the body has arrived, and it lets DatabaseError through to its callers.
std::optional<AccountStore::Session> AccountApi::sessionOf(const Request& request) const {
  const auto auth = request.header("Authorization");
  if (auth.size() <= 7 || !(auth.starts_with("Bearer ") || auth.starts_with("bearer "))) return std::nullopt;
  const auto token = auth.substr(7);
  // A token is 32 random bytes in unpadded Base64url: 256 bits at 6 bits a character make 43
  // characters. Anything else is turned away without a database query.
  if (token.size() != 43 || !base64urlDecode(token)) return std::nullopt;
  // The store is asked for the hash of the token's text, not of its decoded bytes. The sign-in
  // handler stores the same form, so both places, and the sign-out handler, must change together.
  return store_.session(toHex(sha256(token)));
}

namespace {

// Tests the path as written, before any percent-decoding. An upload whose path is escaped
// differently misses this test, gets the small body limit and is collected whole; the files
// handler then spools it itself.
bool isUpload(const Request& head) {
  const std::string_view target = std::string_view(head.target).substr(0, head.target.find_first_of("?#"));
  return head.method == "PUT" && target.starts_with("/api/v1/files/");
}

}  // namespace

std::optional<AccountApi::UploadRoom> AccountApi::uploadRoom(const Request& head) {
  const auto session = sessionOf(head);
  if (!session) return std::nullopt;
  const auto space = store_.space(session->accountId);
  // A missing or inactive space, or one already over its limit, counts as having no room, so
  // `free` is at least 0.
  const std::int64_t free = space && space->status == "active" ? std::max<std::int64_t>(0, space->limitBytes - space->usedBytes) : 0;
  // Two figures, because uploads under way are not yet in usedBytes. With 100 bytes free and 30
  // held in spools, `free` is 100 and `left` is 70.
  return UploadRoom{session->accountId, free, std::max<std::int64_t>(0, free - spools_.held(session->accountId))};
}

// Chooses how much body to accept before any of it is read. This decides size only: `route` looks
// the session up again before a protected handler runs.
server::HeadPlan AccountApi::plan(const Request& head) {
  if (isUpload(head)) return uploadPlan(head);
  const std::string_view target = std::string_view(head.target).substr(0, head.target.find_first_of("?#"));
  if (head.method == "PUT" && target == "/api/v1/issuer-profile") {
    // The large limit only for a live session (see uploadPlan). When the
    // database cannot tell, the body is read and the call itself answers.
    try {
      // 0 means that no body is accepted, so the large profile limit is not open to callers
      // without a session.
      return {sessionOf(head) ? options_.maxProfileBytes : 0};
    } catch (const DatabaseError&) {
      return {options_.maxProfileBytes};
    }
  }
  // Methods other than POST and PUT get a limit of 0, as their handlers read no body.
  return {head.method == "POST" || head.method == "PUT" ? options_.maxRecordBytes : 0};
}

// Plans an upload from the space's room. The body limit uses `left`, but the spool's cap is
// `free`, because the ledger compares the account's whole total with it, this upload included.
// With 100 free and 30 held elsewhere, this body may bring 70, and the ledger stops the total at
// 100; a cap of 70 would count the 30 twice.
server::HeadPlan AccountApi::uploadPlan(const Request& head) {
  std::optional<UploadRoom> room;
  try {
    room = uploadRoom(head);
  } catch (const DatabaseError& e) {
    // Unlike the profile, an upload is answered at once when the database fails, so a large body
    // is not taken for nothing.
    return {0, nullptr, databaseFailure(e)};
  }
  // Without a live session a body is refused before it is read (413), and
  // an empty request gets its 401.
  if (!room) return {0};
  // Announced larger than the room its space has left: refused before a
  // byte is read (over the file limit, the HTTP layer's 413 says so).
  const auto declared = parseCount(head.header("Content-Length"), 0);
  if (declared && *declared > room->left && static_cast<std::uint64_t>(*declared) <= options_.maxFileBytes)
    return {0, nullptr, failure(413, "quota_exceeded")};
  // The account's spools together stay within its free space.
  return {std::min<std::uint64_t>(options_.maxFileBytes, static_cast<std::uint64_t>(room->left)),
          std::make_shared<FileSpool>(options_.spoolDirectory, &spools_, room->accountId, room->free)};
}

// Counts calls per kind and client in fixed one-minute windows and says whether this one is over
// the limit. With a limit of 20, calls 1 to 20 pass and the 21st is refused; refused calls count
// as well. Since windows are fixed, 20 calls at the end of one minute and 20 at the start of the
// next all pass.
bool AccountApi::rateLimited(std::string_view kind, const std::string& client) {
  const auto minute = store_.now() / 60000;
  std::lock_guard lock(rateMutex_);
  // Entries are not removed when their minute ends, so past 100000 of them those from other
  // minutes are swept out. Entries of the current minute stay, or their clients would start again
  // from zero.
  if (rates_.size() > 100000) std::erase_if(rates_, [&](const auto& e) { return e.second.first != minute; });
  // A new pair starts as (0, 0); its window differs from the current minute, so the reset below
  // sets it up like an expired one.
  auto& [window, count] = rates_[{std::string(kind), client}];
  if (window != minute) {
    window = minute;
    count = 0;
  }
  return ++count > options_.authRatePerMinute;
}

// Makes and stores a single-use challenge and returns its identifier and value. Purpose and
// subject are stored with it and compared when it is taken, so a challenge made for recovery
// cannot serve to sign in, nor one device's challenge another device.
std::pair<std::string, std::string> AccountApi::newChallenge(const std::string& purpose, const std::string& subject) {
  auto id = makeIdentifier("chl");
  auto value = base64urlEncode(randomBytes(32));
  // The store's clock runs in milliseconds while the options are in seconds, hence the factor: 120
  // seconds become 120000.
  store_.addChallenge(id, {purpose, subject, value}, store_.now() + options_.challengeLifetimeSeconds * 1000);
  return {std::move(id), std::move(value)};
}

// Splits the target, answers preflights, routes the rest and adds the CORS headers last, so that
// errors carry them too and a page on an allowed origin can read the code of a failure.
Response AccountApi::handle(const Request& request) {
  Call call{request, {}, {}, std::nullopt};
  Response answer;
  const std::string_view target = request.target;
  const auto queryAt = target.find('?');
  // find gives npos, the largest value, when a mark is absent, so the minimum is the first mark
  // present or the whole target.
  const auto path = target.substr(0, std::min(queryAt, target.find('#')));
  const auto origin = request.header("Origin");
  const bool originAllowed =
      !origin.empty() && std::find(options_.allowedOrigins.begin(), options_.allowedOrigins.end(), origin) !=
                             options_.allowedOrigins.end();

  bool wellFormed = path.starts_with("/api/v1/") || path == "/api/v1";
  if (wellFormed) {
    // 8 is the length of "/api/v1/". The bare "/api/v1" has only 7 characters, and the minimum
    // keeps substr from throwing; both forms give no segments.
    std::string_view rest = path.substr(std::min<std::size_t>(path.size(), 8));
    // The loop ends when nothing follows a slash, so "documents/" gives the same single segment as
    // "documents". An empty segment in the middle is kept, and "documents//trash" gives three.
    while (!rest.empty()) {
      const auto slash = rest.find('/');
      // Split first, decode after: an escaped slash stays inside its segment and cannot change
      // which route matches.
      const auto segment = percentDecode(rest.substr(0, slash));
      if (!segment) {
        wellFormed = false;
        break;
      }
      call.parts.push_back(*segment);
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
    }
    if (queryAt != std::string_view::npos) {
      std::string_view q = target.substr(queryAt + 1);
      q = q.substr(0, q.find('#'));
      while (!q.empty()) {
        const auto amp = q.find('&');
        const auto pair = q.substr(0, amp);
        const auto eq = pair.find('=');
        const auto key = percentDecode(pair.substr(0, eq));
        // A name without "=" gets an empty value.
        const auto value = percentDecode(eq == std::string_view::npos ? "" : pair.substr(eq + 1));
        // emplace keeps the first value when a name is repeated. A pair with a malformed escape is
        // dropped, while the same fault in the path makes the whole request a 404.
        if (key && value) call.query.emplace(*key, *value);
        if (amp == std::string_view::npos) break;
        q.remove_prefix(amp + 1);
      }
    }
  }

  // Browsers send a preflight without the Authorization header, so it has to be answered before
  // `route`, which would give 401. The path is not examined: an allowed origin gets the same 204
  // for any address.
  if (request.method == "OPTIONS") {
    if (!originAllowed) {
      answer = failure(403, "invalid_request");
    } else {
      answer = Response{204,
                        {{"Cache-Control", "no-store"},
                         {"Access-Control-Allow-Methods", "GET, POST, PUT, DELETE"},
                         {"Access-Control-Allow-Headers", "authorization, content-type, x-orvane-base-file-revision"},
                         {"Access-Control-Max-Age", "600"}},
                        "",
                        std::nullopt};
    }
  } else if (!wellFormed) {
    answer = failure(404, "not_found");
  } else {
    // Handlers throw DatabaseError freely and rely on this one place to turn it into an answer.
    // Streamed bodies are read after this block has ended, so their errors do not come here.
    try {
      answer = route(call);
    } catch (const DatabaseError& e) {
      answer = databaseFailure(e);
    }
  }
  // The request's own origin is echoed after an exact match with the configured list. A request
  // without an Origin header is still served, just without these headers.
  if (originAllowed) {
    answer.headers.emplace_back("Access-Control-Allow-Origin", std::string(origin));
    answer.headers.emplace_back("Access-Control-Expose-Headers", "Content-Disposition");
  }
  // Added even when the origin is refused or absent, since the headers depend on it and a cache
  // must not reuse one origin's answer for another.
  answer.headers.emplace_back("Vary", "Origin");
  return answer;
}

namespace {

// The envelope is stored as text and parsed again here, so the client receives it as an object
// rather than a quoted string. File revision 0 means that no file has been stored yet, which is
// what hasFile reports.
json documentJson(const AccountStore::Document& d) {
  return {{"id", d.id},
          {"kind", d.kind},
          {"envelope", json::parse(d.envelope)},
          {"version", d.version},
          {"fileRevision", d.fileRevision},
          {"hasFile", d.fileRevision > 0},
          {"activeSizeBytes", d.activeSizeBytes}};
}

// Maps a store outcome to its HTTP answer. `ok` is the body for success only, so callers may fill
// it before knowing the outcome, as createDocument's caller does with an identifier.
Response outcomeAnswer(Outcome outcome, json ok = {{"ok", true}}) {
  switch (outcome) {
    case Outcome::ok:
      return jsonAnswer(200, ok);
    case Outcome::notFound:
      return failure(404, "not_found");
    case Outcome::conflict:
      return failure(409, "conflict");
    case Outcome::quota:
      return failure(413, "quota_exceeded");
    case Outcome::notAFile:
      return failure(400, "not_a_file");
  }
  return failure(500, "server_error");
}

// A POSIX tar (ustar) header of a regular file.
std::string ustarHeader(const std::string& name, std::uint64_t size, std::int64_t mtimeSeconds) {
  // Starts as zeros, so fields left unwritten, such as the link name and owner names, read as
  // empty.
  char header[512] = {};
  // At most 99 characters and a NUL fit. The longest names the export builds, "files/", a
  // 20-character identifier, "/", a revision and ".orvnf", stay well below that.
  std::snprintf(header, 100, "%s", name.c_str());
  std::snprintf(header + 100, 8, "%07o", 0644);
  std::snprintf(header + 108, 8, "%07o", 0);
  std::snprintf(header + 116, 8, "%07o", 0);
  // Eleven octal digits and a NUL: 1000 bytes are written as "00000001750". The field holds sizes
  // below 8 GiB; a larger one would be cut short.
  std::snprintf(header + 124, 12, "%011llo", static_cast<unsigned long long>(size));
  std::snprintf(header + 136, 12, "%011llo", static_cast<unsigned long long>(mtimeSeconds));
  // The checksum is defined over the header with its own field read as eight spaces, so the spaces
  // must be in place before the sum is taken.
  std::memset(header + 148, ' ', 8);
  header[156] = '0';
  // Six bytes take the NUL that ends the magic; the version after it is two digits with no NUL.
  std::memcpy(header + 257, "ustar", 6);
  std::memcpy(header + 263, "00", 2);
  unsigned sum = 0;
  // Bytes are added as unsigned, as the format asks; with a signed char, a byte above 127 would be
  // subtracted instead.
  for (unsigned char c : header) sum += c;
  // Six digits, a NUL, then a space. The sum cannot exceed 512 × 255 = 130560, octal 377000, so
  // six digits suffice.
  std::snprintf(header + 148, 8, "%06o", sum);
  header[155] = ' ';
  // The length is given explicitly because the header is full of NULs, at which a plain C string
  // would stop.
  return std::string(header, 512);
}

// A stored revision's bytes, one stored piece at a time.
class StoredFileReader {
 public:
  StoredFileReader(AccountStore& store, AccountStore::StoredFile file) : store_(store), file_(std::move(file)) {}
  std::int64_t size() const { return file_.size; }
  // The next piece; empty once all `size()` bytes were given.
  std::string next() {
    // Compared before asking the store, so an empty file needs no query and a complete one is not
    // read past its last piece.
    if (given_ == file_.size) return {};
    auto piece = store_.fileChunk(file_, index_++);
    // The length was announced before the first piece, so a missing piece or one byte too many is
    // an error: the body can no longer change size, and stopping quietly would pass off a damaged
    // file as whole.
    if (piece.empty() || given_ + static_cast<std::int64_t>(piece.size()) > file_.size)
      throw DatabaseError("a stored file's pieces do not match its size");
    given_ += static_cast<std::int64_t>(piece.size());
    return piece;
  }

 private:
  AccountStore& store_;
  AccountStore::StoredFile file_;
  std::int64_t index_ = 0, given_ = 0;
};

// Adapts the reader to the HTTP layer's body interface, holding one stored piece in memory at a
// time.
class FileStream : public server::BodySource {
 public:
  explicit FileStream(StoredFileReader reader) : reader_(std::move(reader)) {}
  std::uint64_t length() const override { return static_cast<std::uint64_t>(reader_.size()); }
  // The returned view points into piece_, which the next call overwrites. That is the lifetime
  // BodySource promises, and the reason the piece is a member and not a local.
  std::string_view next() override { return piece_ = reader_.next(); }

 private:
  StoredFileReader reader_;
  std::string piece_;
};

// The export archive as it is read: each entry's header, its bytes (text held
// here, or a stored revision read piece by piece), its padding; then the end.
class TarStream : public server::BodySource {
 public:
  struct Entry {
    std::string name, text;
    std::optional<AccountStore::StoredFile> file;  // instead of `text`
    // Both the entry's header and the total length use this figure, so they agree with each other
    // whichever kind of entry it is.
    std::uint64_t size() const { return file ? static_cast<std::uint64_t>(file->size) : text.size(); }
  };
  TarStream(AccountStore& store, std::vector<Entry> entries, std::int64_t mtimeSeconds)
      : store_(store), entries_(std::move(entries)), mtime_(mtimeSeconds) {
    // A header block plus the content rounded up to whole 512-byte blocks: 1000 bytes take 512 +
    // 1024 = 1536. This must match what next() produces byte for byte, because it is announced as
    // the body's length.
    for (const auto& e : entries_) length_ += 512 + (e.size() + 511) / 512 * 512;
    // A tar archive ends with two zero blocks.
    length_ += 1024;
  }
  std::uint64_t length() const override { return length_; }

  // A small state machine: at most one piece per call, going through header, bytes and padding for
  // each entry. An empty view means the end of the body, so steps with nothing to give, such as an
  // empty file or no padding, go round the loop instead of returning.
  std::string_view next() override {
    for (;;) {
      if (at_ == entries_.size()) {
        // The end blocks go out once; calls after that give the empty view that marks the end.
        if (ended_) return {};
        ended_ = true;
        return piece_.assign(1024, '\0');
      }
      const auto& entry = entries_[at_];
      switch (phase_) {
        case Phase::header:
          phase_ = Phase::bytes;
          // Made only when its entry is reached, so one stored file is being read at a time
          // however many the archive names.
          if (entry.file) reader_.emplace(store_, *entry.file);
          return piece_ = ustarHeader(entry.name, entry.size(), mtime_);
        case Phase::bytes:
          // Moves on first and steps back below while the reader still has pieces. A text entry
          // goes out in one piece, so for it the move stands.
          phase_ = Phase::padding;
          if (reader_) {
            piece_ = reader_->next();
            if (!piece_.empty()) {
              phase_ = Phase::bytes;
              return piece_;
            }
            // Must be emptied before the next entry: the bytes step tests reader_ first and would
            // otherwise take a following text entry for a file.
            reader_.reset();
          } else if (!entry.text.empty()) {
            // This view points into entries_, which is not changed after construction, so no copy
            // into piece_ is needed.
            return entry.text;
          }
          break;
        case Phase::padding:
          phase_ = Phase::header;
          ++at_;
          // The outer remainder turns a full block into none: a size of 1000 needs 24 bytes, a
          // size of 1024 gives 512 % 512 = 0. at_ has already moved on, but `entry` still refers
          // to the finished one.
          if (const auto pad = (512 - entry.size() % 512) % 512) return piece_.assign(pad, '\0');
          break;
      }
    }
  }

 private:
  enum class Phase { header, bytes, padding };
  AccountStore& store_;
  std::vector<Entry> entries_;
  std::int64_t mtime_;
  std::uint64_t length_ = 0;
  std::size_t at_ = 0;
  Phase phase_ = Phase::header;
  std::optional<StoredFileReader> reader_;
  std::string piece_;
  bool ended_ = false;
};

// The body string stays empty and the source takes its place. The status and headers are fixed
// here, before any piece has been read.
Response streamAnswer(std::shared_ptr<server::BodySource> source, const char* type) {
  Response answer{200,
                  {{"Content-Type", type}, {"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}},
                  "",
                  std::nullopt};
  answer.stream = std::move(source);
  return answer;
}

}  // namespace

// Takes the lookup's result as it is, so an unknown document, another account's document and a
// missing revision all give the same 404.
Response AccountApi::fileAnswer(const std::optional<AccountStore::StoredFile>& file) {
  if (!file) return failure(404, "not_found");
  return streamAnswer(std::make_shared<FileStream>(StoredFileReader(store_, *file)), "application/octet-stream");
}

// GET spaces/{id}/export: the space's records and every stored revision as a
// ustar archive, streamed.
Response AccountApi::exportAnswer(const Call& call) {
  if (!isIdentifier(call.parts[1], "spc")) return failure(404, "not_found");
  const auto items = store_.exportItems(call.session->accountId, call.parts[1]);
  if (!items) return failure(404, "not_found");
  // The manifest and the records are written from this snapshot; the
  // revisions it names never change, so their bytes are read as the
  // archive goes out.
  const auto t = store_.now();
  // Slot 0 is kept for the manifest: it has to come first in the archive but can be written only
  // once the items below have been listed.
  std::vector<TarStream::Entry> entries(1);
  json manifestItems = json::array();
  for (const auto& item : *items) {
    const auto& d = item.document;
    const std::string recordPath = "records/" + d.id + ".json";
    json revisions = json::array();
    // Held aside so that a document's record comes before its files in the archive.
    std::vector<TarStream::Entry> revisionEntries;
    for (const auto& r : item.revisions) {
      const std::string filePath = "files/" + d.id + "/" + std::to_string(r.revision) + ".orvnf";
      revisions.push_back({{"fileRevision", r.revision}, {"sizeBytes", r.size}, {"sha256", r.sha256Hex}, {"path", filePath}});
      // Built from the snapshot's own figures, so the size and digest in the manifest are those of
      // the revision streamed later.
      revisionEntries.push_back({filePath, {}, AccountStore::StoredFile{d.id, r.revision, r.size, r.sha256Hex}});
    }
    manifestItems.push_back({{"id", d.id},
                             {"kind", d.kind},
                             {"version", d.version},
                             {"trashed", d.trashed},
                             {"currentFileRevision", d.fileRevision},
                             {"record", {{"path", recordPath},
                                         {"sizeBytes", d.envelope.size()},
                                         {"sha256", toHex(sha256(d.envelope))}}},
                             {"files", revisions}});
    entries.push_back({recordPath, d.envelope, std::nullopt});
    for (auto& e : revisionEntries) entries.push_back(std::move(e));
  }
  const json manifest{{"format", "orvane-space-export-v1"},
                      {"spaceId", call.parts[1]},
                      {"exportedAt", t},
                      {"items", manifestItems}};
  // The text must be final here, since TarStream computes the archive's length from it at
  // construction.
  entries[0] = {"manifest.json", manifest.dump(2) + "\n", std::nullopt};
  // exportedAt keeps the store's milliseconds, while tar times are in seconds, hence the division.
  Response answer = streamAnswer(std::make_shared<TarStream>(store_, std::move(entries), t / 1000), "application/x-tar");
  answer.headers.emplace_back("Content-Disposition", "attachment; filename=\"orvane-space-" + call.parts[1] + ".tar\"");
  return answer;
}

// A route: its path after /api/v1/ as segments — a literal, "{doc}" (a
// document identifier), "{device}" (a device identifier), "{revision}" (a file revision, 1 or more), "{id}" (any
// segment, checked by the handler) or a last "**" (any rest, none included) —
// whether it is answered without a session, and its handler per method. A
// typed segment that does not parse answers 404 before the method is looked
// at; a method the route does not answer is 405.
struct AccountApi::Route {
  using Handler = Response (*)(AccountApi&, Call&);
  std::vector<std::string_view> pattern;
  bool open;
  std::vector<std::pair<std::string_view, Handler>> methods;
};

namespace {

// `no` lets the search go on to the next route; `notFound` ends it with a 404, because the path
// has this route's shape but one of its identifiers cannot exist.
enum class Match { no, notFound, yes };

// Compares the literals and the length first and checks typed segments only in a second pass. A
// malformed identifier therefore gives notFound only on a route whose whole shape fits:
// "documents/x/trash" is `no` for "documents/{doc}" and notFound for the trash route.
Match matchPath(const std::vector<std::string_view>& pattern, const std::vector<std::string>& parts) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // Accepts the rest at once, "auth" alone included, and skips the second pass: typed segments
    // placed before a "**" would go unchecked.
    if (pattern[i] == "**") return parts.size() >= i ? Match::yes : Match::no;
    if (i >= parts.size()) return Match::no;
    if (!pattern[i].starts_with('{') && pattern[i] != parts[i]) return Match::no;
  }
  if (parts.size() != pattern.size()) return Match::no;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if ((pattern[i] == "{doc}" && !isIdentifier(parts[i], "doc")) || (pattern[i] == "{device}" && !isIdentifier(parts[i], "dev")) ||
        (pattern[i] == "{revision}" && !parseCount(parts[i], 1)))
      return Match::notFound;
  }
  return Match::yes;
}

}  // namespace

// Runs the first route whose path matches. The table is walked twice, so an open call such as
// health or sign-in needs no session lookup, and the others get call.session filled before their
// handler runs.
Response AccountApi::route(Call& call) {
  // The open routes first; any other path needs a live session, even an unknown one.
  for (const bool open : {true, false}) {
    if (!open) {
      call.session = sessionOf(call.request);
      if (!call.session) return failure(401, "unauthorized");
      if (store_.now() - lastPurge_ > 60000) {
        lastPurge_ = store_.now();
        store_.purgeExpired();
      }
    }
    for (const auto& r : routes()) {
      if (r.open != open) continue;
      const Match match = matchPath(r.pattern, call.parts);
      if (match == Match::no) continue;
      if (match == Match::notFound) return failure(404, "not_found");
      for (const auto& [method, handler] : r.methods) {
        if (method == call.request.method) return handler(*this, call);
      }
      // The first matching path decides and later routes are not tried, so all the methods of one
      // path must stand in the same table entry.
      return failure(405, "method_not_allowed");
    }
  }
  return failure(404, "not_found");
}

const std::vector<AccountApi::Route>& AccountApi::routes() {
  // Handlers are lambdas without captures (plain function pointers); written
  // here, they reach the API's private members through `api`.
  static const std::vector<Route> table{
      {{"health"}, true, {{"GET", [](AccountApi&, Call&) { return jsonAnswer(200, {{"status", "ok"}}); }},
                          {"HEAD", [](AccountApi&, Call&) { return jsonAnswer(200, {{"status", "ok"}}); }}}},

      // Authentication: POST only, each kind of call rate-limited per client address.
      {{"auth", "register"}, true, {{"POST", [](AccountApi& api, Call& call) {
         // Counted before the body is parsed, so malformed attempts use up the allowance as well.
         if (api.rateLimited("register", call.request.remote)) return failure(429, "rate_limited");
         const auto body = objectBody(call.request.body);
         if (!body) return failure(400, "invalid_request");
         const auto* deviceId = stringField(*body, "deviceId");
         const auto* displayName = stringField(*body, "displayName");
         // The key checker takes text, so the parsed member is written out again for it. Anything
         // but an object gives no key and ends as a 400 below.
         const auto device = body->contains("publicKeyJwk") && (*body)["publicKeyJwk"].is_object()
                                 ? ed25519PublicKeyFromJwk((*body)["publicKeyJwk"].dump())
                                 : std::nullopt;
         // The recovery key has to differ from the device key, or losing the device would mean
         // losing the way back in as well.
         const auto recovery = body->contains("recoveryPublicKeyJwk") && (*body)["recoveryPublicKeyJwk"].is_object()
                                   ? ed25519PublicKeyFromJwk((*body)["recoveryPublicKeyJwk"].dump())
                                   : std::nullopt;
         // The display name is checked but not kept: the server needs no clear text.
         if (!deviceId || !isIdentifier(*deviceId, "dev") || !device || !recovery || *device == *recovery ||
             (displayName && displayName->size() > 512) || (body->contains("displayName") && !displayName))
           return failure(400, "invalid_request");
         const auto made = api.store_.createAccount(*deviceId, *device, *recovery, api.options_.spaceQuotaBytes);
         if (!made) return failure(409, "device_exists");
         // The first sign-in challenge comes with the answer, so the new device can go straight to
         // auth/session.
         const auto [challengeId, value] = api.newChallenge("session", *deviceId);
         return jsonAnswer(200, {{"accountId", made->accountId}, {"deviceId", *deviceId}, {"challengeId", challengeId},
                                 {"value", value}});
       }}}},
      {{"auth", "challenge"}, true, {{"POST", [](AccountApi& api, Call& call) {
         if (api.rateLimited("challenge", call.request.remote)) return failure(429, "rate_limited");
         const auto body = objectBody(call.request.body);
         const auto* deviceId = body ? stringField(*body, "deviceId") : nullptr;
         if (!deviceId || !isIdentifier(*deviceId, "dev")) return failure(400, "invalid_request");
         // Unknown devices get a challenge too: the answer says nothing about who exists.
         const auto [challengeId, value] = api.newChallenge("session", *deviceId);
         return jsonAnswer(200, {{"challengeId", challengeId}, {"value", value}});
       }}}},
      {{"auth", "session"}, true, {{"POST", [](AccountApi& api, Call& call) {
         if (api.rateLimited("session", call.request.remote)) return failure(429, "rate_limited");
         const auto body = objectBody(call.request.body);
         const auto* deviceId = body ? stringField(*body, "deviceId") : nullptr;
         const auto* challengeId = body ? stringField(*body, "challengeId") : nullptr;
         const auto* signature = body ? stringField(*body, "signature") : nullptr;
         if (!deviceId || !challengeId || !signature || !isIdentifier(*challengeId, "chl"))
           return failure(400, "invalid_request");
         // Taken (deleted) before the signature is looked at: one try per challenge.
         const auto challenge = api.store_.takeChallenge(*challengeId);
         // The subject check ties the challenge to the device that asked for it. A mismatch has
         // already used the challenge up, and the client must ask for another.
         if (!challenge || challenge->purpose != "session" || challenge->subject != *deviceId)
           return failure(401, "proof_refused");
         // Looked up at sign-in, not when the challenge was made, so a device retired in between
         // is refused.
         const auto device = api.store_.device(*deviceId);
         const auto sig = base64urlDecode(*signature);
         // What is signed is the challenge's Base64url text as sent, not the bytes it encodes.
         // Unknown device, malformed signature and wrong signature share one answer, so a caller
         // cannot tell them apart.
         if (!device || !sig || !verifyEd25519(device->publicKey, challenge->value, *sig))
           return failure(401, "proof_refused");
         const auto token = base64urlEncode(randomBytes(32));
         // Only the token's hash is stored; the token itself exists in this answer alone and
         // cannot be read back later.
         api.store_.addSession(toHex(sha256(token)), device->accountId, *deviceId,
                               api.store_.now() + api.options_.tokenLifetimeSeconds * 1000);
         return jsonAnswer(200, {{"token", token}, {"expiresIn", api.options_.tokenLifetimeSeconds}});
       }}}},
      {{"auth", "recovery", "challenge"}, true, {{"POST", [](AccountApi& api, Call& call) {
         // The same kind as auth/recover, so both calls draw on one allowance: with 20 a minute, a
         // full recovery uses two.
         if (api.rateLimited("recovery", call.request.remote)) return failure(429, "rate_limited");
         const auto body = objectBody(call.request.body);
         const auto* accountId = body ? stringField(*body, "accountId") : nullptr;
         if (!accountId || !isIdentifier(*accountId, "acc")) return failure(400, "invalid_request");
         const auto [challengeId, value] = api.newChallenge("recovery", *accountId);
         return jsonAnswer(200, {{"challengeId", challengeId}, {"value", value}});
       }}}},
      {{"auth", "recover"}, true, {{"POST", [](AccountApi& api, Call& call) {
         if (api.rateLimited("recovery", call.request.remote)) return failure(429, "rate_limited");
         const auto body = objectBody(call.request.body);
         if (!body) return failure(400, "invalid_request");
         const auto* accountId = stringField(*body, "accountId");
         const auto* challengeId = stringField(*body, "challengeId");
         const auto* signature = stringField(*body, "signature");
         const auto* deviceId = stringField(*body, "deviceId");
         const auto jwk = body->contains("publicKeyJwk") && (*body)["publicKeyJwk"].is_object()
                              ? ed25519PublicKeyFromJwk((*body)["publicKeyJwk"].dump())
                              : std::nullopt;
         if (!accountId || !challengeId || !signature || !deviceId || !jwk || !isIdentifier(*accountId, "acc") ||
             !isIdentifier(*challengeId, "chl") || !isIdentifier(*deviceId, "dev"))
           return failure(400, "invalid_request");
         const auto challenge = api.store_.takeChallenge(*challengeId);
         if (!challenge || challenge->purpose != "recovery" || challenge->subject != *accountId)
           return failure(401, "proof_refused");
         const auto recoveryKey = api.store_.recoveryKey(*accountId);
         const auto sig = base64urlDecode(*signature);
         // The signed text names the account, the challenge, the new device and its key, so a
         // proof cannot be reused to register another device or key. The key is encoded afresh
         // from its raw bytes, which gives one fixed form whatever the client's JWK looked like.
         const auto proof =
             recoveryProofText(*accountId, *challengeId, challenge->value, *deviceId, base64urlEncode(*jwk));
         if (!recoveryKey || !sig || !verifyEd25519(*recoveryKey, proof, *sig)) return failure(401, "proof_refused");
         // Reached only after the proof holds, so "device_exists" is told to the owner of the
         // recovery key and not to just anyone. The challenge is spent by then: a retry with
         // another identifier needs a new one.
         if (!api.store_.addDevice(*accountId, *deviceId, *jwk)) return failure(409, "device_exists");
         const auto [nextId, value] = api.newChallenge("session", *deviceId);
         return jsonAnswer(200, {{"accountId", *accountId}, {"deviceId", *deviceId}, {"challengeId", nextId}, {"value", value}});
       }}}},
      // Any other address under auth/ takes POST too, and names nothing.
      {{"auth", "**"}, true, {{"POST", [](AccountApi&, Call&) { return failure(404, "not_found"); }}}},

      // The session's own records; every query names the session's account.
      {{"issuer-profile"}, false,
       {{"GET", [](AccountApi& api, Call& call) {
          const auto profile = api.store_.profile(call.session->accountId);
          // Version 0 is also the baseVersion a client sends with its first save, so it can use
          // this answer as it stands.
          if (!profile) return jsonAnswer(200, {{"exists", false}, {"envelope", nullptr}, {"version", 0}});
          return jsonAnswer(200, {{"exists", true}, {"envelope", json::parse(profile->envelope)}, {"version", profile->version}});
        }},
        {"PUT", [](AccountApi& api, Call& call) {
          const auto b = objectBody(call.request.body);
          const auto env = b ? envelopeField(*b, api.options_.maxProfileBytes) : std::nullopt;
          const auto base = b ? integerField(*b, "baseVersion") : std::nullopt;
          // The new version must follow the one the client started from: base 0 with version 1
          // passes, base 3 with version 5 is a 400. Whether the base is still current is decided
          // by the store, which answers conflict.
          if (!env || !base || env->second != *base + 1) return failure(400, "invalid_request");
          return outcomeAnswer(api.store_.saveProfile(call.session->accountId, env->first, env->second, *base),
                               {{"version", env->second}});
        }}}},
      {{"contacts"}, false,
       {{"GET", [](AccountApi& api, Call& call) {
          json items = json::array();
          for (const auto& e : api.store_.contacts(call.session->accountId)) items.push_back({{"envelope", json::parse(e)}});
          return jsonAnswer(200, {{"items", items}});
        }},
        {"POST", [](AccountApi& api, Call& call) {
          const auto b = objectBody(call.request.body);
          const auto env = b ? envelopeField(*b, api.options_.maxRecordBytes) : std::nullopt;
          // A new record starts at version 1; there is no base version to compare with here.
          if (!env || env->second != 1) return failure(400, "invalid_request");
          return outcomeAnswer(api.store_.addContact(call.session->accountId, env->first));
        }}}},
      {{"documents"}, false,
       {{"GET", [](AccountApi& api, Call& call) {
          const std::string& account = call.session->accountId;
          json items = json::array();
          for (const auto& d : api.store_.documents(account, false)) items.push_back(documentJson(d));
          json answer{{"items", items}, {"space", nullptr}};
          // An account without a space still gets its list, with "space" left null.
          if (const auto space = api.store_.space(account))
            answer["space"] = {{"id", space->id},
                               {"status", space->status},
                               {"capacity", {{"usedBytes", space->usedBytes}, {"limitBytes", space->limitBytes}}}};
          return jsonAnswer(200, answer);
        }},
        {"POST", [](AccountApi& api, Call& call) {
          const auto b = objectBody(call.request.body);
          const auto* kind = b ? stringField(*b, "kind") : nullptr;
          const auto env = b ? envelopeField(*b, api.options_.maxRecordBytes) : std::nullopt;
          if (!kind || !env || env->second != 1 || (*kind != "file" && *kind != "automation"))
            return failure(400, "invalid_request");
          std::string spaceId;
          // Only a "file" names a space; for an "automation" the store receives an empty
          // identifier, and any spaceId in the body is ignored.
          if (*kind == "file") {
            const auto* s = stringField(*b, "spaceId");
            if (!s) return failure(400, "invalid_request");
            // A missing spaceId is a bad request, but a malformed one gets the 404 that a space
            // not belonging to the account gets.
            if (!isIdentifier(*s, "spc")) return failure(404, "not_found");
            spaceId = *s;
          }
          const auto made = api.store_.createDocument(call.session->accountId, *kind, spaceId, env->first);
          return outcomeAnswer(made.outcome, {{"id", made.id}});
        }}}},
      {{"documents", "{doc}"}, false, {{"PUT", [](AccountApi& api, Call& call) {
         const auto b = objectBody(call.request.body);
         const auto env = b ? envelopeField(*b, api.options_.maxRecordBytes) : std::nullopt;
         const auto base = b ? integerField(*b, "baseVersion") : std::nullopt;
         if (!env || !base || env->second != *base + 1) return failure(400, "invalid_request");
         return outcomeAnswer(api.store_.updateDocument(call.session->accountId, call.parts[1], env->first, env->second, *base));
       }}}},
      {{"files", "{doc}"}, false,
       {{"GET", [](AccountApi& api, Call& call) {
          return api.fileAnswer(api.store_.storedFile(call.session->accountId, call.parts[1]));
        }},
        {"PUT", [](AccountApi& api, Call& call) {
          // The base revision travels in a header because the body is the encrypted file itself. 0
          // is accepted, the revision of a document that has no file yet; a missing header is
          // refused.
          const auto base = parseCount(call.request.header("x-orvane-base-file-revision"), 0);
          if (!base) return failure(400, "invalid_request");
          // Gives null when there is no sink, or one of another type, and the fallback below then
          // spools the collected body. That spool has no ledger, so its quota is checked only by
          // putFile.
          auto spool = std::dynamic_pointer_cast<FileSpool>(call.request.sink);
          if (!spool) {  // a body collected whole by the caller
            spool = std::make_shared<FileSpool>(api.options_.spoolDirectory);
            spool->write(call.request.body);
          }
          // Both states must be tested before the content is used: past a failure the spool drops
          // the remaining bytes, so what it holds is only part of the upload.
          if (spool->state() == FileSpool::State::overQuota) return failure(413, "quota_exceeded");
          if (spool->state() == FileSpool::State::storageFailed) return failure(507, "storage_full");
          // Looks at the first 40 bytes only, which is the least a valid file has; a shorter body
          // fails here. The content stays encrypted and is not examined further.
          if (!checkEncryptedFileHeader(spool->head())) return failure(400, "invalid_file");
          return outcomeAnswer(api.store_.putFile(call.session->accountId, call.parts[1], *base, *spool));
        }}}},
      {{"documents", "{doc}", "versions"}, false, {{"GET", [](AccountApi& api, Call& call) {
         const auto v = api.store_.versions(call.session->accountId, call.parts[1]);
         if (!v) return failure(404, "not_found");
         json items = json::array();
         for (const auto& r : v->items) items.push_back({{"fileRevision", r.revision}, {"encryptedSizeBytes", r.size}});
         return jsonAnswer(200, {{"items", items}, {"currentFileRevision", v->current}});
       }}}},
      {{"documents", "{doc}", "versions", "{revision}", "file"}, false, {{"GET", [](AccountApi& api, Call& call) {
         // The count can be read without a test because matchPath ran the same parse, with the
         // same minimum of 1, before this handler was chosen. Changing one of the two means
         // changing the other.
         return api.fileAnswer(api.store_.storedFile(call.session->accountId, call.parts[1], *parseCount(call.parts[3], 1)));
       }}}},
      {{"documents", "{doc}", "versions", "{revision}", "restore"}, false, {{"POST", [](AccountApi& api, Call& call) {
         return outcomeAnswer(api.store_.restoreVersion(call.session->accountId, call.parts[1], *parseCount(call.parts[3], 1)));
       }}}},
      {{"documents", "{doc}", "trash"}, false,
       {{"DELETE", [](AccountApi& api, Call& call) {
          return outcomeAnswer(api.store_.setTrashed(call.session->accountId, call.parts[1], true));
        }},
        {"POST", [](AccountApi& api, Call& call) {
          return outcomeAnswer(api.store_.setTrashed(call.session->accountId, call.parts[1], false));
        }}}},
      {{"trash"}, false, {{"GET", [](AccountApi& api, Call& call) {
         const std::string& account = call.session->accountId;
         const auto spaceId = call.query.find("spaceId");
         const auto space = api.store_.space(account);
         // The query must name the caller's own space. A missing parameter, an account without a
         // space and someone else's space all give the same 404.
         if (spaceId == call.query.end() || !space || space->id != spaceId->second) return failure(404, "not_found");
         json items = json::array();
         for (const auto& d : api.store_.documents(account, true)) items.push_back({{"id", d.id}, {"envelope", json::parse(d.envelope)}});
         return jsonAnswer(200, {{"items", items}});
       }}}},
      // Signing out ends the call's own token.
      {{"session"}, false, {{"DELETE", [](AccountApi& api, Call& call) {
         // sessionOf has accepted this header already, so 7 is the length of "Bearer " and the
         // rest is the token, hashed as it was when stored.
         api.store_.endSession(toHex(sha256(call.request.header("Authorization").substr(7))));
         return jsonAnswer(200, {{"ok", true}});
       }}}},
      {{"devices"}, false, {{"GET", [](AccountApi& api, Call& call) {
         json items = json::array();
         for (const auto& d : api.store_.devices(call.session->accountId))
           items.push_back({{"id", d.id}, {"createdAt", d.createdAt}, {"current", d.id == call.session->deviceId}});
         return jsonAnswer(200, {{"items", items}});
       }}}},
      // Retiring a lost device: its tokens stop at once, its key signs in no
      // more. The calling device signs out instead.
      {{"devices", "{device}"}, false, {{"DELETE", [](AccountApi& api, Call& call) {
         // Compared before the store is called, so a device cannot cut off its own session by this
         // route.
         if (call.parts[1] == call.session->deviceId) return failure(409, "current_device");
         return outcomeAnswer(api.store_.retireDevice(call.session->accountId, call.parts[1]));
       }}}},
      {{"spaces", "{id}", "export"}, false, {{"GET", [](AccountApi& api, Call& call) { return api.exportAnswer(call); }}}},
  };
  return table;
}

}  // namespace orvane::account
