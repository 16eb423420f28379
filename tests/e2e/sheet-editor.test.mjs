// The spreadsheet editor in the real shell, in French, English and Arabic:
// the demonstration table recalculated as a cell is typed, a LibreOffice-made
// workbook and a Windows-1252 CSV opened, edited, saved through the shell's
// download and opened again. One shell for the whole file.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { answerSaveDialog, click, key, openShell, type, waitForFile } from "./desktop.mjs";
import { DESKTOP_SHELL, privateUser } from "./webdriver.mjs";

const APP = "orvane://app";
const NB = "\u202f";

let user;
let shell;
let session;
let workbook; // bytes of the LibreOffice-made workbook
let csv1252; // bytes of the Windows-1252 export

// A workbook written by openpyxl, then saved again by LibreOffice: two sheets,
// amounts in euros, dates, a code with a leading zero and formulas.
function libreOfficeWorkbook(dir) {
  writeFileSync(
    join(dir, "make.py"),
    `import datetime, openpyxl
wb = openpyxl.Workbook(); ws = wb.active; ws.title = "Ventes"
ws.append(["Produit", "Prix", "Livraison", "Code", "Double"])
for name, price, day, code in [("Pomme", 2.5, 3, "0123"), ("Poire", 4, 10, "0456"), ("Kiwi", 1.25, 20, "0789")]:
    ws.append([name, price, datetime.date(2026, 7, day), code, None])
for r in range(2, 5):
    ws.cell(r, 2).number_format = '#,##0.00\\\\ "€"'
    ws.cell(r, 3).number_format = "dd/mm/yyyy"
    ws.cell(r, 5).value = "=B%d*2" % r
ws["A5"] = "Total"; ws["B5"] = "=SUM(B2:B4)"
wb.create_sheet("Autre")["A1"] = "ignorée"
wb.save("source.xlsx")
`,
  );
  execFileSync("/usr/bin/python3", ["make.py"], { cwd: dir });
  execFileSync("soffice", [`-env:UserInstallation=file://${dir}/profile`, "--headless", "--convert-to", "xlsx", "--outdir", join(dir, "lo"), "source.xlsx"], { cwd: dir, stdio: "pipe" });
  return readFileSync(join(dir, "lo", "source.xlsx"));
}

before(async () => {
  user = privateUser();
  // The save dialog opens in the user's download folder.
  writeFileSync(join(user.config, "user-dirs.dirs"), `XDG_DOWNLOAD_DIR="${user.downloads}"\n`);
  workbook = libreOfficeWorkbook(user.work);
  csv1252 = Buffer.from("Produit;Prix\r\nCaf\xe9;2,50\r\nTh\xe9 vert;3\r\nTotal;=SOMME(B2:B3)\r\n", "latin1");
  shell = await openShell(user, [], DESKTOP_SHELL);
  session = shell.session;
});
after(async () => {
  await shell?.close();
  if (user) rmSync(user.root, { recursive: true, force: true });
});

async function openPage(path) {
  await session.navigate(APP + path);
  await session.waitFor("return document.readyState === 'complete' && document.querySelector('#tool .sheet-grid tbody input') !== null");
}

/** The text a cell shows (its field's value), by its accessible name. */
const shown = (label) => session.execute(`return document.querySelector('#tool input[aria-label="' + arguments[0] + '"]')?.value ?? null`, [label]);
/** Waits until a cell shows `text`. */
async function showsSoon(label, text) {
  try {
    await session.waitFor(`return document.querySelector('#tool input[aria-label="' + arguments[0] + '"]')?.value === arguments[1]`, { args: [label, text], timeout: 5000 });
  } catch {
    assert.equal(await shown(label), text, label);
  }
}
const info = () => session.execute("return document.querySelector('#tool .sheet-info').textContent");

/** Types into a cell with real key presses and commits it with Enter. */
async function typeInto(label, text) {
  await click(session, `#tool input[aria-label="${label}"]`);
  await key("ctrl+a");
  type(text);
  await key("Return");
}

/** Puts a file into the page's picker, as a choice would. */
const pick = (name, bytes, mime) =>
  session.execute(`const bytes = Uint8Array.from(atob(arguments[1]), (c) => c.charCodeAt(0));
    const input = document.querySelector('#tool .drop-zone input[type=file]');
    const picked = new DataTransfer();
    picked.items.add(new File([bytes], arguments[0], { type: arguments[2] }));
    input.files = picked.files;
    input.dispatchEvent(new Event("change"));`, [name, Buffer.from(bytes).toString("base64"), mime]);

/** Clicks a button of the tool by its text and saves the download; returns its bytes. */
async function save(buttonText, name) {
  const index = await session.execute(`return [...document.querySelectorAll('#tool button')].findIndex((b) => b.textContent === arguments[0])`, [buttonText]);
  assert.ok(index >= 0, buttonText);
  await click(session, "#tool button", index);
  await answerSaveDialog();
  const path = join(user.downloads, name);
  await waitForFile(path);
  await sleep(400);
  const bytes = readFileSync(path);
  rmSync(path);
  return bytes;
}

test("French: the demonstration table recalculates its dependents as a cell is typed", async () => {
  await openPage("/tableur-en-ligne");
  assert.equal(await shown("Cellule D7"), `12${NB}312,00${NB}€`);
  assert.match(await session.execute("return document.querySelector('#tool .sheet-limits').textContent"), /^Ce que cet outil fait, et ne fait pas\./);
  await typeInto("Cellule B2", "13");
  await showsSoon("Cellule D7", `12${NB}888,00${NB}€`);
  assert.equal(await shown("Cellule D2"), `6${NB}240,00${NB}€`);
  // Enter moved the selection to the cell below; the formula bar shows its text.
  assert.equal(await session.execute("return document.querySelector('#tool .sheet-ref').textContent"), "B3");
  assert.equal(await session.execute("return document.querySelector('#tool .sheet-formula').value"), "1");
  await click(session, '#tool input[aria-label="Cellule D5"]');
  assert.equal(await shown("Cellule D5"), "=SOMME(D2:D4)", "a focused cell shows its formula as typed");
  await key("Escape");
});

