// @vitest-environment node
import type { SealingKeyStore } from "@/device/secret-sealer";
import { memoryKeyStore } from "@/device/testing/memory-key-store";
import { bookSealingKey } from "./device-key";

const hex = (bytes: Uint8Array | null) => (bytes === null ? null : Buffer.from(bytes).toString("hex"));

describe("the books' device key", () => {
  it("is made once per origin, kept unreadable, and gives each business a key of its own", async () => {
    const device = memoryKeyStore();
    const first = await bookSealingKey("acme2024", device);
    expect(first?.length).toBe(32);
    expect(hex(await bookSealingKey("acme2024", device))).toBe(hex(first));
    expect(device.adds).toBe(1);
    const stored = device.stored()!;
    expect({ extractable: stored.extractable, name: stored.algorithm.name, usages: stored.usages }).toEqual({
      extractable: false,
      name: "HKDF",
      usages: ["deriveBits"],
    });

    const cases: [string, Promise<Uint8Array | null>][] = [
      ["another business", bookSealingKey("duka2025", device)],
      ["another device", bookSealingKey("acme2024", memoryKeyStore())],
    ];
    for (const [name, other] of cases) {
      const key = await other;
      expect(key?.length, name).toBe(32);
      expect(hex(key), name).not.toBe(hex(first));
    }
  });

  it("is none when the browser cannot keep one", async () => {
    const refusing: SealingKeyStore = {
      get: () => Promise.reject(new Error("IndexedDB is not available")),
      getOrAdd: () => Promise.reject(new Error("IndexedDB is not available")),
    };
    expect(await bookSealingKey("acme2024", refusing)).toBeNull();
  });
});
