import { describe, expect, it } from "vitest";
import type { BalanceLine } from "./balances";
import { entry } from "./fixtures";
import { buildSwitchImportInput, checkFigures, shouldReplaceOpening, type SwitchOpeningEntry } from "./input";
import { mergeSwitchFiles } from "./merge";
import type { SwitchDocument } from "./switch-file";

const B = "2026-03-31";
const book = mergeSwitchFiles("quickbooks", [
  entry("f.csv", {
    kinds: ["trialBalance", "customers"],
    company: "Duka Ltd",
    printedTotals: [1_500, 1_500],
    balances: [{ key: "bank", name: "Bank", amount: 1_500 }, { key: "sales", name: "Sales", amount: -1_500 }],
    contacts: [{ side: "customer", name: "Amani", taxId: "P051" }, { side: "supplier", name: "Baraka", email: "" }],
  }),
]);
const lines: BalanceLine[] = [
  { key: "bank", code: "1000", name: "Bank", amount: 700 },
  { key: "ar", name: "Debtors", amount: 800, role: "receivables" },
  { key: "ap", name: "Creditors", amount: -300, role: "payables" },
  { key: "sales", name: "Sales", amount: -1_200 },
];
const doc = (fields: Partial<SwitchDocument>): SwitchDocument => ({ side: "invoice", number: "1", contact: "Amani", date: "2026-03-01", total: 100, outstanding: 100, ...fields });
const documents = [
  doc({ number: "INV-1", outstanding: 500, total: 400, dueDate: "2026-04-30" }),
  doc({ number: "INV-2", outstanding: 300, total: 300 }),
  doc({ number: "CN-1", side: "customerCredit", outstanding: 50, total: 50 }),
  doc({ number: "PAID", outstanding: 0, total: 90 }),
  doc({ number: "LATE", date: "2026-04-02" }),
  doc({ number: "B-1", side: "bill", contact: "Baraka", outstanding: 300, total: 300 }),
  doc({ number: "SC-1", side: "supplierCredit", contact: "Baraka", outstanding: 20, total: 20 }),
];

describe("what is sent to the import", () => {
  it("sends mapped non-zero lines, every contact, and the open documents on each side with their credits", () => {
    const accounts: Record<string, string> = { bank: "acc-bank", ar: "acc-ar", ap: "acc-ap" };
    const input = buildSwitchImportInput({
      book,
      firstDay: "2026-04-01",
      balancesDate: B,
      replaceOpening: false,
      lines: [...lines, { key: "zero", name: "Zero", amount: 0 }],
      accountOf: (key) => accounts[key] ?? (key === "zero" ? "acc-zero" : undefined),
      documents,
      history: [],
    });
    expect(input).toEqual({
      system: "quickbooks",
      switchDate: "2026-04-01",
      balancesDate: B,
      replaceOpening: false,
      sourceCompany: "Duka Ltd",
      balances: [
        { sourceKey: "bank", sourceCode: "1000", sourceName: "Bank", accountId: "acc-bank", amount: 700 },
        { sourceKey: "ar", sourceName: "Debtors", accountId: "acc-ar", amount: 800 },
        { sourceKey: "ap", sourceName: "Creditors", accountId: "acc-ap", amount: -300 },
      ],
      contacts: [{ side: "customer", name: "Amani", taxId: "P051" }, { side: "supplier", name: "Baraka" }],
      invoices: [
        // The total is never less than what is open.
        { number: "INV-1", contact: "Amani", date: "2026-03-01", dueDate: "2026-04-30", total: 500, outstanding: 500, credit: false },
        { number: "INV-2", contact: "Amani", date: "2026-03-01", total: 300, outstanding: 300, credit: false },
        { number: "CN-1", contact: "Amani", date: "2026-03-01", total: 50, outstanding: 50, credit: true },
      ],
      bills: [
        { number: "B-1", contact: "Baraka", date: "2026-03-01", total: 300, outstanding: 300, credit: false },
        { number: "SC-1", contact: "Baraka", date: "2026-03-01", total: 20, outstanding: 20, credit: true },
      ],
      history: [],
    });
  });

  it.each([
    [false, [], false],
    [true, [], true],
    [false, [{ broughtAcross: true }, { broughtAcross: true }], true],
    [false, [{ broughtAcross: true }, { broughtAcross: false }], false],
  ])("replaces opening entries: ticked %s with %o gives %s", (ticked, opening, expected) => {
    expect(shouldReplaceOpening(ticked, opening as SwitchOpeningEntry[])).toBe(expected);
  });
});

describe("the check before bringing across", () => {
  const opening = (broughtAcross: boolean, date = "2025-12-31"): SwitchOpeningEntry => ({ entryId: "e", date, memo: "", broughtAcross });
  const figures = (fields: { lines?: BalanceLine[]; documents?: SwitchDocument[]; opening?: SwitchOpeningEntry[] }) =>
    checkFigures({ basis: "report", book, lines: fields.lines ?? lines, documents: fields.documents ?? documents, balancesDate: B, months: 0, opening: fields.opening ?? [] });

  it("counts what comes across and compares documents with the control lines", () => {
    const result = figures({});
    expect([result.accounts, result.contacts, result.invoices, result.bills]).toEqual([4, 2, 2, 1]);
    expect(result.notes).toEqual([
      { kind: "agree" },
      // Printed debits 1,500 against lines' 1,500: nothing to say.
      { kind: "invoicesDiffer", documents: 750, ledger: 800 },
      { kind: "billsDiffer", documents: 280, ledger: 300 },
      { kind: "afterBalances", numbers: ["LATE"] },
      { kind: "invoicesAsHistory" },
    ]);
    expect(result.needsReplaceTick).toBe(false);
  });

  it.each([
    ["lines that don't balance, and printed totals that differ", { lines: [{ key: "a", name: "A", amount: 900 }, { key: "b", name: "B", amount: -600 }], documents: [] }, [{ kind: "differ", amount: 300 }, { kind: "printedTotals" }]],
    ["balances brought across before", { documents: [], opening: [opening(true, "2026-03-31")] }, [{ kind: "agree" }, { kind: "broughtBefore", date: "2026-03-31" }]],
    ["an opening entry made by hand", { documents: [], opening: [opening(true), opening(false, "2025-06-30")] }, [{ kind: "agree" }, { kind: "handOpening", date: "2025-06-30" }]],
  ])("%s", (_, fields, notes) => {
    const result = figures(fields as Parameters<typeof figures>[0]);
    expect(result.notes).toEqual(notes);
    expect(result.needsReplaceTick).toBe(notes.some((note) => note.kind === "handOpening"));
  });
});