test("French: a LibreOffice workbook opened, edited, saved and opened again", async () => {
  await openPage("/tableur-en-ligne");
  await pick("ventes.xlsx", workbook, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  await session.waitFor(`return document.querySelector('#tool input[aria-label="Cellule A2"]').value === "Pomme"`);
  assert.match(await info(), /Ce classeur contient 2 feuilles ; seule la première \(« Ventes »\) est ouverte ici\./);
  assert.equal(await shown("Cellule B2"), `2,50${NB}€`);
  assert.equal(await shown("Cellule C2"), "03/07/2026", "a date stays a date");
  assert.equal(await shown("Cellule D2"), "0123");
  assert.equal(await shown("Cellule B5"), `7,75${NB}€`);
  await typeInto("Cellule B3", "10");
  await showsSoon("Cellule B5", `13,75${NB}€`);
  assert.equal(await shown("Cellule E3"), "20");
  await typeInto("Cellule F2", "=C2+30");
  await showsSoon("Cellule F2", `46${NB}236`); // a date plus days is a number (the column is automatic)

  const saved = await save("Enregistrer en .xlsx", "ventes.xlsx");
  const check = execFileSync("/usr/bin/python3", ["-c", `import io, sys, openpyxl
ws = openpyxl.load_workbook(io.BytesIO(sys.stdin.buffer.read())).active
print(ws.title, ws["B5"].value, ws["E3"].value, ws["C2"].is_date, ws["D2"].value, ws["F2"].value)`], { input: saved, encoding: "utf8" });
  assert.equal(check.trim(), "Ventes =SUM(B2:B4) =B3*2 True 0123 =C2+30");

  await pick("ventes.xlsx", saved, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  await showsSoon("Cellule B5", `13,75${NB}€`);
  assert.equal(await shown("Cellule C3"), "10/07/2026");
  assert.doesNotMatch(await info(), /feuilles/, "one sheet now");
});

test("French: a Windows-1252 CSV opened, edited and saved as CSV", async () => {
  await openPage("/tableur-en-ligne");
  await pick("export.csv", csv1252, "text/csv");
  await session.waitFor(`return document.querySelector('#tool input[aria-label="Cellule A2"]').value === "Café"`);
  assert.equal(await shown("Cellule A3"), "Thé vert");
  assert.equal(await shown("Cellule B4"), "5,5");
  await typeInto("Cellule B2", "4,5");
  await showsSoon("Cellule B4", "7,5");
  const saved = await save("Enregistrer en .csv", "export.csv");
  assert.deepEqual([...saved.subarray(0, 3)], [0xef, 0xbb, 0xbf], "the byte-order mark continental spreadsheets expect");
  assert.equal(saved.subarray(3).toString("utf8"), "Produit;Prix\r\nCafé;4,5\r\nThé vert;3\r\nTotal;7,5");
  await pick("export.csv", saved, "text/csv");
  await showsSoon("Cellule B2", "4,5");
  assert.equal(await shown("Cellule A3"), "Thé vert");
});

test("English: numbers typed as an English page writes them, words of the page", async () => {
  await openPage("/en/online-spreadsheet");
  assert.equal(await shown("Cell D5"), `10${NB}260,00${NB}€`);
  await typeInto("Cell A10", "1,200");
  await typeInto("Cell B10", "=A10*2");
  await showsSoon("Cell B10", `2${NB}400`);
  await typeInto("Cell C10", "=A10>1000");
  await showsSoon("Cell C10", "TRUE");
  await click(session, '#tool input[aria-label="Cell D6"]');
  assert.equal(await shown("Cell D6"), "=D5*0.2");
  await key("Escape");
});

test("Arabic: the grid right to left, a CSV opened, the page's own messages", async () => {
  await openPage("/ar/muharrir-jadawil-al-bayanat");
  assert.equal(await session.execute("return document.documentElement.dir"), "rtl");
  await pick("export.csv", csv1252, "text/csv");
  await session.waitFor(`return document.querySelector('#tool input[aria-label="الخلية A2"]').value === "Café"`);
  assert.equal(await shown("الخلية B4"), "5,5");
  // The row numbers stay on the inline-start side: on the right in Arabic.
  const sides = await session.execute(`const head = document.querySelector('#tool tbody th'); const cell = document.querySelector('#tool input[aria-label="الخلية A2"]');
    return [head.getBoundingClientRect().left, cell.getBoundingClientRect().left];`);
  assert.ok(sides[0] > sides[1], "row headers on the right of column A");
  // An empty sheet cannot be saved: the engine's message in Arabic.
  const clear = await session.execute(`return [...document.querySelectorAll('#tool button')].findIndex((b) => b.textContent === "مسح الكل")`);
  await click(session, "#tool button", clear);
  const saveXlsx = await session.execute(`return [...document.querySelectorAll('#tool button')].findIndex((b) => b.textContent === "حفظ بصيغة ‎.xlsx‎")`);
  await click(session, "#tool button", saveXlsx);
  await session.waitFor(`return document.querySelector('#tool .sheet-saved').textContent.includes("الورقة فارغة")`);
});
