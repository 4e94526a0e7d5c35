import type { Manifest } from "@/ext-common/manifest";

// The workflow runs as the extension screens read them: how often each extension ran
// on the book's today, and one run's line on "What it did".

/** One run as `wfRuns` replies it. */
export interface WfRun {
  id: string;
  extId: string;
  workflowId: string;
  number: number;
  trigger: string;
  recordId: string | null;
  status: "running" | "done" | "failed" | "held" | "skipped";
  failedStep: string | null;
  todo: boolean;
  startedAt: string;
  error: { code: string; message: string | null } | null;
  /** What the caller may do with the run now, as the engine judged it for them. */
  acts: ("retry" | "approve")[];
  /** For a held run, the money its OK would move, in minor units; null where it can't be told. */
  heldMinor: number | null;
  /** The record it is about, as the caller may see it. */
  record: { type: string; title: string | number | null } | null;
}

/** The runs a row's count looks at: the newest hundred, so a busy book stays cheap. */
export const COUNTED_RUNS = 100;

/**
 * How many of the newest runs started on the book's today, per extension. The day is
 * the book's day at the start, not this device's, so a run after the book's midnight
 * counts even where the device's clock is still on yesterday.
 */
export function runsTodayByExt(runs: readonly WfRun[], today: string, dayOf: (at: string) => string): Map<string, number> {
  const counts = new Map<string, number>();
  for (const run of runs.slice(0, COUNTED_RUNS)) {
    if (dayOf(run.startedAt) !== today) continue;
    counts.set(run.extId, (counts.get(run.extId) ?? 0) + 1);
  }
  return counts;
}

export function ranTodayText(count: number): string | null {
  if (count <= 0) return null;
  return count === 1 ? "Ran once today" : `Ran ${count} times today`;
}

export const RUN_STATUS_TEXT: Record<WfRun["status"], string> = {
  running: "Still running",
  done: "Done",
  failed: "Didn't finish",
  held: "Waiting for a person's OK",
  skipped: "Not started",
};

/** What a person can do with a run from its line: give a held one its OK, try a failed one again. */
export type RunAction = { method: "wfApproveRun"; label: "Give the OK"; done: string } | { method: "wfRetryRun"; label: "Try again"; done: string };

/**
 * The button a run's line offers: only an act the engine said this member may take
 * and that can succeed, and that this host serves, so a viewer never sees a tap their
 * role would refuse.
 */
export function runAction(run: Pick<WfRun, "status" | "acts">, offers: (method: string) => boolean): RunAction | null {
  const acts = run.acts ?? [];
  if (run.status === "held" && acts.includes("approve") && offers("wfApproveRun")) return { method: "wfApproveRun", label: "Give the OK", done: "Given the OK" };
  if (run.status === "failed" && acts.includes("retry") && offers("wfRetryRun")) return { method: "wfRetryRun", label: "Try again", done: "Tried again" };
  return null;
}

/** "Claim 300.00": the record by its list's name and what the list shows it by. */
export function runRecordText(run: Pick<WfRun, "record" | "recordId">, manifest: Pick<Manifest, "records"> | undefined): string | null {
  if (!run.record) return run.recordId ? "A record you can't open" : null;
  const list = manifest?.records.find((each) => each.type === run.record?.type);
  const title = run.record.title === null || run.record.title === "" ? null : String(run.record.title);
  return [list?.label.one ?? "Record", title].filter(Boolean).join(" ");
}

export interface RunNames {
  extension: string;
  workflow: string;
}

/** Labels from the installed manifest when it was read; the ids otherwise. */
export function runNames(run: WfRun, manifest: Pick<Manifest, "name" | "workflows"> | undefined): RunNames {
  const workflow = manifest?.workflows?.find((each) => each.id === run.workflowId);
  return { extension: manifest?.name ?? run.extId, workflow: workflow?.label ?? run.workflowId };
}
