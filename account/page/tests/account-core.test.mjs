// The account page's core (_account) against the shared vectors of the
// account formats (made by the server's make-vectors.mjs with fixed keys and
// nonces, also checked by the server's C++ codec and an independent node
// checker), the recovery refusals, and the local state written at rest.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { describe, test } from "node:test";

import {
  decryptFile,
  decryptRecord,
  deriveWrappingKey,
  deviceContext,
  encryptFile,
  encryptRecord,
  fromBase64url,
  generateDeviceKeys,
  generateWorkspaceKey,
  importSigningKey,
  importWorkspaceKey,
  makeRecoveryKit,
  newIdentifier,
  openRecoveryKit,
  openStateStore,
  recoveryProofText,
  signText,
  toBase64url,
  unwrapWorkspaceKey,
  withDeviceKeys,
  wrapWorkspaceKey,
  wrappingKeyOf,
} from "/tools/_account?v=35";

const V = JSON.parse(readFileSync(new URL("../../server/tests/account/vectors.json", import.meta.url), "utf8"));
const fromHex = (hex) => Uint8Array.from(hex.match(/../g) ?? [], (h) => parseInt(h, 16));
const hex = (bytes) => Buffer.from(bytes).toString("hex");
const refused = (message) => (error) => error?.message === message;
const OPERATION_IMPOSSIBLE = refused("Opération impossible");
const BAD_RECOVERY = refused("Kit ou code de récupération invalide.");

const workspaceKey = () => importWorkspaceKey(V.wrappedKey.workspaceKeyJwk);

describe("shared vectors, read by the page's code", () => {
  test("Base64url: both ways, padding accepted, anything else refused", () => {
    for (const { hex: bytes, text, padded } of V.base64url) {
      assert.equal(hex(fromBase64url(text)), bytes, text);
      if (!padded) assert.equal(toBase64url(fromHex(bytes)), text);
    }
    for (const text of V.base64urlInvalid) assert.throws(() => fromBase64url(text), OPERATION_IMPOSSIBLE, JSON.stringify(text));
  });

  test("identifiers made here have the vectors' shape", () => {
    const shape = /^(dev|key)_[A-Za-z0-9_-]{16}$/;
    for (const { text, prefix } of V.identifiers.valid.filter((v) => v.prefix === "dev" || v.prefix === "key")) {
      assert.match(text, shape);
      assert.match(newIdentifier(prefix), new RegExp(`^${prefix}_[A-Za-z0-9_-]{16}$`));
    }
    assert.equal(fromBase64url(newIdentifier("dev").slice(4)).length, 12);
  });

  test("the envelope decrypts to its record", async () => {
    const [{ envelope, record }] = V.envelopes.valid;
    assert.deepEqual(await decryptRecord(await workspaceKey(), envelope), record);
    const tampered = { ...envelope, ciphertext: envelope.ciphertext.slice(0, -2) + (envelope.ciphertext.endsWith("AA") ? "AB" : "AA") };
    await assert.rejects(decryptRecord(await workspaceKey(), tampered), OPERATION_IMPOSSIBLE);
  });

  test("encrypted files: the good ones open, 39 bytes, another magic, a bad length and a changed byte are refused", async () => {
    const key = await workspaceKey();
    assert.ok(V.files.some((f) => f.reason === "39 bytes") && V.files.some((f) => f.reason.startsWith("metadata length beyond")));
    for (const file of V.files) {
      const payload = fromHex(file.hex);
      if (file.decrypts) {
        const { metadata, bytes } = await decryptFile(key, payload);
        assert.deepEqual(metadata, file.metadata, file.reason);
        assert.equal(new TextDecoder().decode(bytes), file.bodyText, file.reason);
      } else {
        await assert.rejects(decryptFile(key, payload), OPERATION_IMPOSSIBLE, file.reason);
      }
    }
  });

  test("the wrapped key unwraps with the vector's device key and context, and opens the envelope", async () => {
    const { devicePrivateKeyJwk, accountId, deviceId, wrapped } = V.wrappedKey;
    const wrappingKey = await deriveWrappingKey(devicePrivateKeyJwk, deviceContext(accountId, deviceId));
    const key = await unwrapWorkspaceKey(wrappingKey, wrapped);
    assert.equal(key.extractable, false);
    assert.deepEqual(await decryptRecord(key, V.envelopes.valid[0].envelope), V.envelopes.valid[0].record);

    const otherContext = await deriveWrappingKey(devicePrivateKeyJwk, deviceContext(accountId, V.recovery.deviceId));
    await assert.rejects(unwrapWorkspaceKey(otherContext, wrapped), OPERATION_IMPOSSIBLE, "another device's context");
    for (const envelope of [{ ...wrapped, version: 1 }, { ...wrapped, algorithm: "A128GCM" }, null]) {
      await assert.rejects(unwrapWorkspaceKey(wrappingKey, envelope), refused("Enveloppe de clé locale invalide."));
    }
    const { d: _d, ...publicOnly } = devicePrivateKeyJwk;
    await assert.rejects(deriveWrappingKey(publicOnly, "x"), refused("Clé privée locale invalide."));
  });

  test("the kit opens with its code; the proof text and both signatures match the vectors", async () => {
    const bundle = await openRecoveryKit(V.recoveryKit.kit, V.recoveryKit.code);
    assert.deepEqual(bundle, V.recoveryKit.bundle);
    const text = recoveryProofText(V.recovery);
    assert.equal(text, V.recovery.text);
    // Ed25519 signatures are deterministic: the page's signing gives the vectors' bytes.
    assert.equal(await signText(await importSigningKey(bundle.recoveryPrivateKeyJwk), text), V.recovery.signature);
    const device = await importSigningKey(V.wrappedKey.devicePrivateKeyJwk);
    assert.equal(await signText(device, V.session.value), V.session.signature);
  });
});

