// Samples to RGBA across the colour spaces, depths and masks images use.
#include <gtest/gtest.h>

#include "orvane/pdf/images.h"

using namespace orvane::pdf;

namespace {

// A document holding an ICC profile stream (object 5, four components) for
// the colour spaces that refer to it.
std::unique_ptr<PdfDoc> docWithProfile() {
  std::string body = "%PDF-1.7\n";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>", "<< /N 3 >>",
      "<< /N 4 /Length 0 >>\nstream\n\nendstream"};
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(body.size());
    body += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  size_t xref = body.size();
  body += "xref\n0 6\n0000000000 65535 f \n";
  for (size_t o : offsets) {
    char row[32];
    std::snprintf(row, sizeof row, "%010zu 00000 n \n", o);
    body += row;
  }
  body += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return PdfDoc::load(Bytes(body.begin(), body.end()));
}

}  // namespace

TEST(PdfImages, SamplesToRgbaAcrossColourSpaces) {
  auto doc = docWithProfile();
  struct Case {
    const char* dict;
    Bytes data;
    std::vector<int> rgb;  // r, g, b per pixel; empty: not readable
  };
  const Case cases[] = {
      {"/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", {0, 200}, {0, 0, 0, 200, 200, 200}},
      {"/Width 3 /Height 1 /ColorSpace /G /BitsPerComponent 1", {0b10100000}, {255, 255, 255, 0, 0, 0, 255, 255, 255}},
      {"/Width 4 /Height 1 /CS /CalGray /BPC 2", {0b00011011}, {0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255}},
      {"/Width 2 /Height 1 /BitsPerComponent 4", {0x0F}, {0, 0, 0, 255, 255, 255}},  // no colour space: grey
      // Rows start on whole bytes.
      {"/Width 3 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 1", {0b11100000, 0},
       {255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"/Width 1 /Height 1 /ColorSpace /RGB /BitsPerComponent 8", {10, 20, 30}, {10, 20, 30}},
      {"/Width 1 /Height 1 /ColorSpace [/CalRGB << >>] /BitsPerComponent 4", {0xF0, 0x80}, {255, 0, 136}},
      // CMYK: R = 255 × (1 − min(1, C + K)), likewise G with M and B with Y.
      {"/Width 3 /Height 1 /ColorSpace /DeviceCMYK /BitsPerComponent 8", {255, 0, 0, 0, 0, 0, 0, 128, 0, 200, 100, 100},
       {0, 255, 255, 127, 127, 127, 155, 0, 55}},
      {"/Width 1 /Height 1 /ColorSpace [/ICCBased 5 0 R] /BitsPerComponent 8", {0, 255, 0, 0}, {255, 0, 255}},
      {"/Width 1 /Height 1 /ColorSpace [/ICCBased 4 0 R] /BitsPerComponent 8", {1, 2, 3}, {1, 2, 3}},  // no stream: 3
      {"/Width 2 /Height 1 /ColorSpace [/Indexed /DeviceRGB 1 <FF000000FF00>] /BitsPerComponent 8", {1, 0},
       {0, 255, 0, 255, 0, 0}},
      {"/Width 2 /Height 1 /ColorSpace [/I /G 1 <10E0>] /BitsPerComponent 4", {0x10}, {224, 224, 224, 16, 16, 16}},
      {"/Width 1 /Height 1 /ColorSpace [/Indexed /DeviceCMYK 0 <FF000000>] /BitsPerComponent 8", {0}, {0, 255, 255}},
      {"/Width 1 /Height 1 /ColorSpace [/Indexed /DeviceRGB 0 7] /BitsPerComponent 8", {0}, {}},  // lookup no string
      // Two inks: the first one, as ink on white.
      {"/Width 1 /Height 1 /ColorSpace [/DeviceN [/A /B] /DeviceCMYK 0] /BitsPerComponent 8", {200, 0}, {55, 55, 55}},
      {"/Width 1 /Height 1 /ColorSpace [/Separation /Or /DeviceCMYK 0] /BitsPerComponent 8", {90}, {90, 90, 90}},
      // A stencil mask is inverted unless it has a Decode array.
      {"/Width 2 /Height 1 /ImageMask true", {0b01000000}, {255, 255, 255, 0, 0, 0}},
      {"/Width 2 /Height 1 /ImageMask true /Decode [1 0]", {0b01000000}, {0, 0, 0, 255, 255, 255}},
      {"/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 16", {0, 0}, {}},
      {"/Width 1 /Height 1 /ColorSpace /Pattern /BitsPerComponent 8", {0}, {}},
      {"/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8", {0, 0, 0}, {}},  // too short
      {"/Width 0 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", {0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dict);
    std::string text = std::string("<< ") + c.dict + " >>";
    PStream image;
    image.dict = Parser(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 0)
                     .parse()
                     .dict();
    auto rgba = samplesToRgba(*doc, image, c.data);
    if (c.rgb.empty()) {
      EXPECT_FALSE(rgba);
      continue;
    }
    ASSERT_TRUE(rgba);
    ASSERT_EQ(rgba->data.size(), c.rgb.size() / 3 * 4);
    for (size_t i = 0; i < c.rgb.size() / 3; ++i) {
      EXPECT_EQ((std::vector<int>{rgba->data[4 * i], rgba->data[4 * i + 1], rgba->data[4 * i + 2], rgba->data[4 * i + 3]}),
                (std::vector<int>{c.rgb[3 * i], c.rgb[3 * i + 1], c.rgb[3 * i + 2], 255}))
          << "pixel " << i;
    }
  }
}
