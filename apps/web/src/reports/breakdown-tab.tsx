// "Sales & purchases": the period's sales by customer or item and purchases by supplier
// or item, each choice offered only when its documents may be listed. The stock items
// are not read, so lines are grouped by their description.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { db } from "@/engine/client";
import { cn, EmptyState, ExportMenu, printDocument, Skeleton, ToggleGroup, useMethodsGranted } from "@/kit";
import {
  BREAKDOWN_LABELS,
  breakdownDocument,
  itemTotals,
  partyTotals,
  purchasesByItem,
  purchasesBySupplier,
  salesByCustomer,
  salesByItem,
  type BreakdownView,
  type ItemRow,
  type PartyRow,
} from "./breakdown";
import { LoadFailed } from "./load-failed";
import { ReportPrint } from "./print-article";
import { readPurchases, readSales } from "./reads";
import type { ReportView } from "./report-view";

const SALES_METHODS = ["listInvoices", "listCreditNotes", "getInvoice"] as const;
const PURCHASE_METHODS = ["listBills", "listContacts"] as const;

/** Whether the tab has anything to show: sales or purchases may be listed. */
export function useBreakdownAllowed(): boolean {
  const sales = useMethodsGranted(SALES_METHODS);
  const purchases = useMethodsGranted(PURCHASE_METHODS);
  return sales || purchases;
}

const NUMBER = "px-3 py-2 text-right tabular-nums whitespace-nowrap";
const WIDE_ONLY = "hidden md:table-cell";

function PartyTable({ rows, party, money }: { rows: PartyRow[]; party: string; money: ReportView["money"] }) {
  const totals = partyTotals(rows);
  return (
    <table className="w-full border-collapse text-sm" data-slot="breakdown-table">
      <thead>
        <tr className="border-b text-left">
          <th scope="col" className="px-3 py-2 font-medium">
            {party}
          </th>
          <th scope="col" className={cn(NUMBER, WIDE_ONLY, "font-medium")}>
            Documents
          </th>
          <th scope="col" className={cn(NUMBER, "font-medium")}>
            Before VAT
          </th>
          <th scope="col" className={cn(NUMBER, WIDE_ONLY, "font-medium")}>
            VAT
          </th>
          <th scope="col" className={cn(NUMBER, "font-medium")}>
            Total
          </th>
        </tr>
      </thead>
      <tbody>
        {rows.map((row) => (
          <tr key={row.key} className="border-b border-border/50">
            <th scope="row" className="px-3 py-2 text-left font-normal">
              {row.name}
            </th>
            <td className={cn(NUMBER, WIDE_ONLY)}>{row.documents}</td>
            <td className={NUMBER}>{money(row.net)}</td>
            <td className={cn(NUMBER, WIDE_ONLY)}>{money(row.tax)}</td>
            <td className={NUMBER}>{money(row.total)}</td>
          </tr>
        ))}
      </tbody>
      <tfoot>
        <tr className="border-t-2 font-semibold">
          <th scope="row" className="px-3 py-2 text-left">
            Total
          </th>
          <td className={cn(NUMBER, WIDE_ONLY)}>{totals.documents}</td>
          <td className={NUMBER}>{money(totals.net)}</td>
          <td className={cn(NUMBER, WIDE_ONLY)}>{money(totals.tax)}</td>
          <td className={NUMBER}>{money(totals.total)}</td>
        </tr>
      </tfoot>
    </table>
  );
}

function ItemTable({ rows, money }: { rows: ItemRow[]; money: ReportView["money"] }) {
  const totals = itemTotals(rows);
  const quantity = (value: number) => value.toLocaleString(money.locale, { maximumFractionDigits: 3 });
  return (
    <table className="w-full border-collapse text-sm" data-slot="breakdown-table">
      <thead>
        <tr className="border-b text-left">
          <th scope="col" className="px-3 py-2 font-medium">
            Item
          </th>
          <th scope="col" className={cn(NUMBER, "font-medium")}>
            Quantity
          </th>
          <th scope="col" className={cn(NUMBER, "font-medium")}>
            Before VAT
          </th>
        </tr>
      </thead>
      <tbody>
        {rows.map((row) => (
          <tr key={row.key} className="border-b border-border/50">
            <th scope="row" className="px-3 py-2 text-left font-normal">
              {row.name}
            </th>
            <td className={NUMBER}>{quantity(row.quantity)}</td>
            <td className={NUMBER}>{money(row.amount)}</td>
          </tr>
        ))}
      </tbody>
      <tfoot>
        <tr className="border-t-2 font-semibold">
          <th scope="row" className="px-3 py-2 text-left">
            Total
          </th>
          <td className={NUMBER}>{quantity(totals.quantity)}</td>
          <td className={NUMBER}>{money(totals.amount)}</td>
        </tr>
      </tfoot>
    </table>
  );
}

