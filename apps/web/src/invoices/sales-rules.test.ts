import { describe, expect, it, vi } from "vitest";
import { EMPTY_DIMENSIONS } from "@/kit";
import {
  blankLine,
  buildStatement,
  creditLines,
  documentInput,
  documentValues,
  inTab,
  invoiceTab,
  lineValues,
  liveTotals,
  problemPlace,
  statementDocument,
  statusBadge,
  vatChoices,
  type LineValues,
} from "./sales-rules";
import type { SaleLine, StatementActivity } from "./sales-types";
import type { PricedSaleLine, SaleLinePricing, SaleTotals } from "@/wasm/core";

const VAT = vatChoices([
  { value: "standard", label: "16%", rateBps: 1600 },
  { value: "zero_rated", label: "Zero-rated", rateBps: 0 },
]);

// Whole days between two ISO dates, as the core counts them.
const daysBetween = (from: string, to: string) => Math.round((Date.parse(`${to}T00:00:00Z`) - Date.parse(`${from}T00:00:00Z`)) / 86_400_000);

describe("the list's tabs", () => {
  it.each([
    ["overdue", "overdue"],
    ["quotes", "quotes"],
    ["nonsense", "all"],
    [undefined, "all"],
    [42, "all"],
  ])("reads the route's tab %s as %s", (raw, tab) => {
    expect(invoiceTab(raw)).toBe(tab);
  });

  const cases: [string, { status: "draft" | "issued" | "partially_paid" | "paid" | "void"; overdue: boolean }, string[], string][] = [
    ["a draft", { status: "draft", overdue: false }, ["all", "drafts"], "Draft"],
    ["an issued invoice", { status: "issued", overdue: false }, ["all", "unpaid"], "Unpaid"],
    ["an overdue part-paid invoice", { status: "partially_paid", overdue: true }, ["all", "unpaid", "overdue"], "Overdue"],
    ["a paid invoice", { status: "paid", overdue: false }, ["all", "paid"], "Paid"],
    ["a void invoice", { status: "void", overdue: false }, ["all", "void"], "Void"],
  ];
  it.each(cases)("puts %s in its tabs and names its status", (_name, invoice, tabs, label) => {
    const all = ["all", "drafts", "unpaid", "overdue", "paid", "void", "quotes", "repeating", "credits"] as const;
    expect(all.filter((tab) => inTab(invoice, tab))).toEqual(tabs);
    expect(statusBadge(invoice).label).toBe(label);
  });
});

describe("the live totals beside the lines", () => {
  const line = (over: Partial<LineValues>): LineValues => ({ ...blankLine(VAT), description: "Sugar", unitPrice: 1_000, ...over });
  // Stands in for the engine's pricing: net is the price, VAT a tenth; a price of 13 is refused.
  const price = vi.fn((lines: SaleLinePricing[]): SaleTotals => {
    const priced: PricedSaleLine[] = lines.map((one) => (one.unitPrice === 13 ? { error: { message: "No", code: "INVALID_INPUT" } } : { net: one.unitPrice, vat: one.unitPrice / 10 }));
    const refused = priced.find((one) => one.error)?.error ?? null;
    const sum = (key: "net" | "vat") => priced.reduce((total, one) => total + (one.error ? 0 : one[key]), 0);
    return { lines: priced, subtotal: refused ? null : sum("net"), tax: refused ? null : sum("vat"), total: refused ? null : sum("net") + sum("vat"), error: refused };
  });

  it("prices the lines that read, each answer back beside its own line, the inclusive ones with their VAT", () => {
    const live = liveTotals([line({ unitPrice: 500 }), line({ quantity: "two" }), line({ unitPrice: 2_000, priceIncludesVat: true, discount: 100 })], price);
    expect(price).toHaveBeenLastCalledWith([
      { quantity: 1, unitPrice: 500, taxRateBps: 1600, taxClass: "standard", priceIncludesVat: false },
      { quantity: 1, unitPrice: 2_000, discount: 100, taxRateBps: 1600, taxClass: "standard", priceIncludesVat: true },
    ]);
    expect(live.lines).toEqual([{ amount: 500, problem: null }, { amount: null, problem: null }, { amount: 2_200, problem: null }]);
    expect(live.totals).toBeNull();
    expect(liveTotals([line({ unitPrice: 500 }), line({ unitPrice: 2_000 })], price).totals).toEqual({ subtotal: 2_500, tax: 250, total: 2_750 });
  });

  it("keeps a refusal beside its line and shows no totals", () => {
    const live = liveTotals([line({ unitPrice: 13 }), line({})], price);
    expect(live.lines).toEqual([{ amount: null, problem: { message: "No", code: "INVALID_INPUT" } }, { amount: 1_000, problem: null }]);
    expect(live).toMatchObject({ totals: null, problem: null });
  });

  it("shows nothing, rather than failing the form, when the engine cannot be asked", () => {
    const live = liveTotals([line({})], () => {
      throw new Error("The engine could not start. Reload the app and try again.");
    });
    expect(live).toEqual({ lines: [{ amount: null, problem: null }], totals: null, problem: null });
  });
});

