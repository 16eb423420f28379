// The tool UI kit against a happy-dom page: sizes, the accepted-type test,
// shared labels and module translators, the file picker with its workbench
// history, the safety net, copying and the canvas encoder's fallbacks.
import assert from "node:assert/strict";
import { test } from "node:test";

import { builtDictionary, installPage, settle } from "./ui-dom.mjs";

const page = (locale, fam) =>
  `<!doctype html><html><body${fam ? ` data-fam="${fam}"` : ""}><main><div id="tool" data-locale="${locale}"></div></main></body></html>`;

// Each locale gets its own kit instance (the query is part of a module's
// identity), on a page with the dictionary of its language (the built one
// unless the test gives its own).
async function kitFor(locale, options = {}) {
  const { fam = "image" } = options;
  installPage({ html: page(locale, fam) });
  globalThis.ORVANE_I18N_MODULE = "dictionary" in options ? options.dictionary : builtDictionary(locale);
  return import(`/tools/_ui?v=test-${locale}-${fam}`);
}

const file = (name, type) => new File(["x"], name, { type });

test("humanSize: bytes, kibibytes with one decimal, mebibytes with two, units of the page's language", async () => {
  const fr = await kitFor("fr");
  const cases = [
    [0, "0 o"],
    [1023, "1023 o"],
    [1024, "1.0 Ko"],
    [1536, "1.5 Ko"],
    [1048575, "1024.0 Ko"],
    [1048576, "1.00 Mo"],
    [5 * 1048576 + 1048576 / 4, "5.25 Mo"],
    [-5, "0 o"],
    [Number.NaN, "0 o"],
  ];
  for (const [bytes, shown] of cases) assert.equal(fr.humanSize(bytes), shown, String(bytes));
  const en = await kitFor("en");
  assert.equal(en.humanSize(1536), "1.5 KB");
  const de = await kitFor("de");
  assert.equal(de.humanSize(1048576), "1.00 MB", "the decimal separator stays a full stop");
});

test("accepted-type test follows a file input's accept list", async () => {
  const { acceptsFile } = await kitFor("fr");
  const pdf = file("Rapport.PDF", "application/pdf");
  const png = file("photo.png", "image/png");
  const bare = file("notes", "");
  const cases = [
    [undefined, pdf, true],
    ["", pdf, true],
    ["*/*", pdf, true],
    [".pdf", pdf, true], // extension compared in lower case
    [" .PDF ", pdf, true],
    [".pdf", png, false],
    ["image/*", png, true],
    ["image/*", pdf, false],
    ["application/pdf", pdf, true],
    ["application/pdf", png, false],
    ["image/png, .pdf", pdf, true],
    ["image/jpeg,,", png, true], // an empty token accepts
    ["image/jpeg, */*", bare, true],
    ["image/*", bare, false],
    [".txt", bare, false],
  ];
  for (const [accept, f, expected] of cases) assert.equal(acceptsFile(accept, f), expected, `${accept} / ${f.name}`);
});

test("t: the page's language from its dictionary, else French, else the key; each language has the 76 keys", async () => {
  const de = await kitFor("de");
  assert.equal(de.t("copy"), "Kopieren");
  assert.equal(de.t("noSuchKey"), "noSuchKey");
  assert.equal(de.t("constructor"), "constructor", "no inherited property passes for a label");
  const unknown = await kitFor("it");
  assert.equal(unknown.t("chooseFile"), "Choisissez un fichier", "a locale without a table gets French");
  assert.equal(unknown.humanSize(10), "10 o");
  const en = await kitFor("en");
  assert.deepEqual([en.t("chooseFile"), en.t("noFile"), en.t("filesSelected")], ["Choose a file", "No file selected", "files selected"]);
  assert.equal(en.LOCALE, "en");

  const frenchKeys = Object.keys(de.labelTable("fr"));
  assert.equal(frenchKeys.length, 76);
  for (const locale of ["en", "es", "ar", "pt", "de"]) {
    const kit = await kitFor(locale);
    const translated = globalThis.ORVANE_I18N_MODULE._ui;
    const table = kit.labelTable(locale);
    assert.deepEqual(Object.keys(table).sort(), [...frenchKeys].sort(), locale);
    for (const key of frenchKeys) {
      assert.ok(typeof translated[key] === "string" && translated[key].trim() !== "", `${locale}.${key} in the dictionary`);
      assert.equal(table[key], translated[key], `${locale}.${key}`);
    }
  }
  assert.equal(de.labelTable("en"), null, "a page holds its own language's labels only");
  const withoutKit = await kitFor("de", { dictionary: { mine: {} } });
  assert.equal(withoutKit.t("copy"), "Copier", "a dictionary without the kit's entry: French");

  installPage({ html: "<!doctype html><html><body></body></html>" });
  const noHost = await import("/tools/_ui?v=test-no-host");
  assert.equal(noHost.LOCALE, "fr", "no tool host: French");
});

