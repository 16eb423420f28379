/*
 * Four commands around codes and proofs: a QR image, the reading and checking of a signed token, a
 * zip of files with its manifest, and a file's hash. Each parses its arguments, reads the files it
 * needs whole (the hash goes block by block), calls the textdev engine and prints a short result.
 * kBadUsage stands for a wrong command line, while kFailed covers unreadable or unwritable files
 * and also a negative verdict, so scripts can test a token or an archive by status alone.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <ostream>

#include "commands.h"
#include "file_stamp.h"
#include "orvane/common/deflate.h"
#include "orvane/common/text_codec.h"
#include "orvane/textdev/dossier.h"
#include "orvane/textdev/hash.h"
#include "orvane/textdev/jwt.h"
#include "orvane/textdev/qr.h"

namespace orvane::cli {
namespace {

namespace td = orvane::textdev;

// nullopt means the file couldn't be opened; an empty file gives an empty string, so callers must
// test the optional and not the text.
std::optional<std::string> readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool writeWhole(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The length test must come first, because the subtraction is unsigned and would wrap on a shorter
// text. Case counts: "A.PNG" doesn't end with ".png".
bool endsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "YYYY-MM-DDTHH:MM:SS.000Z" of seconds since 1970 (days from the civil calendar).
std::string isoMoment(int64_t seconds) {
  // Division rounds toward zero in C++, so negative times need their own form to round down. For
  // -1 it gives day -1, and the rest is then 86399, which is 23:59:59 on 31 December 1969.
  int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  int64_t rest = seconds - days * 86400;
  // Moves day 0 from 1 January 1970 to 1 March of year 0. With years starting in March the leap
  // day comes last, and a 400-year era always has 146097 days. For 0 seconds, days is 719468, era
  // 4 and dayOfEra 135080.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  // The corrections remove the leap days before dividing by 365. Continuing the example: (135080 -
  // 92 + 3 - 0) / 365 gives year 369 of the era, and dayOfYear is 306.
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months count from March as 0, and 153 is the length of five months from March to July. Day 306
  // gives mp 10, day 1 and month 1.
  const int64_t mp = (5 * dayOfYear + 2) / 153;
  const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the March-based year but belong to the next civil one, hence the
  // added 1: 369 + 1600 + 1 = 1970.
  const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  char text[128];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.000Z", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(rest / 3600),
                static_cast<long long>(rest % 3600 / 60), static_cast<long long>(rest % 60));
  return text;
}

}  // namespace

// qr TEXT -o OUT.png|OUT.svg [--level L], or the Wi-Fi form:
// qr --wifi NAME [--security WPA|WEP|nopass] [--key-file F] [--hidden] -o OUT.
int qrCommand(Args args, std::istream&, std::ostream& out, std::ostream& err) {
  auto usage = [&](const std::string& why) {
    err << "orvane-cli qr: " << why
        << "\nusage: orvane-cli qr TEXT -o OUT.png|OUT.svg [--level L|M|Q|H]\n"
           "       orvane-cli qr --wifi NAME [--security WPA|WEP|nopass] [--key-file F] [--hidden] -o OUT\n";
    return kBadUsage;
  };
  std::optional<std::string> text, output, wifi, keyFile;
  std::string security = "WPA";
  bool hidden = false;
  td::QrLevel level = td::QrLevel::M;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the argument after the current option and moves i past it, so the loop doesn't read it
    // again. Whatever follows is taken, even another option; only the end of the line gives
    // nullopt.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (arg == "-o") {
      if (!(output = value())) return usage("-o needs a file");
    } else if (arg == "--level") {
      std::optional<std::string> name = value();
      std::optional<td::QrLevel> parsed = name ? td::qrLevelFromName(*name) : std::nullopt;
      if (!parsed) return usage("the level is L, M, Q or H");
      level = *parsed;
    } else if (arg == "--wifi") {
      if (!(wifi = value())) return usage("--wifi needs the network's name");
    } else if (arg == "--security") {
      std::optional<std::string> name = value();
      if (!name || (*name != "WPA" && *name != "WEP" && *name != "nopass")) return usage("the security is WPA, WEP or nopass");
      security = *name;
    } else if (arg == "--key-file") {
      if (!(keyFile = value())) return usage("--key-file needs a file");
    } else if (arg == "--hidden") {
      hidden = true;
    } else if (!text && !arg.starts_with("-")) {
      // Only the first plain argument becomes the text. A second one, an unknown option or a text
      // starting with "-" is refused as unexpected.
      text = arg;
    } else {
      return usage("unexpected '" + arg + "'");
    }
  }
  if (!output || !(endsWith(*output, ".png") || endsWith(*output, ".svg"))) return usage("give -o OUT.png or -o OUT.svg");
  // Equal means both given or neither, and both cases are wrong.
  if (wifi.has_value() == text.has_value()) return usage("give a text or --wifi NAME");
  if (wifi) {
    std::string key;
    if (keyFile) {
      std::optional<std::string> read = readWhole(*keyFile);
      if (!read) {
        err << "orvane-cli qr: cannot read " << *keyFile << '\n';
        return kFailed;
      }
      // The line ends an editor adds would otherwise become part of the key in the code. Without
      // --key-file the key stays empty, whatever the security chosen.
      key = *read;
      while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
    }
    // From here the Wi-Fi form is an ordinary text, and both forms share the encoding and writing
    // below.
    text = td::wifiText(security, *wifi, key, hidden);
  }
  const td::QrCode code = td::encodeQr(*text, level);  // an EngineError (empty, too long): status 1
  bool written;
  if (endsWith(*output, ".png")) {
    // The view passed to writeWhole borrows these bytes, so the vector needs a name that outlives
    // the call.
    const std::vector<uint8_t> png = td::qrPng(code);
    written = writeWhole(*output, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  } else {
    written = writeWhole(*output, td::qrSvg(code));
  }
  if (!written) {
    err << "orvane-cli qr: cannot write " << *output << '\n';
    return kFailed;
  }
  out << "version " << code.version << ", " << code.size << "x" << code.size << " modules, mask " << code.mask << '\n';
  return kOk;
}

// jwt [--secret-file F]: the token on standard input (never on the command line).
int jwtCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err) {
  std::optional<std::string> secretFile;
  // The option is accepted only as exactly two arguments. No argument at all is valid too and
  // leaves the signature unchecked.
  if (args.size() == 2 && args[0] == "--secret-file") secretFile = args[1];
  else if (!args.empty()) {
    err << "orvane-cli jwt: the token is read from standard input, the secret from --secret-file F\n"
           "usage: orvane-cli jwt [--secret-file F] < TOKEN\n";
    return kBadUsage;
  }
  // The extra parentheses around the first iterator are needed: without them the line would
  // declare a function.
  const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const td::DecodedJwt token = td::decodeJwt(input);  // malformed: the engine's sentence, status 1
  // The replace handler substitutes invalid UTF-8 in the token, where the default would throw.
  // Both parts are printed before the signature is looked at, so they appear even when the verdict
  // is negative.
  out << "header: " << token.header.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n'
      << "payload: " << token.payload.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
  if (!token.alg.empty() && token.alg != token.algUpper)
    err << "orvane-cli jwt: alg \"" << token.alg << "\" is not upper case: checked as " << token.algUpper
        << ", but strict verifiers refuse this token\n";
  if (!secretFile) {
    out << "signature: not checked (give --secret-file)\n";
    return kOk;
  }
  std::optional<std::string> secret = readWhole(*secretFile);
  if (!secret) {
    err << "orvane-cli jwt: cannot read " << *secretFile << '\n';
    return kFailed;
  }
  // A secret file ends with its line feed, as editors write it; the line feed is not part of the key.
  while (!secret->empty() && (secret->back() == '\n' || secret->back() == '\r')) secret->pop_back();
  // Once a secret is given, only a valid signature returns kOk. An unsigned token and an algorithm
  // this check can't handle both fail, so status 0 can't be mistaken for a verified token.
  switch (td::verifyJwtHmac(token, *secret)) {
    case td::JwtVerdict::valid: out << "signature: valid (" << token.algUpper << ")\n"; return kOk;
    case td::JwtVerdict::invalid: out << "signature: invalid\n"; return kFailed;
    case td::JwtVerdict::unsigned_: out << "signature: none (the token is not signed)\n"; return kFailed;
    default:
      out << "signature: not checked (" << (token.alg.empty() ? "no alg" : token.alg) << " needs a public key)\n";
      return kFailed;
  }
}

// dossier create OUT.zip FILE... | dossier verify IN.zip
int dossierCommand(Args args, std::istream&, std::ostream& out, std::ostream& err) {
  auto usage = [&](const std::string& why) {
    err << "orvane-cli dossier: " << why << "\nusage: orvane-cli dossier create OUT.zip FILE... | dossier verify IN.zip\n";
    return kBadUsage;
  };
  if (args.size() == 2 && args[0] == "verify") {
    std::optional<std::string> archive = readWhole(args[1]);
    if (!archive) {
      err << "orvane-cli dossier: cannot read " << args[1] << '\n';
      return kFailed;
    }
    const td::DossierCheck check = td::verifyDossier(asBytes(*archive));
    // Every piece is listed with its state before the verdict, so a failing archive shows which
    // file is at fault.
    for (const td::PieceCheck& piece : check.pieces) out << piece.state << '\t' << piece.nom << '\n';
    out << (check.valide ? "valid: every file matches the manifest\n" : "not valid: a file is missing, different or ambiguous\n");
    return check.valide ? kOk : kFailed;
  }
  if (args.size() >= 3 && args[0] == "create") {
    std::optional<FileStamp> stamp = FileStamp::fromEnvironment(err);
    if (!stamp) return kBadUsage;
    // Taken once, so all the pieces and the dossier's texts carry the same moment.
    const std::string moment = isoMoment(stamp->now());
    std::vector<std::string> contents;
    std::vector<std::string> names;
    for (size_t i = 2; i < args.size(); ++i) {
      std::optional<std::string> bytes = readWhole(args[i]);
      if (!bytes) {
        err << "orvane-cli dossier: cannot read " << args[i] << '\n';
        return kFailed;
      }
      contents.push_back(std::move(*bytes));
      // Folders are dropped, so a/x.pdf and b/x.pdf would collide; the names already taken are
      // passed along to keep each one unique. names and contents share the same indexes.
      names.push_back(td::uniqueFileName(std::filesystem::path(args[i]).filename().string(), names));
    }
    std::vector<td::DossierPiece> pieces;
    // Built in a second loop, once contents has stopped growing: a growing vector moves its
    // strings, and a view taken of one earlier could dangle.
    for (size_t i = 0; i < contents.size(); ++i) pieces.push_back({names[i], "", asBytes(contents[i]), moment, ""});
    const td::DossierTexts texts{"fr", moment, std::string(td::kDossierWarningFr), std::string(td::kDossierReadmeFr)};
    const std::vector<uint8_t> zip = td::buildDossier(pieces, texts);
    if (!writeWhole(args[1], std::string_view(reinterpret_cast<const char*>(zip.data()), zip.size()))) {
      err << "orvane-cli dossier: cannot write " << args[1] << '\n';
      return kFailed;
    }
    out << pieces.size() << " files in " << args[1] << '\n';
    return kOk;
  }
  return usage("give create OUT.zip FILE... or verify IN.zip");
}

// hash [--algo SHA-1|SHA-256|SHA-384|SHA-512] FILE: read in pieces, written as sha256sum writes it.
int hashCommand(Args args, std::istream&, std::ostream& out, std::ostream& err) {
  auto usage = [&](const std::string& why) {
    err << "orvane-cli hash: " << why << "\nusage: orvane-cli hash [--algo SHA-1|SHA-256|SHA-384|SHA-512] FILE\n";
    return kBadUsage;
  };
  td::HashAlgorithm algorithm = td::HashAlgorithm::sha256;
  Args rest = args;
  if (rest.size() >= 2 && rest[0] == "--algo") {
    std::optional<td::HashAlgorithm> chosen = td::hashAlgorithmFromName(rest[1]);
    if (!chosen) return usage("unknown algorithm '" + rest[1] + "'");
    algorithm = *chosen;
    rest = rest.subspan(2);
  }
  if (rest.size() != 1) return usage("give one file");
  std::ifstream in(rest[0], std::ios::binary);
  if (!in) {
    err << "orvane-cli hash: cannot read " << rest[0] << '\n';
    return kFailed;
  }
  td::Digest digest(algorithm);
  std::vector<char> buffer(1 << 20);
  // The last read normally comes up short and ends the loop, yet its bytes count, so update
  // follows each read and uses gcount. A file of 1.5 MiB gives 1048576 bytes, then 524288.
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    digest.update(std::string_view(buffer.data(), static_cast<size_t>(in.gcount())));
  }
  // Reaching the end of the file also sets the fail state, so only bad() tells a real read error
  // from a normal end.
  if (in.bad()) {
    err << "orvane-cli hash: cannot read " << rest[0] << '\n';
    return kFailed;
  }
  const std::vector<uint8_t> result = digest.finish();
  out << toHex(std::span<const uint8_t>(result)) << "  " << rest[0] << '\n';
  return kOk;
}

}  // namespace orvane::cli