describe("the input a document sends", () => {
  const line = (over: Partial<LineValues>): LineValues => ({ ...blankLine(VAT), description: "Sugar 2kg", unitPrice: 25_000, ...over });

  it("sends each line's pricing, the chosen customer and no empty extras", () => {
    const read = documentInput({
      contactId: "c1",
      customerName: "Wanjiru",
      issueDate: "2026-05-20",
      dueDate: "2026-06-03",
      lines: [line({ quantity: "2", discount: 1_000, priceIncludesVat: true, dims: { ...EMPTY_DIMENSIONS, project: "p1" } })],
      notes: "  ",
      dims: { ...EMPTY_DIMENSIONS },
    });
    expect(read).toEqual({
      input: {
        contactId: "c1",
        issueDate: "2026-05-20",
        lines: [{ dims: { project: "p1" }, description: "Sugar 2kg", quantity: 2, unitPrice: 25_000, taxRateBps: 1600, taxClass: "standard", priceIncludesVat: true, discount: 1_000 }],
      },
    });
  });

  it("names a typed customer when none was chosen, and sends a negative quantity for the engine to judge", () => {
    const read = documentInput({ contactId: "", customerName: " Otieno ", issueDate: "2026-05-20", dueDate: "", lines: [line({ quantity: "-2" })], notes: "", dims: { ...EMPTY_DIMENSIONS } });
    expect("input" in read && read.input.customerName).toBe("Otieno");
    expect("input" in read && read.input.lines[0]!.quantity).toBe(-2);
  });

  it("keeps every line that cannot be read from being sent, each at its field", () => {
    const read = documentInput({
      contactId: "c1",
      customerName: "",
      issueDate: "2026-05-20",
      dueDate: "",
      lines: [line({ quantity: "two" }), line({}), line({ unitPrice: null })],
      notes: "",
      dims: { ...EMPTY_DIMENSIONS },
    });
    expect(read).toEqual({
      problems: [
        { field: "lines[0].quantity", message: "Enter the quantity as a number, like 2 or 1.5" },
        { field: "lines[2].unitPrice", message: "Enter the price" },
      ],
    });
  });

  it("gives a stored line back as it was, the fields it does not edit included", () => {
    const stored: SaleLine = { dims: {}, itemId: "item1", unit: "kg", description: "Flour", quantity: 1.5, unitPrice: 12_000, taxRateBps: 800, taxClass: "reduced", discount: 500, batchId: "b1" };
    const values = documentValues({ contactId: "c1", customerName: "A", issueDate: "2026-01-01", dueDate: "2026-01-15", lines: [stored], notes: null, dims: { branch: "br1" } });
    expect(values.dims).toEqual({ branch: "br1", department: null, project: null });
    const read = documentInput(values);
    const { dims: _dims, ...rest } = stored;
    expect("input" in read && read.input.lines[0]).toEqual({ ...rest, priceIncludesVat: false });
  });

  it("reads a stored line without a class as the engine does: VAT when it has a rate", () => {
    expect(lineValues({ description: "x", quantity: 1, unitPrice: 1, taxRateBps: 1600 }).taxClass).toBe("standard");
    expect(lineValues({ description: "x", quantity: 1, unitPrice: 1, taxRateBps: 0 }).taxClass).toBe("non_vat");
  });
});

describe("where a refusal is shown", () => {
  it.each([
    ["Enter the customer's name", undefined, "contactId"],
    ["The due date cannot be before the issue date", undefined, "dueDate"],
    ["Books are locked up to 2026-03-31", "PERIOD_LOCKED", "issueDate"],
    ["This is dated 2025-12-15, before your books start on 2026-01-01", "INVALID_INPUT", "issueDate"],
    ["Each line needs a quantity greater than zero", undefined, "lines"],
    ["A discount cannot be more than the line amount", undefined, "lines"],
    ["Give the repeating invoice a name, like Rent, Unit 4", undefined, "name"],
    ["Enter how many invoices, from 1 to 1000", undefined, "maxCount"],
    ["Check the fields, kind and valid dates. Amounts must be whole minor units greater than zero where required.", "INVALID_INPUT", null],
  ])("%s goes to %s", (message, code, field) => {
    expect(problemPlace(message, code)).toBe(field);
  });
});