test("tr: dictionary over the French table, sub-table per locale, French fallbacks, property form, counted nouns", async () => {
  const french = { titre: "Titre", vide: "Vide", seul: "Seul", pageOne: "page", pageMany: "pages", name: "Nom" };
  const { tr, counted } = await kitFor("de", {
    dictionary: {
      mine: { titre: "Titel", vide: "", pageOne: "Seite", pageMany: "Seiten", extra: ["a", "b"], name: "Name" },
      split: { de: { titre: "Titel (de)" }, en: { titre: "Title" } },
    },
  });
  const T = tr("mine", french);
  assert.equal(T("titre"), "Titel");
  assert.equal(T.titre, "Titel", "property form");
  assert.equal(T("vide"), "Vide", "an empty translation falls back to French, never to a blank");
  assert.equal(T("seul"), "Seul", "a key missing from the dictionary shows French");
  assert.equal(T("absent"), "absent", "a key absent from both shows the key");
  assert.deepEqual(T("extra"), ["a", "b"], "structured values pass through");
  assert.equal(T.name, "Name", "a key named like a function property is still reachable");
  assert.deepEqual([0, 1, 2].map((n) => counted(T, "page", n)), ["Seiten", "Seite", "Seiten"]);

  assert.equal(tr("split", french)("titre"), "Titel (de)", "the sub-table of the page's locale");
  assert.equal(tr("nobody", french)("titre"), "Titre", "a module without an entry shows its French");

  const fr = await kitFor("fr", { dictionary: { mine: { titre: "Intitulé" } } });
  assert.equal(fr.tr("mine", french)("titre"), "Intitulé", "a French override replaces the built-in wording");
  const none = await kitFor("es", { dictionary: undefined });
  assert.equal(none.tr("mine", french).titre, "Titre", "no dictionary at all");
});

test("el builds elements; untrusted text stays text; styles go through the style object", async () => {
  const { el, field, stats } = await kitFor("fr");
  let clicked = 0;
  const node = el(
    "button",
    { text: "<b>x</b>", disabled: false, hidden: true, "data-n": 3, on: { click: () => clicked++ }, style: { marginTop: "4px", "--x": "1" } },
    [null, "suite"],
  );
  assert.equal(node.querySelector("b"), null);
  assert.equal(node.textContent, "<b>x</b>suite");
  assert.equal(node.hasAttribute("disabled"), false);
  assert.equal(node.getAttribute("hidden"), "");
  assert.equal(node.getAttribute("data-n"), "3");
  assert.equal(node.style.marginTop, "4px");
  assert.equal(node.style.getPropertyValue("--x"), "1");
  node.click();
  assert.equal(clicked, 1);
  const a = field("A", el("input"));
  const b = field("B", el("input"), "aide");
  const [idA, idB] = [a, b].map((f) => f.querySelector("input").id);
  assert.equal(Number(idB.slice(1)), Number(idA.slice(1)) + 1);
  assert.equal(b.querySelector("label").getAttribute("for"), idB);
  assert.equal(b.querySelector(".hint").textContent, "aide");
  const s = stats([[12, "mots"], ["—", "temps"]]);
  assert.deepEqual([...s.querySelectorAll(".v")].map((v) => v.textContent), ["12", "—"]);
});

