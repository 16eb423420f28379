// Stand-in for the home ordering module: records its calls.
const calls = (globalThis.AMORCE_CALLS ??= []);
calls.push(["load reorder", new URL(import.meta.url).search]);
export function brancherReorganisation(grid) {
  calls.push(["brancherReorganisation", grid.getAttribute("data-reorder-grid")]);
}
