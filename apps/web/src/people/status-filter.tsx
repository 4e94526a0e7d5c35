// The row above a list of requests or claims: which of them to show, and the action that
// adds one.
import type { ReactNode } from "react";
import { ToggleGroup } from "@/kit";

export function StatusFilter<F extends string>({ label, filters, labels, value, onChange, action }: { label: string; filters: readonly F[]; labels: Record<F, string>; value: F; onChange: (next: F) => void; action?: ReactNode }) {
  return (
    <div className="flex flex-wrap items-center justify-between gap-2">
      <ToggleGroup
        aria-label={label}
        variant="segmented"
        size="sm"
        value={[value]}
        items={filters.map((filter) => ({ value: filter, label: labels[filter] }))}
        onValueChange={([next]) => onChange((next as F | undefined) ?? filters[0]!)}
      />
      {action}
    </div>
  );
}
