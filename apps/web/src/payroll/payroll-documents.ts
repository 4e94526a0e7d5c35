// Payslips and P9 cards as export documents, drawn as PDF by the kit, one table per
// employee, each on its own page. A payslip prints the lines the engine prints every
// payslip with (the employee's own and a leaver's final one alike), so it reads the same
// wherever it is printed; a P9 card's figures are the engine's reply as it stands, a
// figure the reply left out staying an empty cell rather than a guess.
import type { ExportDocument, ExportTable } from "@/kit";
import { P9_AMOUNTS, type P9Card, type Payslip } from "./payroll-types";

const MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"];

const money = (value: unknown): number | null => (typeof value === "number" && Number.isFinite(value) ? value : null);

function payslipTable(slip: Payslip): ExportTable {
  return {
    title: `Payslip: ${slip.line.employee.data.name}`,
    columns: [{ label: "", kind: "text" }],
    // An empty line of the paper parts its blocks, as a spacer row does here.
    rows: slip.printed.map((line) => ({ cells: line ? [line] : [] })),
  };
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
