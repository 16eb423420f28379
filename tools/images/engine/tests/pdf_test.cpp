/*
 * Checks the placing of pictures on A4 pages, then the PDF built from them, then the refusals.
 * `pdfFrame` sees only the start of each JPEG and answers with the pieces of PDF that go around
 * them; the test splices the full JPEGs in and expects the same bytes as `writeImagesPdf`. The
 * result is then examined directly and through qpdf, pdfinfo and pdfimages, which must be
 * installed.
 */
#include "orvane/images/pdf.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "orvane/common/engine_error.h"
#include "orvane/common/frame.h"
#include "orvane/images/calls.h"
#include "orvane/images/jpeg.h"
#include "outside.h"

namespace orvane::images {
namespace {

using testing::fixture;
using testing::readFile;
using testing::run;

TEST(PageLayout, FitsThePictureInsideTheMarginsOfAnA4Page) {
  struct Case {
    uint32_t w, h;
    const char* orientation;
    double margin;
    PageLayout expected;
  };
  // The smaller ratio wins so that both sides fit: 769.89 / 2600 ≈ 0.296 for the width, 523.28 /
  // 1950 ≈ 0.268 for the height. The height therefore fills its room and the width, about 697.7,
  // is centred. 72 is the 36-point margin on both sides.
  const double scale2600 = std::min((841.89 - 72) / 2600, (595.28 - 72) / 1950);
  const std::vector<Case> cases = {
      // A 4000 × 3000 photo brought to 2600 × 1950 lands on a landscape page.
      {2600, 1950, "auto", 36, {841.89, 595.28, (841.89 - 2600 * scale2600) / 2, 36, 2600 * scale2600, 523.28}},
      // A4 proportions without margin fill the page.
      {59528, 84189, "auto", 0, {595.28, 841.89, 0, 0, 595.28, 841.89}},
      // Forced portrait for a wide picture: it fits the width.
      {2000, 1000, "p", 72, {595.28, 841.89, 72, (841.89 - 225.64) / 2, 451.28, 225.64}},
      // Forced landscape for a tall picture: it fits the height.
      {1000, 2000, "l", 36, {841.89, 595.28, (841.89 - 261.64) / 2, 36, 261.64, 523.28}},
      // A margin that leaves no room counts as none.
      {100, 100, "p", 400, {595.28, 841.89, 0, (841.89 - 595.28) / 2, 595.28, 595.28}},
  };
  for (const Case& c : cases) {
    const PageLayout got = layoutPage(c.w, c.h, pageOrientationOf(c.orientation), c.margin);
    const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " " + c.orientation;
    EXPECT_DOUBLE_EQ(got.pageWidth, c.expected.pageWidth) << what;
    EXPECT_DOUBLE_EQ(got.pageHeight, c.expected.pageHeight) << what;
    EXPECT_NEAR(got.x, c.expected.x, 1e-9) << what;
    EXPECT_NEAR(got.y, c.expected.y, 1e-9) << what;
    EXPECT_NEAR(got.width, c.expected.width, 0.005) << what;
    EXPECT_NEAR(got.height, c.expected.height, 0.005) << what;
  }
}

std::string writeTemp(const std::vector<uint8_t>& bytes, const std::string& name) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  // The unnamed stream is destroyed at the end of the statement, which closes the file, so a
  // program started on the returned path finds the bytes there.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return path;
}

TEST(ImagesPdf, IsReadBackByQpdfAndPopplerWithItsPagesAndPictures) {
  const std::vector<std::string> files = {"photo-4000x3000.jpg", "page.jpg", "rotated6.jpg"};
  // The request holds the options, the picture count, then for each picture its full size and its
  // first bytes. The full size has to cross because the offsets in the cross-reference table count
  // the JPEG bytes that `pdfFrame` does not receive.
  FrameWriter request;
  request.bytes(std::string(R"({"orientation":"auto","margin":36})")).u32(files.size());
  std::vector<std::vector<uint8_t>> jpegs;
  for (const auto& file : files) {
    jpegs.push_back(readFile(fixture(file)));
    // Only the start of each JPEG crosses, as the page sends it.
    request.u32(jpegs.back().size()).bytes(std::span(jpegs.back()).first(std::min<size_t>(jpegs.back().size(), 65536)));
  }
  const std::vector<uint8_t> answer = pdfFrame(request.take());
  FrameReader reader(answer);
  const auto header = nlohmann::json::parse(reader.text());
  ASSERT_EQ(reader.u32(), files.size() + 1);
  std::vector<uint8_t> pdf;
  // Pieces and JPEGs alternate, starting and ending with a piece: three pictures need four pieces,
  // and the last one has no JPEG after it.
  for (size_t i = 0; i <= files.size(); ++i) {
    const auto piece = reader.bytes();
    pdf.insert(pdf.end(), piece.begin(), piece.end());
    if (i < files.size()) pdf.insert(pdf.end(), jpegs[i].begin(), jpegs[i].end());
  }
  // The whole-file writer gives the same bytes.
  std::vector<PdfPicture> whole;
  for (size_t i = 0; i < files.size(); ++i) {
    const auto& page = header["pages"][i];
    // The orientation and margin must match the request's options, or the two writers would lay
    // out different pages.
    whole.push_back({jpegs[i], layoutPage(readJpegInfo(jpegs[i]).width, readJpegInfo(jpegs[i]).height,
                                          PageOrientation::automatic, 36)});
    EXPECT_EQ(whole.back().layout.pageWidth, page["width"].get<double>());
  }
  EXPECT_EQ(writeImagesPdf(whole), pdf);
  ASSERT_EQ(header["pages"].size(), 3u);
  EXPECT_EQ(header["pages"][0]["width"], 841.89);

  // The header with its binary comment, and the cross-reference rows aimed at their objects.
  const std::string text(pdf.begin(), pdf.end());
  EXPECT_EQ(text.substr(0, 19), "%PDF-1.4\n%\xC3\xA2\xC3\xA3\xC3\x8F\xC3\x93\n");
  // The leading line break in the pattern keeps it from matching inside "startxref"; adding 1
  // steps over it to the "x" that the stored offset points at.
  const size_t xref = text.rfind("\nxref\n") + 1;
  EXPECT_EQ(std::stoul(text.substr(text.rfind("startxref\n") + 10)), xref);
  // Rows are 20 bytes each: the free row of object 0, then objects 1 to 11.
  const std::string rows = text.substr(text.find("0000000000 65535 f \n", xref), 20 * 12);
  for (int object = 1; object <= 11; ++object) {
    const std::string row = rows.substr(20 * object, 20);
    ASSERT_EQ(row.substr(10), " 00000 n \n") << object;
    // The compared length is the object number's digits plus the 6 characters of " 0 obj", so 8
    // for object 11.
    EXPECT_EQ(text.substr(std::stoul(row.substr(0, 10)), std::to_string(object).size() + 6),
              std::to_string(object) + " 0 obj")
        << object;
  }
  EXPECT_EQ(text.find("/Info"), std::string::npos);

  const std::string path = writeTemp(pdf, "orvane-images-pdf-test.pdf");
  int status = -1;
  // `run` captures standard output only; the redirection brings qpdf's error messages into the
  // failure text.
  const std::string check = run("qpdf --check '" + path + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << check;
  EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;

  // With a page range pdfinfo prints one size line for each page. Page 3 is portrait because the
  // layout uses the stored 400 × 600, not the EXIF turn.
  const std::string info = run("pdfinfo -f 1 -l 3 '" + path + "'");
  EXPECT_TRUE(std::regex_search(info, std::regex(R"(Pages:\s+3\n)"))) << info;
  for (const char* size : {R"(Page\s+1 size:\s+841\.89 x 595\.28 pts)", R"(Page\s+2 size:\s+595\.28 x 841\.89 pts)",
                           R"(Page\s+3 size:\s+595\.28 x 841\.89 pts)"}) {
    EXPECT_TRUE(std::regex_search(info, std::regex(size))) << size << "\n" << info;
  }

  // pdfimages -list: page, number, type, width, height, colour, components, bits, encoding.
  const std::string list = run("pdfimages -list '" + path + "'");
  // The groups used are width, height, colour and encoding, giving for example "4000x3000 rgb
  // jpeg". Heading lines do not match, and "jpeg" shows that the pictures were embedded still
  // compressed.
  const std::regex row(R"(^\s*(\d+)\s+\d+\s+image\s+(\d+)\s+(\d+)\s+(\w+)\s+(\d)\s+8\s+(\w+))");
  std::vector<std::string> seen;
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, row)) seen.push_back(m[2].str() + "x" + m[3].str() + " " + m[4].str() + " " + m[6].str());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"4000x3000 rgb jpeg", "1240x1754 gray jpeg", "400x600 rgb jpeg"})) << list;
  std::filesystem::remove(path);
}

TEST(ImagesPdf, RefusesNoPictureAndBytesThatAreNoJpeg) {
  // Gives the refusal's code, or "written" when `pdfFrame` answers, so that success and refusal
  // compare as plain strings.
  const auto code = [](const std::vector<std::vector<uint8_t>>& jpegs) -> std::string {
    FrameWriter request;
    request.bytes(std::string("{}")).u32(jpegs.size());
    for (const auto& jpeg : jpegs) request.u32(jpeg.size()).bytes(jpeg);
    try {
      pdfFrame(request.take());
    } catch (const EngineError& e) {
      return e.code();
    }
    return "written";
  };
  EXPECT_EQ(code({}), "imagesNoPage");
  // One unreadable picture refuses the whole request, even after a good one; the next line shows
  // that the good one passes alone.
  EXPECT_EQ(code({readFile(fixture("page.jpg")), {'G', 'I', 'F', '8', '9', 'a'}}), "imagesJpegUnreadable");
  EXPECT_EQ(code({readFile(fixture("page.jpg"))}), "written");
}

}  // namespace
}  // namespace orvane::images
