// The privacy and developer tools' exports of the text engine
// (/engines/text-dev.mjs): QR codes, digests, encodings, UUIDs, passwords,
// contrast, JWT decoding and the proof dossier. Random bytes and moments come
// from the page; the engine reads no clock and no random source.
#include <nlohmann/json.hpp>

#include "orvane/common/text_codec.h"
#include "orvane/common/wasm_boundary.h"
#include "orvane/textdev/codec.h"
#include "orvane/textdev/contrast.h"
#include "orvane/textdev/dossier.h"
#include "orvane/textdev/hash.h"
#include "orvane/textdev/jwt.h"
#include "orvane/textdev/password.h"
#include "orvane/textdev/privacy_messages.h"
#include "orvane/textdev/qr.h"
#include "orvane/textdev/uuid.h"

using namespace orvane::engine;
namespace td = orvane::textdev;

namespace {

td::QrCode qrOf(const uint8_t* text, uint32_t length, const uint8_t* options, uint32_t optionsLength) {
  const nlohmann::json parsed = parseJson(options, optionsLength);
  const Options read(parsed);
  const td::QrLevel level = td::qrLevelFromName(read.text("level", "M")).value_or(td::QrLevel::M);
  return td::encodeQr(view(text, length), level);
}

HandleTable<td::Digest>& digests() {
  static HandleTable<td::Digest> table;
  return table;
}

td::HashAlgorithm algorithmOf(std::string_view name) {
  std::optional<td::HashAlgorithm> algorithm = td::hashAlgorithmFromName(name);
  if (!algorithm) throw td::privacyError("hashAlgorithm", {{"name", std::string(name)}});
  return *algorithm;
}

}  // namespace

// The matrix of a text at a level ({"level": "L"|"M"|"Q"|"H"}): a frame of
// version, size and mask (u32 each), then size × size module bytes (1 = dark).
ORVANE_EXPORT OrvaneResult* orvane_textdev_qr(const uint8_t* text, uint32_t length, const uint8_t* options,
                                              uint32_t optionsLength) {
  return guarded([&] {
    td::QrCode code = qrOf(text, length, options, optionsLength);
    FrameWriter frame(code.modules.size() + 12);
    frame.u32(code.version).u32(code.size).u32(code.mask).raw(code.modules);
    return frame.take();
  });
}

ORVANE_EXPORT OrvaneResult* orvane_textdev_qr_png(const uint8_t* text, uint32_t length, const uint8_t* options,
                                                  uint32_t optionsLength) {
  return guarded([&] { return td::qrPng(qrOf(text, length, options, optionsLength)); });
}

ORVANE_EXPORT OrvaneResult* orvane_textdev_qr_svg(const uint8_t* text, uint32_t length, const uint8_t* options,
                                                  uint32_t optionsLength) {
  return guarded([&] { return td::qrSvg(qrOf(text, length, options, optionsLength)); });
}

// {"security": "WPA"|"WEP"|"nopass", "ssid", "key", "hidden"} → the Wi-Fi text.
ORVANE_EXPORT OrvaneResult* orvane_textdev_wifi(const uint8_t* request, uint32_t length) {
  return guarded([&] {
    const nlohmann::json parsed = parseJson(request, length);
    const Options read(parsed);
    return td::wifiText(read.text("security", "WPA"), read.text("ssid"), read.text("key"), read.flag("hidden"));
  });
}

// A digest fed in pieces: begin gives a handle ({"handle": n}), update adds
// bytes, finish gives the lower-case hexadecimal digest and frees the handle.
ORVANE_EXPORT OrvaneResult* orvane_textdev_hash_begin(const uint8_t* algorithm, uint32_t length) {
  return guarded([&] {
    uint32_t handle = digests().add(td::Digest(algorithmOf(view(algorithm, length))));
    return dump({{"handle", handle}});
  });
}

ORVANE_EXPORT OrvaneResult* orvane_textdev_hash_update(uint32_t handle, const uint8_t* bytes, uint32_t length) {
  return guarded([&] {
    digests().at(handle).update(view(bytes, length));
    return std::string();
  });
}

ORVANE_EXPORT OrvaneResult* orvane_textdev_hash_finish(uint32_t handle) {
  return guarded([&] {
    std::vector<uint8_t> digest = digests().take(handle).finish();
    return orvane::toHex(std::span<const uint8_t>(digest));
  });
}

ORVANE_EXPORT OrvaneResult* orvane_textdev_hash_release(uint32_t handle) {
  return guarded([&] {
    digests().release(handle);
    return std::string();
  });
}

ORVANE_EXPORT OrvaneResult* orvane_textdev_base64_encode(const uint8_t* bytes, uint32_t length) {
  return guarded([&] { return td::base64Encode(view(bytes, length)); });
}

// Standard Base64 to text: the bytes read as UTF-8, ill-formed parts replaced.
ORVANE_EXPORT OrvaneResult* orvane_textdev_base64_decode(const uint8_t* text, uint32_t length) {
  return guarded([&] {
    std::optional<std::string> bytes = td::base64Decode(view(text, length));
    if (!bytes) throw td::privacyError("base64Invalid");
    return orvane::toWellFormedUtf8(*bytes);
  });
}

