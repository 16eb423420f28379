// orvane-cli pdf: the PDF engine (info, merge, pages, split, text, images)
// and the PDF workshop's exports on one file (rotate, number, watermark,
// compress, metadata, fields, fill, redact-pages) from the command line,
// through the same engine calls as the pages. Errors are the engines' French
// sentences. The files written carry the time and identifiers of file_stamp.h.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>

#include "commands.h"
#include "file_stamp.h"
#include "orvane/common/text_codec.h"
#include "orvane/pdf/builder.h"
#include "orvane/pdf/images.h"
#include "orvane/pdf/info.h"
#include "orvane/pdf/text.h"
#include "orvane/pdfworkshop/workshop.h"

namespace orvane::cli {
namespace {

// One text for two uses: "help" prints it on out with kOk, a wrong command line prints it on err
// with kBadUsage.
constexpr char kUsage[] =
    "usage: orvane-cli pdf info FILE | merge -o OUT IN... | pages IN RANGES -o OUT | split IN OUTDIR | text IN | images IN OUTDIR\n"
    "       orvane-cli pdf rotate IN ANGLE [RANGES] -o OUT | number IN [OPTIONS] -o OUT | watermark IN TEXT [OPTIONS] -o OUT\n"
    "       orvane-cli pdf compress IN -o OUT | metadata IN [--set ENTRIES | --clear] [-o OUT] | fields IN\n"
    "       orvane-cli pdf fill IN VALUES -o OUT | redact-pages IN [RANGES] -o OUT\n"
    "OPTIONS: a JSON object of the page's settings, e.g. '{\"format\":\"nsn\",\"position\":\"bx\"}' (number) or\n"
    "'{\"layout\":\"mosaique\",\"opacity\":0.3}' (watermark); ENTRIES: '{\"Title\":…,\"Author\":…}'; VALUES: '{\"field name\": value}'\n"
    "(true/false for a check box, an on-state name for a radio group); RANGES: \"1-3, 5\" (default every page).\n"
    "compress: streams without a filter deflated (JPEG pictures are re-encoded only by the page, on its canvas).\n"
    "redact-pages: the selected pages as black pages of their size; nothing of their content is kept.\n";

// The workshop's subcommands that write a file from IN's pages.
const std::set<std::string> kWorkshopWrites{"rotate", "number", "watermark", "compress", "fill", "redact-pages"};

// A missing argument means no settings and gives an empty object. The false argument makes parse
// return a discarded value instead of throwing, so broken JSON and valid JSON of another kind,
// such as [1], both fail the is_object test and get the same message.
nlohmann::json optionsArg(const std::vector<std::string>& rest, size_t at) {
  if (rest.size() <= at) return nlohmann::json::object();
  nlohmann::json j = nlohmann::json::parse(rest[at], nullptr, false);
  if (!j.is_object()) throw std::runtime_error("options must be a JSON object: " + rest[at]);
  return j;
}

// The caller owns the document and must keep it alive until its output is built: build entries and
// workshop plans hold only raw pointers to it.
std::unique_ptr<pdf::PdfDoc> loadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  return pdf::PdfDoc::load(pdf::Bytes(std::istreambuf_iterator<char>(f), {}));
}

// An existing file is replaced. A path that can't be opened is caught by the same test as a failed
// write, since the stream stays in its failed state.
void writeFile(const std::filesystem::path& path, const pdf::Bytes& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path.string());
}

// A view of the document's own bytes, not a copy: it is valid only while doc lives and its buffer
// is unchanged.
std::string_view bytesOf(const pdf::PdfDoc& doc) {
  return std::string_view(reinterpret_cast<const char*>(doc.b->data()), doc.b->size());
}

// The information dictionary of every file written: its creation time.
std::vector<std::pair<std::string, std::string>> infoOf(const FileStamp& stamp) {
  return {{"CreationDate", pdf::pdfDate(stamp.now())}};
}

