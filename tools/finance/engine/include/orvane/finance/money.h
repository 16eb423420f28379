// Money arithmetic shared by the finance tools: rounding to the cent for
// display. (Reading what users type is the page's work: the UI kit's
// readNumber knows the page's language; the engine receives numbers.)
#pragma once

namespace orvane::finance {

// Rounding to the cent, as every finance page shows money: add the machine
// epsilon (2^-52), multiply by 100, round half toward +infinity (Math.round),
// divide by 100. 1.005 → 1.01, 2.675 → 2.68, −0.005 → 0.
double cents(double value);

}  // namespace orvane::finance
