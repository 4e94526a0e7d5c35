// Invoices: every invoice in tabs by where it stands (drafts, unpaid, overdue, paid,
// void), with what customers still owe, and beside them the credit notes, the quotes
// and the repeating invoices. The tab is the route's; the search is the list's own.
import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate, useSearch } from "@tanstack/react-router";
import { useMemo, type ReactNode } from "react";
import { db } from "@/engine/client";
import { useFirstPageFirst } from "@/page/first-page";
import { PageHeader } from "@/page/page-header";
import { useFrame } from "@/page/frame-context";
import {
  Badge,
  buttonClass,
  createGridColumnHelper,
  DataGrid,
  EmptyState,
  ExportDialog,
  Tabs,
  useDataGrid,
} from "@/kit";
import { INVOICE_STATUS_TABS, INVOICE_TABS, frequencyWord, inTab, invoiceTab, outstandingTotal, invoicesDocument, quoteBadge, recurringBadge, statusBadge, type InvoiceTab } from "./sales-rules";
import { firstInvoices, invoicesQuery, recurringQuery } from "./sales-queries";
import { useSalesSetup, type SalesSetup } from "./sales-setup";
import type { CreditNote, Invoice, Quote, RecurringInvoice } from "./sales-types";
import { ScreenWaiting } from "./screen-parts";

export function InvoicesScreen() {
  const frame = useFrame();
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as { tab?: string };
  const tab = invoiceTab(search.tab);
  const { setup, error, pending } = useSalesSetup();
  const invoices = useFirstPageFirst(invoicesQuery, firstInvoices);
  if (!setup) return <ScreenWaiting title="Invoices" error={pending ? null : error} />;

  const shown = INVOICE_TABS.filter(
    (item) =>
      (item.id !== "quotes" || frame.offers("listQuotes")) &&
      (item.id !== "repeating" || frame.offers("listRecurring")) &&
      (item.id !== "credits" || frame.offers("listCreditNotes")),
  );
  const all = invoices.rows ?? [];
  const counted = (id: InvoiceTab) => (INVOICE_STATUS_TABS.has(id) && id !== "all" && invoices.complete ? all.filter((invoice) => inTab(invoice, id)).length : null);
  const owed = outstandingTotal(all);
  const select = (id: string) => void navigate({ to: "/invoices" as never, search: (id === "all" ? {} : { tab: id }) as never, replace: true });

  const actions = (
    <>
      {frame.shows("/invoices/statements") && (
        <Link to={"/invoices/statements" as never} className={buttonClass("outline", "sm")}>
          Customer statements
        </Link>
      )}
      {tab === "quotes" && frame.offers("createQuote") && (
        <Link to={"/invoices/quotes/new" as never} className={buttonClass("default", "sm")}>
          New quote
        </Link>
      )}
      {tab === "repeating" && frame.offers("saveRecurring") && (
        <Link to={"/invoices/repeating/new" as never} className={buttonClass("default", "sm")}>
          New repeating invoice
        </Link>
      )}
      {tab !== "quotes" && tab !== "repeating" && frame.offers("createInvoice") && (
        <Link to={"/invoices/new" as never} className={buttonClass("default", "sm")}>
          New invoice
        </Link>
      )}
    </>
  );

  return (
    <section className="mx-auto flex max-w-6xl flex-col gap-4">
      <PageHeader
        title="Invoices"
        description={invoices.complete ? <span data-slot="invoices-owed">{owed > 0 ? `Customers owe you ${setup.money.exact(owed)}` : "Nothing is owed to you."}</span> : undefined}
        actions={actions}
      />
      <div className="overflow-x-auto pb-1 [&_[role=tab]]:whitespace-nowrap">
        <Tabs
          listLabel="Invoices by status"
          selectedId={tab}
          onSelect={select}
          items={shown.map((item) => {
            const count = counted(item.id);
            return { id: item.id, label: count ? `${item.label} (${count.toLocaleString(setup.locale)})` : item.label };
          })}
        />
      </div>
      {INVOICE_STATUS_TABS.has(tab) && <InvoiceList setup={setup} tab={tab} invoices={all} complete={invoices.complete} loading={invoices.pending} failed={invoices.failed} />}
      {tab === "credits" && <CreditNoteList setup={setup} />}
      {tab === "quotes" && <QuoteList setup={setup} />}
      {tab === "repeating" && <RepeatingList setup={setup} />}
    </section>
  );
}

const EMPTY_WORDS: Partial<Record<InvoiceTab, string>> = {
  drafts: "No drafts.",
  unpaid: "Nothing unpaid.",
  overdue: "Nothing overdue.",
  paid: "No paid invoices yet.",
  void: "No void invoices.",
};

