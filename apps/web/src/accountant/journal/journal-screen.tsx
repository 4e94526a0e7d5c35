// The journal: a period's posted entries, newest first and a page at a time, with their
// lines and what may be done with each (reverse it, or go to the document or run that
// owns it), and the dialog that posts a manual entry.
import { useMemo, useState, type ReactNode } from "react";
import { useInfiniteQuery, useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { useBookToday } from "@/page/book-today";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { PageHeader } from "@/page/page-header";
import { useFrame } from "@/page/frame-context";
import { gatedCall } from "@/page/reads";
import {
  Badge,
  Button,
  createGridColumnHelper,
  DataGrid,
  DataGridCard,
  EmptyState,
  formatDay,
  formatLongDate,
  localeForPack,
  makeMoney,
  OfflineReason,
  pagedCountLabel,
  PeriodPicker,
  periodValue,
  showMoreLabel,
  useConfirm,
  useDataGrid,
  useWriteGate,
  type PeriodValue,
  type WriteGate,
} from "@/kit";
import { formMessage, originalCode } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { AccountantNav } from "../accountant-nav";
import { EntryDialog } from "./entry-dialog";
import { HeldJournalsCard } from "./held-journals-card";
import { journalRows, purchaseEntryMap, reversalErrorText, sourceLabel, type EntryPage, type HeldJournal, type JournalRow, type PurchaseDocuments, type PurchaseOwner } from "./journal-rules";
import { accountsQuery } from "@/books/book-reads";

const helper = createGridColumnHelper<JournalRow>();
// A busy month holds thousands of entries; a page of them draws at once.
const PAGE_SIZE = 100;
const LINK = "text-sm font-medium underline underline-offset-2";

const text = (value: unknown): string | null => (typeof value === "string" && value !== "" ? value : null);

/** The purchase documents behind entries, from whichever of their reads the engine serves here. */
async function readPurchaseDocuments(offers: (method: string) => boolean): Promise<PurchaseDocuments> {
  const list = async <T,>(method: string, ...args: unknown[]): Promise<T[]> => (offers(method) ? ((await gatedCall<T[]>(method, ...args)) ?? []) : []);
  const receiptsOf = async () => {
    if (!offers("listGoodsReceipts")) return [];
    const orders = await list<{ id: string }>("listPurchaseOrders");
    const perOrder = await Promise.all(orders.map((order) => list<PurchaseDocuments["receipts"][number]>("listGoodsReceipts", order.id)));
    return perOrder.flat();
  };
  const [bills, payments, receipts] = await Promise.all([
    list<PurchaseDocuments["bills"][number]>("listBills"),
    list<PurchaseDocuments["payments"][number]>("listSupplierPayments"),
    receiptsOf(),
  ]);
  return { bills, payments, receipts };
}

function OwnerLink({ owner }: { owner: PurchaseOwner | null }) {
  const shown = useFrame().shows;
  if (owner?.billId && shown(`/bills/${owner.billId}`)) {
    return (
      <Link to="/bills/$id" params={{ id: owner.billId }} className={LINK}>
        Change it on the bill
      </Link>
    );
  }
  if (owner?.poId && shown(`/bills/orders/${owner.poId}`)) {
    return (
      <Link to="/bills/orders/$id" params={{ id: owner.poId }} className={LINK}>
        Change it on the order
      </Link>
    );
  }
  // Where the document's screen is not there to link to, the row still says where the change belongs.
  return <span className="text-sm text-muted-foreground">{owner?.poId && !owner.billId ? "Change it on the order" : "Change it on the bill"}</span>;
}

function PayrollLink() {
  if (!useFrame().shows("/payroll")) return <span className="text-sm text-muted-foreground">Open payroll</span>;
  return (
    <Link to="/payroll" className={LINK}>
      Open payroll
    </Link>
  );
}

function EntryAction({ row, reverseGate, onReverse }: { row: JournalRow; reverseGate: WriteGate; onReverse: (row: JournalRow) => void }) {
  switch (row.state) {
    case "payroll":
      return <PayrollLink />;
    case "open":
      return reverseGate === "hidden" ? null : (
        <OfflineReason gate={reverseGate}>
          <Button size="sm" variant="outline" disabled={reverseGate !== "ready"} onClick={() => onReverse(row)}>
            Reverse
          </Button>
        </OfflineReason>
      );
    case "purchase":
      return <OwnerLink owner={row.owner} />;
    case "invoice":
      return <span className="text-sm text-muted-foreground">Change it on the invoice</span>;
    case "reversal":
      return <Badge variant="secondary">Reversal</Badge>;
    case "reversed":
      return <Badge variant="secondary">Reversed</Badge>;
  }
}

export function JournalScreen() {
  const frame = useFrame();
  const today = useBookToday();
  const company = frame.status?.company ?? null;
  const locale = localeForPack(frame.packId);
  const money = useMemo(() => makeMoney(company?.currency ?? null, locale), [company?.currency, locale]);
  const fiscalYearStart = text(company?.fiscalYearStart) ?? "01-01";
  const [period, setPeriod] = useState<PeriodValue>(() => periodValue("this-month", today, fiscalYearStart));
  const [creating, setCreating] = useState(false);
  const [editing, setEditing] = useState<HeldJournal | null>(null);
  const postGate = useWriteGate(["postEntry"]);
  const reverseGate = useWriteGate(["reverseEntry"]);
  const confirm = useConfirm();

  const accounts = useQuery(accountsQuery);
  const entries = useInfiniteQuery({
    queryKey: ["db", "listEntries", period.from, period.to, "pages"],
    queryFn: ({ pageParam }) => db.listEntries({ from: period.from, to: period.to, limit: PAGE_SIZE, offset: pageParam }) as Promise<EntryPage>,
    initialPageParam: 0,
    getNextPageParam: (last, pages) => {
      const loaded = pages.reduce((sum, page) => sum + page.entries.length, 0);
      return loaded < last.total && last.entries.length > 0 ? loaded : undefined;
    },
  });
  // The pages come newest first; the rows are built from the engine's own order.
  const loaded = useMemo(() => entries.data?.pages.flatMap((page) => page.entries).reverse() ?? null, [entries.data]);
  const total = entries.data?.pages.at(-1)?.total ?? 0;
  const purchases = useQuery({
    queryKey: ["db", "journalPurchaseDocuments"],
    queryFn: () => readPurchaseDocuments(frame.offers),
    // Without the documents an entry still reads as its source says.
    meta: { inlineError: true },
  });
  const owners = useMemo(() => purchaseEntryMap(purchases.data ?? { bills: [], payments: [], receipts: [] }), [purchases.data]);
  const rows = useMemo(
    () => (loaded && accounts.data ? journalRows(loaded, accounts.data, owners, money) : []),
    [loaded, accounts.data, owners, money],
  );

  const reverse = async (row: JournalRow) => {
    const agreed = await confirm.ask({
      title: "Reverse this entry?",
      description: "Posts an opposite entry on the same date.",
      confirmLabel: "Reverse entry",
      destructive: true,
    });
    if (!agreed) return;
    try {
      await db.reverseEntry(row.id);
    } catch (error) {
      if (originalCode(error) === "PERIOD_LOCKED") return reverseToday(row);
      toast.error(reversalErrorText(error));
      return;
    }
    await invalidateBooks();
  };

  // The book's today stands for "today" here, as everywhere the books date things.
  const reverseToday = async (row: JournalRow) => {
    const lockDate = text(company?.lockDate);
    const agreed = await confirm.ask({
      title: "That period is closed",
      description: `The books are locked up to ${lockDate ? formatLongDate(lockDate, locale) : ""}. Post the reversal today instead?`,
      confirmLabel: "Reverse with today's date",
    });
    if (!agreed) return;
    try {
      await db.reverseEntry(row.id, today);
    } catch (error) {
      toast.error(formMessage(error));
      return;
    }
    await invalidateBooks();
  };

  const action = (row: JournalRow) => <EntryAction row={row} reverseGate={reverseGate} onReverse={(chosen) => void reverse(chosen)} />;

  const columns = useMemo(
    () => [
      helper.accessor("seq", { header: "#", cell: (info) => <span className="font-mono">{info.getValue()}</span>, meta: { width: 64, align: "right" } }),
      helper.accessor("date", { header: "Date", cell: (info) => formatDay(info.getValue(), today, locale), meta: { width: 110 } }),
      helper.accessor("memo", { header: "Description", meta: { truncate: true } }),
      helper.accessor("linesLabel", {
        header: "Lines",
        cell: (info) => (
          <span className="font-mono text-xs" title={info.getValue()}>
            {info.getValue()}
          </span>
        ),
        meta: { hideBelow: "xl", truncate: true },
      }),
      helper.accessor((row) => sourceLabel(row.source), {
        id: "source",
        header: "Source",
        cell: (info) => <Badge variant="outline">{info.getValue()}</Badge>,
        meta: { width: 130, hideBelow: "lg" },
      }),
      helper.accessor("total", {
        header: "Amount",
        cell: (info) => <span className="tabular-nums whitespace-nowrap">{money.exact(info.getValue())}</span>,
        meta: { width: 140, align: "right" },
      }),
      helper.display({
        id: "actions",
        header: () => <span className="sr-only">Actions</span>,
        cell: (info) => action(info.row.original),
        enableSorting: false,
        meta: { width: 130, align: "right", label: "Actions" },
      }),
    ],
    // `action` and the reversal it starts change only with the gate, the confirmation and the company (its lock date).
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [today, locale, money, reverseGate, confirm.ask, company],
  );
  const table = useDataGrid({ data: rows, columns, getRowId: (row) => row.id });
  const more = showMoreLabel(rows.length, total, locale);

  const card = (row: JournalRow): ReactNode => (
    <DataGridCard
      title={row.memo}
      amount={money.exact(row.total)}
      meta={
        <>
          <span className="font-mono"># {row.seq}</span>
          <span>{formatDay(row.date, today, locale)}</span>
          <Badge variant="outline">{sourceLabel(row.source)}</Badge>
          {action(row)}
        </>
      }
    >
      <p className="font-mono text-xs break-words text-muted-foreground">{row.linesLabel}</p>
    </DataGridCard>
  );

  return (
    <section className="mx-auto flex max-w-6xl flex-col gap-4">
      <AccountantNav />
      <PageHeader
        title="Journal"
        description="Posted entries can't be edited or deleted. To correct one, reverse it and post it again."
        actions={
          postGate !== "hidden" && (
            <OfflineReason gate={postGate}>
              <Button disabled={!accounts.data || postGate !== "ready"} onClick={() => setCreating(true)}>
                New journal entry
              </Button>
            </OfflineReason>
          )
        }
      />
      {accounts.data && <HeldJournalsCard accounts={accounts.data} today={today} locale={locale} money={money} onEdit={setEditing} />}
      {/* The presets scroll sideways on a narrow screen rather than widen the page. */}
      <div className="-mx-1 overflow-x-auto px-1 pb-1">
        <PeriodPicker value={period} onChange={setPeriod} today={today} fiscalYearStart={fiscalYearStart} locale={locale} className="w-max" />
      </div>
      <DataGrid
        table={table}
        label="Journal"
        search="Search entries…"
        loading={entries.isPending || accounts.isPending}
        viewOptions={false}
        estimateCardHeight={120}
        countLabel={(shown) => (shown < rows.length ? `${shown.toLocaleString(locale)} ${shown === 1 ? "entry" : "entries"}` : pagedCountLabel(rows.length, total, locale))}
        empty={<EmptyState size="sm" title="No entries in this period" description="Choose another period, or post a manual entry." />}
        renderCard={(row) => card(row.original)}
        footer={
          more && (
            <Button variant="outline" className="self-center" disabled={entries.isFetchingNextPage} onClick={() => void entries.fetchNextPage()}>
              {more}
            </Button>
          )
        }
      />
      {creating && accounts.data && <EntryDialog accounts={accounts.data} today={today} money={money} onClose={() => setCreating(false)} />}
      {editing && accounts.data && <EntryDialog key={editing.id} accounts={accounts.data} today={today} money={money} held={editing} onClose={() => setEditing(null)} />}
      {confirm.element}
    </section>
  );
}
