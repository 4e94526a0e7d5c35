import { describe, expect, it } from "vitest";
import type { BiiStatus, EvidenceBasis, EvidenceCheck } from "./pack";
import {
  badgeCount,
  biiProgress,
  biiReadFrom,
  biiWaiting,
  daysLeftText,
  exemptNote,
  followUpText,
  groupKey,
  meterText,
  missingEtims,
  purchaseStage,
  shieldLists,
  shieldPurchases,
  shieldSummary,
  supplierGroups,
  taskDetail,
  taskReason,
  type Evidence,
  type ShieldAccount,
  type ShieldEntry,
  type ShieldPurchase,
} from "./shield-rules";

// A stand-in of the pack's check, enough to tell the stages apart: exempt codes,
// then an invoice, then a well-formed PIN.
function check({ accountCode, supplierPin, invoiceRef }: EvidenceBasis): EvidenceCheck {
  if (accountCode === "6100") return "exempt";
  if (!invoiceRef) return "missing-invoice";
  if (!supplierPin) return "missing-pin";
  return /^[AP]\d{9}[A-Z]$/.test(supplierPin) ? "ok" : "invalid-pin";
}

const biiStatuses: Record<string, BiiStatus> = {
  pending: { status: "pending", daysLeft: 25 },
  remind: { status: "remind", daysLeft: 8 },
  approved: { status: "approved", daysLeft: 20 },
  rejected: { status: "rejected", daysLeft: 20 },
  expired: { status: "expired", daysLeft: 0 },
};
// The raise date names the status it stands for in these tests.
const rules = { check, bii: ({ raisedOn }: { raisedOn: string }) => biiStatuses[raisedOn]! };

const ACCOUNTS: ShieldAccount[] = [
  { id: "cash", code: "1000", name: "Cash", type: "asset" },
  { id: "vat", code: "1400", name: "VAT we can claim", type: "asset", taxTag: "ke.vat.input" },
  { id: "rent", code: "6100", name: "Rent", type: "expense" },
  { id: "fuel", code: "6200", name: "Fuel", type: "expense" },
  { id: "stock", code: "5000", name: "Stock bought", type: "expense" },
  { id: "sales", code: "4000", name: "Sales", type: "income" },
];

function spend(id: string, date: string, lines: [string, number][], extra: Partial<ShieldEntry> = {}): ShieldEntry {
  const total = lines.reduce((sum, [, amount]) => sum + amount, 0);
  return { id, date, memo: `memo ${id}`, source: "money", lines: [...lines.map(([accountId, amount]) => ({ accountId, amount })), { accountId: "cash", amount: -total }], ...extra };
}

describe("the purchases of a month", () => {
  it("counts a purchase split over two expense lines once, with their sum, the first line's account and the input VAT", () => {
    const [purchase] = shieldPurchases([spend("e1", "2026-03-04", [["fuel", 10_000], ["stock", 5_000], ["vat", 2_400]])], ACCOUNTS, [], rules);
    expect(purchase).toMatchObject({ entryId: "e1", accountId: "fuel", accountCode: "6200", accountName: "Fuel", amount: 15_000, inputVat: 2_400, memo: "memo e1", informal: false });
  });

  it("leaves out reversals and what they reverse, stock and sales postings, refunds and entries with no expense", () => {
    const entries = [
      spend("bought", "2026-03-02", [["fuel", 1_000]]),
      spend("undo", "2026-03-03", [["fuel", -1_000]], { reversesId: "bought", source: "reversal" }),
      spend("stock", "2026-03-04", [["stock", 1_000]], { source: "stock" }),
      spend("invoice", "2026-03-04", [["fuel", 1_000]], { source: "invoice" }),
      spend("refund", "2026-03-05", [["fuel", -500]]),
      spend("sale", "2026-03-05", [["sales", 900]]),
      spend("kept", "2026-03-06", [["fuel", 700]]),
    ];
    expect(shieldPurchases(entries, ACCOUNTS, [], rules).map((purchase) => purchase.entryId)).toEqual(["kept"]);
  });

  it("lists newest first and the larger first on one day, and reads blank evidence as absent", () => {
    const entries = [spend("a", "2026-03-01", [["fuel", 100]]), spend("b", "2026-03-09", [["fuel", 100]]), spend("c", "2026-03-09", [["fuel", 900]])];
    const evidence: Evidence[] = [{ entryId: "a", supplierName: "  ", invoiceRef: " ", supplierTaxId: null }];
    const purchases = shieldPurchases(entries, ACCOUNTS, evidence, rules);
    expect(purchases.map((purchase) => purchase.entryId)).toEqual(["c", "b", "a"]);
    expect(purchases[2]).toMatchObject({ supplierName: undefined, invoiceRef: undefined, check: "missing-invoice", stage: "missing" });
  });
});