test("el and replace skip null, undefined and false, and show everything else, 0 included", async () => {
  const { el, replace } = await kitFor("fr");
  const children = () => [null, undefined, false, 0, "0", "", "texte", el("b", null, "gras"), 12.5, Number.NaN];
  const shown = ["0", "0", "", "texte", "gras", "12.5", "NaN"];
  const texts = (node) => [...node.childNodes].map((child) => child.textContent);
  assert.deepEqual(texts(el("div", null, children())), shown);
  assert.deepEqual(texts(el("div", null, 0)), ["0"], "a single child of 0");

  const host = el("div", null, [el("p", null, "ancien")]);
  assert.equal(replace(host, ...children()), host);
  assert.deepEqual(texts(host), shown, "the old children are gone");
  replace(host, [el("i", null, "a"), null], el("i", null, "b"));
  assert.deepEqual(texts(host), ["a", "b"], "lists are spread");
  replace(host, null, false);
  assert.equal(host.childNodes.length, 0);
});

test("file picker: status, family history (newest first, eight at most), restoring by accepted type", async () => {
  const kit = await kitFor("fr", { fam: "pdf" });
  const host = kit.root();
  const received = [];
  const picker = kit.filePicker(".pdf", (files) => received.push(files.map((f) => f.name)), true);
  host.append(picker);
  const input = picker.querySelector("input[type=file]");
  assert.equal(input.hidden, true);
  assert.equal(input.getAttribute("tabindex"), "-1");
  assert.equal(picker.querySelector("button.ghost").textContent, "Choisissez un fichier");
  const status = picker.querySelector("[aria-live=polite]");
  assert.equal(status.textContent, "Aucun fichier sélectionné");

  const choose = (files) => {
    Object.defineProperty(input, "files", { value: files, configurable: true });
    input.dispatchEvent(new Event("change"));
  };
  choose([file("a.pdf", "application/pdf")]);
  assert.equal(status.textContent, "a.pdf");
  // A drop: the engine must not open the file, and dropped files are not filtered.
  const drop = new Event("drop", { cancelable: true, bubbles: true });
  Object.defineProperty(drop, "dataTransfer", { value: { files: [file("b.pdf", "application/pdf"), file("c.png", "image/png")] } });
  picker.dispatchEvent(new Event("dragenter", { cancelable: true }));
  assert.ok(picker.classList.contains("over"));
  picker.dispatchEvent(drop);
  assert.ok(drop.defaultPrevented);
  assert.ok(!picker.classList.contains("over"));
  assert.equal(status.textContent, "2 fichiers sélectionnés");
  assert.deepEqual(received, [["a.pdf"], ["b.pdf", "c.png"]]);

  const history = globalThis.ORVANE_WORKBENCH_FILES.get("pdf");
  assert.deepEqual(history.map((s) => s.map((f) => f.name)), [["b.pdf", "c.png"], ["a.pdf"]]);
  for (let i = 0; i < 10; i++) choose([file(`n${i}.pdf`, "application/pdf")]);
  assert.deepEqual(
    globalThis.ORVANE_WORKBENCH_FILES.get("pdf").map((s) => s[0].name),
    ["n9.pdf", "n8.pdf", "n7.pdf", "n6.pdf", "n5.pdf", "n4.pdf", "n3.pdf", "n2.pdf"],
  );

  // Restoring: a picker built later gets the newest selection holding an accepted file,
  // once its creator has finished (not during the call).
  choose([file("photo.png", "image/png"), file("scan.jpg", "image/jpeg")]);
  const restored = [];
  kit.filePicker(".pdf", (files) => restored.push(files.map((f) => f.name)), false);
  assert.deepEqual(restored, [], "not during the creator's own code");
  await settle();
  assert.deepEqual(restored, [["n9.pdf"]], "a PDF picker skips the image selection");
  const images = [];
  const imagePicker = kit.filePicker("image/*", (files) => images.push(files.map((f) => f.name)), true);
  const single = [];
  kit.filePicker("image/jpeg", (files) => single.push(files.map((f) => f.name)), false);
  await settle();
  assert.deepEqual(images, [["photo.png", "scan.jpg"]], "a multiple picker gets every accepted file");
  assert.deepEqual(single, [["scan.jpg"]], "a single picker gets the first accepted file");
  assert.equal(imagePicker.querySelector("[aria-live]").textContent, "2 fichiers sélectionnés");
  const none = [];
  kit.filePicker(".docx", (files) => none.push(files), false);
  await settle();
  assert.deepEqual(none, [], "no selection holds an accepted file: nothing restored");
});

