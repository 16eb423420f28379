// The workshop page's pure functions: the summary from the plan's resume, the
// structure report sentence, the choice of export, the split groups (typed
// ranges read by the real PDF engine), the error sentence and the modes.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { parseRanges } from "/tools/_pdfkit?v=1";
import { tr } from "/tools/_ui?v=1";
const { FR, exportKind, errorText, imagesFileName, initialMode, modeOfEvent, pagesReordered, reportSentence, splitGroups, summaryView, numberFormat } =
  await import("/tools/atelier-pdf-ui?v=1");

const T = tr("atelier-pdf-ui", FR);
const french = numberFormat("fr-FR");

describe("summary", () => {
  test("without documents it invites to add one", () => {
    assert.deepEqual(summaryView({ documents: 0 }, T, french), { empty: "Ajoutez un PDF pour commencer." });
  });

  test("figures count documents and output pages; the changes name removals, rotations, order and treatments", () => {
    const view = summaryView({
      documents: 2, pagesEntrantes: 1500, pagesSortantes: 1234, retirees: 266, pivotees: 1, reordonnees: true,
      traitements: ["numerotation", "filigrane"], poidsEntrant: 1536,
    }, T, french, true);
    assert.deepEqual(view.figures, [["2", "documents"], ["1\u202f234", "pages"], ["1.5 Ko", "poids"]]);
    assert.equal(view.changes, "266 pages retirées · 1 page pivotée · ordre modifié · à l'export : numérotation, filigrane");
    assert.equal(view.phrase, FR.ready);

    const plain = summaryView({ documents: 1, pagesSortantes: 1, retirees: 0, pivotees: 0, reordonnees: false, traitements: [], poidsEntrant: 10 }, T, french);
    assert.deepEqual(plain.figures.slice(0, 2), [["1", "document"], ["1", "page"]]);
    assert.equal(plain.changes, "");
  });

  test("pages are reordered when one comes before a page that was earlier in the files, not when pages were only removed", () => {
    const entries = (list) => list.map(([src, page]) => ({ src, page, rot: 0 }));
    for (const [pages, expected] of [
      [[[0, 0], [0, 2], [1, 0], [1, 5]], false],
      [[[0, 2], [0, 0]], true],
      [[[1, 0], [0, 1]], true],
      [[], false],
    ]) assert.equal(pagesReordered(entries(pages)), expected, JSON.stringify(pages));
  });
});

describe("structure report sentence", () => {
  const cases = [
    ["nothing to say", null, null],
    ["one kept bookmark and a catalogue entry", { signetsConserves: 1, signetsPerdus: [], repris: ["langue du document"], perdus: [] },
      "Conservé : signet conservé et repointé vers la bonne page, langue du document."],
    ["kept and lost, entries left out", { signetsConserves: 4, signetsPerdus: ["Annexe"], repris: [], perdus: ["numérotation apparente des pages"] },
      "Conservé : 4 signets conservés et repointés vers les bonnes pages. Non repris : un signet visait une page retirée (« Annexe ») ; " +
      "numérotation apparente des pages — le jeu de pages a changé, ces éléments ne seraient plus justes."],
    ["two lost", { signetsConserves: 0, signetsPerdus: ["A", "B"], repris: [], perdus: [] },
      "Non repris : 2 signets visaient une page retirée (« A », « B »)."],
    ["beyond three lost, the first three titles", { signetsConserves: 0, signetsPerdus: ["A", "B", "C", "D"], repris: [], perdus: [] },
      "Non repris : 4 signets visaient une page retirée (« A », « B », « C », …)."],
  ];
  for (const [name, bilan, expected] of cases) {
    test(name, () => assert.equal(reportSentence(bilan, T, french), expected));
  }
});

