// The catalogue search engine, shared by the search palette and the home
// filter. Loaded only once someone searches. Deterministic and local: the
// everyday wordings that make natural queries work are shipped in the index
// as each record's `cles`; this module only folds, tokenises and sorts.

// Letters that canonical decomposition does not split.
const SANS_DECOMPOSITION = { "ß": "ss", "æ": "ae", "œ": "oe", "ø": "o", "đ": "d", "ð": "d", "þ": "th", "ł": "l", "ı": "i" };
const A_REMPLACER = /[ßæœøđðþłı]/g;
const MARQUES = /\p{M}+/gu; // Latin accents, Arabic short vowels
const SEPARATEURS = /[^\p{L}\p{Nd}]+/gu; // anything but letters and digits, of any script
const APOSTROPHES = /['’]/g;

/** Folds a text for comparison: lower case, no accents or short vowels, words separated by single spaces. */
export function plier(texte) {
  return String(texte ?? "")
    .toLowerCase()
    .replace(A_REMPLACER, (c) => SANS_DECOMPOSITION[c])
    .normalize("NFD")
    .replace(MARQUES, "")
    .replace(SEPARATEURS, " ")
    .trim();
}

/**
 * The words of a text: those of its folded form, then those of its folded form
 * without apostrophes ("aujourd'hui" gives "aujourd", "hui", "aujourdhui"),
 * without duplicates, in order of first appearance.
 */
export function jetons(texte) {
  const brut = String(texte ?? "");
  const vus = new Set();
  for (const forme of [plier(brut), plier(brut.replace(APOSTROPHES, ""))]) {
    for (const mot of forme.split(" ")) if (mot !== "") vus.add(mot);
  }
  return [...vus];
}

const POIDS_NOM = 12;
const POIDS_CLES = 5;
const POIDS_FAMILLE = 3;
const POIDS_DESC = 2;

/** Folds and tokenises every record once, when the index is loaded. */
export function preparer(outils) {
  return outils.map((outil) => ({
    outil,
    listes: [
      { jetons: jetons(outil.nom), poids: POIDS_NOM },
      { jetons: jetons((outil.cles ?? []).join(" ")), poids: POIDS_CLES },
      { jetons: jetons(outil.famille), poids: POIDS_FAMILLE },
      { jetons: jetons(outil.desc), poids: POIDS_DESC },
    ],
    nom: plier(outil.nom),
  }));
}

// The best match of one query word over the entry's lists: an equal word gives
// twice the list's weight (and ends that list's walk), a word it begins gives
// the weight. Only prefixes count.
function meilleur(entree, mot) {
  let best = 0;
  for (const { jetons: liste, poids } of entree.listes) {
    for (const j of liste) {
      if (j === mot) {
        if (2 * poids > best) best = 2 * poids;
        break;
      }
      if (poids > best && j.startsWith(mot)) best = poids;
    }
  }
  return best;
}

/**
 * The score of a prepared entry for the query's words and folded form. Strict:
 * every word must match; tolerant: unmatched words are skipped and the total
 * is multiplied by the number of matched words.
 */
export function noter(entree, mots, requetePliee, tolerant = false) {
  let total = 0;
  let trouves = 0;
  for (const mot of mots) {
    const m = meilleur(entree, mot);
    if (m === 0) {
      if (!tolerant) return 0;
      continue;
    }
    total += m;
    trouves++;
  }
  if (trouves === 0) return 0;
  if (tolerant) total *= trouves;
  if (entree.nom.includes(requetePliee)) {
    total += 40;
    if (entree.nom === requetePliee) total += 120;
  }
  // At equal merit the shorter name comes first.
  return total - entree.nom.length / 1000;
}

function passe(entrees, mots, requetePliee, maximum, tolerant) {
  const notes = [];
  for (let i = 0; i < entrees.length; i++) {
    const score = noter(entrees[i], mots, requetePliee, tolerant);
    if (score > 0) notes.push({ i, score });
  }
  // Equal scores keep the index order.
  notes.sort((a, b) => b.score - a.score || a.i - b.i);
  return notes.slice(0, maximum).map(({ i }) => entrees[i].outil);
}

/**
 * The records best matching a query, best first, at most `maximum`. When no
 * entry matches every word of a query of several words, the entries matching
 * the most of them come instead.
 */
export function chercher(entrees, requete, maximum = 12) {
  const requetePliee = plier(requete);
  if (requetePliee === "") return [];
  const mots = jetons(requete);
  if (mots.length === 0) return [];
  const strict = passe(entrees, mots, requetePliee, maximum, false);
  if (strict.length > 0 || mots.length < 2) return strict;
  return passe(entrees, mots, requetePliee, maximum, true);
}
