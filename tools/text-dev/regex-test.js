// regex-test: tests a regular expression on a text in the page's own engine
// (its semantics are the subject), highlights and lists the matches, applies
// a replacement and reads the pattern as plain phrases (the text engine's
// explainer). Matching runs in a worker that is ended when it exceeds its
// time, so that a runaway pattern never freezes the page.
import { button, copy, counted, el, field, fill, NUMBER_TAG, replace, root, stats, tr } from "/tools/_ui?v=1";
import { engineText, monospace, textEngine, tone } from "/tools/_text?v=1";
import { runRegex } from "/tools/_regex-worker?v=1";

export const FR = /* libellés */ {
  "pattern": "Expression régulière",
  "patternHint": "Sans les barres obliques encadrantes.",
  "options": "Options",
  "optionsHint": "g : toutes les occurrences · i : ignorer la casse · m : multiligne · s : le point inclut le saut de ligne",
  "text": "Texte à tester",
  "textDefault": "Facture du 12/03/2026, échéance le 11/04/2026.",
  "replacement": "Remplacement (facultatif)",
  "replacementPlaceholder": "$1 — laissez vide pour ne pas remplacer",
  "replacementHint": "Utilisez $1, $2 pour rappeler un groupe capturé, ou $<nom> pour un groupe nommé.",
  "invalid": "Motif invalide",
  "labelled": "{label} : {message}",
  "explanation": "Ce que dit ce motif",
  "activeOptions": "Options actives",
  "activeLine": "{label} : {options}.",
  "flag_g": "toutes les occurrences",
  "flag_i": "sans distinction de casse",
  "flag_m": "^ et $ à chaque ligne",
  "flag_s": "le point accepte aussi le saut de ligne",
  "flag_u": "mode Unicode",
  "flag_y": "position collante",
  "matchOne": "correspondance",
  "matchMany": "correspondances",
  "analysed": "caractères analysés",
  "empty": "(vide)",
  "matchLine": "{number}. « {value} » à la position {index}",
  "groups": "Groupes",
  "named": "Nommés",
  "notCaptured": "(non capturé)",
  "copyMatches": "Copier les correspondances",
  "tooSlow": "Le motif met trop de temps à parcourir ce texte : la recherche a été arrêtée au bout d'une seconde. Des répétitions imbriquées comme (a+)+ font exploser le nombre d'essais ; rendez le motif plus précis."
};
const T = tr("regex-test", FR);

const PATTERN_DEFAULT = String.raw`(\d{2})/(\d{2})/(\d{4})`;
const PATTERN_PLACEHOLDER = String.raw`[A-Z]{2}\d{2}[A-Z0-9]{11,30}`;

/** Matches highlighted in the text and listed, at most. */
export const SHOWN = { highlighted: 500, listed: 60 };
/**
 * How long one test may run before its worker is ended. WebKit's engine gives
 * up by itself on a runaway match after about 1.8 s and then reports "no
 * match", which would read as a wrong result: the limit comes first.
 */
export const TIME_LIMIT_MS = 1000;

/** The flags kept from the options field: g, i, m, s, u, y, each once, in their first order. */
export function readFlags(text) {
  let flags = "";
  for (const letter of text) if ("gimsuy".includes(letter) && !flags.includes(letter)) flags += letter;
  return flags;
}

/** The compilation failure of a pattern (the engine's message), or null. */
export function patternProblem(pattern, flags) {
  try {
    new RegExp(pattern, flags.includes("g") ? flags : flags + "g");
    return null;
  } catch (failure) {
    return failure.message;
  }
}

/** The phrases of the pattern in the page's language. */
export async function explain(pattern, flags) {
  const phrases = (await textEngine()).callJson("orvane_textdev_regex_explain", { pattern, unicode: flags.includes("u") });
  return phrases.map((p) => engineText(T, p.code, p.params, p.text) + (p.lazy ? engineText(T, "lazy", {}, p.suffix) : ""));
}

/** The lines of one listed match: its line, then its numbered and named groups. */
export function matchLines(match, number) {
  const lines = [fill(T("matchLine"), { number, value: match.value === "" ? T("empty") : match.value, index: match.index })];
  const shown = (value) => (value === null ? T("notCaptured") : value);
  if (match.groups.length > 0) {
    const values = match.groups.map((value, i) => `${i + 1} = ${shown(value)}`).join("  ·  ");
    lines.push(fill(T("labelled"), { label: T("groups"), message: values }));
  }
  if (match.named !== null) {
    const values = Object.entries(match.named).map(([name, value]) => `${name} = ${shown(value)}`).join("  ·  ");
    lines.push(fill(T("labelled"), { label: T("named"), message: values }));
  }
  return lines;
}

/** The analysed text with the first matches marked, as text nodes and marks. */
function highlighted(text, matches) {
  const block = el("div", { class: "out regex-highlight" });
  let at = 0;
  for (const match of matches.slice(0, SHOWN.highlighted)) {
    if (match.index > at) block.append(text.slice(at, match.index));
    const mark = tone(el("mark", { class: "regex-match" }, match.value === "" ? T("empty") : match.value), "added");
    mark.style.color = "inherit";
    block.append(mark);
    at = Math.max(at, match.index + match.value.length);
  }
  block.append(text.slice(at));
  return block;
}