describe("stages", () => {
  const base = { informal: false, invoiceRef: undefined, chaseRequestedAt: undefined, bii: undefined };
  it.each([
    ["exempt always wins", { ...base, check: "exempt", informal: true, bii: biiStatuses.approved }, "exempt"],
    ["checked evidence", { ...base, check: "ok", invoiceRef: "INV001" }, "checked"],
    ["an invoice with a wrong PIN is received", { ...base, check: "invalid-pin", invoiceRef: "INV001" }, "received"],
    ["asked, nothing yet", { ...base, check: "missing-invoice", chaseRequestedAt: "2026-03-02" }, "requested"],
    ["nothing at all", { ...base, check: "missing-invoice" }, "missing"],
    ["informal, not raised", { ...base, check: "missing-invoice", informal: true }, "missing"],
    ["informal, pending", { ...base, check: "missing-invoice", informal: true, bii: biiStatuses.pending }, "requested"],
    ["informal, due a reminder", { ...base, check: "missing-invoice", informal: true, bii: biiStatuses.remind }, "requested"],
    ["informal, approved", { ...base, check: "missing-invoice", informal: true, bii: biiStatuses.approved }, "checked"],
    ["informal, rejected", { ...base, check: "missing-invoice", informal: true, bii: biiStatuses.rejected }, "lost"],
    ["informal, lapsed", { ...base, check: "missing-invoice", informal: true, bii: biiStatuses.expired }, "lost"],
  ] as const)("%s", (_, purchase, stage) => {
    expect(purchaseStage(purchase as Parameters<typeof purchaseStage>[0])).toBe(stage);
  });
});

function purchase(entryId: string, fields: Partial<ShieldPurchase>): ShieldPurchase {
  return { entryId, date: "2026-03-10", memo: "", accountId: "fuel", accountName: "Fuel", accountCode: "6200", amount: 1_000, informal: false, check: "missing-invoice", stage: "missing", ...fields };
}

describe("suppliers", () => {
  it("keys by name (any case and spacing), else by PIN, else by memo", () => {
    expect(groupKey({ supplierName: "  Acme   Ltd ", memo: "x" })).toBe("name:acme ltd");
    expect(groupKey({ supplierPin: "p051234567x", memo: "x" })).toBe("pin:P051234567X");
    expect(groupKey({ memo: " Fuel  Shell " })).toBe("memo:fuel shell");
  });

  it("names a group from its oldest named purchase, takes its first phone and PIN, what to ask for and the last ask", () => {
    const [group] = supplierGroups([
      purchase("new", { date: "2026-03-20", supplierName: "ACME ltd", supplierPhone: "0722000002", stage: "requested", chaseRequestedAt: "2026-03-21" }),
      purchase("mid", { date: "2026-03-12", supplierName: "Acme Ltd", supplierPin: "P051234567X", stage: "requested", chaseRequestedAt: "2026-03-25" }),
      purchase("old", { date: "2026-03-02", supplierName: "acme ltd", supplierPhone: "0722000001", stage: "checked", check: "ok" }),
    ]);
    expect(group).toMatchObject({ key: "name:acme ltd", name: "acme ltd", named: true, phone: "0722000001", pin: "P051234567X", total: 3_000, atRisk: 2_000, lastRequestedAt: "2026-03-25", informal: false, done: false });
    expect(group!.toRequest.map((p) => p.entryId)).toEqual(["new", "mid"]);
  });

  it("asks nobody for an informal seller's purchase, leaves exempt ones out, sorts open first, then most at risk, then by name", () => {
    const groups = supplierGroups([
      purchase("done", { supplierName: "Zed", stage: "checked", check: "ok", amount: 9_000 }),
      purchase("small", { supplierName: "Beta", amount: 500 }),
      purchase("also-small", { supplierName: "Alpha", amount: 500 }),
      purchase("big", { supplierName: "Gamma", amount: 5_000, informal: true }),
      purchase("rent", { supplierName: "Landlord", stage: "exempt", check: "exempt" }),
    ]);
    expect(groups.map((group) => group.name)).toEqual(["Gamma", "Alpha", "Beta", "Zed"]);
    expect(groups[0]).toMatchObject({ informal: true, toRequest: [] });
  });

  it("names an unnamed group by PIN, else by memo", () => {
    expect(supplierGroups([purchase("p", { supplierPin: "P051234567X", memo: "diesel" })])[0]).toMatchObject({ name: "P051234567X", named: false });
    expect(supplierGroups([purchase("m", { memo: "Diesel" })])[0]).toMatchObject({ name: "Diesel", named: false });
  });
});

