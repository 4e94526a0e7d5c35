// Telling KRA reads the answer as the books hold it now: one they hold back is not told,
// so two devices that answered one invoice apart never both reach KRA.
import { describe, expect, it, vi } from "vitest";
import type { KraPurchaseRow } from "./purchase-rules";

const engine = vi.hoisted(() => ({ calls: [] as [string, unknown[]][], rows: [] as unknown[] }));
vi.mock("@/engine/client", () => ({
  db: {
    etimsPurchases: async () => engine.rows,
    etimsPurchaseSent: async (id: string) => {
      engine.calls.push(["etimsPurchaseSent", [id]]);
      return { ...(engine.rows[0] as object), kraState: "sent", kraHold: null };
    },
  },
}));
vi.mock("@/wasm/core", () => ({ core: {} }));
vi.mock("./expenses", () => ({ fetchExpenseCandidates: async () => [] }));

const { tellKra } = await import("./purchases-data");

const answered = (fields: Partial<KraPurchaseRow> = {}): KraPurchaseRow => ({
  id: "P051234567X-00-INV-7",
  supplierName: "Mombasa Stationers",
  supplierPin: "P051234567X",
  invoiceNumber: "INV-7",
  date: "2026-05-10",
  total: 11_600,
  tax: 1_600,
  raw: { id: "P051234567X-00-INV-7", lines: [{ name: "Printer paper" }] },
  matchedEntryId: null,
  matchedBy: null,
  decision: "rejected",
  kraState: "pending",
  kraHold: null,
  ...fields,
});

describe("telling KRA an answer", () => {
  it.each([
    { held: "nothing", now: answered(), told: true },
    { held: "the other devices, not yet agreed", now: answered({ kraHold: "waiting" }), told: false },
    { held: "another device's answer standing", now: answered({ kraHold: "elsewhere" }), told: false },
  ])("tells KRA only what nothing holds back: $held", async ({ now, told }) => {
    engine.calls = [];
    engine.rows = [now];
    const acceptPurchase = vi.fn(async () => ({ id: now.id, status: "rejected" as const }));
    // The row in hand was read before the books held it back.
    const row = await tellKra({ acceptPurchase }, answered(), "2026-05-20");
    expect(acceptPurchase).toHaveBeenCalledTimes(told ? 1 : 0);
    expect(engine.calls).toEqual(told ? [["etimsPurchaseSent", [now.id]]] : []);
    expect(row.kraState).toBe(told ? "sent" : "pending");
  });
});
