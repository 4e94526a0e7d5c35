// A card of one engine list on the people screens: its title, an add button where the
// write is offered, and the list's states (loading, a failed read to retry, empty, rows).
import type { UseQueryResult } from "@tanstack/react-query";
import type { ReactNode } from "react";
import { Button, Card, CardAction, CardContent, CardDescription, CardHeader, CardTitle, EmptyState, RetryAlert, Skeleton } from "@/kit";

interface ListCardProps<T> {
  title: string;
  description?: string;
  read: UseQueryResult<T[]>;
  loadFailed: string;
  empty: { title: string; description?: string };
  /** The add button, when the write is offered. */
  add?: { label: string; onClick: () => void };
  /** Shown above the list whatever its state (a filter, say). */
  above?: ReactNode;
  rows: (rows: T[]) => ReactNode;
  /** The dialogs the card opens. */
  children?: ReactNode;
}

export function ListCard<T>({ title, description, read, loadFailed, empty, add, above, rows, children }: ListCardProps<T>) {
  let body;
  if (read.isPending) body = <Skeleton className="h-24" />;
  else if (read.isError) body = <RetryAlert title={loadFailed} onRetry={() => void read.refetch()} error={read.error} />;
  else if (read.data.length === 0) body = <EmptyState size="sm" title={empty.title} description={empty.description} />;
  else body = <ul className="flex flex-col divide-y text-sm">{rows(read.data)}</ul>;
  return (
    <Card size="sm" role="region" aria-label={title}>
      <CardHeader>
        <CardTitle>{title}</CardTitle>
        {description && <CardDescription>{description}</CardDescription>}
        {add && (
          <CardAction>
            <Button size="sm" variant="outline" onClick={add.onClick}>
              {add.label}
            </Button>
          </CardAction>
        )}
      </CardHeader>
      <CardContent className={above ? "flex flex-col gap-3" : undefined}>
        {above}
        {body}
      </CardContent>
      {children}
    </Card>
  );
}
