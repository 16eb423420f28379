/*
 * Measures the contrast between two colours, judges it against fixed thresholds and looks for a
 * close colour that passes. contrastJson reads the request, takes the ratio from contrastRatio
 * and, below 4.5, calls nearestPassing once for each colour with the other held fixed. That search
 * goes through HSL so that lightness moves while hue and saturation stay, then returns to whole
 * RGB channels before measuring.
 */
#include "orvane/textdev/contrast.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "orvane/common/js_number.h"

namespace orvane::textdev {
namespace {

// Undoes the sRGB curve. Channels 0 to 10 take the straight segment (10 / 255 is about 0.0392) and
// 11 upwards the power.
double linear(int value) {
  double s = value / 255.0;
  return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

struct Hsl {
  double h, s, l;  // h in [0, 1)
};

Hsl toHsl(const Rgb& c) {
  double r = c[0] / 255.0, g = c[1] / 255.0, b = c[2] / 255.0;
  double max = std::max({r, g, b}), min = std::min({r, g, b});
  double l = (max + min) / 2;
  // Greys leave here: the divisions by `d` below need a non-zero difference.
  if (max == min) return {0, 0, l};
  double d = max - min;
  double s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  double h;
  // With red highest and green below blue the quotient is negative; adding 6 keeps the hue in [0,
  // 1) after the division by 6.
  if (max == r) h = (g - b) / d + (g < b ? 6 : 0);
  else if (max == g) h = (b - r) / d + 2;
  else h = (r - g) / d + 4;
  return {h / 6, s, l};
}

// `p` is the lowest channel value and `q` the highest. `t` is a hue shifted by a third at most, so
// one turn added or removed brings it back to [0, 1].
double hueToChannel(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 1.0 / 2) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

Rgb fromHsl(const Hsl& c) {
  double r, g, b;
  if (c.s == 0) {
    r = g = b = c.l;
  } else {
    double q = c.l < 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
    double p = 2 * c.l - q;
    r = hueToChannel(p, q, c.h + 1.0 / 3);
    g = hueToChannel(p, q, c.h);
    b = hueToChannel(p, q, c.h - 1.0 / 3);
  }
  return {static_cast<int>(jsRound(r * 255)), static_cast<int>(jsRound(g * 255)), static_cast<int>(jsRound(b * 255))};
}

// Anything but an array of three gives black, and an entry that is not a number gives 0. Fractions
// are cut before clamping: 12.9 is read as 12, 300 as 255.
Rgb readRgb(const nlohmann::json& value) {
  Rgb colour{0, 0, 0};
  if (!value.is_array() || value.size() != 3) return colour;
  for (size_t i = 0; i < 3; ++i)
    colour[i] = value[i].is_number() ? std::clamp(static_cast<int>(value[i].get<double>()), 0, 255) : 0;
  return colour;
}

nlohmann::json correctionJson(const std::optional<Correction>& found) {
  if (!found) return nullptr;
  return {{"hex", hexColour(found->colour)}, {"ratio", found->ratio}, {"ratioText", toFixed(found->ratio, 2)}};
}

}  // namespace

double relativeLuminance(const Rgb& c) { return 0.2126 * linear(c[0]) + 0.7152 * linear(c[1]) + 0.0722 * linear(c[2]); }

// The order of the colours does not matter. The result runs from 1 for equal luminances to 21 for
// black on white (1.05 / 0.05).
double contrastRatio(const Rgb& a, const Rgb& b) {
  double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Channels must lie in 0 to 255, since each half indexes the digit table.
std::string hexColour(const Rgb& c) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = "#";
  for (int channel : c) {
    text += kHex[channel >> 4];
    text += kHex[channel & 15];
  }
  return text;
}

// Tries lightness one hundredth at a time, at each step first away from `other`, then towards and
// past it. Step 100 reaches both black and white, and one of them has a ratio of at least about
// 4.58 with any colour, so a target of 4.5 is always met; a target of 7 may give nullopt. The
// starting colour itself is not tried.
std::optional<Correction> nearestPassing(const Rgb& colour, const Rgb& other, double target) {
  const Hsl hsl = toHsl(colour);
  const bool lighter = relativeLuminance(colour) >= relativeLuminance(other);
  for (int step = 1; step <= 100; ++step) {
    double delta = step / 100.0;
    double first = std::clamp(hsl.l + (lighter ? delta : -delta), 0.0, 1.0);
    double second = std::clamp(hsl.l + (lighter ? -delta : delta), 0.0, 1.0);
    for (double lightness : {first, second}) {
      Rgb candidate = fromHsl({hsl.h, hsl.s, lightness});
      // Measured on the rounded channels, so the ratio belongs to the colour returned, not to the
      // exact HSL point.
      double ratio = contrastRatio(candidate, other);
      if (ratio >= target) return Correction{candidate, ratio};
    }
  }
  return std::nullopt;
}

std::string contrastJson(std::string_view request) {
  // Parsing does not throw: malformed JSON yields a value that is no object, both colours become
  // black and the ratio is 1.
  const nlohmann::json input = nlohmann::json::parse(request, nullptr, false);
  const bool object = input.is_object();
  const Rgb text = readRgb(object ? input.value("text", nlohmann::json()) : nlohmann::json());
  const Rgb background = readRgb(object ? input.value("background", nlohmann::json()) : nlohmann::json());
  const double ratio = contrastRatio(text, background);
  nlohmann::json verdicts = nlohmann::json::array();
  // Verdicts use the unrounded ratio: 4.496 fails the 4.5 threshold although two decimals show it
  // as 4.50.
  for (auto [key, threshold] : {std::pair{"aaNormal", 4.5}, {"aaLarge", 3.0}, {"aaaNormal", 7.0}, {"interface", 3.0}})
    verdicts.push_back({{"key", key}, {"threshold", threshold}, {"pass", ratio >= threshold}});
  nlohmann::json result = {{"ratio", ratio}, {"ratioText", toFixed(ratio, 2)}, {"verdicts", verdicts},
                           {"text", hexColour(text)}, {"background", hexColour(background)}};
  if (ratio < 4.5) {
    result["corrections"] = {{"text", correctionJson(nearestPassing(text, background))},
                             {"background", correctionJson(nearestPassing(background, text))}};
  }
  return result.dump();
}

}  // namespace orvane::textdev
