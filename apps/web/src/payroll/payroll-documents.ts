// Payslips and P9 cards as export documents, drawn as PDF by the kit: one table per
// employee, each on its own page. Figures are the engine's reply as it stands; a figure
// the reply left out stays an empty cell rather than a guess.
import { formatLongDate, type ExportDocument, type ExportRow, type ExportTable } from "@/kit";
import { P9_AMOUNTS, type P9Card, type Payslip } from "./payroll-types";

const MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"];

const money = (value: unknown): number | null => (typeof value === "number" && Number.isFinite(value) ? value : null);

function payslipTable(slip: Payslip): ExportTable {
  const { line } = slip;
  const result = line.result;
  const rows: ExportRow[] = [];
  const row = (label: string, amount: unknown, style?: ExportRow["style"]) => rows.push({ cells: [label, money(amount)], ...(style ? { style } : {}) });
  rows.push({ cells: ["Earnings", null], style: "heading" });
  row("Basic pay", line.basicAmount);
  line.input.items.forEach((item, index) => {
    if (item.definition.kind === "earning") row(item.definition.name, line.itemAmounts[index]);
  });
  row("Gross pay", result?.gross, "total");
  rows.push({ cells: ["Deductions", null], style: "heading" });
  row("PAYE", result?.paye);
  row("NSSF", result?.nssf?.employee);
  row("SHIF", result?.shif);
  row("Housing levy", result?.ahl?.employee);
  line.input.items.forEach((item, index) => {
    if (item.definition.kind === "deduction") row(item.definition.name, line.itemAmounts[index]);
  });
  row("Total deductions", result?.totalDeductions, "total");
  row("Net pay", result?.netPay, "total");
  rows.push({ cells: ["Year to date", null], style: "heading" });
  row("Gross pay", slip.ytd?.gross);
  row("PAYE", slip.ytd?.paye);
  row("Net pay", slip.ytd?.net);
  const pin = line.employee.data.kraPin;
  // The first page carries the document's title, so each page names its employee here too.
  const subtitle = [line.employee.data.name, slip.label, `Pay date ${formatLongDate(slip.payDate)}`, pin ? `KRA PIN ${pin}` : null, slip.paymentMethod ? `Paid by ${slip.paymentMethod}` : null, slip.reversed ? "Reversed" : null].filter(Boolean).join(" · ");
  return { title: `Payslip: ${line.employee.data.name}`, subtitle, columns: [{ label: "Item", kind: "text", weight: 3 }, { label: "Amount", kind: "money" }], rows };
}

export function payslipDocument(slips: readonly Payslip[]): ExportDocument {
  const first = slips[0];
  return {
    kind: "payroll.payslips",
    title: slips.length === 1 && first ? `Payslip ${first.line.employee.data.name} ${first.label}` : `Payslips ${first?.label ?? ""}`.trim(),
    tables: slips.map(payslipTable),
  };
}

const P9_LABELS: Record<(typeof P9_AMOUNTS)[number], string> = {
  basic: "Basic",
  benefits: "Benefits",
  gross: "Gross",
  nssf: "NSSF",
  ownerOccupiedInterest: "Mortgage interest",
  retirementContribution: "Pension paid",
  retirementDeductible: "Pension allowed",
  shif: "SHIF",
  housingLevy: "Housing levy",
  chargeablePay: "Chargeable pay",
  taxCharged: "Tax charged",
  personalRelief: "Personal relief",
  insuranceRelief: "Insurance relief",
  paye: "PAYE",
};

/** The columns a P9 card shows on a landscape page: the month and the figures the tax comes from; the CSV has them all. */
const P9_SHOWN = ["gross", "nssf", "shif", "housingLevy", "chargeablePay", "taxCharged", "personalRelief", "insuranceRelief", "paye"] as const;

export function p9Document(year: number, cards: readonly P9Card[]): ExportDocument {
  return {
    kind: "payroll.p9",
    title: cards.length === 1 && cards[0] ? `P9 ${cards[0].name} ${year}` : `P9 ${year}`,
    tables: cards.map((card) => ({
      title: `P9 tax deduction card ${year}: ${card.name}`,
      subtitle: [card.name, card.kraPin ? `KRA PIN ${card.kraPin}` : null, `Employer ${card.businessName}`, card.businessPin ? `Employer PIN ${card.businessPin}` : null].filter(Boolean).join(" · "),
      columns: [{ label: "Month", kind: "text" as const, weight: 1.4 }, ...P9_SHOWN.map((key) => ({ label: P9_LABELS[key], kind: "money" as const }))],
      rows: [
        ...card.months.map((month) => ({ cells: [MONTHS[month.month - 1] ?? String(month.month), ...P9_SHOWN.map((key) => money(month.amounts?.[key]))] })),
        { cells: ["Total", ...P9_SHOWN.map((key) => money(card.totals?.[key]))], style: "total" as const },
      ],
    })),
  };
}
