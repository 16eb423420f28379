// A small web server for page tests: site addresses are served from the
// sources and builds (addresses.mjs), extra prefixes from test fixtures, every
// response with the given headers (the security policy above all).
import { readFile } from "node:fs/promises";
import { createServer } from "node:http";
import { extname, join } from "node:path";

import { fileForAddress } from "./addresses.mjs";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".json": "application/json",
  ".css": "text/css; charset=utf-8",
};

/** The policy of the web deployment's pages and workers. */
export const SITE_POLICY =
  "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self'; connect-src 'self'; " +
  "object-src 'none'; base-uri 'none'; frame-ancestors 'none'";

/**
 * Starts the server on a free loopback port.
 * fixtures: { "/prefix/": directory } served before the site addresses.
 */
export async function startWebServer({ fixtures = {}, headers = {} } = {}) {
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    let file = null;
    for (const [prefix, directory] of Object.entries(fixtures)) {
      if (path.startsWith(prefix) && !path.split("/").includes("..")) file = join(directory, path.slice(prefix.length));
    }
    file ??= fileForAddress(path);
    let body;
    try {
      body = file === null ? null : await readFile(file);
    } catch {
      body = null;
    }
    if (body === null) {
      response.writeHead(404, { "Content-Type": "text/plain" });
      response.end("not found");
      return;
    }
    // Site scripts (/tools/x) have no extension: they are modules.
    const type = TYPES[extname(file)] ?? (path.startsWith("/tools/") ? TYPES[".js"] : "application/octet-stream");
    response.writeHead(200, { "Content-Type": type, "X-Content-Type-Options": "nosniff", ...headers });
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    origin: `http://127.0.0.1:${port}`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
