// The records of a people list screen under a status filter: loading, a failed read to
// retry, an empty book with its first action, and otherwise the filter above the rows in
// a card (or a note that none has this status) with how many are shown.
import type { UseQueryResult } from "@tanstack/react-query";
import type { ReactNode } from "react";
import { Card, CardContent, EmptyState, RetryAlert, Skeleton } from "@/kit";
import { StatusFilter } from "./status-filter";

interface FilteredRecordsProps<F extends string, T> {
  read: UseQueryResult<T[]>;
  loadFailed: string;
  /** Shown while nothing at all is recorded, with the action that records the first. */
  none: { title: string; description: string; action?: ReactNode };
  filter: { label: string; filters: readonly F[]; labels: Record<F, string>; value: F; all: F; onChange: (next: F) => void };
  noMatch: string;
  listLabel: string;
  count: (n: number) => string;
  row: (record: T) => ReactNode;
}

export function FilteredRecords<F extends string, T>({ read, loadFailed, none, filter, noMatch, listLabel, count, row }: FilteredRecordsProps<F, T>) {
  if (read.isPending) return <Skeleton className="h-48" />;
  if (read.isError) return <RetryAlert title={loadFailed} onRetry={() => void read.refetch()} error={read.error} />;
  if (read.data.length === 0 && filter.value === filter.all) return <EmptyState bordered title={none.title} description={none.description} action={none.action} />;
  return (
    <div className="flex flex-col gap-3">
      <div className="-mx-1 overflow-x-auto px-1">
        <StatusFilter label={filter.label} filters={filter.filters} labels={filter.labels} value={filter.value} onChange={filter.onChange} />
      </div>
      <Card>
        <CardContent>
          {read.data.length === 0 ? (
            <EmptyState size="sm" title={noMatch} />
          ) : (
            <ul className="flex flex-col divide-y" aria-label={listLabel}>
              {read.data.map(row)}
            </ul>
          )}
        </CardContent>
      </Card>
      <p className="text-sm text-muted-foreground">{count(read.data.length)}</p>
    </div>
  );
}
