// word-count: words, characters, sentences, paragraphs and reading time of a
// text, recounted on every input. Character counts are UTF-16 lengths (what
// a text field's maxlength and most word processors' "characters" count).
import { root, el, field, replace, stats, t, tr, fill, NUMBER_TAG } from "/tools/_ui?v=1";

const FR = /* libellés */ {
  "placeholder": "Collez ou tapez votre texte ici…",
  "readingMinutes": "{minutes} min"
};
const T = tr("word-count", FR);

// The look-behind keeps a long run of marks from being retried at each of them.
const SENTENCE_END = /(?<![.!?…])[.!?…]+(?=\s|$)/gu;
// A word is a run between white space that is not made of punctuation alone:
// French sets ! ? ; : and the guillemets apart with spaces, and "Bonjour !" is
// one word, not two. Emoji and other symbols still count as words.
const RUN = /\S+/gu;
const NOT_PUNCTUATION = /[^\p{P}]/u;
const BLANK_LINE = /\n\s*\n/u;

function countMatches(text, pattern) {
  let count = 0;
  pattern.lastIndex = 0;
  while (pattern.exec(text) !== null) count += 1;
  return count;
}

/**
 * The counts of a text: words (runs between white space holding something
 * other than punctuation), characters and
 * characters without white space (UTF-16 units), sentences (runs of . ! ? …
 * followed by white space or the end; at least 1 when there is any word),
 * paragraphs (blocks separated by blank lines) and reading minutes
 * (200 words a minute, at least 1; 0 without words).
 */
export function countText(text) {
  let words = 0;
  RUN.lastIndex = 0;
  for (let run; (run = RUN.exec(text)) !== null; ) if (NOT_PUNCTUATION.test(run[0])) words += 1;
  const characters = text.length;
  const noSpaces = text.replace(/\s+/gu, "").length;
  let sentences = 0;
  let paragraphs = 0;
  if (words > 0) {
    sentences = Math.max(1, countMatches(text, SENTENCE_END));
    paragraphs = text.split(BLANK_LINE).filter((block) => block.trim() !== "").length;
  }
  const minutes = words === 0 ? 0 : Math.max(1, Math.round(words / 200));
  return { words, characters, noSpaces, sentences, paragraphs, minutes };
}

const host = root();
const input = el("textarea", { rows: "10", placeholder: T("placeholder"), spellcheck: "false" });
const number = new Intl.NumberFormat(NUMBER_TAG);
// The figures are rebuilt in one live region that stays in place.
const figures = el("div", { class: "word-count", "aria-live": "polite" });

function update() {
  const c = countText(input.value);
  const reading = c.minutes === 0 ? "—" : fill(T("readingMinutes"), { minutes: number.format(c.minutes) });
  replace(
    figures,
    stats([
      [number.format(c.words), t("words")],
      [number.format(c.characters), t("characters")],
      [number.format(c.noSpaces), t("noSpaces")],
      [number.format(c.sentences), t("sentences")],
      [number.format(c.paragraphs), t("paragraphs")],
      [reading, t("readingTime")],
    ]),
  );
}

input.addEventListener("input", update);
host.append(field(t("yourText"), input), figures);
update();
