// The published service worker (build/site/sw) run in a small service-worker
// scope over the built site: its cache name and installation list from the
// build, installation, activation and the handling of requests, online and
// offline.
import assert from "node:assert/strict";
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { describe, test } from "node:test";
import vm from "node:vm";

const BUILD = process.env.ORVANE_BUILD_DIR ?? "build";
const SOURCE = readFileSync(join(BUILD, "site/sw"), "utf8");
const VERSION = JSON.parse(readFileSync(join(BUILD, "site-version.json"), "utf8"));
const ORIGINE = "https://orvane.test";
const SITE = join(BUILD, "site");

// The built site as a static host answers it: "/x" is x/index.html, a query is ignored.
function siteConstruit(chemin) {
  const relatif = decodeURIComponent(new URL(chemin, ORIGINE).pathname).slice(1);
  for (const fichier of [join(SITE, relatif), join(SITE, relatif, "index.html")]) {
    if (existsSync(fichier) && statSync(fichier).isFile()) return readFileSync(fichier);
  }
  return undefined;
}
const texteDe = (chemin) => siteConstruit(chemin).toString("utf8");

// The Cache API over a map of absolute addresses (queries included).
class Cache {
  constructor(reseau) {
    this.entrees = new Map();
    this.reseau = reseau;
  }
  cle(requete) {
    return new URL(typeof requete === "string" ? requete : requete.url, ORIGINE).href;
  }
  async match(requete) {
    return this.entrees.get(this.cle(requete))?.clone();
  }
  async put(requete, reponse) {
    this.entrees.set(this.cle(requete), reponse);
  }
  async add(requete) {
    const reponse = await this.reseau(new Request(this.cle(requete)));
    if (!reponse.ok) throw new TypeError("bad status");
    await this.put(requete, reponse);
  }
}

// A scope with its caches and a network answering from `site` (address → body, or
// undefined when absent), or failing when offline.
function portee(site = () => undefined) {
  const ecouteurs = {};
  const demandes = [];
  const etat = { enLigne: true, attente: false, reclame: false };
  const reseau = async (requete) => {
    demandes.push(requete.url);
    if (!etat.enLigne) throw new TypeError("Failed to fetch");
    const chemin = new URL(requete.url).pathname + new URL(requete.url).search;
    const corps = site(chemin);
    return corps === undefined ? new Response("absent", { status: 404 }) : new Response(corps, { status: 200 });
  };
  const stock = new Map();
  const caches = {
    async open(nom) {
      if (!stock.has(nom)) stock.set(nom, new Cache(reseau));
      return stock.get(nom);
    },
    async keys() {
      return [...stock.keys()];
    },
    async delete(nom) {
      return stock.delete(nom);
    },
  };
  const self = {
    location: new URL(ORIGINE + "/sw"),
    addEventListener: (type, f) => (ecouteurs[type] = f),
    skipWaiting: async () => void (etat.attente = true),
    clients: { claim: async () => void (etat.reclame = true) },
  };
  vm.runInNewContext(SOURCE, { self, caches, fetch: reseau, Request, Response, URL, Promise, TypeError });

  // Dispatches an event and waits for everything it asked to wait for.
  async function envoyer(type, proprietes = {}) {
    const attentes = [];
    let reponse = null;
    const event = { ...proprietes, waitUntil: (p) => attentes.push(p), respondWith: (p) => (reponse = p) };
    ecouteurs[type](event);
    const resultat = reponse === null ? null : await reponse.then((r) => r, (e) => e);
    for (let i = 0; i < attentes.length; i++) await attentes[i]; // the list may grow while waiting
    return resultat;
  }
  const requete = (chemin, init) => envoyer("fetch", { request: new Request(new URL(chemin, ORIGINE), init) });
  return { envoyer, requete, stock, demandes, etat };
}

// What the offline set must hold, read from the built pages and scripts: the
// addresses they request, under the version they request them with.
const v = `?v=${VERSION.assetVersion}`;
const requise = (chemin, adresse) => {
  assert.ok(texteDe(chemin).includes(`"${adresse}`), `${chemin} requests ${adresse}`);
  return adresse;
};
const ATTENDUES = [
  "/", "/tous-les-outils", "/compte",
  /<link rel="manifest" href="([^"]+)"/.exec(texteDe("/"))[1],
  ...readdirSync(join(SITE, "icons")).filter((f) => f.endsWith(".png")).map((f) => "/icons/" + f),
  /<script type="module" src="(\/tools\/_amorce[^"]*)"/.exec(texteDe("/"))[1],
  requise("/compte", "/tools/account" + v),
  requise("/tools/account", "/tools/_account" + v),
  requise("/tools/_amorce", "/tools/_palette"),
  requise("/tools/_palette", "/tools/_recherche"),
  ...readdirSync(join(SITE, "recherche")).map((langue) => `/recherche/${langue}`),
].map((a) => (a.startsWith("/tools/") || a.startsWith("/recherche/")) && !a.includes("?v=") ? a + v : a);

