// The bank match as the engine answers it, and the screen's own small decisions over
// it: the default date, which sign-off step the buttons offer, how the chain check
// reads, and what "tick all" sends.
export type ReconStatus = "draft" | "prepared" | "reviewed" | "locked";

export interface ReconItem {
  id: string;
  side: "statement" | "book";
  date: string;
  description: string;
  amount: number;
  ageDays: number;
  cleared: boolean;
  linked: boolean;
}

export interface Reconciliation {
  id: string;
  moneyAccountId: string;
  asAt: string;
  statementBalance: number;
  bookBalance: number;
  clearedTotal: number;
  difference: number;
  status: ReconStatus;
  preparedBy: string | null;
  preparedAt: string | null;
  reviewedBy: string | null;
  reviewedAt: string | null;
  preparedNote: string | null;
  reviewedNote: string | null;
  lockedBy: string | null;
  lockedAt: string | null;
  lockedNote: string | null;
  notes: string | null;
  broughtForward: number;
  broughtForwardItems: number;
  items: ReconItem[];
  warnings: string[];
  changedSinceSignOff: boolean;
  rollForward: { opening: number; openingDate: string | null; movements: number; expected: number; difference: number } | null;
  ignored: { id: string; date: string; description: string; amount: number; reason: string | null }[];
}

export interface ReconSummary {
  id: string;
  moneyAccountId: string;
  asAt: string;
  status: ReconStatus;
  statementBalance: number;
  difference: number;
}

export interface ReconSettings {
  signOff: boolean;
  requireSeparateReviewer: boolean;
}

export interface ChainReport {
  ok: boolean;
  brokenLinks: unknown[];
  missingHeads: unknown[];
  snapshotMismatches: string[];
  refusedEvents: number;
  acknowledged: number;
}

export interface StatementBalanceAt {
  balance: number | null;
  date: string | null;
  source: "closing" | "running" | null;
  covered: boolean;
}

/** The last day of the month before the one `today` falls in: the usual date to match. */
export function monthEndBefore(today: string): string {
  const [year, month] = today.split("-").map(Number) as [number, number];
  const end = new Date(Date.UTC(year, month - 1, 0));
  return end.toISOString().slice(0, 10);
}

export const STATUS_LABELS: Record<ReconStatus, string> = {
  draft: "In progress",
  prepared: "Prepared",
  reviewed: "Reviewed",
  locked: "Signed off",
};

export interface SignStep {
  status: Exclude<ReconStatus, "draft">;
  label: string;
}

/**
 * The next step the screen offers. With sign-off on, a match goes prepare, review,
 * lock; without it a draft is signed off in one step. The engine still judges.
 */
export function nextStep(status: ReconStatus, settings: ReconSettings | undefined): SignStep | null {
  const threeSteps = !!settings && (settings.signOff || settings.requireSeparateReviewer);
  switch (status) {
    case "draft":
      return threeSteps ? { status: "prepared", label: "Prepare" } : { status: "locked", label: "Sign off" };
    case "prepared":
      return { status: "reviewed", label: "Review" };
    case "reviewed":
      return { status: "locked", label: "Sign off" };
    default:
      return null;
  }
}

const count = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

/** The chain check in plain sentences; empty when nothing is amiss. */
export function chainFindings(report: ChainReport): string[] {
  const found: string[] = [];
  if (report.brokenLinks.length > 0) found.push(`${count(report.brokenLinks.length, "break", "breaks")} in the record of matching work`);
  if (report.missingHeads.length > 0) found.push(`${count(report.missingHeads.length, "missing latest step", "missing latest steps")} of a device`);
  if (report.snapshotMismatches.length > 0) found.push(`${count(report.snapshotMismatches.length, "signed bank match differs", "signed bank matches differ")} from what was signed`);
  if (report.refusedEvents > 0) found.push(`${count(report.refusedEvents, "step", "steps")} refused from another device`);
  return found;
}

/** The ticks that clear every item of one side not cleared yet (or, `cleared` false, undo them). */
export function ticksFor(items: readonly ReconItem[], side: ReconItem["side"] | null, cleared: boolean) {
  return items.filter((item) => (side === null || item.side === side) && item.cleared !== cleared).map((item) => ({ side: item.side, itemId: item.id, cleared }));
}
