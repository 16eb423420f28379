// WCAG 2.1 contrast of two colours (red, green, blue from 0 to 255, as the
// page's canvas read them), its four verdicts, and the nearest colours of the
// same hue and saturation that reach 4.5 : 1.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace orvane::textdev {

using Rgb = std::array<int, 3>;

double relativeLuminance(const Rgb& colour);
double contrastRatio(const Rgb& a, const Rgb& b);

// "#rrggbb", lower case.
std::string hexColour(const Rgb& colour);

struct Correction {
  Rgb colour;
  double ratio;
};

// The variant of `colour` with the same hue and saturation whose ratio to
// `other` reaches `target`, at the smallest change of lightness (steps of
// 0.01, trying first the direction away from `other`); nullopt when none does.
std::optional<Correction> nearestPassing(const Rgb& colour, const Rgb& other, double target = 4.5);

// The page's call: {"text":[r,g,b],"background":[r,g,b]} in, the ratio, its
// two-decimal text, the verdicts (aaNormal 4.5, aaLarge 3, aaaNormal 7,
// interface 3) and below 4.5 the two corrections out.
std::string contrastJson(std::string_view request);

}  // namespace orvane::textdev