const gardeesDe = (stock) => [...stock.get(VERSION.offlineCache).entrees.keys()].map((a) => a.slice(ORIGINE.length)).sort();

describe("installation and activation", () => {
  test("pre-caches what the built pages request, all of it in the built site, under the build's cache name", async () => {
    const { envoyer, stock, demandes, etat } = portee(siteConstruit);
    await envoyer("install");
    assert.deepEqual([...stock.keys()], [VERSION.offlineCache]);
    assert.deepEqual(gardeesDe(stock), [...ATTENDUES].sort());
    assert.equal(demandes.length, ATTENDUES.length, "every address asked for was in the built site");
    assert.equal(etat.attente, true);
  });

  test("an entry missing from the network leaves only that entry out of the offline set", async () => {
    const { envoyer, stock, etat } = portee((chemin) => (chemin === "/compte" ? undefined : siteConstruit(chemin)));
    await envoyer("install");
    assert.deepEqual(gardeesDe(stock), ATTENDUES.filter((c) => c !== "/compte").sort());
    assert.equal(etat.attente, true, "the missing entry did not stop the installation");
  });

  test("activation deletes every other cache and controls the open pages", async () => {
    const { envoyer, stock, etat } = portee(siteConstruit);
    for (const nom of ["orvane-ancien", "autre", VERSION.offlineCache]) await stock.set(nom, new Cache());
    await envoyer("activate");
    assert.deepEqual([...stock.keys()], [VERSION.offlineCache]);
    assert.equal(etat.reclame, true);
  });
});

describe("requests", () => {
  // The built site with a few more answers.
  const avec = (plus) => (chemin) => (chemin in plus ? plus[chemin] : siteConstruit(chemin));

  test("left to the network: other methods, other origins, and /api/ (never stored)", async () => {
    const { requete, stock, envoyer } = portee(avec({ "/api/session": "{}" }));
    await envoyer("install");
    for (const [adresse, init] of [
      ["/api/session", undefined],
      ["/api/tools/x", undefined],
      ["/tools/vat-calc" + v, { method: "POST", body: "x" }],
      ["https://ailleurs.test/tools/vat-calc", undefined],
    ]) {
      assert.equal(await requete(adresse, init), null, adresse);
    }
    const adresses = [...stock.get(VERSION.offlineCache).entrees.keys()];
    assert.ok(!adresses.some((a) => a.includes("/api/")));
  });

  test("tool modules: the cache first, else the network, keeping a copy that then serves offline", async () => {
    const { requete, envoyer, demandes, etat } = portee(avec({ ["/tools/vat-calc" + v]: "module tva" }));
    await envoyer("install");
    demandes.length = 0;
    assert.equal(await (await requete("/tools/_palette" + v)).text(), texteDe("/tools/_palette"));
    assert.deepEqual(demandes, [], "a pre-cached module does not touch the network");
    assert.equal(await (await requete("/tools/vat-calc" + v)).text(), "module tva");
    assert.equal(demandes.length, 1);
    etat.enLigne = false;
    assert.equal(await (await requete("/tools/vat-calc" + v)).text(), "module tva");
    // A module never loaded cannot open offline.
    assert.ok((await requete("/tools/word-count" + v)) instanceof TypeError);
  });

  test("pages: the network first, keeping a copy; offline, that copy, else the cached home page", async () => {
    const site = { "/calcul-tva": "page tva v1", "/jamais-vue": "page" };
    const { requete, envoyer, etat } = portee(avec(site));
    await envoyer("install");
    assert.equal(await (await requete("/calcul-tva")).text(), "page tva v1");
    site["/calcul-tva"] = "page tva v2";
    assert.equal(await (await requete("/calcul-tva")).text(), "page tva v2", "online, the network wins");
    etat.enLigne = false;
    assert.equal(await (await requete("/calcul-tva")).text(), "page tva v2");
    assert.equal(await (await requete("/jamais-vue")).text(), texteDe("/"));
  });

  test("a failed answer is passed on but never stored", async () => {
    const { requete, envoyer, stock, etat } = portee(siteConstruit);
    await envoyer("install");
    assert.equal((await requete("/tools/absent" + v)).status, 404);
    assert.equal((await requete("/page-absente")).status, 404);
    const adresses = [...stock.get(VERSION.offlineCache).entrees.keys()];
    assert.ok(!adresses.some((a) => a.includes("absent")));
    etat.enLigne = false;
    assert.equal(await (await requete("/page-absente")).text(), texteDe("/"));
  });
});
