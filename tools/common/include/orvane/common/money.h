// Money rounded to the cent, as every money page shows it and as a real
// payment is fixed (loan schedules, invoices, letters).
#pragma once

namespace orvane {

// Rounding to the cent: add the machine epsilon (2^-52), multiply by 100,
// round half toward +infinity (Math.round), divide by 100. 1.005 → 1.01,
// 2.675 → 2.68, −0.005 → 0. A zero result is always +0, so that it never
// prints as "-0" nor flips the sign of a later sum.
double cents(double value);

}  // namespace orvane
