// An account's transactions in the period, under the scope's filter: 50 at first and 50
// more at a time up to 500, and a file of all of them read in pages of 500.
import { useState } from "react";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { db } from "@/engine/client";
import { Button, EmptyState, ExportMenu, formatDay, ResponsiveDialog, Skeleton, Spinner, type DimensionReportOptions } from "@/kit";
import type { AccountType } from "@/wasm/core";
import { accountActivityDoc, canShowMore, EXPORT_PAGE, FIRST_PAGE, naturalAmount, nextLimit, type HistoryRow, type MoneyHistory } from "./activity";
import { LoadFailed } from "./load-failed";
import type { ReportView } from "./report-view";
import { filterOptions, withOptions } from "./scope";

export interface DrillAccount {
  id: string;
  name: string;
  type: AccountType;
}

function readHistory(accountId: string, period: { from: string; to: string }, limit: number, offset: number, options: DimensionReportOptions | undefined) {
  const query = { limit, ...(offset ? { offset } : {}), moneyAccountId: accountId, from: period.from, to: period.to };
  return db.moneyHistory!(...withOptions(query, options)) as Promise<MoneyHistory>;
}

/** Every row of the account in the period, newest first, in pages of 500. */
async function readAllHistory(accountId: string, period: { from: string; to: string }, options: DimensionReportOptions | undefined): Promise<HistoryRow[]> {
  const rows: HistoryRow[] = [];
  for (;;) {
    const page = await readHistory(accountId, period, EXPORT_PAGE, rows.length, options);
    rows.push(...page.rows);
    if (page.rows.length < EXPORT_PAGE || rows.length >= page.total) return rows;
  }
}

export function DrillDownDialog({ account, view, onClose }: { account: DrillAccount; view: ReportView; onClose: () => void }) {
  const { period, money, locale, today } = view;
  const options = filterOptions(view.scope);
  const [limit, setLimit] = useState(FIRST_PAGE);
  const history = useQuery({
    queryKey: ["db", "moneyHistory", "account", account.id, period.from, period.to, options ?? null, limit],
    queryFn: () => readHistory(account.id, period, limit, 0, options),
    placeholderData: keepPreviousData,
    meta: { inlineError: true },
  });
  const rows = history.data?.rows ?? [];
  const total = history.data?.total ?? 0;
  const head = { from: period.from, to: period.to, subtitle: view.periodText, ...(view.filters ? { filters: view.filters } : {}) };

  return (
    <ResponsiveDialog
      open
      onOpenChange={(open) => !open && onClose()}
      title={account.name}
      description={`Transactions in ${view.periodText}`}
      desktopClassName="sm:max-w-2xl"
      footer={
        rows.length > 0 ? (
          <ExportMenu
            formats={["xlsx", "csv", "pdf"]}
            build={async () => accountActivityDoc(account, await readAllHistory(account.id, period, options), head)}
          />
        ) : undefined
      }
    >
      {history.error ? (
        <LoadFailed error={history.error} retry={() => void history.refetch()} />
      ) : !history.data ? (
        <Skeleton className="h-32 w-full" />
      ) : rows.length === 0 ? (
        <EmptyState size="sm" title="No transactions in this period." />
      ) : (
        <div className="flex flex-col gap-3">
          <ul className="divide-y divide-border/50" data-slot="account-activity">
            {rows.map((row, i) => (
              <li key={`${row.entryId}-${i}`} className="flex items-baseline justify-between gap-3 py-2 text-sm">
                <span className="flex min-w-0 flex-col">
                  <span className="break-words">{row.memo}</span>
                  <span className="text-xs text-muted-foreground">{formatDay(row.date, today, locale)}</span>
                </span>
                <span className="shrink-0 tabular-nums">{money(naturalAmount(account.type, row.amount))}</span>
              </li>
            ))}
          </ul>
          {canShowMore(rows.length, total) && (
            <Button variant="outline" size="sm" className="self-center" disabled={history.isFetching} onClick={() => setLimit(nextLimit(rows.length))}>
              {history.isFetching && <Spinner decorative />}
              Show more
            </Button>
          )}
        </div>
      )}
    </ResponsiveDialog>
  );
}
