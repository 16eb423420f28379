// The built site under the shell's policy: the program's --self-test loads
// each page in the real engine and reports policy violations and uncaught
// errors. One page of each kind: homes (left to right and right to left), a
// category, the list of all tools, a built tool with its engine, a tool not
// built yet, a static page.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";

import { DESKTOP_SHELL, REPO, privateUser } from "./webdriver.mjs";

const SITE = process.env.ORVANE_SITE_DIR ?? join(REPO, "build/site");

const PAGES = [
  ["/", "index.html"],
  ["/ar/", "ar/index.html"],
  ["/c/finance", "c/finance/index.html"],
  ["/tous-les-outils", "tous-les-outils/index.html"],
  ["/calcul-tva", "calcul-tva/index.html"],
  ["/ar/hisab-daribat-alqima-almudafa", "ar/hisab-daribat-alqima-almudafa/index.html"],
  ["/accordeur-en-ligne", "accordeur-en-ligne/index.html"],
  ["/mentions-legales", "mentions-legales/index.html"],
  ["/ar/compte", "ar/compte/index.html"],
];

test("pages of every kind load under the shell's policy with no violation and no error", () => {
  // The shell serves its home page for a missing key: make sure each page is really in the build.
  for (const [, file] of PAGES) assert.ok(existsSync(join(SITE, file)), `${file} is in the built site`);
  const result = spawnSync(DESKTOP_SHELL, ["--self-test", ...PAGES.map(([page]) => page)], {
    env: privateUser().env, encoding: "utf8", timeout: 240000,
  });
  const lines = result.stdout.split("\n").filter((line) => line.startsWith('{"page":')).map((line) => JSON.parse(line));
  assert.deepEqual(
    lines.map(({ page, violations, errors, passed }) => ({ page, violations, errors, passed })),
    PAGES.map(([page]) => ({ page, violations: [], errors: [], passed: true })),
    result.stderr,
  );
  for (const line of lines) assert.equal(line.checks["application origin"], true, line.page);
  assert.equal(result.status, 0);
});