describe("summary", () => {
  it("counts and sums each stage, what is supported, exempt and at risk", () => {
    const summary = shieldSummary([
      purchase("a", { stage: "missing", amount: 100 }),
      purchase("b", { stage: "requested", amount: 200 }),
      purchase("c", { stage: "received", amount: 300 }),
      purchase("d", { stage: "lost", amount: 400 }),
      purchase("e", { stage: "checked", amount: 500 }),
      purchase("f", { stage: "exempt", amount: 600 }),
    ]);
    expect(summary).toMatchObject({ total: 2_100, supported: 500, exempt: 600, atRisk: 1_000, atRiskCount: 4 });
    expect(summary.count).toEqual({ missing: 1, requested: 1, received: 1, checked: 1, exempt: 1, lost: 1 });
    expect(meterText(summary)).toBe("1 of 5 purchases checked");
    expect(meterText(shieldSummary([purchase("a", { stage: "missing", amount: 100 })]))).toBe("0 of 1 purchase checked");
  });
});

describe("tasks and lists", () => {
  const day = (date: string) => date.slice(5);

  it("makes a supplier with one purchase asked and another received a fix task, not a waiting one", () => {
    const lists = shieldLists([
      purchase("asked", { supplierName: "Acme", stage: "requested", chaseRequestedAt: "2026-03-11" }),
      purchase("got", { supplierName: "Acme", stage: "received", check: "missing-pin", invoiceRef: "INV0001" }),
    ]);
    expect(lists.toDo.map((task) => [task.kind, task.focus.entryId])).toEqual([["fix", "got"]]);
    expect(lists.waiting).toEqual([]);
    expect(taskReason(lists.toDo[0]!, day)).toBe("Add the supplier's KRA PIN");
  });

  it("takes the first kind in the order ask, fix, raise, lost, waiting", () => {
    const kindOf = (purchases: ShieldPurchase[]) => shieldLists(purchases.map((p) => ({ ...p, supplierName: "One" }))).toDo[0]?.kind ?? "none";
    expect(kindOf([purchase("r", { stage: "received" }), purchase("m", { stage: "missing" })])).toBe("ask");
    expect(kindOf([purchase("l", { stage: "lost", informal: true }), purchase("x", { stage: "missing", informal: true })])).toBe("raise");
    expect(kindOf([purchase("w", { stage: "requested", informal: true }), purchase("l", { stage: "lost", informal: true })])).toBe("lost");
  });

  it("keeps waiting suppliers apart from checked ones, and leaves out those waiting only on buyer-initiated invoices", () => {
    const lists = shieldLists([
      purchase("asked", { supplierName: "Asked", stage: "requested", chaseRequestedAt: "2026-03-11" }),
      purchase("bii", { supplierName: "Farmer", stage: "requested", informal: true, bii: biiStatuses.pending }),
      purchase("ok", { supplierName: "Fine", stage: "checked", check: "ok" }),
      purchase("rent", { stage: "exempt", check: "exempt", accountName: "Rent" }),
      purchase("rent2", { stage: "exempt", check: "exempt", accountName: "Rent" }),
      purchase("bank", { stage: "exempt", check: "exempt", accountName: "Bank charges" }),
    ]);
    expect(lists.toDo).toEqual([]);
    expect(lists.waiting.map((task) => task.group.name)).toEqual(["Asked"]);
    expect(taskReason(lists.waiting[0]!, day)).toBe("Asked 03-11");
    expect(lists.checked.map((task) => [task.group.name, taskReason(task, day)])).toEqual([["Fine", "Checked"]]);
    expect(exemptNote(lists.exempt)).toBe("3 purchases don't need one (Rent, Bank charges).");
    expect(exemptNote({ count: 1, accountNames: ["Rent"] })).toBe("1 purchase doesn't need one (Rent).");
  });

  it("tells why each row is listed, and describes its purchases", () => {
    const [raise] = shieldLists([purchase("r", { memo: "Sukuma", date: "2026-03-04", stage: "missing", informal: true })]).toDo;
    expect(taskReason(raise!, day)).toBe("Raise a buyer-initiated invoice on eCitizen or *222#");
    expect(taskDetail(raise!, day)).toBe("Sukuma · 03-04 · Supplier not added yet");
    const [lost] = shieldLists([purchase("l", { supplierName: "Mama", stage: "lost", informal: true, bii: biiStatuses.rejected })]).toDo;
    expect(taskReason(lost!, day)).toBe("Seller rejected the invoice");
    const [lapsed] = shieldLists([purchase("l", { supplierName: "Mama", stage: "lost", informal: true, bii: biiStatuses.expired })]).toDo;
    expect(taskReason(lapsed!, day)).toBe("Lapsed after 30 days: not deductible");
    const [ask] = shieldLists([purchase("a", { supplierName: "Acme", date: "2026-03-09" }), purchase("b", { supplierName: "Acme", date: "2026-03-02" }), purchase("c", { supplierName: "Acme", date: "2026-03-09" })]).toDo;
    expect(taskReason(ask!, day)).toBe("Needs an eTIMS invoice");
    expect(taskDetail(ask!, day)).toBe("3 purchases · 03-02, 03-09");
  });

  it("counts the badge, the missing eTIMS card and its follow-up line", () => {
    const purchases = [
      purchase("a", { supplierName: "Acme" }),
      purchase("b", { supplierName: "acme", stage: "requested" }),
      purchase("c", { supplierName: "Beta", stage: "received" }),
      purchase("d", { supplierName: "Gamma", stage: "requested" }),
    ];
    const missing = missingEtims(purchases);
    expect(missing).toEqual({ count: 3, suppliers: 2, amount: 3_000 });
    expect(followUpText(missing)).toBe("2 suppliers to follow up");
    expect(followUpText({ count: 1, suppliers: 1, amount: 1 })).toBe("1 supplier to follow up");
    expect(followUpText({ count: 0, suppliers: 0, amount: 0 })).toBe("Nobody to follow up");
    const due = [purchase("x", { informal: true, bii: biiStatuses.remind }), purchase("y", { informal: true, bii: biiStatuses.pending })];
    expect(badgeCount(shieldLists(purchases), due)).toBe(2 + 1);
  });
});

