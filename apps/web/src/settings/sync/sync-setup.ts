// Setting up sharing: the first device makes the space and turns sync on with a
// seed; a further device joins with a one-time code or the recovery key, gets a
// copy of the books from the newest cloud backup and turns sync on without one.
// Nothing is undone on the service when a later step fails.
import {
  type PairingPayload, SyncCryptoError, joinProof, keyFromText, keyToText, makePairing, makeSpaceKey, nodeIdFrom,
  openMeta, openPairing, pairingCode, readPairingCode, sealMeta, sealPairing, sha256Hex, unwrapSpaceKey, wrapSpaceKey,
} from "./sync-crypto";
import type { SyncInfo, SyncStateValue } from "./sync-runner";
import type { SyncMember, SyncService } from "./sync-service";

export const NEEDS_PROTECTION = "Protect your books with a backup passphrase first (Settings → Backups).";
export const SHARING_OFF = "Sharing is off for these books.";
export const NOT_A_CODE = "That isn't a code from Tavoro. Check it and try again.";
export const NO_SHARED_BOOKS = "That recovery key doesn't open any shared books. Check it, or use the code from your other device.";
export const MANY_BUSINESSES = "That recovery key opens more than one business. Use the code from your other device instead.";
export const SNAPSHOT_NEEDED =
  "These books need a fresh copy from a cloud backup, and none was found. Back up from your other device, then try again.";

export class SnapshotNeededError extends Error {
  constructor() {
    super(SNAPSHOT_NEEDED);
    this.name = "SnapshotNeededError";
  }
}

export interface SetupEngine {
  syncTurnOn(argument: { state: SyncStateValue; key: string; seed: boolean; label?: string }): Promise<SyncInfo>;
  syncTurnOff(): Promise<SyncInfo>;
  syncInfo(): Promise<SyncInfo>;
  syncKey(): Promise<string | null>;
  status(): Promise<{ company: { name: string } | null }>;
  getMeta(key: string): Promise<unknown>;
  setMeta(key: string, value: string): Promise<unknown>;
  importDatabase(bytes: Uint8Array): Promise<unknown>;
}

export interface SetupDeps {
  engine: SetupEngine;
  service: SyncService;
  /** The recovery key of the books' backup protection, or null when unprotected. */
  backupRecoveryKey(): Promise<string | null>;
  /** The business of the books' cloud backups, made and stored when there is none. */
  cloudBackupBusinessId(): Promise<string>;
  /** The newest cloud backup file of a business, or null. */
  latestCloudBackup(businessId: string): Promise<Uint8Array | null>;
  decryptBackup(file: Uint8Array, recoveryKey: string): Promise<Uint8Array>;
  userAgent: string;
  origin: string;
}

const CLOUD_BACKUP_META = "cloud.backup";

