import { describe, expect, it } from "vitest";
import { checkTexts, invoiceCheckRecord, invoiceProblems, readInvoiceChecks, savedCheck, type KraInvoiceAnswer } from "./invoice-check";

const words = { money: (amount: number) => `KSh ${amount}`, day: (date: string) => date };
const purchase = { date: "2026-03-10", amount: 10_000, supplierPin: "P051234567X" };
type Invoice = NonNullable<KraInvoiceAnswer["invoice"]>;
const invoice = (fields: Invoice = {}): Invoice => ({ supplierName: "Acme Ltd", supplierPin: "P051234567X", salesDate: "2026-03-10", total: 10_000, taxable: 10_000, tax: 0, ...fields });

describe("the invoice check against KRA's answer", () => {
  it.each([
    ["a total 50 above matches", 10_050, []],
    ["a total 100 above matches", 10_100, []],
    ["a total 101 above does not", 10_101, ["KRA's total is KSh 10101; you recorded KSh 10000."]],
  ])("%s", (_, total, problems) => {
    expect(invoiceProblems(purchase, invoice({ total, taxable: null }), null, words)).toEqual(problems);
  });

  it("takes a taxable amount that matches when the total does not, and then compares the tax", () => {
    const withVat = { ...purchase, inputVat: 1_600 };
    expect(invoiceProblems(withVat, invoice({ total: 12_000, taxable: 10_000, tax: 1_600 }), null, words)).toEqual([]);
    expect(invoiceProblems(withVat, invoice({ total: 12_000, taxable: 10_000, tax: 2_000 }), null, words)).toEqual(["KRA's tax on it is KSh 2000; you recorded KSh 1600."]);
    expect(invoiceProblems(purchase, invoice({ total: 11_600, taxable: 10_000, tax: 1_600 }), null, words)).toEqual([]);
  });

  it("tells the problems in their order: PIN, amount, date, the buyer's PIN", () => {
    const wrong = invoice({ supplierPin: "p000000000z", total: 50_000, taxable: 40_000, salesDate: "2026-04-01", customerPin: "A111111111B" });
    expect(invoiceProblems(purchase, wrong, "P999999999Q", words)).toEqual([
      "KRA has this invoice from PIN P000000000Z (Acme Ltd), not P051234567X.",
      "KRA's total is KSh 50000; you recorded KSh 10000.",
      "KRA dates this invoice 2026-04-01; you recorded it on 2026-03-10.",
      "It's made out to PIN A111111111B, not your PIN P999999999Q, so it doesn't count as your expense.",
    ]);
  });

  it("asks for the supplier's PIN KRA knows, naming the supplier only when KRA does", () => {
    const noPin = { ...purchase, supplierPin: undefined };
    expect(invoiceProblems(noPin, invoice(), null, words)).toEqual(["Add the supplier's KRA PIN: KRA has P051234567X (Acme Ltd)."]);
    expect(invoiceProblems(noPin, invoice({ supplierName: " " }), null, words)).toEqual(["Add the supplier's KRA PIN: KRA has P051234567X."]);
  });

  it.each([
    ["the same day", "2026-03-10", null],
    ["a week later, same month", "2026-03-17", null],
    ["eight days later", "2026-03-18", "KRA dates this invoice 2026-03-18; you recorded it on 2026-03-10."],
    ["the next month, a day away", "2026-04-01", "KRA dates this invoice 2026-04-01; you recorded it on 2026-03-31."],
  ])("a KRA date on %s", (_, salesDate, problem) => {
    const onDay = { ...purchase, date: salesDate === "2026-04-01" ? "2026-03-31" : purchase.date };
    expect(invoiceProblems(onDay, invoice({ salesDate }), null, words)).toEqual(problem ? [problem] : []);
  });

  it("reads KRA's date from its invoice time when it gives no sales date", () => {
    expect(invoiceProblems(purchase, invoice({ salesDate: null, invoiceDate: "2026-05-02T10:00:00" }), null, words)).toEqual(["KRA dates this invoice 2026-05-02; you recorded it on 2026-03-10."]);
  });

  it("judges the buyer's PIN only when the business has one", () => {
    expect(invoiceProblems(purchase, invoice({ customerPin: null }), null, words)).toEqual([]);
    expect(invoiceProblems(purchase, invoice({ customerPin: null }), "P999999999Q", words)).toEqual(["It doesn't carry your KRA PIN. Ask the supplier for one that does, or KRA may not allow the expense."]);
    expect(invoiceProblems(purchase, invoice({ customerPin: "p999999999q" }), "P999999999Q", words)).toEqual([]);
  });
});

describe("the kept checks", () => {
  const request = { invoiceNumber: "INV0001", invoiceDate: "2026-03-10", checkedAt: "2026-03-12T08:00:00.000Z" };

  it("records not found, a match with KRA's facts, and problems", () => {
    const missing = invoiceCheckRecord(request, { found: false }, purchase, null, words);
    expect(missing).toEqual({ ...request, state: "not_found", problems: [] });
    expect(checkTexts(missing)).toEqual(["KRA has no invoice with this number on this date. Check both with the supplier."]);
    const match = invoiceCheckRecord(request, { found: true, invoice: invoice({ customerPin: null }) }, purchase, null, words);
    expect(match).toEqual({ ...request, state: "match", problems: [], kra: { supplierName: "Acme Ltd", supplierPin: "P051234567X", salesDate: "2026-03-10", total: 10_000, tax: 0 } });
    expect(checkTexts(match)).toEqual(["KRA has this invoice and it matches."]);
    const off = invoiceCheckRecord(request, { found: true, invoice: invoice({ total: 20_000, taxable: 20_000 }) }, purchase, null, words);
    expect(off.state).toBe("problems");
    expect(checkTexts(off)).toEqual(["KRA's total is KSh 20000; you recorded KSh 10000."]);
  });

  it("reads an unreadable value as none, drops broken records, and shows a check only for the number it was made for", () => {
    expect(readInvoiceChecks("not json")).toEqual({});
    expect(readInvoiceChecks("[1]")).toEqual({});
    expect(readInvoiceChecks(null)).toEqual({});
    const record = { ...request, state: "match", problems: [] };
    const checks = readInvoiceChecks(JSON.stringify({ e1: record, e2: { state: 3 }, e3: null }));
    expect(Object.keys(checks)).toEqual(["e1"]);
    expect(savedCheck(checks, "e1", " INV0001 ")).toEqual(record);
    expect(savedCheck(checks, "e1", "INV0002")).toBeNull();
    expect(savedCheck(checks, "constructor", "INV0001")).toBeNull();
  });
});
