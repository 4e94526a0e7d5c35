import { describe, expect, it, vi } from "vitest";
import type { EtimsPurchasesPage } from "@/etims/client";
import {
  autoMatches,
  candidateRange,
  FETCHED_META,
  freshnessText,
  headerText,
  holdText,
  matchScore,
  MAX_PAGES,
  purchaseSave,
  refreshPurchases,
  rowActions,
  decisionBadge,
  SINCE_META,
  tellKraInput,
  UPDATED_META,
  type ExpenseCandidate,
  type KraPurchaseRow,
  type PurchaseSave,
} from "./purchase-rules";

const row = (fields: Partial<KraPurchaseRow> & { id: string }): KraPurchaseRow => ({
  supplierName: null,
  supplierPin: null,
  invoiceNumber: null,
  date: "2026-05-10",
  total: null,
  tax: null,
  raw: { id: fields.id, lines: [] },
  matchedEntryId: null,
  matchedBy: null,
  decision: null,
  kraState: null,
  ...fields,
});

const expense = (entryId: string, fields: Partial<ExpenseCandidate> = {}): ExpenseCandidate => ({ entryId, date: "2026-05-10", amount: 116_000, ...fields });

function fakeRefresh(pages: EtimsPurchasesPage[], meta: Record<string, string> = {}) {
  const saved: PurchaseSave[][] = [];
  const cursors: (string | undefined)[] = [];
  const kept = { ...meta };
  let at = 0;
  const deps = {
    client: {
      purchases: vi.fn(async (cursor?: string) => {
        cursors.push(cursor);
        return pages[Math.min(at++, pages.length - 1)]!;
      }),
    },
    save: async (rows: PurchaseSave[]) => void saved.push(rows),
    getMeta: async (key: string) => kept[key] ?? null,
    setMeta: async (key: string, value: string) => void (kept[key] = value),
    now: () => "2026-05-20T07:00:00.000Z",
  };
  return { deps, saved, cursors, kept };
}

describe("refreshing KRA's supplier invoices", () => {
  it("reads from the kept cursor page by page, stores each page and keeps the first page's times", async () => {
    const { deps, saved, cursors, kept } = fakeRefresh(
      [
        { items: [{ id: "P1", date: "2026-05-09T10:00:00", total: 116_000, tax: 16_000, lines: [] }], nextCursor: "c2", lastUpdated: "2026-05-20T10:00:00+03:00", since: "20260520100000" },
        { items: [{ id: "P2", date: "09/05/2026", total: 12.5, supplierName: "Duka" }], nextCursor: null, since: "20990101000000" },
      ],
      { [SINCE_META]: "20260101000000" },
    );
    const result = await refreshPurchases(deps);
    expect(result).toEqual({ pages: 2, saved: 2 });
    expect(cursors).toEqual(["20260101000000", "c2"]);
    expect(saved[0]![0]).toMatchObject({ id: "P1", date: "2026-05-09", total: 116_000, tax: 16_000, fetchedAt: "2026-05-20T07:00:00.000Z" });
    // A date that does not start as one, and an amount that is not whole, are not stored.
    expect(saved[1]![0]).toMatchObject({ id: "P2", date: null, total: null, supplierName: "Duka" });
    expect(saved[1]![0]!.raw).toEqual({ id: "P2", date: "09/05/2026", total: 12.5, supplierName: "Duka" });
    expect(kept).toMatchObject({ [UPDATED_META]: "2026-05-20T10:00:00+03:00", [FETCHED_META]: "2026-05-20T07:00:00.000Z", [SINCE_META]: "20260520100000" });
  });

  it("stops after fifty pages and still keeps the cursor KRA gave first, so the next refresh resumes", async () => {
    const { deps, cursors, kept } = fakeRefresh([{ items: [], nextCursor: "more", since: "20260520000000" }]);
    const result = await refreshPurchases(deps);
    expect(result.pages).toBe(MAX_PAGES);
    expect(cursors[0]).toBeUndefined();
    expect(kept[SINCE_META]).toBe("20260520000000");
  });

  it("without KRA's times keeps the start as the update and leaves the cursor as it was", async () => {
    const { deps, kept } = fakeRefresh([{ items: [] }], { [SINCE_META]: "20260101000000" });
    await refreshPurchases(deps);
    expect(kept[UPDATED_META]).toBe("2026-05-20T07:00:00.000Z");
    expect(kept[SINCE_META]).toBe("20260101000000");
  });

  it("stores nothing of a page when the fetch fails, and keeps no times", async () => {
    const { deps, saved, kept } = fakeRefresh([]);
    deps.client.purchases.mockRejectedValueOnce(new Error("KRA's eTIMS isn't answering."));
    await expect(refreshPurchases(deps)).rejects.toThrow("KRA's eTIMS isn't answering.");
    expect(saved).toEqual([]);
    expect(kept).toEqual({});
  });

  it("cuts a date to its day and keeps supplier texts as given", () => {
    expect(purchaseSave({ id: "X", date: "2026-05-09", supplierPin: " p051234567x " }, "t")).toMatchObject({ date: "2026-05-09", supplierPin: " p051234567x " });
  });
});