// One worker at a time; a test still running when the next one starts, or
// running past the time limit, ends with its worker.
class Matcher {
  #worker = null;
  #pending = null;
  #id = 0;

  run(job) {
    this.#stop("superseded");
    this.#worker ??= new Worker(new URL("/tools/_regex-worker?v=" + (new URL(import.meta.url).searchParams.get("v") ?? "1"), location.href), { type: "module" });
    const id = ++this.#id;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => this.#stop("timeout"), TIME_LIMIT_MS);
      this.#pending = { id, resolve, reject, timer };
      this.#worker.onmessage = (event) => {
        const pending = this.#pending;
        if (!pending || event.data.id !== pending.id) return;
        clearTimeout(pending.timer);
        this.#pending = null;
        if (event.data.error !== undefined) pending.reject(new Error(event.data.error));
        else pending.resolve(event.data.result);
      };
      this.#worker.postMessage({ id, job });
    });
  }

  // Ends the running test, if any: its worker is terminated, its promise
  // rejected with `reason` ("superseded" or "timeout").
  #stop(reason) {
    if (this.#pending === null) return;
    clearTimeout(this.#pending.timer);
    this.#pending.reject(new Error(reason));
    this.#pending = null;
    this.#worker?.terminate();
    this.#worker = null;
  }
}

function buildPage(host) {
  const number = new Intl.NumberFormat(NUMBER_TAG);
  const pattern = el("input", { type: "text", spellcheck: "false", class: "regex-pattern", placeholder: PATTERN_PLACEHOLDER, dir: "ltr" });
  pattern.value = PATTERN_DEFAULT;
  const options = el("input", { type: "text", spellcheck: "false", class: "regex-options", placeholder: "gimsu", dir: "ltr" });
  options.value = "g";
  const text = el("textarea", { rows: "6", spellcheck: "false", class: "regex-text" });
  text.value = T("textDefault");
  const replacement = el("input", { type: "text", spellcheck: "false", class: "regex-replacement", placeholder: T("replacementPlaceholder"), dir: "ltr" });
  const results = el("div", { class: "regex-results", "aria-live": "polite" });
  const replaced = el("div", { class: "regex-replaced" });
  const explanation = el("div", { class: "regex-explanation" });
  let copied = "";
  const copyButton = button(T("copyMatches"), () => copy(copied, copyButton), true);
  copyButton.hidden = true;
  const matcher = typeof Worker === "function" ? new Matcher() : null;
  let run = 0;

  async function update() {
    const mine = ++run;
    replace(results);
    replace(replaced);
    replace(explanation);
    copyButton.hidden = true;
    if (pattern.value === "") return;
    const flags = readFlags(options.value);
    const problem = patternProblem(pattern.value, flags);
    if (problem !== null) {
      replace(results, el("p", { class: "err regex-invalid" }, fill(T("labelled"), { label: T("invalid"), message: problem })));
      return;
    }
    const phrases = await explain(pattern.value, flags);
    if (mine !== run) return;
    const active = [...flags].map((letter) => T("flag_" + letter)).join(", ");
    replace(explanation,
      el("h3", null, T("explanation")),
      el("ol", { class: "regex-phrases" }, phrases.map((phrase) => el("li", null, phrase))),
      flags !== "" ? el("p", { class: "note regex-active" }, fill(T("activeLine"), { label: T("activeOptions"), options: active })) : null);
    if (text.value === "") return;
    const job = { pattern: pattern.value, flags, text: text.value, replacement: replacement.value };
    let found;
    try {
      found = matcher ? await matcher.run(job) : runRegex(job);
    } catch (failure) {
      if (mine !== run || failure.message === "superseded") return;
      if (failure.message === "timeout") {
        replace(results, el("p", { class: "err regex-timeout" }, T("tooSlow")));
        return;
      }
      throw failure;
    }
    if (mine !== run) return;
    const listed = found.matches.slice(0, SHOWN.listed);
    copied = listed.map((match, i) => matchLines(match, i + 1)[0]).join("\n");
    copyButton.hidden = found.matches.length === 0;
    const list = el("ol", { class: "regex-list" }, listed.map((match, i) =>
      el("li", null, matchLines(match, i + 1).map((line, k) => el("div", { class: k === 0 ? "regex-line" : "note regex-groups" }, line)))));
    list.style.listStyle = "none";
    list.style.paddingInlineStart = "0";
    replace(results,
      stats([[number.format(found.matches.length), counted(T, "match", found.matches.length)], [number.format(found.analysed), T("analysed")]]),
      monospace(highlighted(text.value.slice(0, found.analysed), found.matches)),
      copyButton, list);
    if (found.replaced !== null) replace(replaced, el("div", { class: "out regex-replaced-text" }, found.replaced));
  }

  host.addEventListener("input", update);
  host.append(
    field(T("pattern"), pattern, T("patternHint")),
    field(T("options"), options, T("optionsHint")),
    field(T("text"), text),
    results,
    field(T("replacement"), replacement, T("replacementHint")),
    replaced,
    explanation,
  );
  update();
}

if (typeof document !== "undefined" && document.getElementById("tool")) buildPage(root());
