// The documents engine's exports: the archive, XML, CSV and compression
// primitives of tools/common, called by _ooxml, _zip-store and _flate.
//
// Entry lists cross the boundary as one frame (wasm_boundary.h): u32 count,
// then per entry the name and the data, each as counted bytes.
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>

#include "orvane/common/checksum.h"
#include "orvane/common/csv.h"
#include "orvane/common/deflate.h"
#include "orvane/common/wasm_boundary.h"
#include "orvane/common/xml.h"
#include "orvane/common/zip.h"

using orvane::engine::dump;
using orvane::engine::FrameReader;
using orvane::engine::FrameWriter;
using orvane::engine::guarded;
using orvane::engine::span;
using orvane::engine::view;

namespace {

constexpr char kFlateUnreadable[] = "Flux compressé illisible.";

// Copies the name and attribute values out of the token, so the JSON stays valid after the
// tokenizer moves on or its stream is released.
nlohmann::json tokenJson(const orvane::XmlToken& t) {
  // Indexed by the numeric value of XmlKind, so the order here must match the enumerators. A new
  // kind needs an entry, or the lookup below reads past the array.
  static const char* kKinds[] = {"open", "self", "close", "text"};
  nlohmann::json attrs = nlohmann::json::object();
  // Attribute values are unescaped here. When a name repeats in one tag, the last value wins.
  for (const orvane::XmlAttr& a : t.attrs) attrs[std::string(a.name)] = orvane::xmlUnescape(a.raw);
  return {{"kind", kKinds[static_cast<int>(t.kind)]},
          {"name", std::string(t.name)},
          {"attrs", std::move(attrs)},
          {"text", t.kind == orvane::XmlKind::text ? t.text() : std::string()}};
}

// Open XML token streams: the text is copied once, tokens are read in batches.
struct XmlStream {
  // Backing store for the tokenizer, which is built from a view of it. It must stay unchanged and
  // at the same address while tokens are being read.
  std::string text;
  orvane::XmlTokenizer tokens{std::string_view()};
};
// The single table shared by xml_open, xml_next and xml_close, built on first use. It holds
// unique_ptrs so that an XmlStream keeps its address even if the table moves its elements; a short
// string stores its characters inside the object, so moving the struct would strand the
// tokenizer's view.
orvane::engine::HandleTable<std::unique_ptr<XmlStream>>& xmlStreams() {
  static orvane::engine::HandleTable<std::unique_ptr<XmlStream>> streams;
  return streams;
}

}  // namespace

// mode: 0 makeZip (deflate above 64 bytes), 1 writeZip (above 96), 2 storedZip.
ORVANE_EXPORT OrvaneResult* orvane_documents_zip_write(const uint8_t* frame, uint32_t length, uint32_t mode) {
  return guarded([&] {
    FrameReader in(frame, length);
    uint32_t count = in.u32();
    std::vector<orvane::ZipInput> entries;
    // The count comes from the caller, so the reservation is capped by what the frame could hold:
    // an entry takes at least 8 bytes, two u32 lengths. A 20-byte frame claiming 4 billion entries
    // reserves 20 / 8 + 1 = 3.
    entries.reserve(std::min<uint32_t>(count, length / 8 + 1));
    for (uint32_t i = 0; i < count; ++i) {
      std::string name(in.text());
      entries.push_back({std::move(name), in.bytes()});
    }
    if (mode == 0) return orvane::makeZip(entries);
    if (mode == 1) return orvane::writeZip(entries);
    // Every mode other than 0 and 1 ends up here, not just 2.
    return orvane::storedZip(entries);
  });
}

ORVANE_EXPORT OrvaneResult* orvane_documents_zip_read(const uint8_t* archive, uint32_t length) {
  return guarded([&] {
    auto files = orvane::readZip(span(archive, length));
    // Exact frame size: 4 bytes for the count, then two u32 lengths plus the contents per file.
    // One file "a.txt" of 10 bytes gives 4 + 8 + 5 + 10 = 27.
    size_t total = 4;
    for (const auto& f : files) total += 8 + f.name.size() + f.data.size();
    FrameWriter out(total);
    out.u32(files.size());
    for (auto& f : files) {
      out.bytes(f.name).bytes(f.data);
      orvane::Bytes().swap(f.data);  // release as we go: the heap holds both otherwise
    }
    return out.take();
  });
}

// The checksum is returned as decimal text, not as four raw bytes.
ORVANE_EXPORT OrvaneResult* orvane_documents_crc32(const uint8_t* data, uint32_t length) {
  return guarded([&] { return std::to_string(orvane::crc32(span(data, length))); });
}

// zlib, then raw DEFLATE from byte 0, 1 and 2; a broken stream keeps its output.
ORVANE_EXPORT OrvaneResult* orvane_documents_inflate(const uint8_t* data, uint32_t length) {
  return guarded([&] {
    orvane::InflateResult r = orvane::inflateAny(span(data, length));
    // An oversized result is refused even if some output exists. Other failures are refused only
    // when nothing was decoded, so a stream that breaks after 500 bytes returns those 500 with no
    // sign of the damage. A valid stream of empty data passes and returns empty.
    if (r.status == orvane::InflateStatus::tooLarge || (!r.ok() && r.data.empty())) {
      throw orvane::EngineError("flateUnreadable", kFlateUnreadable);
    }
    return std::move(r.data);
  });
}

