import { describe, expect, it } from "vitest";
import type { EtimsDeviceStatus } from "./agent-records";
import { KEYS_MISSING_NOTE, OFFLINE_LIMIT_NOTE, PIN_META, readBookEtimsStatus, STATUS_META, workOutStatus, type BookFactsForEtims } from "./book-status";
import { LocalEtimsError } from "./errors";

function deviceStatus(over: Partial<EtimsDeviceStatus> = {}): EtimsDeviceStatus {
  return {
    configured: true,
    role: "master",
    environment: "production",
    tin: "P051234567X",
    bhfId: "00",
    serial: "SN-1",
    sdcId: "KRACU0100000001",
    mrcNo: "WIS1",
    taxpayerName: "Duka Bora Ltd",
    branchName: "Head office",
    online: true,
    lease: { mine: false, holderName: null, blockLeft: 0 },
    outbox: { queued: 0, failed: 0, oldestQueuedAt: null },
    offline: { since: null, days: 0, daysLimit: 10, amountKes: 0, amountLimitKes: 20_000_000, warning: false, blocked: false },
    lastSyncAt: null,
    lastError: null,
    pendingSetup: null,
    keysMissing: false,
    ...over,
  };
}

const FACTS: BookFactsForEtims = { claimedPin: null, taxId: null, vatRegistered: true, businessCount: 1 };

describe("the book's eTIMS status", () => {
  it.each<[string, Partial<EtimsDeviceStatus>, Partial<BookFactsForEtims>, string, boolean, string | undefined]>([
    ["not set up is on but off", { configured: false }, {}, "off", true, undefined],
    ["no CU id yet waits for KRA", { sdcId: null }, {}, "waiting_kra", true, undefined],
    ["missing keys pause it with the note", { keysMissing: true }, {}, "paused", true, KEYS_MISSING_NOTE],
    ["the offline limit pauses it", { offline: { ...deviceStatus().offline, blocked: true } }, {}, "paused", true, OFFLINE_LIMIT_NOTE],
    ["the device's last error is the note", { lastError: "KRA was slow." }, {}, "active", true, "KRA was slow."],
    ["a claimed PIN of another business turns it off", {}, { claimedPin: "P000000000A" }, "off", false, undefined],
    ["the claimed PIN is compared as typed", {}, { claimedPin: " p051234567x " }, "active", true, undefined],
    ["without a claim the book's tax id decides", {}, { taxId: "A000000000B" }, "off", false, undefined],
    ["with neither, only the one business on the computer owns it", {}, { businessCount: 2 }, "off", false, undefined],
  ])("%s", (_name, device, facts, state, enabled, note) => {
    const status = workOutStatus(deviceStatus(device), { ...FACTS, ...facts });
    expect([status.state, status.enabled, status.note]).toEqual([state, enabled, note]);
  });

  it("claims the device's PIN for the book and keeps the status; a failed read uses the kept one, and switched off is off", async () => {
    const meta: Record<string, string> = {};
    const deps = (device: () => Promise<EtimsDeviceStatus>) => ({
      deviceStatus: device,
      getMeta: async (key: string) => meta[key] ?? null,
      setMeta: async (key: string, value: string) => void (meta[key] = value),
      taxId: async () => ({ taxId: null, vatRegistered: false }),
      businessCount: () => 1,
    });
    const first = await readBookEtimsStatus(deps(async () => deviceStatus()));
    expect(first).toMatchObject({ enabled: true, state: "active", business: { pin: "P051234567X", name: "Duka Bora Ltd", vatRegistered: false, branch: "00" } });
    expect(meta[PIN_META]).toBe("P051234567X");
    expect(JSON.parse(meta[STATUS_META]!)).toEqual(first);

    const away = await readBookEtimsStatus(deps(() => Promise.reject(new LocalEtimsError("STORAGE_ERROR", "x"))));
    expect(away).toEqual(first);
    const off = await readBookEtimsStatus(deps(() => Promise.reject(new LocalEtimsError("DISABLED", "x"))));
    expect(off).toEqual({ enabled: false, state: "off" });
    meta[STATUS_META] = "not json";
    expect(await readBookEtimsStatus(deps(() => Promise.reject(new Error("gone"))))).toEqual({ enabled: true, state: "off" });
  });
});
