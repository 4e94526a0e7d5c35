// Telling the rewards programme what a referred book has done: after the
// engine calls that change those counts, one report at a time, at most one a
// minute, only online, for a Kenyan book, and only with measurement consent —
// asked again before every call. Each kind is sent once per count in a run of
// the app; every failure is silent.
import type { WebService } from "@/online/web-service";
import { reportActivity, rewardsAccounts } from "@/rewards-common/rewards-api";

/** The engine calls after which the counts may have moved. */
export const ACTIVITY_TRIGGERS: ReadonlySet<string> = new Set([
  "status",
  "setupCompany",
  "createInvoice",
  "importStatement",
  "signReconciliation",
  "createPayrollRun",
  "etimsCompleteDoc",
]);

const MIN_DELAY_MS = 1_000;
const SPACING_MS = 60_000;

export interface RewardsActivityCounts {
  lineage: string;
  draftInvoices: number;
  signedInvoices: number;
  statementImports: number;
  reconciliations: number;
  payrollDryRuns: number;
}

export interface ActivityDeps {
  /** The measurement consent is "granted" and analytics are not switched off. */
  consented: () => boolean;
  online: () => boolean;
  packId: () => Promise<string | null>;
  readActivity: () => Promise<RewardsActivityCounts>;
  service?: WebService;
  now?: () => number;
  setTimer?: (run: () => void, ms: number) => unknown;
}

/** The kinds and counts of a book's activity, in the order they are sent. */
export function activityKinds(counts: RewardsActivityCounts): [string, number][] {
  return [
    ["install", 1],
    ["first_draft_invoice", counts.draftInvoices],
    ["first_invoice_signed", counts.signedInvoices],
    ["etims_activated", counts.signedInvoices > 0 ? 1 : 0],
    ["statement_imported", counts.statementImports],
    ["recon_completed", counts.reconciliations],
    ["payroll_dry_run", counts.payrollDryRuns],
  ];
}

/** Analytics switched off on this device. */
export function analyticsDisabled(store: Pick<Storage, "getItem"> = localStorage): boolean {
  try {
    return store.getItem("tavoro.analyticsDisabled") === "true";
  } catch {
    return false;
  }
}

export function createActivityReporter(deps: ActivityDeps) {
  const now = deps.now ?? Date.now;
  const setTimer = deps.setTimer ?? ((run: () => void, ms: number) => setTimeout(run, ms));
  const reported = new Map<string, number>();
  let pending = false;
  let nextAllowed = 0;
  let running: Promise<void> = Promise.resolve();

  async function report(): Promise<void> {
    if (!deps.online() || (await deps.packId()) !== "ke") return;
    const counts = await deps.readActivity();
    if (!deps.consented()) return;
    const { accounts = [] } = await rewardsAccounts(deps.service);
    const account = accounts.find((entry) => entry.lineage === counts.lineage);
    if (!account) return;
    for (const [kind, count] of activityKinds(counts)) {
      if (count <= 0 || (reported.get(kind) ?? 0) >= count) continue;
      if (!deps.consented()) return;
      await reportActivity({ accountId: account.id, kind, count, requestId: `${kind}:${count}` }, deps.service);
      reported.set(kind, count);
    }
  }

  async function run(): Promise<void> {
    nextAllowed = now() + SPACING_MS;
    try {
      await report();
    } catch {
      // The programme hears of it next time.
    } finally {
      pending = false;
    }
  }

  return {
    /** After an engine call: schedules a report unless one waits or runs, or consent is missing. */
    afterCall(method: string): boolean {
      if (!ACTIVITY_TRIGGERS.has(method) || pending || !deps.consented()) return false;
      pending = true;
      setTimer(() => {
        running = run();
      }, Math.max(MIN_DELAY_MS, nextAllowed - now()));
      return true;
    },

    /** The report under way, if any, settled. */
    whenIdle(): Promise<void> {
      return running;
    },
  };
}
