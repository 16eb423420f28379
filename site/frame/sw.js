// The service worker of the web deployment, published at /sw: visited pages
// and tool modules stay available without network. It never sends anything
// and never touches account data (/api/). The site build puts the offline
// cache's name below, named after the asset version, so a changed site
// installs a new cache and the activation removes the old one.

const CACHE = "__ORVANE_OFFLINE_CACHE__";

// Pre-cached at installation: the site build fills in the addresses (the
// home page, the list of all tools, the account page and its scripts, the
// manifest, the icons, the page bootstrap, the palette, the search engine and
// its indexes), each checked against the built site.
const COQUILLE = [
  "__ORVANE_PRECACHE__",
];

self.addEventListener("install", (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(CACHE);
      // Each entry on its own: one unavailable entry only leaves the offline set.
      await Promise.allSettled(COQUILLE.map((adresse) => cache.add(adresse)));
      await self.skipWaiting();
    })(),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    (async () => {
      const noms = await caches.keys();
      await Promise.all(noms.filter((nom) => nom !== CACHE).map((nom) => caches.delete(nom)));
      await self.clients.claim();
    })(),
  );
});

// A copy of a successful answer. A redirected answer is stored as a plain one:
// a page navigation refuses a cached answer marked as redirected.
function garder(event, cache, requete, reponse) {
  if (reponse.status !== 200) return;
  const copie = reponse.clone();
  const propre = copie.redirected
    ? new Response(copie.body, { status: copie.status, statusText: copie.statusText, headers: copie.headers })
    : copie;
  event.waitUntil(cache.put(requete, propre).catch(() => {}));
}

async function cacheDabord(event) {
  const cache = await caches.open(CACHE);
  const gardee = await cache.match(event.request);
  if (gardee) return gardee;
  const reponse = await fetch(event.request);
  garder(event, cache, event.request, reponse);
  return reponse;
}

async function reseauDabord(event) {
  const cache = await caches.open(CACHE);
  try {
    const reponse = await fetch(event.request);
    garder(event, cache, event.request, reponse);
    return reponse;
  } catch (erreur) {
    const gardee = (await cache.match(event.request)) ?? (await cache.match("/"));
    if (gardee) return gardee;
    throw erreur;
  }
}

self.addEventListener("fetch", (event) => {
  const requete = event.request;
  if (requete.method !== "GET") return;
  const adresse = new URL(requete.url);
  if (adresse.origin !== self.location.origin) return;
  if (adresse.pathname.startsWith("/api/")) return; // straight to the network, never stored
  event.respondWith(adresse.pathname.startsWith("/tools/") ? cacheDabord(event) : reseauDabord(event));
});
