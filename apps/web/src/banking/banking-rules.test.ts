// The bank screens' own decisions: which lines show, what a bulk post sends, how the
// candidates of a line are ordered, which transfer pairs are offered, the default
// match date, the next sign-off step, the chain check's sentences and "tick all".
import { describe, expect, it } from "vitest";
import { lineTitle, matchesByLine, openTransfers, pickedPair, postPlan, shownLines, type StatementLine, type TransferSuggestion } from "./lines";
import { chainFindings, monthEndBefore, nextStep, ticksFor, type ReconItem } from "./reconcile-rules";

const line = (id: string, over: Partial<StatementLine> = {}): StatementLine => ({
  id,
  statementId: "s1",
  moneyAccountId: "mpesa",
  date: "2026-03-02",
  description: "Merchant Payment",
  amount: 1_200_00,
  balance: null,
  reference: null,
  counterparty: null,
  source: "mpesa",
  status: "new",
  suggestedAccountId: null,
  suggestionSource: null,
  entryId: null,
  ...over,
});

describe("statement lines", () => {
  it("reads a line by its counterparty and description without saying a name twice", () => {
    expect(lineTitle({ description: "Merchant Payment", counterparty: "ALICE MUTHONI" })).toBe("ALICE MUTHONI · Merchant Payment");
    expect(lineTitle({ description: "Pay ALICE MUTHONI", counterparty: "alice muthoni" })).toBe("alice muthoni");
    expect(lineTitle({ description: "  ", counterparty: null })).toBe("—");
  });

  it("shows one state and account, oldest first", () => {
    const lines = [line("c", { date: "2026-03-05" }), line("a", { date: "2026-03-01" }), line("x", { status: "posted" }), line("b", { moneyAccountId: "bank", date: "2026-03-03" })];
    expect(shownLines(lines, "new").map((l) => l.id)).toEqual(["a", "b", "c"]);
    expect(shownLines(lines, "new", "mpesa").map((l) => l.id)).toEqual(["a", "c"]);
    expect(shownLines(lines, "posted").map((l) => l.id)).toEqual(["x"]);
  });

  it("posts the user's pick over the suggestion and leaves lines without a category out", () => {
    const lines = [line("a", { suggestedAccountId: "rent" }), line("b", { suggestedAccountId: "rent" }), line("c")];
    const { posts, missing } = postPlan(lines, new Map([["b", "fuel"]]));
    expect(posts).toEqual([
      { lineId: "a", accountId: "rent" },
      { lineId: "b", accountId: "fuel" },
    ]);
    expect(missing.map((l) => l.id)).toEqual(["c"]);
  });

  it("orders a line's invoices and bills by score, the engine's order among equals, and entries after them", () => {
    const invoice = (invoiceId: string, score: number, reasons = ["amount"]) => ({ lineId: "a", invoiceId, invoiceNumber: invoiceId, customerName: "Alice", outstanding: 100, exact: true, partial: false, score, reasons });
    const byLine = matchesByLine(
      [invoice("INV-1", 0.5), invoice("INV-2", 0.9, ["name", "fee"]), invoice("INV-3", 0.5)],
      [{ billId: "B-1", billNumber: "B-1", lineId: "b", contactId: "sup", supplierName: "Kamau", owed: 50, exact: false, partial: true, score: 0.2, reasons: ["part"] }],
      [{ lineId: "a", entryId: "e1", date: "2026-03-01", memo: null, amount: -100, gapDays: 1 }],
    );
    expect(byLine.get("a")?.map((m) => m.id)).toEqual(["INV-2", "INV-1", "INV-3", "e1"]);
    expect(byLine.get("a")?.[0]).toMatchObject({ kind: "invoice", fee: true });
    expect(byLine.get("a")?.[3]).toMatchObject({ kind: "entry", name: "Booked entry", owed: 100, reasons: ["1 day apart"] });
    expect(byLine.get("b")?.[0]).toMatchObject({ kind: "bill", contactId: "sup" });
  });

  it("offers each waiting line in one transfer pair at most", () => {
    const pair = (outLineId: string, inLineId: string): TransferSuggestion => ({ outLineId, inLineId, amount: 100, fee: 0, reasons: [], knownPair: false, wording: false, exactAmount: true });
    const pairs = [pair("o1", "i1"), pair("o1", "i2"), pair("o2", "i1"), pair("o2", "i2"), pair("o3", "gone")];
    expect(openTransfers(pairs, new Set(["o1", "o2", "o3", "i1", "i2"]))).toEqual([pair("o1", "i1"), pair("o2", "i2")]);
  });

  it("reads two picked lines as out and in whichever order they were picked, and anything else as no pair", () => {
    const out = line("o", { amount: -1_000_000 });
    const arrived = line("i", { amount: 960_000, moneyAccountId: "bank" });
    expect(pickedPair([arrived, out])).toMatchObject({ outLineId: "o", inLineId: "i", amount: 1_000_000, fee: 40_000, exactAmount: false });
    expect(pickedPair([out, line("j", { amount: 1_000_000 })])).toMatchObject({ fee: 0, exactAmount: true });
    expect(pickedPair([out])).toBeNull();
    expect(pickedPair([out, arrived, line("x")])).toBeNull();
  });
});

describe("bank match", () => {
  it.each([
    ["2026-04-15", "2026-03-31"],
    ["2026-03-01", "2026-02-28"],
    ["2024-03-10", "2024-02-29"],
    ["2026-01-20", "2025-12-31"],
  ])("the default date for %s is %s", (today, end) => {
    expect(monthEndBefore(today)).toBe(end);
  });

  it.each([
    ["draft", { signOff: false, requireSeparateReviewer: false }, "locked"],
    ["draft", { signOff: true, requireSeparateReviewer: false }, "prepared"],
    ["prepared", { signOff: true, requireSeparateReviewer: true }, "reviewed"],
    ["reviewed", { signOff: true, requireSeparateReviewer: false }, "locked"],
    ["locked", { signOff: false, requireSeparateReviewer: false }, null],
  ] as const)("from %s with %j the next step is %s", (status, settings, target) => {
    expect(nextStep(status, settings)?.status ?? null).toBe(target);
  });

  it("says what the chain check found, and nothing when it is whole", () => {
    expect(chainFindings({ ok: true, brokenLinks: [], missingHeads: [], snapshotMismatches: [], refusedEvents: 0, acknowledged: 2 })).toEqual([]);
    expect(chainFindings({ ok: false, brokenLinks: [{}, {}], missingHeads: [], snapshotMismatches: ["r1"], refusedEvents: 1, acknowledged: 0 })).toEqual([
      "2 breaks in the record of matching work",
      "1 signed bank match differs from what was signed",
      "1 step refused from another device",
    ]);
  });

  it("ticks only the items not ticked yet, of one side or both", () => {
    const item = (id: string, side: ReconItem["side"], cleared: boolean): ReconItem => ({ id, side, date: "2026-03-01", description: id, amount: 1, ageDays: 0, cleared, linked: false });
    const items = [item("s1", "statement", false), item("s2", "statement", true), item("b1", "book", false)];
    expect(ticksFor(items, null, true)).toEqual([
      { side: "statement", itemId: "s1", cleared: true },
      { side: "book", itemId: "b1", cleared: true },
    ]);
    expect(ticksFor(items, "statement", false)).toEqual([{ side: "statement", itemId: "s2", cleared: false }]);
  });
});
