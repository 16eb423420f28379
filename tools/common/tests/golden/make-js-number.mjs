// Writes js-number.tsv: what JavaScript itself gives for String(x), Math.round(x)
// and x.toFixed(d), the reference that the C++ helpers are checked against
// natively and in wasm. Run with node from the repository root:
//   node tools/common/tests/golden/make-js-number.mjs > tools/common/tests/golden/js-number.tsv
export const FIXED_DIGITS = [0, 1, 2, 3, 6, 20];

export function bitsOf(x) {
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, x);
  return view.getBigUint64(0).toString(16).padStart(16, "0");
}

export function valueOf(bits) {
  const view = new DataView(new ArrayBuffer(8));
  view.setBigUint64(0, BigInt(`0x${bits}`));
  return view.getFloat64(0);
}

/** One row of the table for x, as JavaScript computes it. */
export function jsRow(x) {
  return [bitsOf(x), String(x), bitsOf(Math.round(x)), ...FIXED_DIGITS.map((d) => x.toFixed(d))];
}

function values() {
  const chosen = [
    0, -0, 1, -1, 2, 10, 100, 123, 1e6, 1e15, 2 ** 53 - 1, 2 ** 53, 2 ** 53 + 2, 1e20, 1e21, 1e22, -1e21,
    999999999999999900000, 123456789012345680000, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994,
    -0.49999999999999994, 4503599627370495.5, -4503599627370495.5, 4503599627370497, 1.005, 1.015, 1.025,
    0.125, 0.375, -0.125, 2.675, 1.45, 8.345, 10.235, 0.0005, 0.045, 1e-10, 5e-324, -5e-324,
    2.2250738585072014e-308, 1e-7, 1e-6, 1.5e-6, 0.000001234, 9.5e-7, 1e-300, Number.MAX_VALUE, -Number.MAX_VALUE,
    1e100, NaN, Infinity, -Infinity, 0.1, 0.2, 0.1 + 0.2, 1 / 3, 2 / 3, -2 / 3, Math.PI, Math.E, 0.95, 0.995,
    9.995, 99.5, 999.9999, 1234.5678, -1234.5678, 19.99, 0.07, 1.1, 4.35, 5e-7, 123e-20, 1e-5, 0.00001,
  ];
  // Every fifth power of two: the values whose rounding interval is lopsided.
  for (let e = -1074; e <= 1023; e += 5) chosen.push(2 ** e, -(2 ** e));
  // Numbers as people type them, with the cent ties of prices.
  let seed = 0x2545f491;
  const next = () => {
    seed ^= seed << 13; seed >>>= 0;
    seed ^= seed >>> 17;
    seed ^= seed << 5; seed >>>= 0;
    return seed;
  };
  for (let i = 0; i < 400; i++) chosen.push((next() % 2000000) / 1000 - 1000, (next() % 100000) / 8);
  // Any bit pattern at all.
  for (let i = 0; i < 500; i++) chosen.push(valueOf(next().toString(16).padStart(8, "0") + next().toString(16).padStart(8, "0")));
  return chosen;
}

export const HEADER = ["bits", "string", "round", ...FIXED_DIGITS.map((d) => `fixed${d}`)];

if (import.meta.url === `file://${process.argv[1]}`) {
  const lines = [HEADER.join("\t"), ...values().map((x) => jsRow(x).join("\t"))];
  process.stdout.write(`${lines.join("\n")}\n`);
}
