// The engine's date arithmetic through the wasm build against npm date-fns:
// months and years clamped to the month's end (addMonths, addYears), working
// days (addBusinessDays: Monday to Friday, no holidays) and calendar days,
// over a grid of starts that crosses month ends, leap days and weekends.
import assert from "node:assert/strict";
import { test } from "node:test";

import { addBusinessDays, addDays, addMonths, addYears, format } from "date-fns";

import { adminEngine, amountInWords, computeDeadline } from "/tools/_admin?v=1";

const engine = await adminEngine();
const iso = (date) => format(date, "yyyy-MM-dd");
// Every date at noon, as the pages build them, so no clock change moves a day.
const at = (text) => new Date(`${text}T12:00:00`);

const STARTS = [];
for (const year of [2023, 2024]) for (const month of [1, 2, 3, 8, 11, 12]) for (const day of [1, 15, 28, 29, 30, 31]) {
  const text = `${year}-${String(month).padStart(2, "0")}-${String(day).padStart(2, "0")}`;
  if (iso(at(text)) === text) STARTS.push(text);
}

test("months, years, working and calendar days agree with date-fns", () => {
  assert.ok(STARTS.length > 50);
  for (const start of STARTS) {
    for (const n of [1, 2, 11, 13, -1]) {
      const months = computeDeadline(engine, start, n, "months");
      assert.equal(months.date, iso(addMonths(at(start), n)), `${start} + ${n} months`);
      assert.equal(months.clamped, Number(start.slice(8)) !== Number(months.date.slice(8)), `${start} + ${n} months: clamped flag`);
    }
    assert.equal(computeDeadline(engine, start, 1, "years").date, iso(addYears(at(start), 1)), `${start} + 1 year`);
    for (const n of [0, 1, 5, 10, 23]) {
      assert.equal(computeDeadline(engine, start, n, "working").date, iso(addBusinessDays(at(start), n)), `${start} + ${n} working days`);
    }
    assert.equal(computeDeadline(engine, start, 30, "calendar").date, iso(addDays(at(start), 30)));
    assert.equal(computeDeadline(engine, start, 30, "calendar", true).date, iso(addDays(at(start), 29)), "the start day counting for one");
  }
});

test("a negative amount is refused in words with a sentence, never written as another amount", () => {
  assert.equal(amountInWords(engine, 1.5), "un euro et cinquante centimes");
  assert.throws(() => amountInWords(engine, -1.5), (error) => error.code === "amountNegative" && /négatif/.test(error.message));
});
