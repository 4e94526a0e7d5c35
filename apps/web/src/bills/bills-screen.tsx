// Bills: the supplier bills of the book by tab (to pay, drafts, paid, void, all) and the
// purchase orders, filtered by supplier and by "due this week" from the route's search,
// with the ways on to a new bill, paying, payment runs and withholding; the engine's own
// CSV of the bills or order lines, purchase lines brought in from a CSV as drafts, and
// the order matching tolerances on the orders tab.
import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate, useSearch } from "@tanstack/react-router";
import { useMemo, useState } from "react";
import { useBookToday } from "@/page/book-today";
import { useFirstPageFirst } from "@/page/first-page";
import { PageHeader } from "@/page/page-header";
import { useFrame } from "@/page/frame-context";
import { Amount, Button, buttonClass, ComboboxPicker, createGridColumnHelper, DataGrid, EmptyState, formatDay, Tabs, useDataGrid } from "@/kit";
import { addDays, BILL_STATUS, billsOfTab, BILL_TABS, ORDER_STATUS, TAB_LABELS, tabOf, WEEK_DAYS, type BillTab } from "./bill-rules";
import { billsQuery, firstBills, ordersQuery, type Bill, type PurchaseOrder } from "./records";
import { MatchSettingsDialog } from "./match-settings";
import { PurchaseImportDialog, PurchasesExport } from "./purchase-files";
import { StatusBadge, useBookMoney } from "./shared";
import { useSupplierNames } from "./supplier-field";

interface BillsSearch {
  tab?: string;
  supplier?: string;
  due?: "week";
}

const ALL = "all";
const PAGE_SIZE = 50;
// Tab ids are element ids: prefixed so that "all" or "draft" names nothing else on the page.
const TAB_ID = "bills-tab-";

