#include "orvane/images/scan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "orvane/common/engine_error.h"
#include "orvane/common/frame.h"
#include "orvane/images/calls.h"
#include "outside.h"

namespace orvane::images {
namespace {

using testing::decode;
using testing::fixture;

TEST(Straightening, FindsTheAngleThatUndoesAnImageMagickRotation) {
  struct Case {
    const char* file;
    const char* operations;  // ImageMagick's own rotation of the upright page, clockwise in degrees
    double expected;         // the correction: the opposite angle, to the nearest half degree
  };
  for (const Case& c : {Case{"tilt2.jpg", "", -2}, Case{"page.jpg", "-background white -rotate -3", 3},
                        Case{"page.jpg", "-background white -rotate 1.5", -1.5}, Case{"page.jpg", "", 0},
                        Case{"tilt02.jpg", "", 0}}) {
    EXPECT_DOUBLE_EQ(detectSkew(decode(fixture(c.file), c.operations)), c.expected) << c.file << " " << c.operations;
  }
}

TEST(Straightening, RotatesIntoTheBoundingBoxOnlyFromAQuarterDegree) {
  const Prepared tilted = prepare(decode(fixture("tilt2.jpg")), {.straighten = true});
  EXPECT_EQ(tilted.angle, -2);
  const double r = 2 * std::acos(-1.0) / 180;
  EXPECT_EQ(tilted.picture.width, uint32_t(std::ceil(1302 * std::cos(r) + 1798 * std::sin(r))));
  EXPECT_EQ(tilted.picture.height, uint32_t(std::ceil(1302 * std::sin(r) + 1798 * std::cos(r))));
  EXPECT_EQ(detectSkew(tilted.picture), 0);  // straight now

  const Raster slight = decode(fixture("tilt02.jpg"));
  const Prepared kept = prepare(slight, {.straighten = true});
  EXPECT_EQ(kept.angle, 0);
  EXPECT_EQ(kept.picture.rgba, slight.rgba);  // a 0.2° tilt is left as it is
}

TEST(Rotation, IsExactAtZeroAndSwapsTheSidesAtAQuarterTurn) {
  const Raster page = reduceToFit(decode(fixture("page.jpg")), 300);
  const Raster same = rotateOnWhite(page, 0);
  EXPECT_EQ(same.width, page.width);
  EXPECT_EQ(same.rgba, page.rgba);
  const Raster turned = rotateOnWhite(page, 90);
  EXPECT_EQ(turned.width, page.height);
  EXPECT_EQ(turned.height, page.width);
  // A quarter turn clockwise puts the top-left pixel at the top right.
  EXPECT_EQ(turned.rgba[(turned.width - 1) * 4], page.rgba[0]);
}

TEST(ReduceToFit, AveragesTheCoveredPixelsAndNeverEnlarges) {
  Raster stripes = Raster::white(4, 2);
  for (uint32_t x = 0; x < 4; x += 2) std::fill_n(&stripes.rgba[x * 4], 3, 0);  // black, white, black, white on row 0
  const Raster half = reduceToFit(stripes, 2);
  ASSERT_EQ(half.width, 2u);
  ASSERT_EQ(half.height, 1u);
  EXPECT_EQ(half.rgba[0], 191);  // (0 + 255 + 255 + 255) / 4, rounded
  EXPECT_EQ(reduceToFit(stripes, 10).width, 4u);
}

// The mean grey of a block of the picture.
double meanGrey(const Raster& r, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) {
  double sum = 0;
  for (uint32_t y = y0; y < y0 + h; ++y)
    for (uint32_t x = x0; x < x0 + w; ++x) sum += r.rgba[(uint64_t(y) * r.width + x) * 4];
  return sum / (w * h);
}

size_t darkPixels(const Raster& r) {
  size_t n = 0;
  for (size_t i = 0; i < r.rgba.size(); i += 4) n += r.rgba[i] < 128;
  return n;
}

TEST(ShadowRemoval, WhitensAShadowedPageAndKeepsItsText) {
  // The fixture is the page multiplied by a gradient from a dark grey (left) to white (right).
  Raster shadowed = decode(fixture("shadow.jpg"));
  const Raster clean = decode(fixture("page.jpg"));
  ASSERT_GT(meanGrey(shadowed, 1120, 1600, 100, 100) - meanGrey(shadowed, 20, 1600, 100, 100), 100);
  removeShadows(shadowed);
  EXPECT_GT(meanGrey(shadowed, 20, 1600, 100, 100), 240);  // the shadowed side is white too
  EXPECT_GT(meanGrey(shadowed, 1120, 1600, 100, 100), 240);
  const double ratio = double(darkPixels(shadowed)) / darkPixels(clean);
  EXPECT_GT(ratio, 0.8);
  EXPECT_LT(ratio, 1.25);
}

TEST(PrepareFrame, RefusesPicturesPastTheBoundsAndMalformedRequests) {
  const auto request = [](uint32_t w, uint32_t h, size_t pixels) {
    FrameWriter frame;
    frame.bytes(std::string(R"({"shadows":true})")).u32(w).u32(h).raw(std::vector<uint8_t>(pixels, 255));
    return frame.take();
  };
  try {
    prepareFrame(request(20000, 10, 0));
    ADD_FAILURE() << "a 20000-pixel side was taken";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.code(), "imagesPictureTooLarge");
  }
  EXPECT_THROW(prepareFrame(request(4, 4, 10)), std::invalid_argument);  // fewer pixels than the size says
  const std::vector<uint8_t> truncated = {3, 0, 0, 0, '{', '}'};
  EXPECT_THROW(prepareFrame(truncated), MalformedFrame);
  const auto answer = prepareFrame(request(3, 2, 24));
  FrameReader reader(answer);
  EXPECT_EQ(nlohmann::json::parse(reader.text())["width"], 3);
  EXPECT_EQ(reader.rest().size(), 24u);
}

}  // namespace
}  // namespace orvane::images