test("file history without a family uses the key \"global\"", async () => {
  installPage({ html: '<!doctype html><html><body><div id="tool" data-locale="fr"></div></body></html>' });
  globalThis.ORVANE_WORKBENCH_FILES = undefined;
  const kit = await import("/tools/_ui?v=test-global");
  const picker = kit.filePicker("", () => {}, false);
  const drop = new Event("drop", { cancelable: true });
  Object.defineProperty(drop, "dataTransfer", { value: { files: [file("x.txt", "text/plain")] } });
  picker.dispatchEvent(drop);
  assert.deepEqual([...globalThis.ORVANE_WORKBENCH_FILES.keys()], ["global"]);
});

test("safety net: one error paragraph, the latest failure; no message or a language error gives the generic text", async () => {
  const kit = await kitFor("fr", { fam: "net" });
  globalThis.ORVANE_UI_PAGE.netHost = null; // a new page
  const host = kit.root();
  host.append(kit.el("p", { text: "outil" }));
  const shown = () => [...host.querySelectorAll('p.err[data-filet="1"]')].map((p) => p.textContent);
  const rejection = (reason) => {
    const event = new Event("unhandledrejection");
    event.reason = reason;
    globalThis.dispatchEvent(event);
  };
  const silence = console.error;
  console.error = () => {};
  try {
    globalThis.dispatchEvent(new ErrorEvent("error", { error: new Error("Fichier illisible."), message: "Fichier illisible." }));
    assert.deepEqual(shown(), ["Fichier illisible."]);
    rejection(new Error("Mot de passe incorrect."));
    assert.deepEqual(shown(), ["Mot de passe incorrect."], "two failures leave one paragraph, the latest");
    rejection(undefined);
    assert.deepEqual(shown(), ["Le traitement a échoué. Vos données n'ont pas quitté cet appareil."]);
    rejection(new TypeError("Cannot read properties of null (reading 'x')"));
    assert.deepEqual(shown(), ["Le traitement a échoué. Vos données n'ont pas quitté cet appareil."]);
    assert.equal(host.firstChild.textContent, "outil", "the tool's own interface stays");
    kit.root();
    rejection(new Error("Encore."));
    assert.equal(host.querySelectorAll("[data-filet]").length, 1, "a second root() installs no second net");
  } finally {
    console.error = silence;
  }
});

test("copy: clipboard refused falls back to the copy command; the button says so for 1.4 s", async (t) => {
  const kit = await kitFor("es");
  const commands = [];
  Object.defineProperty(navigator, "clipboard", {
    value: { writeText: () => Promise.reject(new Error("denied")) },
    configurable: true,
  });
  document.execCommand = (command) => {
    commands.push([command, document.activeElement?.value ?? document.querySelector("textarea")?.value]);
    return true;
  };
  t.mock.timers.enable({ apis: ["setTimeout"] });
  const b = kit.button("Copiar el resultado", null, true);
  await kit.copy("hola", b);
  assert.deepEqual(commands.map(([c]) => c), ["copy"]);
  assert.equal(document.querySelectorAll("textarea").length, 0, "the helper area is removed");
  assert.equal(b.textContent, "Copiado");
  await kit.copy("otra vez", b);
  t.mock.timers.tick(1399);
  assert.equal(b.textContent, "Copiado");
  t.mock.timers.tick(1);
  assert.equal(b.textContent, "Copiar el resultado", "the original label returns, even after two quick copies");
});

test("canvasToBlob: PNG when the type fails, the size message when nothing can be produced", async () => {
  const kit = await kitFor("fr");
  const png = new Blob(["png"], { type: "image/png" });
  const asked = [];
  const canvas = (works) => ({
    width: 8000,
    height: 6000,
    toBlob(callback, type) {
      asked.push(type);
      callback(works(type) ? png : null);
    },
  });
  assert.equal(await kit.canvasToBlob(canvas((type) => type === "image/png"), "image/jpeg", 0.8), png);
  assert.deepEqual(asked, ["image/jpeg", "image/png"]);
  await assert.rejects(
    kit.canvasToBlob(canvas(() => false), "image/jpeg", 0.8),
    { message: "Votre navigateur n'a pas pu produire l'image : 8000 × 6000 pixels, soit 48,0 millions de pixels. Réduisez les dimensions avant d'exporter." },
  );
});
