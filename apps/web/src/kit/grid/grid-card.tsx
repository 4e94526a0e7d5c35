// One row as a card on narrow screens. With `onActivate` the title becomes a button that
// covers the card, while links, buttons and inputs inside stay above it.
import type { ReactNode } from "react";
import { cn } from "../cn";
import { Checkbox } from "../ui/controls";

export interface DataGridCardProps {
  title: ReactNode;
  amount?: ReactNode;
  meta?: ReactNode;
  actions?: ReactNode;
  leading?: ReactNode;
  children?: ReactNode;
  selected?: boolean;
  onSelectedChange?: (selected: boolean) => void;
  selectLabel?: string;
  onActivate?: () => void;
  className?: string;
}

export function DataGridCard({
  title,
  amount,
  meta,
  actions,
  leading,
  children,
  selected,
  onSelectedChange,
  selectLabel = "Select",
  onActivate,
  className,
}: DataGridCardProps) {
  return (
    <div
      data-slot="data-grid-card"
      data-state={selected ? "selected" : undefined}
      className={cn(
        "relative flex items-start gap-3 rounded-lg border bg-card p-3 data-[state=selected]:border-primary [&_a]:relative [&_a]:z-10 [&_button:not([data-card-title])]:relative [&_button:not([data-card-title])]:z-10 [&_input]:relative [&_input]:z-10",
        className,
      )}
    >
      {onSelectedChange && (
        <Checkbox aria-label={selectLabel} checked={!!selected} onCheckedChange={onSelectedChange} className="mt-0.5" />
      )}
      {leading}
      <div className="flex min-w-0 flex-1 flex-col gap-1">
        <div className="flex items-start justify-between gap-3">
          {onActivate ? (
            <button
              type="button"
              data-card-title=""
              onClick={onActivate}
              className="min-w-0 truncate text-left font-medium after:absolute after:inset-0 after:rounded-lg focus-visible:outline-none focus-visible:after:ring-2 focus-visible:after:ring-ring"
            >
              {title}
            </button>
          ) : (
            <div className="min-w-0 truncate font-medium">{title}</div>
          )}
          {amount !== undefined && <div className="shrink-0 font-medium tabular-nums">{amount}</div>}
        </div>
        {meta && <div className="flex flex-wrap gap-x-3 gap-y-0.5 text-sm text-muted-foreground">{meta}</div>}
        {children}
      </div>
      {actions && <div className="flex shrink-0 items-center gap-1">{actions}</div>}
    </div>
  );
}