// The report is read from the builder after assemble has run. It goes to err as text, and "null"
// means there is nothing to report; a report doesn't stop the file from being returned and
// written.
pdf::Bytes assembleEntries(const std::vector<pdf::BuildEntry>& entries, const FileStamp& stamp, const std::string& id,
                           std::ostream& err) {
  pdf::OpenBuild ob = pdf::openBuild(entries);
  pdf::Bytes out = pdf::assemble(*ob.builder, ob.refs, infoOf(stamp), id);
  std::string report = pdf::bilanStructure(ob.builder->report);
  if (report != "null") err << report << '\n';
  return out;
}

// The information entries and the XMP packet of a file.
nlohmann::json metadataJson(pdf::PdfDoc& doc) {
  nlohmann::json info = nlohmann::json::object();
  pdf::Value dict = doc.resolve(doc.trailer.get("Info"));
  if (dict.isDict())
    for (const auto& [key, v] : dict.dict()->items) {
      // Values may be indirect references, so each is resolved before its type is tested. Entries
      // that aren't strings are left out of the JSON.
      pdf::Value r = doc.resolve(v);
      if (r.isStr()) info[key] = r.str().toText();
    }
  pdf::DictP cat = doc.catalog();
  // A file without a catalog gives a null value here, which fails the stream test below and leaves
  // "xmp" null.
  pdf::Value xmp = cat ? doc.resolve(cat->get("Metadata")) : pdf::Value();
  nlohmann::json j = {{"info", info}, {"xmp", nullptr}};
  if (xmp.isStream()) {
    pdf::Bytes packet = doc.streamBytes(*xmp.stream());
    // A packet can hold bytes that aren't UTF-8, and dump throws on those, so they are repaired
    // before they enter the JSON.
    j["xmp"] = toWellFormedUtf8(std::string_view(reinterpret_cast<const char*>(packet.data()), packet.size()));
  }
  return j;
}

