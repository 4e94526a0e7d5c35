import { describe, expect, it, vi } from "vitest";
import { makeMoney, renderTablesPdf } from "@/kit";
import { p9Document, payslipDocument } from "./payroll-documents";
import { P9_AMOUNTS, type P9Card, type Payslip } from "./payroll-types";

vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));

// The lines as the engine prints them: an ordinary run's payslip, and a leaver's final
// pay, whose salary and leave pay are items of its own and whose advance is recovered.
const ORDINARY = [
  "Duka",
  "Pay period: December 2026",
  "Pay date: 28 Dec 2026",
  "Employee: Achieng Otieno",
  "",
  "Basic pay: KSh 50,000.00",
  "Transport: KSh 3,000.00",
  "Gross pay: KSh 53,000.00",
  "PAYE: KSh 6,000.00",
  "Total deductions: KSh 6,000.00",
  "Net pay: KSh 47,000.00",
  "Paid by: M-PESA •••• 5678",
  "",
  "Gross this year: KSh 90,000.00",
];
const FINAL = [
  "Duka",
  "Pay period: December 2026",
  "Pay date: 28 Dec 2026",
  "Employee: Kamau Njoroge",
  "",
  "Final pay: salary: KSh 24,193.55",
  "Final pay: leave pay: KSh 8,000.00",
  "Gross pay: KSh 32,193.55",
  "PAYE: KSh 1,200.00",
  "Recovery: Salary advance: KSh 10,000.00",
  "Total deductions: KSh 11,200.00",
  "Net pay: KSh 20,993.55",
  "Paid by: Cash",
];

function slip(name: string, printed: string[], line: Record<string, unknown>): Payslip {
  return {
    businessName: "Duka",
    businessPin: null,
    period: "2026-12",
    label: "December 2026",
    payDate: "2026-12-28",
    status: "approved",
    reversed: false,
    paymentMethod: "Cash",
    ytd: {} as never,
    line: { employee: { id: name, data: { name, kraPin: null } }, ...line } as never,
    printed,
  };
}

const money = makeMoney("KES", "en-KE");
const pdfTexts = (bytes: Uint8Array) =>
  [...new TextDecoder("latin1").decode(bytes).matchAll(/\(((?:\\.|[^\\)])*)\) Tj/g)].map((found) => found[1]!.replace(/\\(\d{3})/g, (_, octal: string) => String.fromCharCode(parseInt(octal, 8))).replace(/\\(.)/g, "$1"));

describe("the run's payslips", () => {
  // What the run's own line holds is the screen's; what the paper says is the engine's.
  const run = [
    slip("Achieng Otieno", ORDINARY, { basicAmount: 5_000_000, itemAmounts: [300_000], result: { gross: 5_300_000 } }),
    slip("Kamau Njoroge", FINAL, { basicAmount: 0, itemAmounts: [2_419_355, 800_000, 1_000_000], result: { gross: 3_219_355 } }),
  ];

  it("print each payslip on a page of its own in the engine's lines, adding none, a final pay without a basic pay of nothing", () => {
    const doc = payslipDocument(run);
    expect([doc.title, doc.tables.map((table) => table.title)]).toEqual(["Payslips December 2026", ["Payslip: Achieng Otieno", "Payslip: Kamau Njoroge"]]);
    expect(doc.tables.map((table) => table.rows.map((row) => row.cells[0] ?? ""))).toEqual([ORDINARY, FINAL]);

    const bytes = renderTablesPdf(doc, { business: "Duka", money, locale: "en-KE", today: "2026-12-31" });
    expect(new TextDecoder("latin1").decode(bytes).match(/\/Type\s*\/Page\b/g)).toHaveLength(2);
    const texts = pdfTexts(bytes);
    for (const line of [...ORDINARY, ...FINAL].filter(Boolean)) expect(texts).toContain(line);
    expect(texts.filter((text) => /Basic pay/.test(text))).toEqual(["Basic pay: KSh 50,000.00"]);
    expect(texts.filter((text) => /KSh 0\.00/.test(text))).toEqual([]);
  });

  it("names the one employee of a single payslip in its title", () => {
    expect(payslipDocument([run[1]!]).title).toBe("Payslip Kamau Njoroge December 2026");
  });
});

describe("a P9 card", () => {
  it("has a row per month the engine gave and the year's total, each page naming its employee", () => {
    const amounts = (gross: number, paye: number) => ({ gross, paye, nssf: 0, shif: 0, housingLevy: 0, chargeablePay: gross, taxCharged: paye, personalRelief: 240_000, insuranceRelief: 0 }) as never;
    const card: P9Card = { employeeId: "e1", name: "Achieng Otieno", kraPin: null, businessName: "Duka", businessPin: "P051234567X", months: [{ month: 11, runIds: ["r1"], amounts: amounts(5_000_000, 584_585) }, { month: 12, runIds: ["r2"], amounts: amounts(5_000_000, 584_585) }], totals: amounts(10_000_000, 1_169_170) };
    const [table] = p9Document(2026, [card]).tables;
    expect(table!.rows.map((row) => [row.cells[0], row.cells[1], row.cells.at(-1)])).toEqual([
      ["November", 5_000_000, 584_585],
      ["December", 5_000_000, 584_585],
      ["Total", 10_000_000, 1_169_170],
    ]);
    expect(table!.subtitle).toBe("Achieng Otieno · Employer Duka · Employer PIN P051234567X");
  });

  it("prints every figure whole, however large", () => {
    // A month of 900,000.00 and more in every column, and totals in the tens of millions.
    const figures = (base: number) => Object.fromEntries(P9_AMOUNTS.map((key, i) => [key, base + i * 1_111_111])) as never;
    const months = Array.from({ length: 12 }, (_, i) => ({ month: i + 1, runIds: [`r${i}`], amounts: figures(90_000_000 + i * 99_999_999) }));
    const card: P9Card = { employeeId: "e1", name: "Achieng Otieno", kraPin: "A123456789B", businessName: "Duka", businessPin: null, months, totals: figures(9_876_543_210) };
    const money = makeMoney("KES", "en-KE");
    const pdf = new TextDecoder("latin1").decode(renderTablesPdf(p9Document(2026, [card]), { business: "Duka", money, locale: "en-KE", today: "2026-12-31" }));
    const texts = [...pdf.matchAll(/\(((?:\\.|[^\\)])*)\) Tj/g)].map((found) => found[1]!.replace(/\\(.)/g, "$1"));
    const [table] = p9Document(2026, [card]).tables;
    const shown = table!.rows.flatMap((row) => row.cells.filter((cell): cell is number => typeof cell === "number"));
    expect(shown.length).toBeGreaterThan(100);
    for (const amount of shown) expect(texts).toContain(money.exact(amount));
    expect(texts.filter((text) => text.includes("\x85"))).toEqual([]);
  });
});
