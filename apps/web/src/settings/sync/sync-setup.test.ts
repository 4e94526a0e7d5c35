// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import type { SyncInfo, SyncStateValue } from "./sync-runner";
import type { SpaceListing, SyncMember, SyncService } from "./sync-service";
import {
  MANY_BUSINESSES, NEEDS_PROTECTION, NOT_A_CODE, NO_SHARED_BOOKS, SHARING_OFF, SNAPSHOT_NEEDED, type SetupDeps, type SetupEngine,
  asRecoveryKey, createPairingCode, deviceLabel, joinWithCode, joinWithRecoveryKey, turnOffSync, turnOnSync,
} from "./sync-setup";

// The sealing module's key slots stand in here without the Argon2id cost: a slot
// opens only with the secret it was made with.
vi.mock("@/wasm/sealing", () => ({
  wrapKey: async (key: Uint8Array, secret: string) => new Uint8Array([...new TextEncoder().encode(`${secret}|`), ...key]),
  unwrapKey: async (slot: Uint8Array, secret: string) => {
    const prefix = new TextEncoder().encode(`${secret}|`);
    if (!prefix.every((byte, i) => slot[i] === byte)) throw Object.assign(new Error("wrong"), { code: "WRONG_SECRET" });
    return slot.slice(prefix.length);
  },
}));

const RECOVERY = "ABCD-EFGH-JKMN-PQRS-TVWX-YZ01-2345-6789";
const CHROME_WINDOWS = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0 Safari/537.36";

// The web service as the interface sees it, kept in memory: spaces, devices, pairings.
function memoryService() {
  const spaces = new Map<string, SpaceListing & { joinCheck: string; members: SyncMember[]; trimmedThrough: number }>();
  const pairings = new Map<string, string>();
  let device = "dev-a";
  const sha = async (text: string) =>
    [...new Uint8Array(await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text)))].map((b) => b.toString(16).padStart(2, "0")).join("");
  const service: SyncService & { as(d: string): void; spaces: typeof spaces; failMembers?: boolean } = {
    as: (d) => {
      device = d;
    },
    spaces,
    async createSpace(body) {
      const spaceId = `sp_${spaces.size + 1}`;
      spaces.set(spaceId, { spaceId, wrappedKey: body.wrappedKey, sealedMeta: body.sealedMeta, joinCheck: body.joinCheck, trimmedThrough: 0, members: [{ device, label: body.label, series: "", lastSeenAt: null, current: false }] });
      return { spaceId, series: "" };
    },
    listSpaces: async () => [...spaces.values()].map(({ spaceId, wrappedKey, sealedMeta }) => ({ spaceId, wrappedKey, sealedMeta })),
    async join(body) {
      const space = spaces.get(body.spaceId)!;
      if ((await sha(body.proof)) !== space.joinCheck) throw new Error("This device can't join these books.");
      space.members.push({ device, label: body.label, series: "B", lastSeenAt: null, current: false });
      return { spaceId: body.spaceId, series: "B", trimmedThrough: space.trimmedThrough };
    },
    ticket: async () => ({ ticket: "t", convexUrl: "https://rt.example", expiresAt: 0 }),
    async members(spaceId) {
      if (service.failMembers) throw new Error("Online request failed");
      return spaces.get(spaceId)!.members.map((m) => ({ ...m, current: m.device === device }));
    },
    async removeMember(spaceId, gone) {
      const space = spaces.get(spaceId)!;
      const before = space.members.length;
      space.members = space.members.filter((m) => m.device !== gone);
      return space.members.length < before;
    },
    async offerPairing(body) {
      pairings.set(body.pairingId, body.sealed);
      return { expiresAt: 1_000_000 };
    },
    async takePairing(pairingId) {
      const sealed = pairings.get(pairingId);
      pairings.delete(pairingId);
      if (!sealed) throw new Error("This code has expired or was used. Make a new one on your other device.");
      return { sealed };
    },
    noteSnapshot: async () => undefined,
  };
  return service;
}

