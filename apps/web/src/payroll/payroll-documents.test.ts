import { describe, expect, it, vi } from "vitest";
import { makeMoney, renderTablesPdf } from "@/kit";
import { p9Document, payslipDocument } from "./payroll-documents";
import { P9_AMOUNTS, type P9Card, type Payslip } from "./payroll-types";

vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));

const definition = (id: string, name: string, kind: "earning" | "deduction", treatment = "ordinary") => ({ id, name, kind, treatment, taxable: true, pensionable: false, active: true }) as never;

function slip(result: Record<string, unknown> | undefined, ytd: Record<string, unknown> | undefined = { gross: 9_000_000, paye: 1_000_000, net: 7_000_000 }): Payslip {
  return {
    businessName: "Duka",
    businessPin: null,
    period: "2026-12",
    label: "December 2026",
    payDate: "2026-12-28",
    status: "approved",
    reversed: false,
    paymentMethod: "M-PESA •••• 5678",
    ytd: ytd as never,
    line: {
      basicAmount: 5_000_000,
      itemAmounts: [300_000, 500_000],
      input: { items: [{ definition: definition("transport", "Transport", "earning") }, { definition: definition("advance", "Salary advance", "deduction", "advance") }] },
      employee: { id: "e1", data: { name: "Achieng Otieno", kraPin: "A123456789B" } },
      result,
    } as never,
  };
}

const cells = (rows: { cells: unknown[] }[]) => rows.map((row) => row.cells);

describe("a payslip", () => {
  it("lists earnings and deductions with their own items, the totals and the year to date", () => {
    const result = { gross: 5_300_000, paye: 600_000, nssf: { employee: 300_000 }, shif: 145_750, ahl: { employee: 79_500 }, totalDeductions: 1_625_250, netPay: 3_674_750 };
    const [table] = payslipDocument([slip(result)]).tables;
    expect(cells(table!.rows)).toEqual([
      ["Earnings", null],
      ["Basic pay", 5_000_000],
      ["Transport", 300_000],
      ["Gross pay", 5_300_000],
      ["Deductions", null],
      ["PAYE", 600_000],
      ["NSSF", 300_000],
      ["SHIF", 145_750],
      ["Housing levy", 79_500],
      ["Salary advance", 500_000],
      ["Total deductions", 1_625_250],
      ["Net pay", 3_674_750],
      ["Year to date", null],
      ["Gross pay", 9_000_000],
      ["PAYE", 1_000_000],
      ["Net pay", 7_000_000],
    ]);
    expect(table!.subtitle).toBe("Achieng Otieno · December 2026 · Pay date 28 Dec 2026 · KRA PIN A123456789B · Paid by M-PESA •••• 5678");
  });

  it.each([
    ["a result the reply left out", undefined],
    ["figures zeroed out of the reply as strings", { gross: "hidden", paye: null, nssf: {}, netPay: undefined }],
  ])("leaves the cells of %s empty rather than guessing", (_, result) => {
    const [table] = payslipDocument([slip(result as never, { gross: "hidden" })]).tables;
    const shown = table!.rows.filter((row) => row.style !== "heading" && row.cells[0] !== "Basic pay" && row.cells[0] !== "Transport" && row.cells[0] !== "Salary advance");
    expect(shown.map((row) => row.cells[1])).toEqual(shown.map(() => null));
  });

  it("puts every employee of a run on a page of its own, each naming its employee", () => {
    const doc = payslipDocument([slip(undefined), { ...slip(undefined), line: { ...slip(undefined).line, employee: { id: "e2", data: { name: "Kamau Njoroge", kraPin: null } } } as never }]);
    expect([doc.title, doc.tables.map((t) => t.subtitle?.split(" · ")[0])]).toEqual(["Payslips December 2026", ["Achieng Otieno", "Kamau Njoroge"]]);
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