export function BreakdownTab({ view }: { view: ReportView }) {
  const { period, money } = view;
  const salesAllowed = useMethodsGranted(SALES_METHODS);
  const purchasesAllowed = useMethodsGranted(PURCHASE_METHODS);
  const offered: BreakdownView[] = [
    ...(salesAllowed ? (["sales-customer", "sales-item"] as const) : []),
    ...(purchasesAllowed ? (["purchases-supplier", "purchases-item"] as const) : []),
  ];
  const [chosen, setChosen] = useState<BreakdownView | null>(null);
  const choice = chosen && offered.includes(chosen) ? chosen : offered[0]!;
  const sales = choice.startsWith("sales");
  const span = { from: period.from, to: period.to };
  const sold = useQuery({
    queryKey: ["db", "salesBreakdown", span.from, span.to, view.today],
    queryFn: () => readSales(db, span, view.today),
    enabled: sales,
    meta: { inlineError: true },
  });
  const bought = useQuery({
    queryKey: ["db", "purchasesBreakdown", span.from, span.to],
    queryFn: () => readPurchases(db, span),
    enabled: !sales,
    meta: { inlineError: true },
  });
  const read = sales ? sold : bought;

  let rows: PartyRow[] | ItemRow[] | null = null;
  if (sales && sold.data) {
    rows = choice === "sales-item" ? salesByItem(sold.data.invoices, sold.data.notes, span) : salesByCustomer(sold.data.invoices, sold.data.notes, span);
  } else if (!sales && bought.data) {
    rows = choice === "purchases-item" ? purchasesByItem(bought.data.bills, span) : purchasesBySupplier(bought.data.bills, bought.data.suppliers, span);
  }
  const byItem = choice.endsWith("item");
  const head = { from: span.from, to: span.to, subtitle: view.periodText };
  const money2 = (amount: number) => money.exact(amount);

  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <div className="overflow-x-auto">
          <ToggleGroup
            aria-label="Breakdown"
            variant="segmented"
            size="sm"
            items={offered.map((value) => ({ value, label: BREAKDOWN_LABELS[value] }))}
            value={[choice]}
            onValueChange={(next) => next[0] && setChosen(next[0] as BreakdownView)}
          />
        </div>
        {rows && rows.length > 0 && (
          <ExportMenu
            build={() => breakdownDocument(choice, rows, head)}
            onPrint={() => printDocument(`${view.business} ${BREAKDOWN_LABELS[choice].toLowerCase()} ${span.from} to ${span.to}`)}
          />
        )}
      </div>
      {read.error ? (
        <LoadFailed retry={() => void read.refetch()} />
      ) : !rows ? (
        <Skeleton className="h-40 w-full" />
      ) : rows.length === 0 ? (
        <EmptyState bordered size="sm" title="Nothing in this period" />
      ) : (
        <>
          <div className="overflow-x-auto">
            {byItem ? (
              <ItemTable rows={rows as ItemRow[]} money={money} />
            ) : (
              <PartyTable rows={rows as PartyRow[]} party={sales ? "Customer" : "Supplier"} money={money} />
            )}
          </div>
          <ReportPrint
            title={BREAKDOWN_LABELS[choice]}
            business={view.business}
            period={view.periodText}
            sections={[
              {
                title: byItem ? "Item" : sales ? "Customer" : "Supplier",
                rows: byItem
                  ? (rows as ItemRow[]).map((row) => ({ label: row.name, amount: money2(row.amount) }))
                  : (rows as PartyRow[]).map((row) => ({ label: row.name, amount: money2(row.total) })),
                total: {
                  label: "Total",
                  amount: money2(byItem ? itemTotals(rows as ItemRow[]).amount : partyTotals(rows as PartyRow[]).total),
                },
              },
            ]}
          />
        </>
      )}
    </div>
  );
}