export function BillsScreen() {
  const frame = useFrame();
  const route = useSearch({ strict: false }) as BillsSearch;
  const navigate = useNavigate();
  const today = useBookToday();
  const { money, locale } = useBookMoney();
  const names = useSupplierNames();
  const tab = tabOf(route.tab);
  const onOrders = tab === "orders";
  const [dialog, setDialog] = useState<"import" | "matching" | null>(null);
  const setSearch = (next: BillsSearch) => void navigate({ to: "/bills", search: next as never, replace: true });
  const bills = useFirstPageFirst(billsQuery, firstBills);
  const orders = useQuery({ ...ordersQuery, enabled: tab === "orders" && frame.offers("listPurchaseOrders") });
  const dueBy = route.due === "week" ? addDays(today, WEEK_DAYS) : undefined;
  const shown = useMemo(() => billsOfTab(bills.rows ?? [], { tab, supplier: route.supplier, dueBy }), [bills.rows, tab, route.supplier, dueBy]);
  const shownOrders = useMemo(
    () => (orders.data ?? []).filter((order) => !route.supplier || order.input.contactId === route.supplier),
    [orders.data, route.supplier],
  );

  const billColumns = useMemo(() => {
    const column = createGridColumnHelper<Bill>();
    return [
      column.accessor("number", {
        header: "Bill",
        enableSorting: false,
        meta: { width: 130, mobile: "title" },
        cell: (info) => (
          <Link to={"/bills/$id" as never} params={{ id: info.row.original.id } as never} className="font-medium underline-offset-4 hover:underline">
            {info.getValue()}
          </Link>
        ),
      }),
      column.display({ id: "supplier", header: "Supplier", meta: { truncate: true }, cell: (info) => names.get(info.row.original.input.contactId) ?? "—" }),
      column.display({ id: "issued", header: "Date", meta: { width: 100, hideBelow: "lg" }, cell: (info) => formatDay(info.row.original.input.issueDate, today, locale) }),
      column.display({ id: "due", header: "Due", meta: { width: 100 }, cell: (info) => (info.row.original.input.dueDate ? formatDay(info.row.original.input.dueDate, today, locale) : "—") }),
      column.display({ id: "status", header: "Status", meta: { width: 140 }, cell: (info) => <StatusBadge status={info.row.original.status} table={BILL_STATUS} /> }),
      column.accessor("total", { header: "Total", enableSorting: false, meta: { width: 130, align: "right", hideBelow: "lg" }, cell: (info) => <Amount value={info.getValue()} money={money} /> }),
      column.accessor("outstanding", { header: "To pay", enableSorting: false, meta: { width: 130, align: "right", mobile: "amount" }, cell: (info) => <Amount value={info.getValue()} money={money} /> }),
    ];
  }, [names, money, today, locale]);
  const orderColumns = useMemo(() => {
    const column = createGridColumnHelper<PurchaseOrder>();
    return [
      column.accessor("number", {
        header: "Order",
        enableSorting: false,
        meta: { width: 130, mobile: "title" },
        cell: (info) => (
          <Link to={"/bills/orders/$id" as never} params={{ id: info.row.original.id } as never} className="font-medium underline-offset-4 hover:underline">
            {info.getValue()}
          </Link>
        ),
      }),
      column.display({ id: "supplier", header: "Supplier", meta: { truncate: true }, cell: (info) => names.get(info.row.original.input.contactId) ?? "—" }),
      column.display({ id: "date", header: "Date", meta: { width: 100 }, cell: (info) => formatDay(info.row.original.input.date, today, locale) }),
      column.display({ id: "status", header: "Status", meta: { width: 140 }, cell: (info) => <StatusBadge status={info.row.original.status} table={ORDER_STATUS} /> }),
      column.accessor("total", { header: "Total", enableSorting: false, meta: { width: 130, align: "right", mobile: "amount" }, cell: (info) => <Amount value={info.getValue()} money={money} /> }),
    ];
  }, [names, money, today, locale]);
  // A page at a time, so a phone's list of cards stays short; a new filter starts again.
  const [paging, setPaging] = useState({ key: "", count: PAGE_SIZE });
  const pageKey = JSON.stringify([tab, route.supplier, dueBy]);
  const count = paging.key === pageKey ? paging.count : PAGE_SIZE;
  const paged = useMemo(() => shown.slice(0, count), [shown, count]);
  const billTable = useDataGrid({ data: paged, columns: billColumns, getRowId: (bill) => bill.id });
  const orderTable = useDataGrid({ data: shownOrders, columns: orderColumns, getRowId: (order) => order.id });

  const filtered = !!(route.supplier || route.due);
  const actions = (
    <>
      {frame.shows("/bills/withholding") && (
        <Link to={"/bills/withholding" as never} className={buttonClass("ghost", "sm")}>
          Withholding tax
        </Link>
      )}
      {frame.offers("listPaymentRuns") && (
        <Link to={"/bills/runs" as never} className={buttonClass("outline", "sm")}>
          Payment runs
        </Link>
      )}
      {frame.offers("createPurchaseOrder") && (
        <Link to={"/bills/orders/new" as never} className={buttonClass("outline", "sm")}>
          New order
        </Link>
      )}
      {frame.offers("recordBillPayment") && (
        <Link to={"/bills/pay" as never} search={(route.supplier ? { contactId: route.supplier } : {}) as never} className={buttonClass("outline", "sm")}>
          Pay bills
        </Link>
      )}
      {frame.offers("aiBillCaptureSave") && frame.offers("createBill") && (
        <Link to={"/bills/capture" as never} className={buttonClass("outline", "sm")}>
          Capture a bill
        </Link>
      )}
      {frame.offers("createBill") && (
        <Link to={"/bills/new" as never} search={(route.supplier ? { contactId: route.supplier } : {}) as never} className={buttonClass("default", "sm")}>
          New bill
        </Link>
      )}
    </>
  );
  const empty = filtered ? (
    <EmptyState size="sm" title="Nothing matches" description="Try another supplier or clear the filters." action={<Button variant="outline" size="sm" onClick={() => setSearch({ tab: route.tab })}>Clear filters</Button>} />
  ) : (
    <EmptyState
      size="sm"
      title={tab === "orders" ? "No purchase orders yet" : "No bills here"}
      description={tab === "orders" ? "Raise an order to a supplier, receive the goods and bill from it." : "Record what your suppliers bill you, then pay it here."}
      action={
        tab === "orders" ? (
          <Link to={"/bills/orders/new" as never} className={buttonClass("default", "sm")}>
            New order
          </Link>
        ) : (
          <Link to={"/bills/new" as never} className={buttonClass("default", "sm")}>
            New bill
          </Link>
        )
      }
    />
  );
  const supplierOptions = [{ value: ALL, label: "All suppliers" }, ...[...names].map(([value, label]) => ({ value, label }))];

  return (
    <section className="mx-auto flex max-w-6xl flex-col gap-4">
      <PageHeader title="Bills" description="What you owe your suppliers, and what you have paid." actions={actions} />
      <div className="overflow-x-auto">
        <Tabs
          listLabel="Bills"
          items={BILL_TABS.map((id) => ({ id: `${TAB_ID}${id}`, label: TAB_LABELS[id] }))}
          selectedId={`${TAB_ID}${tab}`}
          onSelect={(id) => {
            const chosen = id.slice(TAB_ID.length) as BillTab;
            setSearch({ ...route, tab: chosen === "to_pay" ? undefined : chosen });
          }}
        />
      </div>
      <div role="search" aria-label="Filters" className="flex flex-wrap items-center gap-3">
        <ComboboxPicker
          aria-label="Supplier"
          className="w-full sm:w-64"
          options={supplierOptions}
          value={route.supplier ?? ALL}
          onValueChange={(value) => setSearch({ ...route, supplier: !value || value === ALL ? undefined : value })}
        />
        {tab !== "orders" && (
          <Button size="sm" variant={route.due ? "default" : "outline"} aria-pressed={!!route.due} onClick={() => setSearch({ ...route, due: route.due ? undefined : "week" })}>
            Due this week
          </Button>
        )}
        {route.supplier && frame.shows("/bills/suppliers/$contactId") && (
          <Link to={"/bills/suppliers/$contactId" as never} params={{ contactId: route.supplier } as never} className={buttonClass("ghost", "sm")}>
            Supplier statement
          </Link>
        )}
        <div className="flex flex-wrap gap-2 sm:ml-auto">
          {onOrders && frame.offers("purchaseMatchSettings") && (
            <Button size="sm" variant="ghost" onClick={() => setDialog("matching")}>
              Order matching
            </Button>
          )}
          {frame.offers(onOrders ? "exportPurchaseLines" : "billsExportCsv") && <PurchasesExport key={onOrders ? "orders" : "bills"} orders={onOrders} today={today} />}
          {frame.offers("importPurchaseLines") && (
            <Button size="sm" variant="outline" onClick={() => setDialog("import")}>
              Import
            </Button>
          )}
        </div>
      </div>
      <p aria-live="polite" data-slot="bills-count" className="text-sm text-muted-foreground">
        {onOrders
          ? orders.isSuccess && `${shownOrders.length.toLocaleString(locale)} ${shownOrders.length === 1 ? "order" : "orders"}`
          : bills.complete
            ? `${shown.length.toLocaleString(locale)} ${shown.length === 1 ? "bill" : "bills"}`
            : shown.length > 0 && `The first ${shown.length.toLocaleString(locale)} shown; reading the rest…`}
      </p>
      {tab === "orders" ? (
        <DataGrid table={orderTable} label="Purchase orders" height={600} search={false} viewOptions={false} loading={orders.isPending && orders.fetchStatus !== "idle"} empty={orders.isError ? null : empty} />
      ) : (
        <DataGrid
          table={billTable}
          label="Bills"
          height={600}
          search={false}
          viewOptions={false}
          // A tab the first page holds none of waits for the whole list rather than saying it is empty.
          loading={bills.pending || (!bills.complete && !bills.failed && shown.length === 0)}
          empty={bills.failed ? null : empty}
          onRowActivate={(row) => void navigate({ to: "/bills/$id" as never, params: { id: row.original.id } as never })}
          footer={
            bills.complete &&
            paged.length < shown.length && (
              <Button variant="outline" className="self-center" onClick={() => setPaging({ key: pageKey, count: count + PAGE_SIZE })}>
                {`Show more (${paged.length.toLocaleString(locale)} of ${shown.length.toLocaleString(locale)} shown)`}
              </Button>
            )
          }
        />
      )}
      {dialog === "import" && <PurchaseImportDialog orders={onOrders} today={today} onClose={() => setDialog(null)} />}
      {dialog === "matching" && <MatchSettingsDialog canEdit={frame.offers("setPurchaseMatchSettings")} onClose={() => setDialog(null)} />}
    </section>
  );
}
