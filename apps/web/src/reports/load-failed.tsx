// The report states every tab shares: a read that failed, with one retry, a read still
// going, and a book or period with nothing to show.
import type { ReactNode } from "react";
import { Link } from "@tanstack/react-router";
import { buttonClass, EmptyState, RetryAlert, Skeleton } from "@/kit";

export function LoadFailed({ error, retry }: { error: unknown; retry: () => void }) {
  return <RetryAlert title="Couldn't load this report" onRetry={retry} error={error} />;
}

export function NothingToShow() {
  return (
    <EmptyState
      bordered
      title="Nothing to show yet"
      description="Record a sale or import a statement."
      action={
        <Link to="/" className={buttonClass("outline", "sm")}>
          Go to Home
        </Link>
      }
    />
  );
}

export interface ReportBodyProps<T> {
  error: unknown;
  retry: () => void;
  /** What was read; none while it is being read. */
  data: T | null | undefined;
  isEmpty: (data: T) => boolean;
  /** The empty state's title. */
  empty: string;
  children: (data: T) => ReactNode;
}

/** A tab's body: the failure, a placeholder while reading, the empty state, or the figures. */
export function ReportBody<T>({ error, retry, data, isEmpty, empty, children }: ReportBodyProps<T>) {
  if (error) return <LoadFailed error={error} retry={retry} />;
  if (data === null || data === undefined) return <Skeleton className="h-40 w-full" />;
  if (isEmpty(data)) return <EmptyState bordered size="sm" title={empty} />;
  return <>{children(data)}</>;
}
