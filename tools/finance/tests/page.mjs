// A tool page for node tests: a happy-dom window standing in for the browser's
// globals, with the tool host and the module dictionary the page would load.
// Call before importing the module under test.
import { readFileSync } from "node:fs";
import { Window } from "happy-dom";

export function installToolPage(locale, moduleId) {
  const dir = locale === "ar" ? "rtl" : "ltr";
  const window = new Window({ url: "orvane://app/", settings: { disableJavaScriptEvaluation: true } });
  window.document.write(
    `<html lang="${locale}" dir="${dir}"><body data-fam="finance"><div id="tool" class="tool-host" data-impl="${moduleId}" data-locale="${locale}"></div></body></html>`,
  );
  globalThis.window = window;
  for (const name of ["document", "navigator", "Node", "Element", "HTMLElement", "Event"]) {
    Object.defineProperty(globalThis, name, { value: window[name], configurable: true, writable: true });
  }
  for (const name of ["addEventListener", "removeEventListener", "dispatchEvent"]) {
    globalThis[name] = window[name].bind(window);
  }
  // The dictionary of the page's language, as /i18n-modules/<locale> defines it.
  const translations = (module) =>
    locale === "fr" ? {} : JSON.parse(readFileSync(new URL(`../../../site/i18n/${module}/${locale}.json`, import.meta.url), "utf8"));
  globalThis.ORVANE_I18N_MODULE = { [moduleId]: translations(moduleId), _ui: translations("_ui") };
  return window;
}

/** Sets a field's value and raises the events a user's typing or choice raises. */
export function type(element, value) {
  element.value = value;
  element.dispatchEvent(new window.Event("input", { bubbles: true }));
  element.dispatchEvent(new window.Event("change", { bubbles: true }));
}
