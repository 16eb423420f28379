// text-case: upper case, lower case, title case and sentence case of a text,
// with French case rules, recomputed on every input and change of case.
import { root, el, field, row, button, copy, t, tr } from "/tools/_ui?v=1";

const FR = /* libellés */ {
  "placeholder": "Collez ou tapez le texte à convertir…",
  "choice": "Casse voulue",
  "copyResult": "Copier le résultat"
};
const T = tr("text-case", FR);

const CASE_LOCALE = "fr-FR";

// Letters whose title case is not their upper case (the Latin digraphs).
const TITLE = { "ǆ": "ǅ", "ǉ": "ǈ", "ǌ": "ǋ", "ǳ": "ǲ" };
const capital = (letter) => TITLE[letter] ?? letter.toLocaleUpperCase(CASE_LOCALE);

// A word: a letter followed by letters, combining marks, apostrophes or
// hyphens (jean-pierre is one word). A letter right after a digit does not
// start a word, so ordinals such as 1er, 3e or 2nd keep their lower case.
const WORD = /(?<![\p{L}\p{M}\p{N}])\p{L}[\p{L}\p{M}'’-]*/gu;
// The first letter of the text, or after . ! ? … and white space, possibly
// behind opening punctuation (« ¿ ¡ " ( —).
const SENTENCE_START = /(^|[.!?…]\s)([^\p{L}\p{N}.!?…]*)(\p{L})/gu;

export const CASES = {
  upper: (text) => text.toLocaleUpperCase(CASE_LOCALE),
  lower: (text) => text.toLocaleLowerCase(CASE_LOCALE),
  title: (text) =>
    text.toLocaleLowerCase(CASE_LOCALE).replace(WORD, (word) => {
      const first = String.fromCodePoint(word.codePointAt(0));
      return capital(first) + word.slice(first.length);
    }),
  sentence: (text) =>
    text
      .toLocaleLowerCase(CASE_LOCALE)
      .replace(SENTENCE_START, (whole, before, between, letter) => before + between + capital(letter)),
};

function buildPage(host) {
  const input = el("textarea", { rows: "8", placeholder: T("placeholder"), spellcheck: "false" });
  const output = el("textarea", { rows: "8", readonly: true, class: "case-result" });
  let chosen = "upper";

  const choices = [
    ["upper", t("uppercase")],
    ["lower", t("lowercase")],
    ["title", t("titleCase")],
    ["sentence", t("sentenceCase")],
  ].map(([name, label]) => {
    const b = button(label, () => {
      chosen = name;
      update();
    });
    b.dataset.case = name;
    return b;
  });

  function update() {
    for (const b of choices) {
      const on = b.dataset.case === chosen;
      b.classList.toggle("ghost", !on);
      b.setAttribute("aria-pressed", String(on));
    }
    output.value = CASES[chosen](input.value);
  }

  const copyButton = button(T("copyResult"), () => copy(output.value, copyButton), true);
  const group = row(choices, true);
  group.classList.add("choices");
  group.setAttribute("role", "group");
  group.setAttribute("aria-label", T("choice"));

  input.addEventListener("input", update);
  host.append(field(t("yourText"), input), group, field(t("result"), output), row([copyButton], true));
  update();
}

// In a page: the host exists. Imported elsewhere (node tests, benchmarks), nothing is built.
if (typeof document !== "undefined" && document.getElementById("tool")) buildPage(root());
