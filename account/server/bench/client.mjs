// What the account API benchmarks share: the server started on a free
// loopback port, HTTP calls on kept-alive connections, and a signed-up client.
import { spawn } from "node:child_process";
import crypto from "node:crypto";
import http from "node:http";
import path from "node:path";

// "--name value" pairs of the command line; a flag without value is "".
export const parseArgs = (argv) =>
  Object.fromEntries(argv.reduce((pairs, a, i, all) => (a.startsWith("--") ? [...pairs, [a.slice(2), all[i + 1]?.startsWith("--") ? "" : all[i + 1]]] : pairs), []));

export const b64u = (b) => Buffer.from(b).toString("base64url");
export const envelope = (version) => ({ version, algorithm: "A256GCM", keyId: "key_AAAAAAAAAAAAAAAA", nonce: b64u(crypto.randomBytes(12)), ciphertext: b64u(crypto.randomBytes(2000)) });
export const encryptedFile = (size) => Buffer.concat([Buffer.from("ORVNF001"), crypto.randomBytes(size - 8)]);

// The program (default build/bin/orvane-server) with the fixture site and `args`; resolves once it listens.
export async function startServer(program, args) {
  const site = path.resolve("account/server/tests/fixture-site");
  const child = spawn(path.resolve(program ?? "build/bin/orvane-server"), ["--root", site, "--port", "0", ...args], { stdio: ["ignore", "pipe", "ignore"] });
  const port = await new Promise((resolve, reject) => {
    let out = "";
    child.stdout.setEncoding("utf8").on("data", (d) => {
      out += d;
      const m = out.match(/:(\d+)\/$/m);
      if (m) resolve(Number(m[1]));
    });
    child.once("exit", () => reject(new Error("server exited")));
  });
  return { child, port };
}

// call(method, path, { token, body (JSON), raw (bytes), headers, sink (each piece of the answer),
// from (the local address to call from, as callers on several addresses) }) → { status, json, length };
// the answer is kept only when no sink is given.
export function client(port, maxSockets) {
  const agent = new http.Agent({ keepAlive: true, maxSockets });
  const call = (method, p, { token, body, raw, headers = {}, sink, from } = {}) =>
    new Promise((resolve, reject) => {
      const h = { ...headers };
      if (token) h.authorization = `Bearer ${token}`;
      const payload = body !== undefined ? Buffer.from(JSON.stringify(body)) : raw;
      if (body !== undefined) h["content-type"] = "application/json";
      if (payload) h["content-length"] = payload.length;
      const req = http.request({ host: "127.0.0.1", port, path: p, method, headers: h, agent, localAddress: from }, (res) => {
        const chunks = [];
        let length = 0;
        res.on("data", (c) => ((length += c.length), sink ? sink(c) : chunks.push(c)));
        res.on("end", () => {
          let json = null;
          try { json = JSON.parse(Buffer.concat(chunks)); } catch {}
          resolve({ status: res.statusCode, json, length });
        });
      });
      req.setTimeout(60_000, () => req.destroy(new Error("timeout")));
      req.on("error", reject);
      req.end(payload);
    });
  return { call, close: () => agent.destroy() };
}

// A new device: its identifier, private key and the body of its registration.
export function newDevice() {
  const { publicKey, privateKey } = crypto.generateKeyPairSync("ed25519");
  const recovery = crypto.generateKeyPairSync("ed25519").publicKey;
  const deviceId = `dev_${b64u(crypto.randomBytes(12))}`;
  const jwk = (k) => ({ kty: "OKP", crv: "Ed25519", x: k.export({ format: "jwk" }).x });
  return { deviceId, privateKey, registration: { publicKeyJwk: jwk(publicKey), recoveryPublicKeyJwk: jwk(recovery), deviceId, displayName: "" } };
}

// Signs a challenge value with the device key.
export const sign = (privateKey, value) => b64u(crypto.sign(null, Buffer.from(value), privateKey));
