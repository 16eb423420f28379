// The regular-expression tester's matching, in the page's own engine, run in
// a module worker so that a pattern that backtracks without end can be
// stopped by ending the worker. Imported directly (node tests), it only
// exports runRegex.

/** Text analysed and matches collected at most. */
export const REGEX_LIMITS = { text: 200_000, matches: 5000 };

/**
 * The matches of `pattern` (compiled with `flags` and g) in the first
 * 200,000 characters of `text`: at most 5000, each { value, index, groups,
 * named } (a group that did not take part is null), after an empty match the
 * search moving on by one character (one code point with u); and the text
 * with every match replaced when `replacement` is not empty (null if the
 * replacement fails).
 */
export function runRegex({ pattern, flags, text, replacement = "" }) {
  const analysed = text.slice(0, REGEX_LIMITS.text);
  const expression = new RegExp(pattern, flags.includes("g") ? flags : flags + "g");
  const matches = [];
  const unicode = expression.unicode;
  while (matches.length < REGEX_LIMITS.matches) {
    const found = expression.exec(analysed);
    if (found === null) break;
    matches.push({
      value: found[0],
      index: found.index,
      groups: found.slice(1).map((group) => group ?? null),
      named: found.groups ? Object.fromEntries(Object.entries(found.groups).map(([name, value]) => [name, value ?? null])) : null,
    });
    if (found[0] === "") {
      const at = expression.lastIndex;
      const wide = unicode && at < analysed.length && analysed.codePointAt(at) > 0xffff;
      expression.lastIndex = at + (wide ? 2 : 1);
    }
  }
  let replaced = null;
  if (replacement !== "") {
    try {
      replaced = analysed.replace(new RegExp(pattern, expression.flags), replacement);
    } catch {
      replaced = null;
    }
  }
  return { analysed: analysed.length, matches, replaced };
}

// In a worker: one job per message, answered with its id.
if (typeof WorkerGlobalScope !== "undefined" && globalThis instanceof WorkerGlobalScope) {
  globalThis.onmessage = (event) => {
    const { id, job } = event.data;
    try {
      globalThis.postMessage({ id, result: runRegex(job) });
    } catch (failure) {
      globalThis.postMessage({ id, error: String(failure?.message ?? failure) });
    }
  };
}