// One device's books: what sync was turned on with, its meta values, what was imported.
function device(service: SyncService, options: { recoveryKey?: string | null; company?: string; backup?: Uint8Array | null; meta?: Record<string, string> } = {}) {
  let state: SyncStateValue | null = null;
  let key: string | null = null;
  const meta = new Map(Object.entries(options.meta ?? {}));
  const turnOns: { state: SyncStateValue; key: string; seed: boolean }[] = [];
  const imported: Uint8Array[] = [];
  const info = (): SyncInfo => ({ state, pending: 0, conflicts: 0 });
  const engine: SetupEngine = {
    syncTurnOn: async (argument) => {
      turnOns.push(argument);
      state = argument.state;
      key = argument.key;
      return info();
    },
    syncTurnOff: async () => {
      state = null;
      key = null;
      return info();
    },
    syncInfo: async () => info(),
    syncKey: async () => key,
    status: async () => ({ company: options.company ? { name: options.company } : null }),
    getMeta: async (name) => meta.get(name) ?? null,
    setMeta: async (name, value) => meta.set(name, value),
    importDatabase: async (bytes) => imported.push(bytes),
  };
  const deps: SetupDeps = {
    engine,
    service,
    backupRecoveryKey: async () => (options.recoveryKey === undefined ? RECOVERY : options.recoveryKey),
    cloudBackupBusinessId: async () => "bizmama01",
    latestCloudBackup: async () => options.backup ?? null,
    decryptBackup: async (file) => file,
    userAgent: CHROME_WINDOWS,
    origin: "https://app.tavoro.example",
  };
  return { deps, turnOns, imported, meta };
}

describe("the first device and a device joining with a code", () => {
  it("shares one key: the space is made with the seed, the code opens once, the joiner turns on without it", async () => {
    const service = memoryService();
    const first = device(service, { company: "Mama Mboga Traders" });
    await turnOnSync(first.deps);
    const [on] = first.turnOns;
    expect(on).toMatchObject({ seed: true, state: { v: 1, spaceId: "sp_1", businessId: "bizmama01", series: "", cursor: 0 } });
    expect(on!.state.node).toMatch(/^[a-z0-9]{8}$/);
    expect(service.spaces.get("sp_1")!.wrappedKey).not.toContain(on!.key);

    const pairing = await createPairingCode(first.deps);
    expect(pairing.url).toBe(`https://app.tavoro.example/setup#pair=${pairing.code}`);
    service.as("dev-b");
    // The other device's books came from a backup that already shared this space up to 7.
    const backupState = JSON.stringify({ ...on!.state, node: "othernod", cursor: 7 });
    const second = device(service, { backup: new Uint8Array([1, 2]), meta: { "sync.state": backupState, "cloud.backup": JSON.stringify({ businessId: "bizother1", off: true }) } });
    expect(await joinWithCode(second.deps, pairing.url)).toBe("Mama Mboga Traders");
    const [joined] = second.turnOns;
    expect(joined).toMatchObject({ seed: false, key: on!.key, state: { spaceId: "sp_1", businessId: "bizmama01", series: "B", cursor: 7 } });
    expect(joined!.state.node).not.toBe(on!.state.node);
    expect(second.imported).toHaveLength(1);
    expect(JSON.parse(second.meta.get("cloud.backup")!)).toEqual({ businessId: "bizmama01", off: false, lastAt: null, fingerprint: null });
    expect(service.spaces.get("sp_1")!.members.map((m) => m.label)).toEqual(["Chrome on Windows", "Chrome on Windows"]);

    await expect(joinWithCode(device(service).deps, pairing.code)).rejects.toThrow(/expired or was used/);
  });

  it.each([
    ["turning on unprotected books", async (s: SyncService) => turnOnSync(device(s, { recoveryKey: null }).deps), NEEDS_PROTECTION],
    ["a pairing while sharing is off", async (s: SyncService) => createPairingCode(device(s).deps), SHARING_OFF],
    ["text that is no code", async (s: SyncService) => joinWithCode(device(s).deps, "hello there"), NOT_A_CODE],
    ["a code of the right form that was never offered", async (s: SyncService) => joinWithCode(device(s).deps, "A".repeat(64)), /expired or was used/],
  ])("%s fails with its message", async (_name, run, message) => {
    await expect(run(memoryService())).rejects.toThrow(message);
  });

  it("a feed trimmed past the copy's cursor asks for a fresh backup and leaves sync off", async () => {
    const service = memoryService();
    const first = device(service, { company: "Duka" });
    await turnOnSync(first.deps);
    const pairing = await createPairingCode(first.deps);
    service.spaces.get("sp_1")!.trimmedThrough = 3;
    const second = device(service);
    await expect(joinWithCode(second.deps, pairing.code)).rejects.toThrow(SNAPSHOT_NEEDED);
    expect(second.turnOns).toEqual([]);
  });
});