/** `complete`: `invoices` is the whole list, not only its first page. */
function InvoiceList({ setup, tab, invoices, complete, loading, failed }: { setup: SalesSetup; tab: InvoiceTab; invoices: Invoice[]; complete: boolean; loading: boolean; failed: boolean }) {
  const frame = useFrame();
  const navigate = useNavigate();
  const { money, locale } = setup;
  const rows = useMemo(() => invoices.filter((invoice) => inTab(invoice, tab)), [invoices, tab]);
  const columns = useMemo(() => {
    const column = createGridColumnHelper<Invoice>();
    return [
      column.accessor("number", { header: "Number", meta: { width: 120 } }),
      column.accessor("customerName", { header: "Customer", meta: { truncate: true, mobile: "title" } }),
      column.accessor("issueDate", { header: "Date", meta: { width: 120 }, cell: (info) => setup.formatDate(info.getValue()) }),
      column.accessor("dueDate", { header: "Due", meta: { width: 120, hideBelow: "lg" }, cell: (info) => setup.formatDate(info.getValue()) }),
      column.display({
        id: "status",
        header: "Status",
        meta: { width: 110 },
        cell: (info) => {
          const badge = statusBadge(info.row.original);
          return <Badge variant={badge.variant}>{badge.label}</Badge>;
        },
      }),
      column.accessor("total", { header: "Total", meta: { width: 140, align: "right", hideBelow: "lg" }, cell: (info) => money.exact(info.getValue()) }),
      column.accessor("outstanding", {
        header: "To pay",
        meta: { width: 140, align: "right", mobile: "amount" },
        // Drafts and void invoices ask nothing of the customer.
        cell: (info) => (inTab(info.row.original, "unpaid") || info.row.original.status === "paid" ? money.exact(info.getValue()) : "—"),
      }),
    ];
  }, [money, setup]);
  const table = useDataGrid({ data: rows, columns, getRowId: (row) => row.id });
  const buildExport = (range: { from: string; to: string }) => invoicesDocument(invoices.filter((invoice) => invoice.issueDate >= range.from && invoice.issueDate <= range.to), range);
  const empty =
    tab === "all" ? (
      <EmptyState
        size="sm"
        title="No invoices yet"
        description="Raise an invoice for a customer and it shows here until it is paid."
        action={
          frame.offers("createInvoice") ? (
            <Link to={"/invoices/new" as never} className={buttonClass("default", "sm")}>
              New invoice
            </Link>
          ) : undefined
        }
      />
    ) : (
      <EmptyState size="sm" title={EMPTY_WORDS[tab] ?? "Nothing here."} />
    );
  return (
    <DataGrid
      table={table}
      label="Invoices"
      height={620}
      search="Search number or customer"
      viewOptions={false}
      // A tab the first page holds none of waits for the whole list rather than saying it is empty.
      loading={loading || (!complete && !failed && rows.length === 0)}
      empty={failed ? null : empty}
      toolbar={complete && invoices.length > 0 ? <ExportDialog what="invoices" today={setup.today} build={buildExport} /> : undefined}
      onRowActivate={(row) => void navigate({ to: "/invoices/$id" as never, params: { id: row.original.id } as never })}
      countLabel={(count) => (complete ? `${count.toLocaleString(locale)} ${count === 1 ? "invoice" : "invoices"}` : `The latest ${count.toLocaleString(locale)} shown; reading the rest…`)}
    />
  );
}

function SimpleList<T extends { id: string }>({ label, rows, loading, columns, empty, open }: { label: string; rows: T[]; loading: boolean; columns: Parameters<typeof useDataGrid<T>>[0]["columns"]; empty: ReactNode; open?: (row: T) => void }) {
  const table = useDataGrid({ data: rows, columns, getRowId: (row) => row.id });
  return <DataGrid table={table} label={label} height={620} search={`Search ${label.toLowerCase()}`} viewOptions={false} loading={loading} empty={empty} onRowActivate={open ? (row) => open(row.original) : undefined} />;
}

