// _workspace: what tools may read of the account space — the issuer profile
// and the customers the account page keeps on this device, decrypted only
// while a valid session exists. Read-only and offline: no network call, no
// write, and any failure gives nothing (the tool's form stays manual).
import { decryptRecord, hasSession, openStateStore, unwrapWorkspaceKey, wrappingKeyOf } from "/tools/_account?v=35";

async function readWorkspace() {
  const store = await openStateStore({ readOnly: true });
  try {
    // No database on this device (or no IndexedDB): nothing to read.
    if (!store.persistent) return null;
    const state = await store.read();
    if (!hasSession(state)) return null;
    const key = state.workspaceKey ?? (await unwrapWorkspaceKey(await wrappingKeyOf(state), state.workspaceKeyWrapped));
    return { state, key };
  } finally {
    store.close();
  }
}

/** The decrypted issuer profile, or null. */
export async function loadIssuerProfile() {
  try {
    const workspace = await readWorkspace();
    if (workspace === null || !workspace.state.profileEnvelope) return null;
    const profile = await decryptRecord(workspace.key, workspace.state.profileEnvelope);
    return profile !== null && typeof profile === "object" && !Array.isArray(profile) ? profile : null;
  } catch {
    return null;
  }
}

/** The customers that decrypt (others skipped); an empty list when nothing is available. */
export async function loadContacts() {
  let workspace;
  try {
    workspace = await readWorkspace();
  } catch {
    return [];
  }
  if (workspace === null || !Array.isArray(workspace.state.contactEnvelopes)) return [];
  const contacts = [];
  for (const envelope of workspace.state.contactEnvelopes) {
    try {
      const contact = await decryptRecord(workspace.key, envelope);
      if (contact !== null && typeof contact === "object" && !Array.isArray(contact)) contacts.push(contact);
    } catch {
      // a customer that does not decrypt is left out
    }
  }
  return contacts;
}