describe("the customer statement", () => {
  const activity: StatementActivity = {
    invoices: [
      { id: "i1", contactId: "c", number: "INV-1", issueDate: "2026-03-10", dueDate: "2026-03-24", total: 100_000, status: "paid" },
      { id: "i2", contactId: "c", number: "INV-2", issueDate: "2026-04-05", dueDate: "2026-04-19", total: 50_000, status: "issued" },
      { id: "i3", contactId: "c", number: "INV-3", issueDate: "2026-05-02", dueDate: "2026-05-16", total: 20_000, status: "issued" },
    ],
    payments: [
      { invoiceId: "i1", contactId: "c", invoiceNumber: "INV-1", date: "2026-03-20", amount: 100_000, reference: "QX1" },
      { invoiceId: "i2", contactId: "c", invoiceNumber: "INV-2", date: "2026-04-25", amount: 10_000, reference: "Credit" },
    ],
    credits: [{ invoiceId: "i2", contactId: "c", invoiceNumber: "INV-2", date: "2026-04-20", amount: 15_000, number: "CN-1" }],
    adjustments: [{ contactId: "c", date: "2026-04-25", amount: 10_000, kind: "credit_used" }],
  };

  it("brings earlier activity forward, runs the balance and closes at the period's end", () => {
    const statement = buildStatement(activity, { from: "2026-04-01", to: "2026-04-30" }, daysBetween);
    expect(statement.opening).toBe(0);
    expect(statement.rows.map((row) => [row.date, row.description, row.balance])).toEqual([
      ["2026-04-05", "Invoice INV-2", 50_000],
      ["2026-04-20", "Credit note CN-1 on INV-2", 35_000],
      ["2026-04-25", "Credit used", 45_000],
      ["2026-04-25", "Payment on INV-2 (Credit)", 35_000],
    ]);
    expect(statement.closing).toBe(35_000);
    expect([statement.charged, statement.paid]).toEqual([60_000, 25_000]);
  });

  it("opens with what was owed before the period and leaves later activity out", () => {
    const statement = buildStatement(activity, { from: "2026-04-10", to: "2026-04-30" }, daysBetween);
    expect(statement.opening).toBe(50_000);
    expect(statement.rows).toHaveLength(3);
    expect(statement.closing).toBe(35_000);
  });

  it("ages what is open by its due date, settling the oldest invoices first", () => {
    const statement = buildStatement(activity, { from: "2026-04-01", to: "2026-05-31" }, daysBetween);
    expect(statement.closing).toBe(55_000);
    expect(statement.ageing).toEqual({ current: 0, days30: 20_000, days60: 35_000, days90: 0, older: 0 });
  });

  it("exports the opening, the rows and the closing balance", () => {
    const statement = buildStatement(activity, { from: "2026-04-01", to: "2026-04-30" }, daysBetween);
    const doc = statementDocument(statement, "Wanjiru", { from: "2026-04-01", to: "2026-04-30" });
    expect(doc.kind).toBe("report.customerStatement");
    const rows = doc.tables[0]!.rows;
    expect(rows[0]!.cells).toEqual(["2026-04-01", "Opening balance", null, null, 0]);
    expect(rows.at(-1)!.cells).toEqual(["2026-04-30", "Closing balance", 60_000, 25_000, 35_000]);
  });
});

describe("the lines of a credit note", () => {
  const invoice = {
    lines: [
      { description: "Rice 5kg", quantity: 4, unitPrice: 80_000, taxRateBps: 0, taxClass: "zero_rated" as const },
      { itemId: "it1", description: "Soap", quantity: 10, unitPrice: 5_000, taxRateBps: 1600, discount: 1_000 },
    ],
  };

  it("credits the quantities typed against each invoice line and skips the empty ones", () => {
    expect(creditLines(invoice, ["", "2.5"])).toEqual([{ invoiceLine: 1, itemId: "it1", description: "Soap", quantity: 2.5, unitPrice: 5_000, taxRateBps: 1600 }]);
    expect(creditLines(invoice, ["0", "0"])).toEqual([]);
  });

  it("asks for a number where the quantity cannot be read", () => {
    expect(creditLines(invoice, ["some", "1"])).toBe("Line 1: enter the quantity as a number, like 2 or 1.5");
  });
});