describe("joining with the recovery key", () => {
  it.each([
    ["one space opens: it is joined", [RECOVERY], RECOVERY, null],
    ["no space opens", ["WXYZ-WXYZ-WXYZ-WXYZ-WXYZ-WXYZ-WXYZ-WXYZ"], RECOVERY, NO_SHARED_BOOKS],
    ["two businesses open", [RECOVERY, RECOVERY], RECOVERY, MANY_BUSINESSES],
  ])("%s", async (_name, keys, typed, message) => {
    const service = memoryService();
    for (const recoveryKey of keys) await turnOnSync(device(service, { recoveryKey, company: "Duka" }).deps);
    const joiner = device(service);
    const joining = joinWithRecoveryKey(joiner.deps, typed);
    if (message) await expect(joining).rejects.toThrow(message);
    else {
      expect(await joining).toBe("Duka");
      expect(joiner.turnOns[0]).toMatchObject({ seed: false, state: { spaceId: "sp_1", cursor: 0 } });
    }
  });
});

describe("leaving", () => {
  it("takes this device off the space, and turns sync off even when that fails", async () => {
    const service = memoryService();
    const first = device(service, { company: "Duka" });
    await turnOnSync(first.deps);
    expect((await turnOffSync(first.deps)).leaveError).toBeNull();
    expect(service.spaces.get("sp_1")!.members).toEqual([]);
    await turnOnSync(first.deps);
    service.failMembers = true;
    const off = await turnOffSync(first.deps);
    expect(off.info.state).toBeNull();
    expect(String(off.leaveError)).toMatch(/Online request failed/);
  });
});

it.each([
  [CHROME_WINDOWS, "Chrome on Windows"],
  ["Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X) AppleWebKit/605.1.15 Version/17.0 Mobile Safari/604.1", "Safari on iPhone"],
  ["Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 SamsungBrowser/25.0 Chrome/121.0 Mobile Safari/537.36", "Samsung Internet on Android"],
  ["Mozilla/5.0 (Windows NT 10.0) AppleWebKit/537.36 Chrome/131.0 Safari/537.36 Edg/131.0", "Edge on Windows"],
  ["Mozilla/5.0 (X11; Linux x86_64; rv:133.0) Gecko/20100101 Firefox/133.0", "Firefox on Linux"],
  ["curl/8.0", "Browser on device"],
])("the device label of %s is %s", (agent, label) => {
  expect(deviceLabel(agent)).toBe(label);
});

it.each([
  ["abcd-efgh-jkmn-pqrs-tvwx-yz01-2345-6789", RECOVERY],
  ["ABCDEFGHJKMNPQRSTVWXYZ0123456789", RECOVERY],
  ["A".repeat(64), null],
  ["ABCD-EFGH", null],
])("%s reads as the recovery key %s", (text, key) => {
  expect(asRecoveryKey(text)).toBe(key);
});