// rotate, number, watermark, compress, fill, redact-pages and metadata with
// --set or --clear: IN's pages as the workshop's plan, one export written
// to `output`. False for a wrong command line.
bool workshopCommand(const std::string& sub, const std::vector<std::string>& rest, const std::string& output,
                     const FileStamp& stamp, std::ostream& out, std::ostream& err) {
  namespace ws = pdfworkshop;
  auto doc = loadFile(rest[0]);
  // The identifier is asked for over the subcommand, the file's bytes and the arguments after the
  // path. The path itself is left out, so the same file under another name contributes the same
  // parts. These are views: doc, sub and rest must outlive the fileId call.
  std::vector<std::string_view> madeOf{sub, bytesOf(*doc)};
  for (size_t i = 1; i < rest.size(); ++i) madeOf.push_back(rest[i]);
  const std::string id = stamp.fileId(madeOf);
  // The plan starts as every page of the single source, in order and with no rotation; the
  // branches below change it or add treatments.
  ws::Plan plan{{doc.get()}, {}};
  for (size_t i = 0; i < doc->pages().size(); ++i) plan.pages.push_back({0, i, 0});
  // Gives indexes into plan.pages from the range argument at position `at`, or every page when
  // that argument is absent. The position differs by subcommand: 1 for redact-pages, 2 for rotate,
  // whose angle comes first.
  auto selected = [&](size_t at) {
    std::vector<size_t> pages;
    if (rest.size() > at) pages = pdf::parseRanges(rest[at], doc->pages().size());
    else
      for (size_t i = 0; i < doc->pages().size(); ++i) pages.push_back(i);
    return pages;
  };
  const std::string title = pdf::baseName(std::filesystem::path(rest[0]).filename().string());
  nlohmann::json treatments = nlohmann::json::object();
  // This path returns before any WorkshopBuild exists, so no treatment applies to it. The new plan
  // holds only the selected pages: with "2-3" on a five-page file, two pages are handed over, not
  // five.
  if (sub == "redact-pages" && rest.size() <= 2) {
    ws::Plan chosen{plan.sources, {}};
    for (size_t i : selected(1)) chosen.pages.push_back(plan.pages[i]);
    writeFile(output, ws::redactWholePages(chosen, title, id));
    return true;
  }
  if (sub == "rotate" && (rest.size() == 2 || rest.size() == 3)) {
    size_t used = 0;
    double angle = std::stod(rest[1], &used);
    // stod accepts a number followed by other text, so "90x" is caught by comparing the length
    // used. Text with no number at all makes stod throw, which pdfCommand reports as kFailed
    // instead of the usage.
    if (used != rest[1].size()) return false;
    // Rounds to the nearest quarter turn and brings it into 0, 90, 180 or 270. The remainder of a
    // negative number is negative in C++, hence the added 360: -90 gives -90, then 270, then 270.
    // An angle of 100 rounds to 90, and 450 becomes 90.
    int quarter = ((static_cast<int>(std::lround(angle / 90)) * 90) % 360 + 360) % 360;
    for (size_t i : selected(2)) plan.pages[i].rot = quarter;
  } else if (sub == "number" && rest.size() <= 2) {
    treatments["numerotation"] = optionsArg(rest, 1);
  } else if (sub == "watermark" && (rest.size() == 2 || rest.size() == 3)) {
    treatments["filigrane"] = optionsArg(rest, 2);
    // Written after the options, so the TEXT argument replaces a "text" key given in the JSON.
    treatments["filigrane"]["text"] = rest[1];
  } else if (sub == "fill" && rest.size() == 2) {
    nlohmann::json given = optionsArg(rest, 1), values = nlohmann::json::object();
    // The workshop's keys carry a "0:" prefix, 0 also being the index of the plan's only source:
    // {"city": "Paris"} becomes {"0:city": "Paris"}.
    for (const auto& [name, v] : given.items()) values["0:" + name] = v;
    treatments["formulaires"] = {{"values", values}};
  } else if (sub == "metadata" && rest.size() == 3 && rest[1] == "--set") {
    treatments["metadonnees"] = optionsArg(rest, 2);
  } else if (sub == "metadata" && rest.size() == 2 && rest[1] == "--clear") {
    treatments["metadonnees"] = {{"clear", true}};
  } else if (sub != "compress" || rest.size() != 1) {
    // Reached by a subcommand with the wrong number of arguments; the caller then prints the usage
    // and nothing has been written. A correct compress passes this test with treatments still
    // empty.
    return false;
  }
  // Metadata passes an empty title where the other subcommands pass the file's base name. Its
  // entries go to the constructor here and again to applyTreatments below.
  ws::WorkshopBuild build(plan, sub == "metadata" ? "" : title,
                          treatments.contains("metadonnees") ? treatments["metadonnees"] : nlohmann::json());
  build.applyTreatments(treatments, stamp.created().substr(0, 10));
  build.setInfoEntry("CreationDate", pdf::pdfDate(stamp.now()));
  // Counts go to out as one JSON line. Pictures are only counted, as JPEG candidates plus those
  // the build kept; none is re-encoded here.
  if (sub == "compress") {
    size_t streams = build.compressStreams();
    size_t pictures = build.jpegCandidates().size() + build.keptImages;
    out << nlohmann::json({{"streams", streams}, {"images", pictures}}).dump() << '\n';
  }
  // Lost characters are a warning, not a failure: the file is still written and the command still
  // succeeds.
  for (const std::string& w : build.warnings) err << w << ": text outside WinAnsi written as \"?\"\n";
  ws::Finished f = build.finish(id);
  std::string report = pdf::bilanStructure(f.report);
  if (report != "null") err << report << '\n';
  writeFile(output, f.bytes);
  return true;
}

}  // namespace

