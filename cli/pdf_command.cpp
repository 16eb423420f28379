// orvane-cli pdf info|merge|pages|split|text|images: the PDF engine from the
// command line. Errors are the engine's French sentences. The files written
// carry the time and identifiers of file_stamp.h.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>

#include "commands.h"
#include "file_stamp.h"
#include "orvane/pdf/builder.h"
#include "orvane/pdf/images.h"
#include "orvane/pdf/info.h"
#include "orvane/pdf/text.h"

namespace orvane::cli {
namespace {

constexpr char kUsage[] =
    "usage: orvane-cli pdf info FILE | merge -o OUT IN... | pages IN RANGES -o OUT | split IN OUTDIR | text IN | images IN OUTDIR\n";

std::unique_ptr<pdf::PdfDoc> loadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  return pdf::PdfDoc::load(pdf::Bytes(std::istreambuf_iterator<char>(f), {}));
}

void writeFile(const std::filesystem::path& path, const pdf::Bytes& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path.string());
}

std::string_view bytesOf(const pdf::PdfDoc& doc) {
  return std::string_view(reinterpret_cast<const char*>(doc.b->data()), doc.b->size());
}

// The information dictionary of every file written: its creation time.
std::vector<std::pair<std::string, std::string>> infoOf(const FileStamp& stamp) {
  return {{"CreationDate", pdf::pdfDate(stamp.now())}};
}

pdf::Bytes assembleEntries(const std::vector<pdf::BuildEntry>& entries, const FileStamp& stamp, const std::string& id,
                           std::ostream& err) {
  pdf::OpenBuild ob = pdf::openBuild(entries);
  pdf::Bytes out = pdf::assemble(*ob.builder, ob.refs, infoOf(stamp), id);
  std::string report = pdf::bilanStructure(ob.builder->report);
  if (report != "null") err << report << '\n';
  return out;
}

}  // namespace

int pdfCommand(Args args, std::istream&, std::ostream& out, std::ostream& err) {
  auto usage = [&] {
    err << kUsage;
    return kBadUsage;
  };
  if (args.empty()) return usage();
  const std::string& sub = args[0];
  std::vector<std::string> rest(args.begin() + 1, args.end());
  std::string output;
  for (size_t i = 0; i < rest.size(); ++i)
    if (rest[i] == "-o" && i + 1 < rest.size() && (sub == "merge" || sub == "pages")) {
      output = rest[i + 1];
      rest.erase(rest.begin() + static_cast<long>(i), rest.begin() + static_cast<long>(i) + 2);
      break;
    }
  std::optional<FileStamp> stamp;
  if (sub == "merge" || sub == "pages" || sub == "split") {
    stamp = FileStamp::fromEnvironment(err);
    if (!stamp) return kBadUsage;
  }
  try {
    if (sub == "info" && rest.size() == 1) {
      auto doc = loadFile(rest[0]);
      out << pdf::docInfoJson(*doc) << '\n';
    } else if (sub == "text" && rest.size() == 1) {
      auto doc = loadFile(rest[0]);
      for (size_t i = 0; i < doc->pages().size(); ++i) out << pdf::extractPageText(*doc, doc->pages()[i]) << "\n\f";
    } else if (sub == "merge" && !output.empty() && !rest.empty()) {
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
          if (img.refNum && !done.insert(*img.refNum).second) continue;
          std::string base = stem + "-p" + std::to_string(i + 1) + "-" + pdf::baseName(img.name + ".x");
          try {
            pdf::Decoded d = doc->decodeStream(*img.stream);
            if (d.codec == "DCTDecode" || d.codec == "DCT") {
              writeFile(std::filesystem::path(rest[1]) / (base + ".jpg"), d.data);
            } else if (!d.codec.empty()) {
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
    } else {
      return usage();
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    err << "orvane-cli pdf: " << e.what() << '\n';
    return kFailed;
  }
  return out ? kOk : kFailed;
}

}  // namespace orvane::cli
