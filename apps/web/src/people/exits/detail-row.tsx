// One particular of an exit or its certificate: its name beside what is on record, the
// name above on a phone.
import type { ReactNode } from "react";

export function DetailRow({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-0.5 py-2 sm:flex-row sm:gap-4">
      <dt className="text-sm text-muted-foreground sm:w-64 sm:shrink-0">{label}</dt>
      <dd className="text-sm break-words">{children}</dd>
    </div>
  );
}
