// Resolution hook for the bootstrap's tests: the palette and ordering modules
// the bootstrap loads resolve to stand-ins that record how they were called.
import { pathToFileURL } from "node:url";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const STAND_INS = { "/tools/_palette": "palette.mjs", "/tools/_reorder": "reorder.mjs" };

export async function resolve(specifier, context, nextResolve) {
  const [path, query = ""] = specifier.split("?");
  if (Object.hasOwn(STAND_INS, path)) {
    return { url: pathToFileURL(join(here, STAND_INS[path])).href + (query ? "?" + query : ""), format: "module", shortCircuit: true };
  }
  return nextResolve(specifier, context);
}