test("export choice: redaction first, then text additions, then the mode, then the document", () => {
  const cases = [
    ["redact", {}, 0, "redact"],
    ["merge", { caviardage: { mode: "full" }, compression: {} }, 2, "redact"],
    ["edit", {}, 0, "edit"],
    ["split", { edition: { items: [] } }, 0, "edit"],
    ["number", {}, 1, "edit"],
    ["split", { compression: {} }, 0, "split"],
    ["text", {}, 0, "text"],
    ["images", {}, 0, "images"],
    ["compression", { compression: { quality: 68 } }, 0, "compressed"],
    ["compression", { compression: null }, 0, "document"],
    ["merge", { numerotation: {} }, 0, "document"],
  ];
  for (const [mode, traitements, items, expected] of cases) {
    assert.equal(exportKind(mode, traitements, items), expected, `${mode} ${JSON.stringify(traitements)} ${items}`);
  }
});

describe("split groups", () => {
  test("one file a page, and every 10 of 25 pages as 1-10, 11-20, 21-25", () => {
    assert.deepEqual(splitGroups({ mode: "page" }, 3, T, parseRanges), [{ label: "1", pages: [0] }, { label: "2", pages: [1] }, { label: "3", pages: [2] }]);
    const lots = splitGroups({ mode: "lot", every: "10" }, 25, T, parseRanges);
    assert.deepEqual(lots.map((group) => group.label), ["1-10", "11-20", "21-25"]);
    assert.deepEqual(lots[2].pages, [20, 21, 22, 23, 24]);
  });

  test("pages per file out of 1–500 are brought into it; a non-number is the default 10", () => {
    assert.equal(splitGroups({ mode: "lot", every: "0" }, 3, T, parseRanges).length, 3);
    assert.equal(splitGroups({ mode: "lot", every: "9999" }, 700, T, parseRanges).length, 2);
    assert.equal(splitGroups({ mode: "lot", every: "abc" }, 25, T, parseRanges).length, 3);
  });

  test("ranges split on commas and semicolons, labelled without spaces, read by the engine's grammar", () => {
    assert.deepEqual(splitGroups({ mode: "plages", spec: "1-4; 5 - 9, 10-" }, 12, T, parseRanges), [
      { label: "1-4", pages: [0, 1, 2, 3] }, { label: "5-9", pages: [4, 5, 6, 7, 8] }, { label: "10-", pages: [9, 10, 11] },
    ]);
    assert.throws(() => splitGroups({ mode: "plages", spec: " ; , " }, 12, T, parseRanges), { message: "Sélection de pages invalide." });
    assert.throws(() => splitGroups({ mode: "plages", spec: "1-2; abc" }, 12, T, parseRanges), { message: "Plage incomprise : « abc »." });
  });
});

test("error sentence: the engine's message as it came, the invalid-selection sentence when there is none; faults go on", () => {
  assert.equal(errorText(new Error("Il faut garder au moins une page."), T), "Il faut garder au moins une page.");
  assert.equal(errorText(new Error(""), T), "Sélection de pages invalide.");
  assert.equal(errorText(undefined, T), "Sélection de pages invalide.");
  assert.throws(() => errorText(new TypeError("x is undefined"), T), TypeError);
});

test("modes: the page's op or merge; the workbench event only for this module and a known mode", () => {
  assert.equal(initialMode("rotate"), "rotate");
  assert.equal(initialMode(null), "merge");
  assert.equal(initialMode("unknown"), "merge");
  assert.equal(modeOfEvent({ impl: "atelier-pdf-ui", op: "organize" }), "organize");
  assert.equal(modeOfEvent({ impl: "atelier-pdf-ui", op: "crop" }), null);
  assert.equal(modeOfEvent({ impl: "images-to-pdf", op: "organize" }), null);
  assert.equal(modeOfEvent(undefined), null);
});

test("image download names by what the extraction holds", () => {
  assert.equal(imagesFileName("scan", ["scan-p001-01-10x10.png"]), "scan-images.png");
  assert.equal(imagesFileName("scan", ["scan-p001-01-10x10.jpg"]), "scan-images.jpg");
  assert.equal(imagesFileName("scan", ["a.jpg", "b.png"]), "scan-images.zip");
});
