import { describe, expect, it, vi } from "vitest";
import type { SetupDeps } from "./sync-setup";

const joins = vi.hoisted(() => [] as string[]);
vi.mock("./sync-runtime", () => ({ pageSetupDeps: () => ({}), startSync: async () => undefined }));
vi.mock("./sync-setup", async (original) => ({
  ...(await original<object>()),
  joinWithCode: async (_deps: unknown, text: string) => void joins.push(`code ${text}`),
  joinWithRecoveryKey: async (_deps: unknown, key: string) => void joins.push(`key ${key}`),
}));

const { ARRIVAL_WAIT_MS, joinFromText } = await import("./join-dialog");

describe("joining from what was typed", () => {
  it.each([
    ["abcd efgh jkmn pqrs tvwx yz01 2345 6789", "key ABCD-EFGH-JKMN-PQRS-TVWX-YZ01-2345-6789", 3, true],
    ["https://app.tavoro.example/setup#pair=xyz", "code https://app.tavoro.example/setup#pair=xyz", 1, true],
    ["some code", "code some code", null, false],
  ])("%s joins as %s and waits for the company", async (text, joined, arrivesAfter, arrived) => {
    joins.length = 0;
    let checks = 0;
    const waits: number[] = [];
    const deps = {
      engine: { status: async () => ({ company: arrivesAfter !== null && ++checks >= arrivesAfter ? { name: "Duka" } : null }) },
    } as unknown as SetupDeps;
    const start = vi.fn(async () => undefined);
    expect(await joinFromText(text, deps, start, async (ms) => void waits.push(ms))).toBe(arrived);
    expect(joins).toEqual([joined]);
    expect(start).toHaveBeenCalledOnce();
    expect(waits.reduce((a, b) => a + b, 0)).toBe(arrived ? (arrivesAfter! - 1) * 1_000 : ARRIVAL_WAIT_MS);
  });
});