describe("scoring an invoice against a recorded expense", () => {
  it.each([
    ["equal invoice numbers once squeezed", { invoiceNumber: "kra-0042/1" }, { invoiceRef: "KRA00421", date: "2026-03-01", amount: 1 }, 10],
    ["PIN, word, same total, same day", { supplierPin: "P051234567X", supplierName: "Duka Bora Ltd", total: 116_000 }, { supplierPin: "p05 1234567x", supplierName: "DUKA BORA" }, 8],
    ["PIN and total six days apart", { supplierPin: "P051234567X", total: 116_000 }, { supplierPin: "P051234567X", date: "2026-05-16" }, 6],
    ["a word shared across punctuation, the total, a day apart", { supplierName: "Mama Njeri Enterprises", total: 116_000 }, { supplierName: "Njeri's shop", date: "2026-05-11" }, 6],
    ["a two-letter word is no shared word", { supplierName: "JK Stores", total: 116_000 }, { supplierName: "JK" }, 0],
    ["only ignored words in common", { supplierName: "The Kenya Company Ltd", total: 116_000 }, { supplierName: "Kenya Ltd" }, 0],
    ["the total eight days apart", { supplierPin: "P051234567X", total: 116_000 }, { supplierPin: "P051234567X", date: "2026-05-18" }, 0],
    ["a different total", { supplierPin: "P051234567X", total: 116_001 }, { supplierPin: "P051234567X" }, 0],
    ["no total, PIN, same day", { supplierPin: "P051234567X" }, { supplierPin: "P051234567X" }, 2.5],
    ["no total, a word, three days apart", { supplierName: "Bora Hardware" }, { supplierName: "bora", date: "2026-05-13" }, 1],
    ["no total, four days apart", { supplierName: "Bora Hardware" }, { supplierName: "bora", date: "2026-05-14" }, 0],
    ["no supplier in common", { total: 116_000 }, {}, 0],
  ] as const)("%s", (_name, ours, theirs, score) => {
    expect(matchScore(row({ id: "R", ...ours }), expense("E", theirs))).toBe(score);
  });
});

describe("automatic matches", () => {
  it("gives a contested expense to the higher score and leaves the other invoice unmatched", () => {
    const rows = [row({ id: "A", supplierPin: "P051234567X", total: 116_000 }), row({ id: "B", supplierPin: "P051234567X", supplierName: "Bora", total: 116_000 })];
    const candidates = [expense("E1", { supplierPin: "P051234567X", supplierName: "Bora Shop" })];
    expect(autoMatches(rows, candidates)).toEqual([{ id: "B", entryId: "E1", by: "auto" }]);
  });

  it("breaks equal scores by invoice id, then expense id", () => {
    const rows = [row({ id: "B", supplierPin: "P1", total: 116_000 }), row({ id: "A", supplierPin: "P1", total: 116_000 })];
    const candidates = [expense("E2", { supplierPin: "P1" }), expense("E1", { supplierPin: "P1" })];
    expect(autoMatches(rows, candidates)).toEqual([
      { id: "A", entryId: "E1", by: "auto" },
      { id: "B", entryId: "E2", by: "auto" },
    ]);
  });

  it("leaves the user's matches alone, with the expenses they hold, and unlinks a stale automatic one", () => {
    const rows = [
      row({ id: "U", supplierPin: "P1", total: 116_000, matchedBy: "user", matchedEntryId: "E1" }),
      row({ id: "N", supplierPin: "P1", total: 116_000, matchedBy: "user", matchedEntryId: null }),
      row({ id: "S", supplierPin: "P9", total: 5, matchedBy: "auto", matchedEntryId: "E7" }),
      row({ id: "F", supplierPin: "P1", total: 116_000 }),
    ];
    const candidates = [expense("E1", { supplierPin: "P1" }), expense("E2", { supplierPin: "P1" })];
    expect(autoMatches(rows, candidates)).toEqual([
      { id: "F", entryId: "E2", by: "auto" },
      { id: "S", entryId: null, by: "auto" },
    ]);
  });

  it("reads candidates from the earliest stored invoice, at most 366 days back", () => {
    const addDays = (date: string, days: number) => new Date(Date.parse(`${date}T00:00:00Z`) + days * 86_400_000).toISOString().slice(0, 10);
    expect(candidateRange([row({ id: "A", date: "2026-04-01" }), row({ id: "B", date: null })], "2026-05-20", addDays)).toEqual({ from: "2026-04-01", to: "2026-05-20" });
    expect(candidateRange([row({ id: "A", date: "2024-01-01" })], "2026-05-20", addDays)).toEqual({ from: "2025-05-19", to: "2026-05-20" });
    expect(candidateRange([], "2026-05-20", addDays)).toEqual({ from: "2026-05-20", to: "2026-05-20" });
  });
});