// Takes -o out of the arguments first, so that each branch can test a fixed count, then prepares
// the stamp and picks the branch by subcommand and count. A branch whose count doesn't match falls
// through the chain to the usage.
int pdfCommand(Args args, std::istream&, std::ostream& out, std::ostream& err) {
  auto usage = [&] {
    err << kUsage;
    return kBadUsage;
  };
  if (args.empty()) return usage();
  if (args[0] == "help") {
    out << kUsage;
    return kOk;
  }
  const std::string& sub = args[0];
  std::vector<std::string> rest(args.begin() + 1, args.end());
  std::string output;
  // Only subcommands that can write one file give -o a meaning; for the others it stays an
  // ordinary argument and spoils their count. The break matters: the erase has just shifted the
  // elements and only the first -o is taken.
  for (size_t i = 0; i < rest.size(); ++i)
    if (rest[i] == "-o" && i + 1 < rest.size() &&
        (sub == "merge" || sub == "pages" || sub == "metadata" || kWorkshopWrites.count(sub))) {
      output = rest[i + 1];
      rest.erase(rest.begin() + static_cast<long>(i), rest.begin() + static_cast<long>(i) + 2);
      break;
    }
  std::optional<FileStamp> stamp;
  // Commands that only read, and images, run without a stamp. Metadata needs one even in its
  // reading form, because the list goes by subcommand alone. Every branch below that dereferences
  // stamp must be covered by this list.
  if (sub == "merge" || sub == "pages" || sub == "split" || sub == "metadata" || kWorkshopWrites.count(sub)) {
    stamp = FileStamp::fromEnvironment(err);
    if (!stamp) return kBadUsage;
  }
  try {
    if (sub == "info" && rest.size() == 1) {
      auto doc = loadFile(rest[0]);
      out << pdf::docInfoJson(*doc) << '\n';
    } else if (sub == "text" && rest.size() == 1) {
      auto doc = loadFile(rest[0]);
      // A form feed closes each page, the last one included, so a reader can split the text by
      // page.
      for (size_t i = 0; i < doc->pages().size(); ++i) out << pdf::extractPageText(*doc, doc->pages()[i]) << "\n\f";
    } else if (sub == "merge" && !output.empty() && !rest.empty()) {
      // The entries point to the documents and madeOf views their bytes, so docs must live until
      // the file is assembled. Holding them by unique_ptr keeps those addresses fixed while the
      // vector grows.
      std::vector<std::unique_ptr<pdf::PdfDoc>> docs;
      std::vector<pdf::BuildEntry> entries;
      std::vector<std::string_view> madeOf{"merge"};
      for (const std::string& path : rest) {
        docs.push_back(loadFile(path));
        madeOf.push_back(bytesOf(*docs.back()));
        for (size_t i = 0; i < docs.back()->pages().size(); ++i) entries.push_back({docs.back().get(), i, std::nullopt});
      }
      writeFile(output, assembleEntries(entries, *stamp, stamp->fileId(madeOf), err));
    } else if (sub == "pages" && !output.empty() && rest.size() == 2) {
      auto doc = loadFile(rest[0]);
      std::vector<pdf::BuildEntry> entries;
      for (size_t i : pdf::parseRanges(rest[1], doc->pages().size())) entries.push_back({doc.get(), i, std::nullopt});
      writeFile(output, assembleEntries(entries, *stamp, stamp->fileId({"pages", bytesOf(*doc), rest[1]}), err));
    } else if (sub == "split" && rest.size() == 2) {
      auto doc = loadFile(rest[0]);
      std::filesystem::create_directories(rest[1]);
      std::string stem = pdf::baseName(std::filesystem::path(rest[0]).filename().string());
      // Groups and identifiers run in parallel, one of each per page. The page index enters each
      // identifier, so pages of one file don't share the same input. File names count from 1: page
      // index 0 of "report" is "report-1.pdf".
      std::vector<std::vector<size_t>> onePerPage;
      std::vector<std::string> ids;
      for (size_t i = 0; i < doc->pages().size(); ++i) {
        onePerPage.push_back({i});
        ids.push_back(stamp->fileId({"split", bytesOf(*doc), std::to_string(i)}));
      }
      std::vector<pdf::SplitFile> files = pdf::split(*doc, onePerPage, infoOf(*stamp), ids);
      for (size_t i = 0; i < files.size(); ++i)
        writeFile(std::filesystem::path(rest[1]) / (stem + "-" + std::to_string(i + 1) + ".pdf"), files[i].bytes);
    } else if (sub == "images" && rest.size() == 2) {
      // JPEG pictures as they are stored, the others as PNG; an image shared
      // by several pages is written once.
      auto doc = loadFile(rest[0]);
      std::filesystem::create_directories(rest[1]);
      std::string stem = pdf::baseName(std::filesystem::path(rest[0]).filename().string());
      std::set<uint32_t> done;
      int written = 0;
      for (size_t i = 0; i < doc->pages().size(); ++i) {
        for (const pdf::PageImageRef& img : pdf::collectImages(*doc, doc->pages()[i])) {
          // An image without a reference number can't be recognised again and is written for each
          // page that lists it. The number is recorded before decoding, so a shared image that
          // fails is reported once and not retried on later pages.
          if (img.refNum && !done.insert(*img.refNum).second) continue;
          std::string base = stem + "-p" + std::to_string(i + 1) + "-" + pdf::baseName(img.name + ".x");
          // A PdfError costs one picture and the loop goes on. A failed write throws a plain
          // runtime_error, which passes this handler and ends the command.
          try {
            pdf::Decoded d = doc->decodeStream(*img.stream);
            // A codec name left by decodeStream means the data is still in that coding. JPEG data
            // is therefore already a complete file, other codecs are reported, and an empty name
            // means raw samples to turn into PNG.
            if (d.codec == "DCTDecode" || d.codec == "DCT") {
              writeFile(std::filesystem::path(rest[1]) / (base + ".jpg"), d.data);
            } else if (!d.codec.empty()) {
              // The error is built only for its sentence and isn't thrown.
              err << base << ": " << pdf::PdfError("pdfFilterUnsupported", {{"codec", d.codec}}).what() << '\n';
              continue;
            } else if (auto rgba = pdf::samplesToRgba(*doc, *img.stream, d.data)) {
              writeFile(std::filesystem::path(rest[1]) / (base + ".png"), pdf::encodePng(*rgba));
            } else {
              err << base << ": colour space not supported\n";
              continue;
            }
            ++written;
          } catch (const pdf::PdfError& e) {
            err << base << ": " << e.what() << '\n';
          }
        }
      }
      out << written << '\n';
    } else if (sub == "fields" && rest.size() == 1) {
      auto doc = loadFile(rest[0]);
      out << pdfworkshop::fieldsJson(pdfworkshop::listFields({doc.get()})).dump(2) << '\n';
    } else if (sub == "metadata" && rest.size() == 1 && output.empty()) {
      auto doc = loadFile(rest[0]);
      out << metadataJson(*doc).dump(2) << '\n';
    } else if (!output.empty() && !rest.empty() && workshopCommand(sub, rest, output, *stamp, out, err)) {
    } else {
      // Also reached when workshopCommand returns false, since its call is part of the last
      // condition.
      return usage();
    }
  } catch (const std::bad_alloc&) {
    // bad_alloc is itself a std::exception, so this handler must come first to let it leave the
    // command instead of becoming kFailed.
    throw;
  } catch (const std::exception& e) {
    err << "orvane-cli pdf: " << e.what() << '\n';
    return kFailed;
  }
  // Output that couldn't be written to out, on a full disk for example, turns success into
  // kFailed.
  return out ? kOk : kFailed;
}

}  // namespace orvane::cli
