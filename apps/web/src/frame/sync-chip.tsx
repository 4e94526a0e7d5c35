// The header's sharing chip on books shared with other devices: the runner's
// phase in a word, its hint on hover, the count of clashed changes still to
// look at, and a way to the devices page. Nothing while sharing is off.
import { Link } from "@tanstack/react-router";
import { cn } from "@/kit";
import { Tip } from "@/kit/overlays/tooltip";
import { CHIP, clashedCount, useSyncStatus } from "@/page/sync-status";

const TONES = {
  synced: "border-emerald-300 bg-emerald-50 text-emerald-800 dark:border-emerald-800 dark:bg-emerald-950 dark:text-emerald-300",
  syncing: "border-sky-300 bg-sky-50 text-sky-900 dark:border-sky-800 dark:bg-sky-950 dark:text-sky-200",
  offline: "border-stone-300 bg-stone-50 text-stone-800 dark:border-stone-700 dark:bg-stone-900 dark:text-stone-200",
  paused: "border-amber-300 bg-amber-50 text-amber-900 dark:border-amber-800 dark:bg-amber-950 dark:text-amber-200",
  error: "border-red-300 bg-red-50 text-red-800 dark:border-red-800 dark:bg-red-950 dark:text-red-200",
} as const;

export function SyncChip() {
  const { phase, conflicts } = useSyncStatus();
  if (phase === "off") return null;
  const { label, hint } = CHIP[phase];
  const clashed = conflicts > 0 ? clashedCount(conflicts) : null;
  return (
    <Tip content={clashed ? `${hint}. ${clashed}` : hint}>
      <Link
        to="/settings/sync"
        data-slot="sync-chip"
        aria-label={clashed ? `${label}, ${clashed}` : undefined}
        className={cn("inline-flex items-center gap-1.5 rounded-full border px-2.5 py-1 text-xs font-medium", TONES[phase])}
      >
        <span>{label}</span>
        {clashed && (
          <span data-slot="sync-chip-count" className="rounded-full bg-amber-500 px-1.5 text-[0.6875rem] font-semibold leading-4 text-white tabular-nums">
            {conflicts}
          </span>
        )}
      </Link>
    </Tip>
  );
}