describe("the list's words", () => {
  const now = Date.parse("2026-05-20T12:00:00Z");
  it.each([
    ["2026-05-20T11:58:01Z", "updated just now"],
    ["2026-05-20T11:58:00Z", "updated 2 minutes ago"],
    ["2026-05-20T11:00:01Z", "updated 59 minutes ago"],
    ["2026-05-20T11:00:00Z", "updated an hour ago"],
    ["2026-05-20T10:00:00Z", "updated 2 hours ago"],
    ["2026-05-19T12:00:01Z", "updated 23 hours ago"],
    ["2026-05-19T12:00:00Z", "updated yesterday"],
    ["2026-05-18T12:00:00Z", "updated 2 days ago"],
    ["2026-05-20T15:00:00+03:00", "updated just now"],
  ])("%s reads %s", (updated, text) => {
    expect(freshnessText(updated, now)).toBe(text);
  });

  it("heads the list with its freshness and how many match", () => {
    const rows = [row({ id: "A", matchedEntryId: "E1" }), row({ id: "B" }), row({ id: "C" })];
    expect(headerText(rows, null, now)).toBe("Not checked yet.");
    expect(headerText(rows, "2026-05-20T11:59:00Z", now)).toBe("updated just now · 1 of 3 match an expense you recorded");
    expect(headerText([], "2026-05-20T11:59:00Z", now)).toBe("updated just now");
  });

  it("offers each row the actions its state allows", () => {
    expect(rowActions(row({ id: "A" }))).toEqual(["accept", "reject"]);
    expect(rowActions(row({ id: "A", matchedBy: "auto", matchedEntryId: "E1" }))).toEqual(["accept", "reject", "unlink"]);
    expect(rowActions(row({ id: "A", matchedBy: "user", matchedEntryId: "E1" }))).toEqual(["accept", "reject"]);
    expect(rowActions(row({ id: "A", raw: { lines: "none" } }))).toEqual([]);
    expect(rowActions(row({ id: "A", decision: "rejected", kraState: "pending" }))).toEqual(["tell"]);
    expect(rowActions(row({ id: "A", decision: "accepted", kraState: "sent" }))).toEqual([]);
    expect(decisionBadge(row({ id: "A", decision: "accepted", kraState: "pending" }))).toBe("KRA not told yet");
    expect(decisionBadge(row({ id: "A", decision: "rejected", kraState: "sent" }))).toBe("Rejected");
    expect(decisionBadge(row({ id: "A" }))).toBeNull();
  });

  it("offers no Tell KRA for an answer the books hold back, and says what it waits for", () => {
    const cases = [
      { kraHold: "waiting" as const, badge: "Waiting for your other devices", text: "KRA can be told once your other devices agree on this answer.", actions: [] },
      { kraHold: "elsewhere" as const, badge: "Answered on another device", text: "KRA is told from the device that gave this answer.", actions: [] },
      {
        kraHold: "stranded" as const,
        badge: "Answered on another device",
        text: "The device that gave this answer has not been seen for more than 14 days, so it may never tell KRA. Tell KRA from this device instead.",
        actions: ["takeOver"],
      },
      // Told as usual; the books claim it again first.
      { kraHold: "reclaim" as const, badge: "KRA not told yet", text: null, actions: ["tell"] },
      { kraHold: null, badge: "KRA not told yet", text: null, actions: ["tell"] },
    ];
    for (const { kraHold, badge, text, actions } of cases) {
      const held = row({ id: "A", decision: "accepted", kraState: "pending", kraHold });
      expect(rowActions(held)).toEqual(actions);
      expect(decisionBadge(held)).toBe(badge);
      expect(holdText(held)).toBe(text);
      expect(holdText({ ...held, kraState: "sent" })).toBeNull();
    }
  });

  it("tells KRA an acceptance with the invoice's date, else today, and a rejection without one", () => {
    const raw = { id: "A", lines: [{ name: "Sugar" }] };
    expect(tellKraInput(row({ id: "A", raw, decision: "accepted", date: null }), "2026-05-20")).toEqual({ purchase: raw, accept: true, date: "2026-05-20" });
    expect(tellKraInput(row({ id: "A", raw, decision: "accepted" }), "2026-05-20")).toEqual({ purchase: raw, accept: true, date: "2026-05-10" });
    expect(tellKraInput(row({ id: "A", raw, decision: "rejected" }), "2026-05-20")).toEqual({ purchase: raw, accept: false });
  });
});
