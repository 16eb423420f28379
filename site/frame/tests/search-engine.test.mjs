// The search engine against the real built indexes (build/site/recherche) and
// small fixtures where a rule needs a controlled catalogue.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { chercher, jetons, plier, preparer } from "/tools/_recherche?v=1";

const index = async (locale) => preparer((await import(`/recherche/${locale}?v=1`)).OUTILS);
const slugs = (outils) => outils.map((o) => o.slug);

describe("folding and tokens", () => {
  test("folding", () => {
    const cases = [
      ["Réduire", "reduire"],
      ["Größe", "grosse"],
      ["ŒUVRE Æsir Łódź Øre þorn ıstanbul Đakovo", "oeuvre aesir lodz ore thorn istanbul dakovo"],
      ["  PDF --> JPG (lot) ", "pdf jpg lot"],
      ["à l'envers", "a l envers"],
      ["Ça coûte 12,5 € !", "ca coute 12 5"],
      ["٣ صور", "٣ صور"], // Arabic-Indic digits are digits
      ["...", ""],
    ];
    for (const [texte, attendu] of cases) assert.equal(plier(texte), attendu, texte);
  });

  test("Arabic keeps its letters and drops its short vowels", () => {
    // ضَغْطُ الصُّوَرِ: fatha, sukun, damma, shadda, kasra
    assert.equal(plier("ضَغْطُ الصُّوَرِ"), "ضغط الصور");
    assert.equal(plier("ضَغْطُ الصُّوَرِ"), plier("ضغط الصور"));
  });

  test("tokens add the glued form of words with apostrophes", () => {
    assert.deepEqual(jetons("aujourd'hui"), ["aujourd", "hui", "aujourdhui"]);
    assert.deepEqual(jetons("facture d’acompte"), ["facture", "d", "acompte", "dacompte"]);
    assert.deepEqual(jetons("PDF pdf Pdf"), ["pdf"]);
    assert.deepEqual(jetons(" - "), []);
  });
});

describe("search in the French index", async () => {
  const fr = await index("fr");

  test("the index holds the 151 tools", () => assert.equal(fr.length, 151));

  test("accents and case do not matter", () => {
    const reduire = slugs(chercher(fr, "reduire"));
    assert.ok(reduire.includes("compresser-image"), reduire.join());
    assert.deepEqual(slugs(chercher(fr, "Réduire")), reduire);
    assert.deepEqual(slugs(chercher(fr, "RÉDUIRE")), reduire);
  });

  test("word order is free and the exact name ranks first", () => {
    assert.equal(chercher(fr, "pdf fusionner")[0].slug, "fusionner-pdf");
    assert.equal(chercher(fr, "fusionner des pdf")[0].slug, "fusionner-pdf");
    assert.equal(chercher(fr, "Fusionner des PDF", 1)[0].nom, "Fusionner des PDF");
  });

  test("only prefixes count", () => {
    assert.ok(slugs(chercher(fr, "compres")).includes("compresser-image"));
    assert.deepEqual(chercher(fr, "resser"), []);
  });

  test("a glued query finds the keyword written with an apostrophe", () => {
    const trouves = chercher(fr, "lenvers", 999);
    assert.ok(trouves.length > 0);
    for (const outil of trouves) {
      assert.ok(outil.cles.some((c) => /l['’]envers/.test(c)) || plier(outil.nom + " " + outil.desc).includes("envers"), outil.slug);
    }
    assert.ok(slugs(trouves).includes("pivoter-pdf"));
  });

  test("everyday wordings find their tool", () => {
    assert.equal(chercher(fr, "ma photo est trop lourde")[0].slug, "compresser-image");
    assert.equal(chercher(fr, "facture d'acompte")[0].slug, "facture-devis");
  });

  test("nothing for a one-word miss, an empty or a blank query", () => {
    for (const q of ["zzqxw", "", "   ", "'-!"]) assert.deepEqual(chercher(fr, q), [], JSON.stringify(q));
  });

  test("the maximum bounds the answer; 12 by default", () => {
    assert.equal(chercher(fr, "pdf").length, 12);
    assert.equal(chercher(fr, "pdf", 3).length, 3);
    assert.ok(chercher(fr, "pdf", 999).length > 12);
  });
});

test("German: Größe is found by grosse", async () => {
  const de = await index("de");
  const grosse = slugs(chercher(de, "grosse"));
  assert.ok(grosse.includes("bildgroesse-aendern"), grosse.join());
  assert.deepEqual(slugs(chercher(de, "Größe")), grosse);
});

test("Arabic: a vowelled query finds what the bare one finds", async () => {
  const ar = await index("ar");
  const nu = slugs(chercher(ar, "ضغط الصور"));
  assert.equal(nu[0], "daght-al-suwar");
  assert.deepEqual(slugs(chercher(ar, "ضَغْطُ الصُّوَرِ")), nu);
});

describe("scoring on a small catalogue", () => {
  const outil = (slug, nom, cles = [], famille = "Divers", desc = "") => ({ slug, href: "/" + slug, nom, desc, cles, famille });

  test("tolerant pass: when no entry matches every word, entries matching more words come first", () => {
    const entrees = preparer([
      // 10 points for one word; 6 + 4 for two words, doubled by the number of words matched.
      outil("un-mot", "Album", ["photo"]),
      outil("deux-mots", "Alléger", [], "Photo", "lourde"),
      outil("rien", "Autre chose"),
    ]);
    // No entry has "valise": the strict pass finds nothing.
    assert.deepEqual(slugs(chercher(entrees, "photo lourde valise")), ["deux-mots", "un-mot"]);
    // With a strict match, the tolerant pass never runs.
    assert.deepEqual(slugs(chercher(entrees, "photo lourde")), ["deux-mots"]);
  });

  test("weights: name over keywords over family over description; equal beats prefix", () => {
    const entrees = preparer([
      outil("desc", "Aaa", [], "Divers", "budget"),
      outil("famille", "Bbb", [], "Budget"),
      outil("cles", "Ccc", ["budget"]),
      outil("prefixe", "Budgets annuels"),
      outil("nom", "Le budget"),
    ]);
    assert.deepEqual(slugs(chercher(entrees, "budget")), ["nom", "prefixe", "cles", "famille", "desc"]);
  });

  test("equal merit: shorter name first, then index order", () => {
    const entrees = preparer([
      outil("long", "Carnet de notes"),
      outil("a", "Notes x"),
      outil("b", "Notes y"),
    ]);
    assert.deepEqual(slugs(chercher(entrees, "notes")), ["a", "b", "long"]);
  });
});
