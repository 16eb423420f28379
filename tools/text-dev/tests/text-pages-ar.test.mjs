// The two text tools on an Arabic page (one kit instance per page, so one
// language per test process): dictionary labels, Latin digits, and the French
// fallback of a module the dictionary does not cover.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";

import { installPage } from "../../../site/frame/tests/ui-dom.mjs";

function toolPage(module) {
  installPage({
    html: `<!doctype html><html data-locale="ar" dir="rtl"><body><div id="tool" data-impl="${module}" data-locale="ar"></div></body></html>`,
  });
}

function type(text) {
  const area = document.querySelector("#tool textarea");
  area.value = text;
  area.dispatchEvent(new Event("input", { bubbles: true }));
}

// The Arabic dictionary holds the kit's labels and word-count only.
globalThis.ORVANE_I18N_MODULE = {
  _ui: JSON.parse(readFileSync(new URL("../../../site/i18n/_ui/ar.json", import.meta.url), "utf8")),
  "word-count": { placeholder: "الصق نصك هنا أو اكتبه…", readingMinutes: "{minutes} د" },
};

test("word count on an Arabic page: Arabic labels, Latin digits (ar-MA), the dictionary's minutes", async () => {
  toolPage("word-count");
  await import("/tools/word-count?v=ar");
  assert.equal(document.querySelector("#tool textarea").placeholder, "الصق نصك هنا أو اكتبه…");
  type(Array(1500).fill("كلمة").join(" "));
  const pairs = [...document.querySelectorAll("#tool .stat > div")].map((d) => [d.querySelector(".v").textContent, d.querySelector(".l").textContent]);
  assert.deepEqual(pairs, [
    ["1.500", "كلمات"], ["7.499", "أحرف"], ["6.000", "دون مسافات"], ["1", "جمل"], ["1", "فقرات"], ["8 د", "مدة القراءة"],
  ]);
});

test("case converter without a dictionary entry: shared labels in Arabic, its own labels in French", async () => {
  toolPage("text-case");
  await import("/tools/text-case?v=ar");
  const buttons = [...document.querySelectorAll("#tool button")].map((b) => b.textContent);
  assert.deepEqual(buttons, ["أحرف كبيرة", "أحرف صغيرة", "كبير في أول كل كلمة", "كبير في أول كل جملة", "Copier le résultat"]);
});
