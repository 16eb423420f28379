// Serial dates and the dates written into workbooks under several time zones:
// this file runs itself in a child node per zone (TZ) and compares what each
// computed; every zone must give the results of UTC.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import { test } from "node:test";

const CHILD = "ORVANE_OFFICE_ZONE_CHILD";

// Zones on both sides of the date line, far from UTC, and one with a change of
// summer time on the days written below (Europe/Paris: 2026-03-29, 2026-10-25).
const ZONES = ["UTC", "America/Los_Angeles", "Asia/Tokyo", "Pacific/Kiritimati", "Europe/Paris"];

// What one zone computes, as JSON on standard output.
async function computeInThisZone() {
  const { dateToSerial, isoDate, readXlsx, readZip, serialToDate, writeXlsx } = await import("/tools/_ooxml?v=1");
  const texts = ["2026-07-29", "2026-03-29", "2026-03-29T02:30:00", "2026-10-25T02:30:00", "1900-03-01", "12:30", "2026-02-30"];
  const instants = [Date.UTC(2026, 2, 29), Date.UTC(2026, 9, 25, 1, 30), Date.UTC(1900, 1, 28, 23, 59, 59)];
  const serials = [1, 59, 60, 61, 46110, 46110.1041666667, 46320.5];
  const rows = [
    [{ v: "2026-03-29", t: "d" }, new Date(Date.UTC(2026, 9, 25, 1, 30)), { v: "02:30:00", t: "d" }, new Date(Date.UTC(2026, 6, 29))],
  ];
  const book = await writeXlsx({ sheets: [{ name: "Dates", rows }] });
  const parts = await readZip(book);
  const sheetXml = new TextDecoder().decode(parts.get("xl/worksheets/sheet1.xml"));
  const coreXml = new TextDecoder().decode(parts.get("docProps/core.xml"));
  const read = await readXlsx(book);
  return {
    // Proof that the zone applies: minutes from UTC at noon before and after Paris's spring change.
    offsets: [new Date(2026, 2, 28, 12).getTimezoneOffset(), new Date(2026, 2, 30, 12).getTimezoneOffset()],
    fromTexts: texts.map(dateToSerial),
    fromDates: instants.map((ms) => dateToSerial(new Date(ms))),
    days: serials.map((n) => isoDate(serialToDate(n))),
    instants: serials.map((n) => serialToDate(n).toISOString()),
    written: [...sheetXml.matchAll(/<v>([^<]*)<\/v>/g)].map((m) => m[1]),
    readBack: read.sheets[0].rows[0].map((cell) => [cell.t, cell.v]),
    created: /<dcterms:created[^>]*>([^<]*)</.exec(coreXml)[1],
  };
}

if (process.env[CHILD]) {
  process.stdout.write(JSON.stringify(await computeInThisZone()));
} else {
  test("dates give the same serials, texts and files in every time zone", () => {
    const self = fileURLToPath(import.meta.url);
    const register = fileURLToPath(new URL("../../../tests/harness/register.mjs", import.meta.url));
    const results = {};
    for (const zone of ZONES) {
      const before = Date.now();
      const out = execFileSync(process.execPath, ["--import", register, self], {
        env: { ...process.env, TZ: zone, [CHILD]: "1" },
        encoding: "utf8",
      });
      results[zone] = JSON.parse(out);
      // The creation stamp is the current UTC time to the second, whatever the zone.
      const created = Date.parse(results[zone].created);
      assert.match(results[zone].created, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/, zone);
      assert.ok(created >= Math.floor(before / 1000) * 1000 && created <= Date.now(), `${zone} created ${results[zone].created}`);
    }
    // The zones did apply (Paris moves from UTC+1 to UTC+2 on 2026-03-29).
    assert.deepEqual(
      ZONES.map((zone) => results[zone].offsets),
      [[0, 0], [420, 420], [-540, -540], [-840, -840], [-60, -120]],
    );
    const utc = results.UTC;
    assert.deepEqual(utc.fromTexts, [46232, 46110, 46110.104166666664, 46320.104166666664, 61, 0.5208333333333334, null]);
    assert.deepEqual(utc.fromDates, [46110, 46320.0625, 59.99998842592593]);
    assert.deepEqual(utc.days, ["1900-01-01", "1900-02-28", "1900-02-28", "1900-03-01", "2026-03-29", "2026-03-29", "2026-10-25"]);
    assert.deepEqual(utc.readBack, [["d", "2026-03-29"], ["d", "2026-10-25T01:30:00"], ["d", "02:30:00"], ["d", "2026-07-29"]]);
    for (const zone of ZONES) {
      const { offsets, created, ...rest } = results[zone];
      const { offsets: _o, created: _c, ...expected } = utc;
      assert.deepEqual(rest, expected, zone);
    }
  });
}
