// Resolution hook for node: a specifier that is a site address resolves to the
// file serving it, keeping its query (part of a module's identity, as in a page).
import { pathToFileURL } from "node:url";

import { fileForAddress } from "./addresses.mjs";

export async function resolve(specifier, context, nextResolve) {
  if (specifier.startsWith("/") && !specifier.startsWith("//")) {
    const url = new URL(specifier, "orvane://app");
    const file = fileForAddress(decodeURIComponent(url.pathname));
    if (file !== null) {
      // Site scripts have no extension to say they are modules.
      return { url: pathToFileURL(file).href + url.search, format: "module", shortCircuit: true };
    }
  }
  return nextResolve(specifier, context);
}
