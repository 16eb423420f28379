// hash: the SHA digest of a text or of a file. The text engine digests (the
// common core's SHA-256, SHA-1/384/512 beside it), a file piece by piece so
// that its size never has to fit in memory.
import { button, el, err, field, filePicker, fill, replace, root, row, t, tr } from "/tools/_ui?v=1";
import { hashBlob, hashBytes, textEngine } from "/tools/_privacy?v=1";

export const FR = /* libellés */ {
  "sha1": "SHA-1 (obsolète en sécurité)",
  "hashText": "Calculer l'empreinte du texte",
  "orFile": "Ou l'empreinte d'un fichier",
  "progress": "Calcul en cours… {percent} %",
  "fileDigest": "{name} : {algorithm}",
  "unreadable": "Impossible de lire ce fichier."
};

export const ALGORITHMS = ["SHA-256", "SHA-1", "SHA-384", "SHA-512"];

export function textDigest(engine, text, algorithm) {
  return hashBytes(engine, new TextEncoder().encode(text), algorithm);
}

function buildPage(host, engine) {
  const T = tr("hash", FR);
  const algorithm = el("select", null, ALGORITHMS.map((name) => el("option", { value: name }, name === "SHA-1" ? T("sha1") : name)));
  const input = el("textarea", { rows: "5", spellcheck: "false" });
  const result = el("div", { class: "hash-result", "aria-live": "polite" });
  let job = 0;

  const digestBlock = (digest) => el("div", { class: "out", dir: "ltr" }, digest);
  const showText = () => replace(result, digestBlock(textDigest(engine, input.value, algorithm.value)));
  const picker = filePicker("", async (files) => {
    const file = files[0];
    if (!file) return;
    const mine = ++job;
    const chosen = algorithm.value;
    replace(result, el("p", { class: "note" }, fill(T("progress"), { percent: 0 })));
    try {
      const digest = await hashBlob(engine, file, chosen, (done, total) => {
        if (mine === job) replace(result, el("p", { class: "note" }, fill(T("progress"), { percent: Math.floor((100 * done) / Math.max(1, total)) })));
      });
      if (mine === job) replace(result, el("p", { class: "note" }, fill(T("fileDigest"), { name: file.name, algorithm: chosen })), digestBlock(digest));
    } catch {
      if (mine === job) replace(result, err(T("unreadable")));
    }
  });

  host.append(
    field(t("algorithm"), algorithm),
    field(t("yourText"), input),
    row([button(T("hashText"), showText)], true),
    el("p", { class: "note" }, T("orFile")),
    picker,
    result,
  );
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  buildPage(host, await textEngine());
}