// {"part": "address"|"value"}: encodeURI or encodeURIComponent.
ORVANE_EXPORT OrvaneResult* orvane_textdev_url_encode(const uint8_t* text, uint32_t length, const uint8_t* options,
                                                      uint32_t optionsLength) {
  return guarded([&] {
    const nlohmann::json parsed = parseJson(options, optionsLength);
    const bool whole = Options(parsed).text("part", "value") == "address";
    return td::percentEncode(view(text, length), whole ? td::UrlPart::wholeAddress : td::UrlPart::componentValue);
  });
}

ORVANE_EXPORT OrvaneResult* orvane_textdev_url_decode(const uint8_t* text, uint32_t length) {
  return guarded([&] {
    std::optional<std::string> decoded = td::percentDecodeComponent(view(text, length));
    if (!decoded) throw td::privacyError("urlInvalid");
    return *decoded;
  });
}

// One version-4 UUID per 16 random bytes, one per line.
ORVANE_EXPORT OrvaneResult* orvane_textdev_uuid(const uint8_t* random, uint32_t length) {
  return guarded([&] {
    std::string lines;
    for (const std::string& uuid : td::uuidsFromRandom(span(random, length))) lines += uuid + "\n";
    if (!lines.empty()) lines.pop_back();
    return lines;
  });
}

// {"length", "upper", "lower", "digits", "symbols"} and random bytes →
// {"password", "poolSize", "bits", "rating"}.
ORVANE_EXPORT OrvaneResult* orvane_textdev_password(const uint8_t* request, uint32_t length, const uint8_t* random,
                                                    uint32_t randomLength) {
  return guarded([&] {
    const nlohmann::json parsed = parseJson(request, length);
    const Options read(parsed);
    td::PasswordClasses classes{read.flag("upper", true), read.flag("lower", true), read.flag("digits", true),
                                read.flag("symbols", true)};
    const int wanted = static_cast<int>(read.number("length", 20));
    const std::string password = td::generatePassword(classes, wanted, span(random, randomLength));
    const size_t pool = td::passwordPool(classes).size();
    const int bits = td::passwordEntropyBits(static_cast<int>(password.size()), pool);
    return dump({{"password", password}, {"poolSize", pool}, {"bits", bits}, {"rating", td::passwordRating(bits)}});
  });
}

ORVANE_EXPORT OrvaneResult* orvane_textdev_contrast(const uint8_t* request, uint32_t length) {
  return guarded([&] { return td::contrastJson(view(request, length)); });
}

ORVANE_EXPORT OrvaneResult* orvane_textdev_jwt(const uint8_t* token, uint32_t length) {
  return guarded([&] { return td::jwtDecodeJson(view(token, length)); });
}

// {"name", "existing": [names]} → {"safe", "unique"}.
ORVANE_EXPORT OrvaneResult* orvane_textdev_dossier_name(const uint8_t* request, uint32_t length) {
  return guarded([&] {
    const nlohmann::json parsed = parseJson(request, length);
    const Options read(parsed);
    std::vector<std::string> existing;
    for (const nlohmann::json& name : read.list("existing"))
      if (name.is_string()) existing.push_back(name.get<std::string>());
    const std::string name = read.text("name");
    return dump({{"safe", td::safeFileName(name)}, {"unique", td::uniqueFileName(name, existing)}});
  });
}

namespace {

// A dossier frame: the JSON header counted ({locale, creeLe, avertissement,
// lisezMoi, pieces: [{nom, type, taille, observeeLe, note}]}), then the
// pieces' bytes one after the other, sized by their `taille` (viewed, not copied).
struct DossierRequest {
  td::DossierTexts texts;
  std::vector<td::DossierPiece> pieces;
};

DossierRequest readDossierFrame(const uint8_t* frame, uint32_t length) {
  FrameReader reader(span(frame, length));
  const nlohmann::json header = nlohmann::json::parse(reader.text());
  const Options read(header);
  DossierRequest request{{read.text("locale", "fr"), read.text("creeLe"), read.text("avertissement"), read.text("lisezMoi")}, {}};
  for (const nlohmann::json& item : read.list("pieces")) {
    const Options piece(item);
    const double size = piece.number("taille", -1);
    if (size < 0 || size > static_cast<double>(reader.remaining())) throw MalformedFrame();
    request.pieces.push_back({piece.text("nom"), piece.text("type"), reader.raw(static_cast<size_t>(size)),
                              piece.text("observeeLe"), piece.text("note")});
  }
  return request;
}

}  // namespace

// The ZIP archive of a dossier frame.
ORVANE_EXPORT OrvaneResult* orvane_textdev_dossier_build(const uint8_t* frame, uint32_t length) {
  return guarded([&] {
    const DossierRequest request = readDossierFrame(frame, length);
    return td::buildDossier(request.pieces, request.texts);
  });
}

// The manifest text of a dossier frame, as the archive holds it.
ORVANE_EXPORT OrvaneResult* orvane_textdev_dossier_manifest(const uint8_t* frame, uint32_t length) {
  return guarded([&] {
    const DossierRequest request = readDossierFrame(frame, length);
    return td::dossierManifest(request.pieces, request.texts);
  });
}

ORVANE_EXPORT OrvaneResult* orvane_textdev_dossier_verify(const uint8_t* archive, uint32_t length) {
  return guarded([&] { return td::dossierCheckJson(td::verifyDossier(span(archive, length))); });
}
