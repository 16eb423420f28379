// Stand-in for the palette module: records its calls and the address it was loaded from.
const calls = (globalThis.AMORCE_CALLS ??= []);
calls.push(["load palette", new URL(import.meta.url).search]);
export function brancherPalette(locale, labels) {
  calls.push(["brancherPalette", locale, labels]);
}
export function brancherFiltre(input, empty, locale) {
  calls.push(["brancherFiltre", input?.id ?? null, empty?.id ?? null, locale]);
}