describe("buyer-initiated invoices", () => {
  const addDays = (date: string, days: number) => new Date(Date.parse(`${date}T00:00:00Z`) + days * 86_400_000).toISOString().slice(0, 10);

  it("reads from the earliest purchase date, or 60 days before the raise, of recent undecided invoices", () => {
    const evidence: Evidence[] = [
      { entryId: "a", biiRaisedOn: "2026-03-01", invoiceDate: "2026-02-27" },
      { entryId: "b", biiRaisedOn: "2026-03-10" },
      { entryId: "old", biiRaisedOn: "2026-01-01", invoiceDate: "2025-12-01" },
      { entryId: "done", biiRaisedOn: "2026-03-05", biiApprovedOn: "2026-03-06", invoiceDate: "2025-11-01" },
      { entryId: "no", biiRaisedOn: "2026-03-05", biiRejectedOn: "2026-03-06", invoiceDate: "2025-11-01" },
    ];
    expect(biiReadFrom(evidence, "2026-03-20", addDays)).toBe("2026-01-09");
    expect(biiReadFrom(evidence.slice(0, 1), "2026-03-20", addDays)).toBe("2026-02-27");
    expect(biiReadFrom(evidence.slice(2), "2026-03-20", addDays)).toBeNull();
  });

  it("lists the waiting ones, fewest days left first, with their texts", () => {
    const list = biiWaiting([
      purchase("p", { informal: true, bii: biiStatuses.pending }),
      purchase("r", { informal: true, bii: biiStatuses.remind }),
      purchase("a", { informal: true, bii: biiStatuses.approved }),
      purchase("f", { bii: biiStatuses.pending }),
    ]);
    expect(list.map((p) => p.entryId)).toEqual(["r", "p"]);
    expect([daysLeftText(0), daysLeftText(1), daysLeftText(8)]).toEqual(["Last day", "1 day left", "8 days left"]);
    expect([biiProgress(30), biiProgress(10), biiProgress(0)]).toEqual([0, 2 / 3, 1]);
  });
});
