import { describe, expect, it, vi } from "vitest";
import { DbError } from "@/base/db-error";
import { CODES_META, createEtimsClient, type EtimsDeps } from "./client";

const NOW = Date.parse("2026-05-20T07:00:00Z");
const CODES = { itemClasses: [{ code: "50161800", name: "Sugar", level: 4, taxType: "B" }], codeLists: { "10": [{ code: "U", name: "Pieces" }] }, fetchedAt: "2026-05-20T06:00:00Z" };

function client(answers: Record<string, (args?: Record<string, unknown>) => unknown>, meta: Record<string, string> = {}, available = true) {
  const kept = { ...meta };
  const deps: EtimsDeps = {
    available: () => available,
    invoke: vi.fn(async (command: string, args?: Record<string, unknown>) => {
      const answer = answers[command];
      if (!answer) throw new DbError("Unknown command.", "NOT_FOUND");
      return answer(args);
    }),
    getMeta: async (key) => kept[key] ?? null,
    setMeta: async (key, value) => void (kept[key] = value),
    now: () => NOW,
  };
  return { etims: createEtimsClient(deps), deps, kept };
}

describe("the eTIMS client", () => {
  it("is inactive outside the desktop, on a desktop without the commands and on a computer not set up", async () => {
    expect(await client({}, {}, false).etims.active()).toBe(false);
    expect(await client({}).etims.active()).toBe(false);
    const notSetUp = () => {
      throw new DbError("eTIMS isn't set up on this computer yet.", "NOT_CONFIGURED");
    };
    expect(await client({ etims_codes: notSetUp }).etims.active()).toBe(false);
  });

  it("is active when the agent answers, even when KRA is away, and keeps the lists it got", async () => {
    const answered = client({ etims_codes: () => CODES });
    expect(await answered.etims.active()).toBe(true);
    expect(JSON.parse(answered.kept[CODES_META]!)).toEqual(CODES);
    const away = () => {
      throw new DbError("KRA's eTIMS isn't answering.", "KRA_UNAVAILABLE");
    };
    expect(await client({ etims_codes: away }).etims.active()).toBe(true);
  });

  it("reuses the lists for seven days, then asks again, and keeps a stale copy when KRA has none", async () => {
    const fresh = client({ etims_codes: () => ({ ...CODES, fetchedAt: "2026-05-20T07:00:00Z" }) }, { [CODES_META]: JSON.stringify({ ...CODES, fetchedAt: "2026-05-13T07:00:01Z" }) });
    expect((await fresh.etims.codes())?.fetchedAt).toBe("2026-05-13T07:00:01Z");
    expect(fresh.deps.invoke).not.toHaveBeenCalled();

    const stale = client({ etims_codes: () => ({ ...CODES, fetchedAt: "2026-05-20T07:00:00Z" }) }, { [CODES_META]: JSON.stringify({ ...CODES, fetchedAt: "2026-05-13T07:00:00Z" }) });
    expect((await stale.etims.codes())?.fetchedAt).toBe("2026-05-20T07:00:00Z");
    expect(JSON.parse(stale.kept[CODES_META]!).fetchedAt).toBe("2026-05-20T07:00:00Z");

    const empty = client({ etims_codes: () => ({ ...CODES, itemClasses: [] }) }, { [CODES_META]: JSON.stringify({ ...CODES, fetchedAt: "2026-01-01T00:00:00Z" }) });
    expect((await empty.etims.codes())?.fetchedAt).toBe("2026-01-01T00:00:00Z");
    const failing = client({}, { [CODES_META]: "not json" });
    expect(await failing.etims.codes()).toBeNull();
  });

  it("sends the cursor only when there is one and reads a page, dropping items without an id", async () => {
    const { etims, deps } = client({ etims_purchases: () => ({ items: [{ id: "A" }, { id: "" }, 5], nextCursor: "20260520000000" }) });
    expect(await etims.purchases()).toEqual({ items: [{ id: "A" }], nextCursor: "20260520000000", lastUpdated: null, since: null });
    await etims.purchases("20260101000000");
    expect(deps.invoke).toHaveBeenNthCalledWith(1, "etims_purchases", {});
    expect(deps.invoke).toHaveBeenNthCalledWith(2, "etims_purchases", { cursor: "20260101000000" });
  });

  it("refuses answers that are not what the agent promises", async () => {
    const { etims } = client({ etims_purchases: () => ({ rows: [] }), etims_accept_purchase: () => ({ id: "A", status: "maybe" }), etims_register_item: () => ({ itemCode: " " }) });
    await expect(etims.purchases()).rejects.toThrow("The eTIMS device didn't answer.");
    await expect(etims.acceptPurchase({ purchase: { id: "A", lines: [] }, accept: true })).rejects.toThrow("The eTIMS device didn't answer.");
    await expect(etims.registerItem({ name: "Sugar", itemClassCode: "50161800", packagingUnit: "NT", quantityUnit: "U", taxType: "B", kind: "goods", unitPrice: 0 })).rejects.toThrow("The eTIMS device didn't answer.");
  });

  it("reads an item code answered as text or in an object", async () => {
    const input = { name: "Sugar", itemClassCode: "50161800", packagingUnit: "NT", quantityUnit: "U", taxType: "B", kind: "goods", unitPrice: 0 } as const;
    expect(await client({ etims_register_item: () => ({ itemCode: "KE2NTU0000001" }) }).etims.registerItem(input)).toBe("KE2NTU0000001");
    expect(await client({ etims_register_item: () => "KE2NTU0000002" }).etims.registerItem(input)).toBe("KE2NTU0000002");
  });
});
