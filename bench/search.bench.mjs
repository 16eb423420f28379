// Search time per keystroke over the 151-tool index, as a ratio to the time
// the engine takes to fold one query (both measured in this run, same queries).
// Typing is simulated: every prefix of each query is one keystroke, searched
// as the palette does (at most 10 results). Run by ./orvane bench.
import { performance } from "node:perf_hooks";

import { chercher, plier, preparer } from "/tools/_recherche?v=1";
import { figure } from "./goal.mjs";

const REQUETES = {
  fr: ["fusionner des pdf", "ma photo est trop lourde", "Réduire une image", "facture d'acompte", "calcul tva", "lenvers", "zzqxw"],
  de: ["PDF zusammenfügen", "Bildgröße ändern", "Mehrwertsteuer"],
  ar: ["ضغط الصور", "دَمْج ملفات PDF"],
};

// Median time per call of `f` over `tours` rounds of `n` calls each.
function mesurer(f, n, tours = 15) {
  const temps = [];
  for (let t = 0; t < tours; t++) {
    const debut = performance.now();
    for (let i = 0; i < n; i++) f(i);
    temps.push((performance.now() - debut) / n);
  }
  temps.sort((a, b) => a - b);
  return temps[Math.floor(temps.length / 2)];
}

let puits = 0; // keeps the results alive
const lignes = [];
for (const [locale, requetes] of Object.entries(REQUETES)) {
  const { OUTILS } = await import(`/recherche/${locale}?v=1`);
  const debut = performance.now();
  const entrees = preparer(OUTILS);
  const preparation = performance.now() - debut;
  const frappes = requetes.flatMap((q) => [...q].map((_, i) => q.slice(0, i + 1))).filter((p) => p.trim() !== "");

  const frappe = (i) => (puits += chercher(entrees, frappes[i % frappes.length], 10).length);
  const pliage = (i) => (puits += plier(frappes[i % frappes.length]).length);
  for (let i = 0; i < 2000; i++) frappe(i), pliage(i); // warm-up
  const tFrappe = mesurer(frappe, frappes.length * 4);
  const tPliage = mesurer(pliage, frappes.length * 400);
  lignes.push({ locale, outils: OUTILS.length, frappes: frappes.length, tFrappe, tPliage, preparation });
}

console.log("locale  tools  keystrokes  per keystroke (µs)  fold one query (µs)  ratio  index preparation (ms)");
for (const l of lignes) {
  console.log(
    `${l.locale.padEnd(6)}  ${String(l.outils).padStart(5)}  ${String(l.frappes).padStart(10)}  ` +
      `${(l.tFrappe * 1000).toFixed(1).padStart(18)}  ${(l.tPliage * 1000).toFixed(2).padStart(19)}  ` +
      `${(l.tFrappe / l.tPliage).toFixed(0).padStart(5)}  ${l.preparation.toFixed(1).padStart(22)}`,
  );
}
for (const l of lignes) figure(`search.keystroke-time-vs-fold-${l.locale}`, l.tFrappe / l.tPliage);
if (puits === 0) throw new Error("nothing was computed");