function CreditNoteList({ setup }: { setup: SalesSetup }) {
  const navigate = useNavigate();
  const notes = useQuery({ queryKey: ["db", "creditNotes", "all"], queryFn: async () => ((await db.listCreditNotes()) ?? []) as CreditNote[] });
  const columns = useMemo(() => {
    const column = createGridColumnHelper<CreditNote>();
    return [
      column.accessor("number", { header: "Number", meta: { width: 120 } }),
      column.accessor("customerName", { header: "Customer", meta: { truncate: true, mobile: "title" } }),
      column.accessor("invoiceNumber", { header: "Invoice", meta: { width: 120 } }),
      column.accessor("date", { header: "Date", meta: { width: 120 }, cell: (info) => setup.formatDate(info.getValue()) }),
      column.accessor("reason", { header: "Reason", meta: { truncate: true, hideBelow: "lg" } }),
      column.accessor("total", { header: "Total", meta: { width: 140, align: "right", mobile: "amount" }, cell: (info) => setup.money.exact(info.getValue()) }),
    ];
  }, [setup]);
  return (
    <SimpleList
      label="Credit notes"
      rows={notes.data ?? []}
      loading={notes.isPending}
      columns={columns}
      empty={notes.isError ? null : <EmptyState size="sm" title="No credit notes" description="A credit note is made from the invoice it credits." />}
      open={(note) => void navigate({ to: "/invoices/$id" as never, params: { id: note.invoiceId } as never })}
    />
  );
}

function QuoteList({ setup }: { setup: SalesSetup }) {
  const frame = useFrame();
  const navigate = useNavigate();
  const quotes = useQuery({ queryKey: ["db", "quotes", setup.today], queryFn: async () => ((await db.listQuotes({ today: setup.today })) ?? []) as Quote[] });
  const columns = useMemo(() => {
    const column = createGridColumnHelper<Quote>();
    return [
      column.accessor("number", { header: "Number", meta: { width: 120 } }),
      column.accessor("customerName", { header: "Customer", meta: { truncate: true, mobile: "title" } }),
      column.accessor("issueDate", { header: "Date", meta: { width: 120 }, cell: (info) => setup.formatDate(info.getValue()) }),
      column.accessor("expiryDate", { header: "Valid until", meta: { width: 120, hideBelow: "lg" }, cell: (info) => setup.formatDate(info.getValue()) }),
      column.display({
        id: "status",
        header: "Status",
        meta: { width: 110 },
        cell: (info) => {
          const word = quoteBadge(info.row.original.status);
          return <Badge variant={word.variant}>{word.label}</Badge>;
        },
      }),
      column.accessor("total", { header: "Total", meta: { width: 140, align: "right", mobile: "amount" }, cell: (info) => setup.money.exact(info.getValue()) }),
    ];
  }, [setup]);
  return (
    <SimpleList
      label="Quotes"
      rows={quotes.data ?? []}
      loading={quotes.isPending}
      columns={columns}
      empty={
        quotes.isError ? null : (
          <EmptyState
            size="sm"
            title="No quotes yet"
            description="Send a customer a quote; once they accept, turn it into an invoice."
            action={
              frame.offers("createQuote") ? (
                <Link to={"/invoices/quotes/new" as never} className={buttonClass("default", "sm")}>
                  New quote
                </Link>
              ) : undefined
            }
          />
        )
      }
      open={(quote) => void navigate({ to: "/invoices/quotes/$id" as never, params: { id: quote.id } as never })}
    />
  );
}

function RepeatingList({ setup }: { setup: SalesSetup }) {
  const frame = useFrame();
  const navigate = useNavigate();
  const schedules = useQuery(recurringQuery);
  const columns = useMemo(() => {
    const column = createGridColumnHelper<RecurringInvoice>();
    return [
      column.accessor("name", { header: "Name", meta: { truncate: true, mobile: "title" } }),
      column.accessor("customerName", { header: "Customer", meta: { truncate: true } }),
      column.accessor("frequency", { header: "How often", meta: { width: 130, hideBelow: "lg" }, cell: (info) => frequencyWord(info.getValue()) }),
      column.accessor("nextDate", { header: "Next", meta: { width: 120 }, cell: (info) => (info.getValue() ? setup.formatDate(info.getValue()!) : "—") }),
      column.display({
        id: "state",
        header: "State",
        meta: { width: 100 },
        cell: (info) => {
          const word = recurringBadge(info.row.original.state);
          return <Badge variant={word.variant}>{word.label}</Badge>;
        },
      }),
      column.accessor("total", { header: "Each time", meta: { width: 140, align: "right", mobile: "amount" }, cell: (info) => setup.money.exact(info.getValue()) }),
    ];
  }, [setup]);
  return (
    <SimpleList
      label="Repeating invoices"
      rows={schedules.data ?? []}
      loading={schedules.isPending}
      columns={columns}
      empty={
        schedules.isError ? null : (
          <EmptyState
            size="sm"
            title="No repeating invoices"
            description="Rent, subscriptions and service fees can be invoiced on a schedule."
            action={
              frame.offers("saveRecurring") ? (
                <Link to={"/invoices/repeating/new" as never} className={buttonClass("default", "sm")}>
                  New repeating invoice
                </Link>
              ) : undefined
            }
          />
        )
      }
      open={(schedule) => void navigate({ to: "/invoices/repeating/$id" as never, params: { id: schedule.id } as never })}
    />
  );
}