const BROWSERS: [RegExp, string][] = [
  [/Edg(e|A|iOS)?\//, "Edge"],
  [/SamsungBrowser/, "Samsung Internet"],
  [/OPR\/|Opera/, "Opera"],
  [/Firefox|FxiOS/, "Firefox"],
  [/Chrome|CriOS/, "Chrome"],
  [/Safari/, "Safari"],
];
const SYSTEMS: [RegExp, string][] = [
  [/Android/, "Android"],
  [/iPhone|iPad/, "iPhone"],
  [/Windows/, "Windows"],
  [/Mac/, "Mac"],
  [/Linux/, "Linux"],
];

/** "Chrome on Windows": what the other devices see this one as. */
export function deviceLabel(userAgent: string): string {
  const browser = BROWSERS.find(([pattern]) => pattern.test(userAgent))?.[1] ?? "Browser";
  const system = SYSTEMS.find(([pattern]) => pattern.test(userAgent))?.[1] ?? "device";
  return `${browser} on ${system}`;
}

/** A recovery key typed in any case, with or without its dashes, as the backups write it; null for other text. */
export function asRecoveryKey(text: string): string | null {
  const bare = text.replace(/[\s-]/g, "").toUpperCase();
  if (!/^[0-9A-Z]{32}$/.test(bare)) return null;
  return bare.match(/.{4}/g)!.join("-");
}

async function requireRecoveryKey(deps: SetupDeps): Promise<string> {
  const recoveryKey = await deps.backupRecoveryKey();
  if (!recoveryKey) throw new Error(NEEDS_PROTECTION);
  return recoveryKey;
}

export async function turnOnSync(deps: SetupDeps): Promise<SyncInfo> {
  const recoveryKey = await requireRecoveryKey(deps);
  const businessId = await deps.cloudBackupBusinessId();
  const name = (await deps.engine.status()).company?.name ?? "";
  const key = makeSpaceKey();
  const proof = await joinProof(key);
  const label = deviceLabel(deps.userAgent);
  const space = await deps.service.createSpace({
    wrappedKey: await wrapSpaceKey(key, recoveryKey),
    sealedMeta: await sealMeta(key, { businessId, name }),
    joinCheck: await sha256Hex(proof),
    label,
  });
  const state: SyncStateValue = { v: 1, spaceId: space.spaceId, businessId, node: nodeIdFrom(), series: space.series, cursor: 0 };
  // The book carries the device's name too, so another device's clash list can say who won.
  return deps.engine.syncTurnOn({ state, key: keyToText(key), seed: true, label });
}

export interface PairingCode {
  url: string;
  code: string;
  expiresAt: number;
}

export async function createPairingCode(deps: SetupDeps): Promise<PairingCode> {
  const [info, syncKey] = await Promise.all([deps.engine.syncInfo(), deps.engine.syncKey()]);
  if (!info.state || !syncKey) throw new Error(SHARING_OFF);
  const recoveryKey = await requireRecoveryKey(deps);
  const name = (await deps.engine.status()).company?.name ?? "";
  const pairing = makePairing();
  const payload: PairingPayload = { v: 1, businessId: info.state.businessId, spaceId: info.state.spaceId, name, syncKey, recoveryKey };
  const { expiresAt } = await deps.service.offerPairing({
    spaceId: info.state.spaceId,
    pairingId: pairing.pairingId,
    sealed: await sealPairing(pairing, payload),
  });
  const code = pairingCode(pairing);
  return { url: `${deps.origin}/setup#pair=${code}`, code, expiresAt };
}

interface Joining {
  spaceId: string;
  businessId: string;
  key: Uint8Array;
  recoveryKey: string;
}

function readState(text: unknown): SyncStateValue | null {
  if (typeof text !== "string") return null;
  try {
    const value = JSON.parse(text) as SyncStateValue;
    return typeof value?.spaceId === "string" && Number.isSafeInteger(value.cursor) ? value : null;
  } catch {
    return null;
  }
}

function readObject(stored: unknown): Record<string, unknown> | null {
  try {
    const value: unknown = typeof stored === "string" ? JSON.parse(stored) : null;
    return typeof value === "object" && value !== null ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

async function join(deps: SetupDeps, joining: Joining): Promise<void> {
  const proof = await joinProof(joining.key);
  const label = deviceLabel(deps.userAgent);
  const joined = await deps.service.join({ spaceId: joining.spaceId, proof, label });
  let cursor = 0;
  const backup = await deps.latestCloudBackup(joining.businessId);
  if (backup) {
    await deps.engine.importDatabase(await deps.decryptBackup(backup, joining.recoveryKey));
    const imported = readState(await deps.engine.getMeta("sync.state"));
    cursor = imported?.spaceId === joining.spaceId ? imported.cursor : 0;
  }
  if (cursor < joined.trimmedThrough) throw new SnapshotNeededError();
  const state: SyncStateValue = { v: 1, spaceId: joining.spaceId, businessId: joining.businessId, node: nodeIdFrom(), series: joined.series, cursor };
  await deps.engine.syncTurnOn({ state, key: keyToText(joining.key), seed: false, label });
  const stored = await deps.engine.getMeta(CLOUD_BACKUP_META);
  const cloud = readObject(stored);
  if (cloud && typeof cloud.businessId === "string" && cloud.businessId !== joining.businessId) {
    await deps.engine.setMeta(
      CLOUD_BACKUP_META,
      JSON.stringify({ ...cloud, businessId: joining.businessId, off: false, lastAt: cloud.lastAt ?? null, fingerprint: cloud.fingerprint ?? null }),
    );
  }
}

/** Joins with a one-time code (or its link); answers the business name. */
export async function joinWithCode(deps: SetupDeps, text: string): Promise<string> {
  const pairing = readPairingCode(text);
  if (!pairing) throw new Error(NOT_A_CODE);
  const { sealed } = await deps.service.takePairing(pairing.pairingId);
  let payload: PairingPayload;
  let key: Uint8Array;
  try {
    payload = await openPairing(pairing, sealed);
    key = keyFromText(payload.syncKey);
  } catch (error) {
    if (error instanceof SyncCryptoError) throw new Error(NOT_A_CODE, { cause: error });
    throw error;
  }
  await join(deps, { spaceId: payload.spaceId, businessId: payload.businessId, key, recoveryKey: payload.recoveryKey });
  return payload.name;
}

/** Joins the one space the recovery key opens; answers the business name. */
export async function joinWithRecoveryKey(deps: SetupDeps, recoveryKey: string): Promise<string> {
  const spaces = await deps.service.listSpaces();
  const opened: { spaceId: string; key: Uint8Array; businessId: string; name: string }[] = [];
  for (const space of spaces) {
    const key = await unwrapSpaceKey(space.wrappedKey, recoveryKey);
    if (!key) continue;
    try {
      opened.push({ spaceId: space.spaceId, key, ...(await openMeta(key, space.sealedMeta)) });
    } catch {
      // A space whose name does not open with its own key is not one to join.
    }
  }
  if (opened.length === 0) throw new Error(NO_SHARED_BOOKS);
  if (opened.length > 1) throw new Error(MANY_BUSINESSES);
  const [only] = opened;
  await join(deps, { spaceId: only!.spaceId, businessId: only!.businessId, key: only!.key, recoveryKey });
  return only!.name;
}

/** Leaves the space on this device; a failure to leave it on the service is answered, and sync goes off anyway. */
export async function turnOffSync(deps: SetupDeps): Promise<{ info: SyncInfo; leaveError: unknown }> {
  const current = await deps.engine.syncInfo();
  let leaveError: unknown = null;
  if (current.state) {
    try {
      const me = (await deps.service.members(current.state.spaceId)).find((member) => member.current);
      if (me) await deps.service.removeMember(current.state.spaceId, me.device);
    } catch (error) {
      leaveError = error;
    }
  }
  return { info: await deps.engine.syncTurnOff(), leaveError };
}

export async function syncMembers(deps: SetupDeps): Promise<SyncMember[] | null> {
  const info = await deps.engine.syncInfo();
  return info.state ? deps.service.members(info.state.spaceId) : null;
}

export async function removeSyncDevice(deps: SetupDeps, device: string): Promise<boolean> {
  const info = await deps.engine.syncInfo();
  if (!info.state) throw new Error(SHARING_OFF);
  return deps.service.removeMember(info.state.spaceId, device);
}

/** Tells the service a cloud backup covers the feed up to `cursor`, when the books share that space. */
export async function noteSyncSnapshot(deps: SetupDeps, spaceId: string, cursor: number): Promise<void> {
  const info = await deps.engine.syncInfo();
  if (info.state?.spaceId !== spaceId) return;
  await deps.service.noteSnapshot(spaceId, cursor);
}
