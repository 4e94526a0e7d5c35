// Loading placeholders: skeleton blocks and the spinner.
import type { HTMLAttributes } from "react";
import { cn } from "../cn";
import { SpinnerIcon } from "../icons";

export function Skeleton({ className, ...props }: HTMLAttributes<HTMLDivElement>) {
  return <div data-slot="skeleton" className={cn("animate-pulse rounded-md bg-muted", className)} {...props} />;
}

export interface SpinnerProps {
  className?: string;
  /** Hide from screen readers when a text beside it says the same. */
  decorative?: boolean;
}

export function Spinner({ className, decorative = false }: SpinnerProps) {
  return decorative ? (
    <SpinnerIcon data-slot="spinner" className={cn("size-4", className)} />
  ) : (
    <span role="status" aria-label="Loading" data-slot="spinner" className="inline-flex">
      <SpinnerIcon className={cn("size-4", className)} />
    </span>
  );
}
