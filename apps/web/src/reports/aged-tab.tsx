// "Who owes me" and "Who I owe": open documents by age as at a date (never after today),
// one row per customer or supplier, overdue amounts marked and the middle ages left out
// on narrow screens.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { db } from "@/engine/client";
import { cn, DatePicker, ExportMenu, formatLongDate, printDocument } from "@/kit";
import { agedPayablesDoc, agedReceivablesDoc, BUCKET_LABELS, payablesTable, receivablesTable, type AgedHead, type AgedTable } from "@/books/reports/aged";
import { ReportBody } from "./load-failed";
import { ReportPrint } from "./print-article";
import { readPayables, readReceivables } from "./reads";
import { ReportTable, type ReportColumn } from "./report-table";
import type { ReportView } from "./report-view";
import { filterOnly } from "./scope";

// Not due, then 1–30, 31–60, 61–90 and 90+: the middle three only from the medium width.
const BUCKET_CLASS = ["", "hidden md:table-cell", "hidden md:table-cell", "hidden md:table-cell", ""];
const COLUMNS: ReportColumn[] = [...BUCKET_LABELS.map((label, i) => ({ label, className: BUCKET_CLASS[i] })), { label: "Total" }];

function Amount({ value, overdue, money }: { value: number; overdue: boolean; money: ReportView["money"] }) {
  return <span className={cn(value === 0 ? "text-muted-foreground" : overdue && "text-destructive")}>{money(value)}</span>;
}

function AgedTableView({ table, party, money }: { table: AgedTable; party: string; money: ReportView["money"] }) {
  return (
    <div className="overflow-x-auto">
      <ReportTable
        slot="aged-table"
        first={party}
        columns={COLUMNS}
        rows={table.rows.map((row) => ({
          key: row.key,
          name: row.name,
          cells: [...row.buckets.map((value, i) => <Amount key={i} value={value} overdue={i > 0} money={money} />), money(row.total)],
        }))}
        totals={[...table.totals.map((value) => money(value)), money(table.total)]}
      />
    </div>
  );
}

interface AgedKind {
  id: "receivables" | "payables";
  party: string;
  empty: string;
  printTitle: string;
}

const KINDS: Record<AgedKind["id"], AgedKind> = {
  receivables: { id: "receivables", party: "Customer", empty: "No customer owes you on this date", printTitle: "Who owes you" },
  payables: { id: "payables", party: "Supplier", empty: "You owe no supplier on this date", printTitle: "Who you owe" },
};

function AgedTab({ kind, view }: { kind: AgedKind; view: ReportView }) {
  const { money, locale, today } = view;
  const [picked, setPicked] = useState<string | null>(null);
  const asAt = picked && picked <= today ? picked : today;
  const dims = kind.id === "payables" ? filterOnly(view.scope) : undefined;
  const report = useQuery({
    queryKey: ["db", kind.id === "receivables" ? "agedReceivables" : "agedPayables", asAt, dims ?? null],
    queryFn: async () => {
      if (kind.id === "receivables") {
        const answer = await readReceivables(db, asAt);
        return { table: receivablesTable(answer), doc: (head: AgedHead) => agedReceivablesDoc(answer, head) };
      }
      const answer = await readPayables(db, asAt, dims);
      return { table: payablesTable(answer), doc: (head: AgedHead) => agedPayablesDoc(answer, head) };
    },
    meta: { inlineError: true },
  });
  const longDate = formatLongDate(asAt, locale);
  const head = { asAt, longDate, ...(view.filters && dims ? { filters: view.filters } : {}) };
  const labelId = `aged-${kind.id}-as-at`;
  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-wrap items-end justify-between gap-3">
        <div className="flex flex-col gap-1 text-sm">
          <span id={labelId} className="text-muted-foreground">
            As at
          </span>
          <DatePicker aria-labelledby={labelId} className="w-48" value={asAt} max={today} formatDate={(date) => formatLongDate(date, locale)} onValueChange={(value) => setPicked(value)} />
        </div>
        {report.data && report.data.table.rows.length > 0 && (
          <ExportMenu build={() => report.data!.doc(head)} onPrint={() => printDocument(`${view.business} ${kind.printTitle.toLowerCase()} ${asAt}`)} />
        )}
      </div>
      <ReportBody error={report.error} retry={() => void report.refetch()} data={report.data} isEmpty={(data) => data.table.rows.length === 0} empty={kind.empty}>
        {({ table }) => (
          <>
            <AgedTableView table={table} party={kind.party} money={money} />
            <ReportPrint
              title={kind.printTitle}
              business={view.business}
              period={`As at ${longDate}`}
              sections={[
                {
                  title: kind.party,
                  rows: table.rows.map((row) => ({ label: row.name, amount: money.exact(row.total) })),
                  total: { label: "Total", amount: money.exact(table.total) },
                },
              ]}
            />
          </>
        )}
      </ReportBody>
    </div>
  );
}

export function ReceivablesTab({ view }: { view: ReportView }) {
  return <AgedTab kind={KINDS.receivables} view={view} />;
}

export function PayablesTab({ view }: { view: ReportView }) {
  return <AgedTab kind={KINDS.payables} view={view} />;
}
