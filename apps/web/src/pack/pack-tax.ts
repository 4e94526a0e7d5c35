// The accountant pack's tax working: every non-yearly return of the country pack that
// applies to the business, for each of its periods the pack's dates touch, computed
// over the book's entries by the pack itself, so no tax rule is written here.
import type { ExportRow } from "@/kit";
import { formatLongDate } from "@/kit";
import { core } from "@/wasm/core";
import type { VatLeftOut } from "@/wasm/tax";
import { dueDateOf } from "@/workings/compute";
import type { TaxPackFunctions, WorkingAccount, WorkingDef, WorkingEntry } from "@/workings/pack-types";
import { periodHolding, periodLabel } from "@/workings/periods";
import { arrangeWorkings, isYearly, workingName } from "@/workings/workings";
import { report, SPACER, type PackReport } from "./pack-reports";

export const NO_RETURN_APPLIES = "No VAT or turnover tax return applies to this business for the period.";
export const UNVERIFIED_RULES = "Uses tax figures an adviser hasn't checked.";
const RENT_TAG_END = ".rental";

export interface PackTaxFacts {
  packId: string;
  vatRegistered: boolean;
  fiscalYearStart: string;
  booksStart: string | null;
  from: string;
  to: string;
  today: string;
  periodLabel: string;
  locale: string;
  accounts: readonly WorkingAccount[];
  /** The book's entries up to the pack's end. */
  entries: readonly WorkingEntry[];
  /** The purchases the VAT purchases files leave out up to the pack's end, so each month claims what its file claims. */
  inputVatLeftOut?: readonly VatLeftOut[] | null;
}

function applyingWorkings(facts: PackTaxFacts, pack: TaxPackFunctions): WorkingDef[] {
  let workings: WorkingDef[];
  try {
    workings = pack.workings(facts.packId);
  } catch {
    return [];
  }
  const rent = new Set(facts.accounts.filter((account) => account.taxTag?.endsWith(RENT_TAG_END)).map((account) => account.id));
  const hasRent = facts.entries.some((entry) => entry.lines.some((line) => rent.has(line.accountId)));
  return arrangeWorkings(workings, { vatRegistered: facts.vatRegistered, hasRent, kraKinds: null }).applying.filter((working) => !isYearly(working));
}

// One working's rows for one of its periods; none when the pack refuses to compute it.
function periodRows(facts: PackTaxFacts, pack: TaxPackFunctions, working: WorkingDef, full: { from: string; to: string }): ExportRow[] {
  const part = { from: full.from, to: full.to < facts.today ? full.to : facts.today };
  try {
    const result = pack.working(working.id, {
      accounts: [...facts.accounts],
      entries: [...facts.entries],
      settings: {},
      period: part,
      ...(facts.booksStart ? { booksStart: facts.booksStart } : {}),
      ...(facts.inputVatLeftOut ? { inputVatLeftOut: [...facts.inputVatLeftOut] } : {}),
    });
    const due = dueDateOf(pack.working, working.id, full) ?? result.dueDate;
    return [
      { cells: [`${workingName(working.id)}: ${periodLabel(working.periodKind, full)}`, null, due ? `due ${formatLongDate(due, facts.locale)}` : null], style: "heading" },
      ...result.lines.map((line): ExportRow => ({ cells: [line.label, line.amount, line.note ?? null] })),
      ...result.warnings.map((warning): ExportRow => ({ cells: [warning], style: "note" })),
      ...(result.usesUnverifiedRules ? [{ cells: [UNVERIFIED_RULES], style: "note" } satisfies ExportRow] : []),
      SPACER,
    ];
  } catch {
    return [];
  }
}

export function taxWorkingReport(facts: PackTaxFacts, pack: TaxPackFunctions): PackReport {
  const rows: ExportRow[] = [];
  for (const working of applyingWorkings(facts, pack)) {
    // The pack covers at most a year, so this walks a dozen periods at most.
    for (let full = periodHolding(working.periodKind, facts.from, facts.fiscalYearStart); full.from <= facts.to && full.from <= facts.today; ) {
      rows.push(...periodRows(facts, pack, working, full));
      full = periodHolding(working.periodKind, core.addDays(full.to, 1), facts.fiscalYearStart);
    }
  }
  if (rows.length === 0) rows.push({ cells: [NO_RETURN_APPLIES], style: "note" });
  return report("4-tax-working.pdf", "Tax working", facts.periodLabel, [
    { label: "Line", kind: "text", weight: 0.5 },
    { label: "Amount", kind: "money", weight: 0.2 },
    { label: "Note", kind: "text", weight: 0.3 },
  ], rows);
}
