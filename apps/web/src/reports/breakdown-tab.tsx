// "Sales & purchases": the period's sales by customer or item and purchases by supplier
// or item, each choice offered only when its documents may be listed. The stock items
// are not read, so lines are grouped by their description.
import { useMemo, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { db } from "@/engine/client";
import { ExportMenu, printDocument, ToggleGroup, useMethodsGranted } from "@/kit";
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
import { ReportBody } from "./load-failed";
import { ReportPrint } from "./print-article";
import { readPurchases, readSales } from "./reads";
import { ReportTable, type ReportColumn } from "./report-table";
import type { ReportView } from "./report-view";

const SALES_METHODS = ["listInvoices", "listCreditNotes", "getInvoice"] as const;
const PURCHASE_METHODS = ["listBills", "listContacts"] as const;

/** Whether the tab has anything to show: sales or purchases may be listed. */
export function useBreakdownAllowed(): boolean {
  const sales = useMethodsGranted(SALES_METHODS);
  const purchases = useMethodsGranted(PURCHASE_METHODS);
  return sales || purchases;
}

const WIDE_ONLY = "hidden md:table-cell";
const PARTY_COLUMNS: ReportColumn[] = [
  { label: "Documents", className: WIDE_ONLY },
  { label: "Before VAT" },
  { label: "VAT", className: WIDE_ONLY },
  { label: "Total" },
];
const ITEM_COLUMNS: ReportColumn[] = [{ label: "Quantity" }, { label: "Before VAT" }];

function PartyTable({ rows, party, money }: { rows: PartyRow[]; party: string; money: ReportView["money"] }) {
  const totals = partyTotals(rows);
  return (
    <ReportTable
      slot="breakdown-table"
      first={party}
      columns={PARTY_COLUMNS}
      rows={rows.map((row) => ({ key: row.key, name: row.name, cells: [row.documents, money(row.net), money(row.tax), money(row.total)] }))}
      totals={[totals.documents, money(totals.net), money(totals.tax), money(totals.total)]}
    />
  );
}

function ItemTable({ rows, money }: { rows: ItemRow[]; money: ReportView["money"] }) {
  const totals = itemTotals(rows);
  const quantity = (value: number) => value.toLocaleString(money.locale, { maximumFractionDigits: 3 });
  return (
    <ReportTable
      slot="breakdown-table"
      first="Item"
      columns={ITEM_COLUMNS}
      rows={rows.map((row) => ({ key: row.key, name: row.name, cells: [quantity(row.quantity), money(row.amount)] }))}
      totals={[quantity(totals.quantity), money(totals.amount)]}
    />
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
  const span = useMemo(() => ({ from: period.from, to: period.to }), [period.from, period.to]);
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

  // Every line goes through the core's tax arithmetic: built again only when its inputs change.
  const rows = useMemo((): PartyRow[] | ItemRow[] | null => {
    if (sales && sold.data) {
      return choice === "sales-item" ? salesByItem(sold.data.invoices, sold.data.notes, span) : salesByCustomer(sold.data.invoices, sold.data.notes, span);
    }
    if (!sales && bought.data) {
      return choice === "purchases-item" ? purchasesByItem(bought.data.bills, span) : purchasesBySupplier(bought.data.bills, bought.data.suppliers, span);
    }
    return null;
  }, [sales, choice, sold.data, bought.data, span]);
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
      <ReportBody error={read.error} retry={() => void read.refetch()} data={rows} isEmpty={(found) => found.length === 0} empty="Nothing in this period">
        {(rows) => (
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
      </ReportBody>
    </div>
  );
}
