// A cycle's progress in five counts, the same on the list and on the cycle.
import type { PerfProgress } from "./perf-types";
import { PERF_WORDS as W } from "./perf-words";

const KEYS = ["reviews", "goalsSet", "selfDone", "managerDone", "completed"] as const satisfies readonly (keyof PerfProgress)[];

export function CycleFacts({ progress }: { progress: PerfProgress }) {
  return (
    <dl className="grid grid-cols-3 gap-2 text-sm sm:grid-cols-5" data-slot="cycle-progress">
      {KEYS.map((key) => (
        <div key={key} className="flex flex-col rounded-md bg-muted/50 px-2 py-1.5">
          <dt className="text-xs text-muted-foreground">{W.progress[key]}</dt>
          <dd className="font-medium tabular-nums">{progress[key].toLocaleString("en")}</dd>
        </div>
      ))}
    </dl>
  );
}