ORVANE_EXPORT OrvaneResult* orvane_documents_deflate(const uint8_t* data, uint32_t length, uint32_t level) {
  return guarded([&] { return orvane::deflateZlib(span(data, length), static_cast<int>(level)); });
}

ORVANE_EXPORT OrvaneResult* orvane_documents_deflate_raw(const uint8_t* data, uint32_t length, uint32_t level) {
  return guarded([&] { return orvane::deflateRaw(span(data, length), static_cast<int>(level)); });
}

// Returns the stream's handle as text.
ORVANE_EXPORT OrvaneResult* orvane_documents_xml_open(const uint8_t* text, uint32_t length) {
  return guarded([&] {
    auto stream = std::make_unique<XmlStream>();
    stream->text.assign(view(text, length));
    // Must follow the assignment to text: filling the string afterwards could reallocate it and
    // leave the tokenizer on the old buffer.
    stream->tokens = orvane::XmlTokenizer(stream->text);
    return std::to_string(xmlStreams().add(std::move(stream)));
  });
}

// Up to `max` tokens: {"tokens": [...], "done": bool}; a finished stream is closed.
ORVANE_EXPORT OrvaneResult* orvane_documents_xml_next(uint32_t handle, uint32_t max) {
  return guarded([&] {
    auto* found = xmlStreams().find(handle);
    // A handle not in the table reads as a finished stream, so one more call after done gets an
    // empty batch instead of an error.
    if (found == nullptr) return std::string(R"({"tokens":[],"done":true})");
    nlohmann::json tokens = nlohmann::json::array();
    orvane::XmlToken token;
    bool done = false;
    for (uint32_t i = 0; i < max; ++i) {
      if (!(*found)->tokens.next(token)) {
        done = true;
        break;
      }
      tokens.push_back(tokenJson(token));
    }
    // Released only after the loop, since found points into the table and the tokenizer reads the
    // stream's text.
    if (done) xmlStreams().release(handle);
    return dump({{"tokens", std::move(tokens)}, {"done", done}});
  });
}

// For streams abandoned before their end; one read until done has already been released by
// xml_next.
ORVANE_EXPORT OrvaneResult* orvane_documents_xml_close(uint32_t handle) {
  return guarded([&] {
    xmlStreams().release(handle);
    return std::string();
  });
}

ORVANE_EXPORT OrvaneResult* orvane_documents_xml_attrs(const uint8_t* raw, uint32_t length) {
  return guarded([&] {
    nlohmann::json attrs = nlohmann::json::object();
    for (auto& [name, value] : orvane::attrsOf(view(raw, length))) attrs[name] = value;
    return dump(attrs);
  });
}

ORVANE_EXPORT OrvaneResult* orvane_documents_xml_text(const uint8_t* xml, uint32_t length) {
  return guarded([&] { return orvane::textOf(view(xml, length)); });
}

ORVANE_EXPORT OrvaneResult* orvane_documents_xml_esc(const uint8_t* text, uint32_t length) {
  return guarded([&] { return orvane::xmlEsc(view(text, length)); });
}

ORVANE_EXPORT OrvaneResult* orvane_documents_csv_parse(const uint8_t* text, uint32_t length, const uint8_t* sep,
                                                       uint32_t sepLength) {
  return guarded([&] { return dump(orvane::parseCsv(view(text, length), view(sep, sepLength))); });
}

// The result is plain text and can be passed as sep to csv_parse or csv_write.
ORVANE_EXPORT OrvaneResult* orvane_documents_csv_guess_sep(const uint8_t* text, uint32_t length) {
  return guarded([&] { return orvane::guessSep(view(text, length)); });
}

// rows: JSON array of arrays of strings, numbers or null (absent).
ORVANE_EXPORT OrvaneResult* orvane_documents_csv_write(const uint8_t* rows, uint32_t length, const uint8_t* sep,
                                                       uint32_t sepLength) {
  return guarded([&] {
    auto parsed = orvane::engine::parseJson(rows, length);
    std::vector<std::vector<orvane::CsvCell>> table;
    table.reserve(parsed.size());
    for (const auto& row : parsed) {
      std::vector<orvane::CsvCell> cells;
      // Rows keep their own width; short ones are not padded here.
      for (const auto& cell : row) {
        // Numbers pass through double, so integers beyond 2^53 may be rounded: 9007199254740993
        // becomes 9007199254740992. Booleans, nested arrays and objects without a "number" key
        // fall to the last branch and become absent, like null.
        if (cell.is_number()) cells.push_back(orvane::CsvCell::of(cell.get<double>()));
        else if (cell.is_string()) cells.push_back(orvane::CsvCell::of(cell.get<std::string>()));
        else if (cell.is_object() && cell.contains("number")) {
          // NaN and the infinities, which JSON cannot carry as numbers.
          std::string text = orvane::engine::Options(cell).text("number", "NaN");
          // {"number": "-Infinity"} gives negative infinity; any text other than the two
          // infinities gives NaN.
          double v = text == "Infinity" ? HUGE_VAL : text == "-Infinity" ? -HUGE_VAL : std::nan("");
          cells.push_back(orvane::CsvCell::of(v));
        }
        else cells.push_back(orvane::CsvCell::absent());
      }
      table.push_back(std::move(cells));
    }
    return orvane::toCsv(table, view(sep, sepLength));
  });
}
