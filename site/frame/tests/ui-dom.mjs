// A page for node tests: a happy-dom window whose document, location, history
// and events stand in for the browser's globals, so the page scripts run as
// they do in a page. Call before importing the module under test.
import { readFileSync } from "node:fs";
import { join } from "node:path";

import { Window } from "happy-dom";

import { BUILD_DIR } from "../../../tests/harness/addresses.mjs";

const GLOBALS = [
  "document", "navigator", "location", "history", "Node", "Element", "HTMLElement", "Event", "CustomEvent",
  "MouseEvent", "InputEvent", "ErrorEvent", "File", "FileList", "DataTransfer", "DragEvent", "Image",
];

export function installPage({ url = "orvane://app/", html = "" } = {}) {
  const window = new Window({ url, settings: { disableJavaScriptEvaluation: true, navigation: { disableMainFrameNavigation: true } } });
  window.document.write(html);
  globalThis.window = window;
  for (const name of GLOBALS) {
    Object.defineProperty(globalThis, name, { value: window[name], configurable: true, writable: true });
  }
  // The page's global object is the window: events on globalThis reach it.
  for (const name of ["addEventListener", "removeEventListener", "dispatchEvent"]) {
    globalThis[name] = window[name].bind(window);
  }
  return window;
}

/** Resolves after pending microtasks and timers of the current turn. */
export const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

/**
 * The dictionary a page in `locale` loads (/i18n-modules/<locale> of the built
 * site) as the object it defines; undefined for a locale the site has no page in.
 */
export function builtDictionary(locale) {
  if (!["fr", "en", "es", "ar", "pt", "de"].includes(locale)) return undefined;
  const text = readFileSync(join(BUILD_DIR, "site", "i18n-modules", locale), "utf8");
  return JSON.parse(text.slice(text.indexOf("=") + 1, text.lastIndexOf(";")));
}
