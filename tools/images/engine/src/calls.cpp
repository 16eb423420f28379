/*
 * Turns request bytes into calls on the raster, JPEG and PDF code and packs the results into JSON
 * or a reply frame. prepareFrame and pdfFrame read their request in a fixed order, JSON options
 * first, then numbers and bytes, so a read moved elsewhere would take the wrong field. An option
 * of the wrong type falls back to its default, while unreadable options, a bad picture size or too
 * many pages throw. No state is kept between calls.
 */
#include "orvane/images/calls.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "orvane/common/frame.h"
#include "orvane/common/js_number.h"
#include "orvane/images/bounds.h"
#include "orvane/images/jpeg.h"
#include "orvane/images/messages.h"
#include "orvane/images/pdf.h"
#include "orvane/images/scan.h"

namespace orvane::images {
namespace {

// The JSON options opening a request frame; anything but an object is the caller's fault.
nlohmann::json options(FrameReader& frame) {
  // With exceptions off, malformed JSON parses to a discarded value, which is no object either, so
  // both cases end in the one error below.
  nlohmann::json value = nlohmann::json::parse(frame.text(), nullptr, false);
  if (!value.is_object()) throw tableError(kImagesMessages, "imagesRequestUnreadable");
  return value;
}

// Reads one option leniently: a missing key or a value of another JSON type gives the fallback and
// no error. A margin sent as the string "48", for instance, leaves pdfFrame with 36.0.
template <class T>
T field(const nlohmann::json& object, const char* key, T fallback) {
  auto it = object.find(key);
  if (it == object.end()) return fallback;
  if constexpr (std::is_same_v<T, bool>) {
    return it->is_boolean() ? it->get<bool>() : fallback;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return it->is_string() ? it->get<std::string>() : fallback;
  } else {
    return it->is_number() ? it->get<T>() : fallback;
  }
}

// The text recognised on each picture, from the options' `ocr` list (one
// entry per picture: null, or { text, words: [[text, x0, y0, x1, y1] …] }).
std::vector<std::optional<PictureText>> recognised(const nlohmann::json& how, uint32_t count) {
  // One slot per picture, so pdfFrame can index by picture number however short the list is. A
  // slot left empty means no text layer.
  std::vector<std::optional<PictureText>> texts(count);
  auto list = how.find("ocr");
  if (list == how.end() || !list->is_array()) return texts;
  for (uint32_t i = 0; i < count && i < list->size(); ++i) {
    const nlohmann::json& entry = (*list)[i];
    if (!entry.is_object()) continue;
    PictureText& text = texts[i].emplace();
    text.text = field<std::string>(entry, "text", "");
    auto words = entry.find("words");
    if (words == entry.end() || !words->is_array()) continue;
    const size_t kept = std::min(words->size(), pdfworkshop::kMaxLayerWords);
    for (size_t w = 0; w < kept; ++w) {
      const nlohmann::json& word = (*words)[w];
      if (!word.is_array() || word.size() != 5 || !word[0].is_string()) continue;
      // get<double>() throws on a non-number, so the types are tested first and a malformed word
      // costs only itself.
      if (!word[1].is_number() || !word[2].is_number() || !word[3].is_number() || !word[4].is_number()) continue;
      text.words.push_back({word[0].get<std::string>(), word[1].get<double>(), word[2].get<double>(),
                            word[3].get<double>(), word[4].get<double>()});
    }
  }
  return texts;
}

}  // namespace

std::string jpegInfoJson(std::span<const uint8_t> jpeg) {
  const JpegInfo info = readJpegInfo(jpeg);
  return nlohmann::json{{"width", info.width},
                        {"height", info.height},
                        {"components", info.components},
                        {"orientation", info.orientation}}
      .dump();
}

std::vector<uint8_t> prepareFrame(std::span<const uint8_t> request) {
  FrameReader frame(request);
  const nlohmann::json how = options(frame);
  const uint32_t width = frame.u32();
  const uint32_t height = frame.u32();
  // Refuses a bad size before the rest of the frame is taken as pixels. Raster::of then requires
  // exactly width × height × 4 bytes.
  checkRasterSize(width, height);
  Prepared prepared = prepare(Raster::of(width, height, frame.rest()),
                              {field(how, "shadows", false), field(how, "straighten", false),
                               field(how, "orientation", 1)});
  const std::string header = nlohmann::json{{"width", prepared.picture.width},
                                            {"height", prepared.picture.height},
                                            {"angle", prepared.angle}}
                                 .dump();
  // The pixels go last and carry no length: the header's width and height, which straightening may
  // have changed, give it.
  FrameWriter out(4 + header.size() + prepared.picture.rgba.size());
  out.bytes(header).raw(prepared.picture.rgba);
  return out.take();
}

std::vector<uint8_t> pdfFrame(std::span<const uint8_t> request) {
  FrameReader frame(request);
  const nlohmann::json how = options(frame);
  const PageOrientation orientation = pageOrientationOf(field<std::string>(how, "orientation", "auto"));
  const double margin = field(how, "margin", 36.0);
  const uint32_t count = frame.u32();
  // Tested before count, a number taken straight from the request, sizes the vectors below.
  if (count > kMaxPages) throw tableError(kImagesMessages, "imagesTooManyPages", {{"max", kMaxPages}});
  const std::vector<std::optional<PictureText>> texts = recognised(how, count);
  std::vector<PdfPictureHead> pictures;
  pictures.reserve(count);
  nlohmann::json pages = nlohmann::json::array();
  for (uint32_t i = 0; i < count; ++i) {
    // The full file length comes with some opening bytes of the file, which must reach the frame
    // header for readJpegInfo to succeed.
    const uint32_t length = frame.u32();
    const std::span<const uint8_t> head = frame.bytes();
    const JpegInfo info = readJpegInfo(head);
    // Keeps a pointer into texts, which therefore must not be resized or released before the
    // writer below has run.
    pictures.push_back({head, length, layoutPage(info.width, info.height, orientation, margin),
                        texts[i] ? &*texts[i] : nullptr});
  }
  // A count of 0 gets this far and is refused here with imagesNoPage.
  const PdfPieces written = writeImagesPdfPieces(pictures);
  const std::vector<std::string>& pieces = written.pieces;
  for (uint32_t i = 0; i < count; ++i) {
    pages.push_back({{"width", pictures[i].layout.pageWidth},
                     {"height", pictures[i].layout.pageHeight},
                     {"textOperations", written.layers[i].operations},
                     {"unsupported", written.layers[i].unsupported}});
  }
  const std::string header = nlohmann::json{{"pages", pages}}.dump();
  // 4 bytes for each length prefix and 4 for the number of pieces. n pictures give n + 1 pieces;
  // picture i belongs between pieces i and i + 1.
  size_t size = 4 + header.size() + 4;
  for (const auto& piece : pieces) size += 4 + piece.size();
  FrameWriter out(size);
  out.bytes(header).u32(pieces.size());
  for (const auto& piece : pieces) out.bytes(piece);
  return out.take();
}

}  // namespace orvane::images