describe("recovery refusals", () => {
  const kitBytes = (kit) => new TextEncoder().encode(JSON.stringify(kit, null, 2));

  test("every refused kit or code is the same sentence, the code checked before any decryption", async () => {
    for (const { reason, kit, code } of V.recoveryKit.refused) {
      await assert.rejects(openRecoveryKit(kit, code), BAD_RECOVERY, reason);
    }
    const good = V.recoveryKit.code;
    const padded = kitBytes(V.recoveryKit.kit);
    const oversized = new Uint8Array(65_537).fill(0x20);
    oversized.set(padded);
    const cases = [
      ["a kit of 65,537 bytes (valid JSON followed by spaces)", oversized, good],
      ["a file that is not JSON", new TextEncoder().encode("orvane"), good],
      ["a JSON array", kitBytes([V.recoveryKit.kit]), good],
      ["no code", padded, ""],
      ["a code of 43 characters that is not the secret's encoding length", padded, "A".repeat(42) + "="],
    ];
    for (const [reason, bytes, code] of cases) await assert.rejects(openRecoveryKit(bytes, code), BAD_RECOVERY, reason);
    // The same kit exactly at the limit, and a code with spaces around it, are fine.
    const atLimit = new Uint8Array(65_536).fill(0x20);
    atLimit.set(padded);
    assert.deepEqual(await openRecoveryKit(atLimit, `  ${good}\n`), V.recoveryKit.bundle);
  });

  test("a kit made here opens with its code and only with it", async () => {
    const recovery = await crypto.subtle.generateKey({ name: "Ed25519" }, true, ["sign", "verify"]);
    const parts = {
      accountId: "acc_AAAAAAAAAAAAAAAA", keyId: newIdentifier("key"),
      recoveryPrivateKeyJwk: await crypto.subtle.exportKey("jwk", recovery.privateKey), workspaceKeyJwk: await generateWorkspaceKey(),
    };
    const { kit, code } = await makeRecoveryKit(parts);
    assert.match(code, /^[A-Za-z0-9_-]{43}$/);
    assert.deepEqual(await openRecoveryKit(kit, code), { format: "orvane-recovery-bundle-v1", ...parts });
    await assert.rejects(openRecoveryKit(kit, V.recoveryKit.code), BAD_RECOVERY);
  });
});

describe("keys at rest", () => {
  test("a state written with a clear private key becomes key objects, without d, and still unwraps its key", async () => {
    const { devicePrivateKeyJwk, accountId, deviceId, wrapped } = V.wrappedKey;
    const legacy = { privateKeyJwk: devicePrivateKeyJwk, publicJwk: V.session.publicKeyJwk, accountId, deviceId, workspaceKeyWrapped: wrapped };
    const { state, migrated } = await withDeviceKeys(legacy);
    assert.equal(migrated, true);
    assert.equal(state.privateKeyJwk, undefined);
    assert.equal(state.privateKey.extractable, false);
    assert.equal(state.wrappingKey.extractable, false);
    // The stored wrapping key opens the key wrapped from d, and the signing key signs as d did.
    const key = await unwrapWorkspaceKey(await wrappingKeyOf(state), wrapped);
    assert.deepEqual(await decryptRecord(key, V.envelopes.valid[0].envelope), V.envelopes.valid[0].record);
    assert.equal(await signText(state.privateKey, V.session.value), V.session.signature);

    const store = await openStateStore({ factory: null });
    await store.write(state);
    const stored = await store.read();
    assert.equal(stored.publicKey, undefined, "the live public key object is not written");
    assert.equal(stored.privateKeyJwk, undefined);
    assert.ok(!JSON.stringify(stored).includes(devicePrivateKeyJwk.d), "d is nowhere in the stored state");
  });

  test("device keys made here: the signing key cannot be exported, the wrapping key is derived while d is in hand", async () => {
    const device = await generateDeviceKeys();
    assert.equal(device.privateKey.extractable, false);
    await assert.rejects(crypto.subtle.exportKey("jwk", device.privateKey));
    const context = deviceContext("acc_AAAAAAAAAAAAAAAA", newIdentifier("dev"));
    const wrappingKey = await deriveWrappingKey(device.privateKeyJwk, context);
    const workspaceKeyJwk = await generateWorkspaceKey();
    const wrappedHere = await wrapWorkspaceKey(wrappingKey, workspaceKeyJwk);
    assert.deepEqual(Object.keys(wrappedHere), ["version", "algorithm", "nonce", "ciphertext"]);
    assert.equal(wrappedHere.version, 2);
    // Unwrapped with the key derived again from d: the format is the one older states hold.
    const again = await deriveWrappingKey(device.privateKeyJwk, context);
    const key = await unwrapWorkspaceKey(again, wrappedHere);
    const original = await importWorkspaceKey(workspaceKeyJwk);
    assert.deepEqual(await decryptRecord(key, await encryptRecord(original, "key_AAAAAAAAAAAAAAAA", 1, { a: 1 })), { a: 1 });
  });

  test("without IndexedDB the state lives in memory and a new store starts empty", async () => {
    const store = await openStateStore({ factory: undefined });
    assert.equal(store.persistent, false);
    await store.write({ accountId: "acc_AAAAAAAAAAAAAAAA", token: "t", workspaceKey: {} });
    assert.deepEqual(await store.read(), { accountId: "acc_AAAAAAAAAAAAAAAA", token: "t" });
    assert.deepEqual(await (await openStateStore({ factory: undefined })).read(), {});
    await store.erase();
    assert.deepEqual(await store.read(), {});
  });
});

test("files and records made here round-trip, metadata and bytes intact", async () => {
  const key = await importWorkspaceKey(await generateWorkspaceKey());
  const bytes = Uint8Array.from({ length: 3000 }, (_, i) => (i * 31) & 0xff);
  const metadata = { name: "devis été.pdf", type: "application/pdf", size: bytes.length, savedAt: 1765800000000 };
  const payload = await encryptFile(key, bytes, metadata);
  assert.equal(new TextDecoder().decode(payload.subarray(0, 8)), "ORVNF001");
  assert.equal(payload.length, 8 + 12 + 4 + new TextEncoder().encode(JSON.stringify(metadata)).length + bytes.length + 16);
  const opened = await decryptFile(key, payload);
  assert.deepEqual(opened.metadata, metadata);
  assert.deepEqual(opened.bytes, bytes);
  const envelope = await encryptRecord(key, "key_AAAAAAAAAAAAAAAA", 4, metadata);
  assert.equal(envelope.version, 4);
  assert.equal(fromBase64url(envelope.nonce).length, 12);
  assert.deepEqual(await decryptRecord(key, envelope), metadata);
});
