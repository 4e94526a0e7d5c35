// Money in & out: every movement of the business's cash, bank and mobile-money accounts,
// newest first, filtered by the route's search, read a page at a time, exported, and
// opened one entry at a time in its details sheet. The record form opens from here.
import { useInfiniteQuery, useQuery } from "@tanstack/react-query";
import { Link, useLocation, useNavigate, useSearch } from "@tanstack/react-router";
import { useEffect, useEffectEvent, useMemo, useRef, useState } from "react";
import { useBookToday } from "@/page/book-today";
import { search } from "@/page/search";
import { friendlyName, moneyAccounts, RecordMoneyDialog, useRecordMoneyPreload, type Direction } from "@/books";
import { db } from "@/engine/client";
import { PageHeader } from "@/page/page-header";
import { useFrame } from "@/page/frame-context";
import {
  Badge,
  Button,
  buttonClass,
  BREAKPOINTS,
  createGridColumnHelper,
  DataGrid,
  DirectionAmount,
  EmptyState,
  ExportDialog,
  formatDay,
  formatLongDate,
  Input,
  localeForPack,
  makeMoney,
  pagedCountLabel,
  ReportScopeBar,
  scopeSummary,
  scopeToReportOptions,
  Select,
  showMoreLabel,
  ToggleGroup,
  Tooltip,
  useDataGrid,
  useDimensions,
  useMinWidth,
  useReportScope,
} from "@/kit";
import { ChevronRightIcon, SearchIcon } from "@/kit/icons";
import { EntrySheet } from "./entry-sheet";
import {
  accountsById,
  categoryLabel,
  filtersLine,
  matchedTo,
  PAGE_SIZE,
  PERIOD_CHOICES,
  periodDates,
  readAllPages,
  rowKey,
  screenDescription,
  transactionsDocument,
  type HistoryPage,
  type HistoryRow,
  type MoneyPeriod,
  type MoneySearch,
  type ReconciliationSummary,
} from "./money-rules";
import { accountsQuery } from "@/books/book-reads";

export const SEARCH_DELAY_MS = 300;
const CLOSE_ANIMATION_MS = 200;
const ALL = "all";

function compact(search: MoneySearch): MoneySearch {
  return Object.fromEntries(Object.entries(search).filter(([, value]) => value !== undefined && value !== "")) as MoneySearch;
}

function sameSearch(raw: Record<string, unknown>, kept: MoneySearch): boolean {
  const keys = Object.keys(raw);
  return keys.length === Object.keys(kept).length && keys.every((key) => raw[key] === kept[key as keyof MoneySearch]);
}

/** The search box: its own text while typing, the route's once the route changes from outside. */
function SearchBox({ value, onSearch }: { value: string; onSearch: (text: string) => void }) {
  const [text, setText] = useState(value);
  const [followed, setFollowed] = useState(value);
  const [sent, setSent] = useState(value);
  // The route changed from outside (back, forward, clear): the box shows the route's text.
  if (value !== followed) {
    setFollowed(value);
    if (value !== sent) {
      setSent(value);
      setText(value);
    }
  }
  const send = useEffectEvent((trimmed: string) => {
    setSent(trimmed);
    onSearch(trimmed);
  });
  useEffect(() => {
    const trimmed = text.trim();
    if (trimmed === value) return;
    const timer = setTimeout(() => send(trimmed), SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [text, value]);
  return (
    <div className="relative min-w-48 flex-1 sm:max-w-xs">
      <SearchIcon className="pointer-events-none absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
      <Input type="search" value={text} onChange={(event) => setText(event.target.value)} placeholder="Search notes and categories" aria-label="Search money in and out" className="pl-8" />
    </div>
  );
}

function Labelled({ id, label, children }: { id: string; label: string; children: React.ReactNode }) {
  return (
    <div className="flex flex-col gap-1 text-sm">
      <span id={id} className="text-muted-foreground">
        {label}
      </span>
      {children}
    </div>
  );
}

export function MoneyScreen() {
  const frame = useFrame();
  const today = useBookToday();
  const navigate = useNavigate();
  const route = useSearch({ strict: false }) as MoneySearch;
  const locale = localeForPack(frame.packId);
  const company = frame.status?.company ?? null;
  const money = useMemo(() => makeMoney(company?.currency ?? null, locale), [company?.currency, locale]);
  const kenyan = (frame.packId ?? "").toLowerCase() === "ke";
  const wide = useMinWidth(BREAKPOINTS.md);
  const dimensions = useDimensions();
  const [scope, setScope] = useReportScope();
  const [recording, setRecording] = useState<Direction | null>(null);
  const [opened, setOpened] = useState<HistoryRow | null>(null);
  const [sheetOpen, setSheetOpen] = useState(false);
  const openRow = (row: HistoryRow) => {
    setOpened(row);
    setSheetOpen(true);
  };
  // The sheet stays drawn while it closes, then lets the row go.
  const closeSheet = () => {
    const closed = opened;
    setSheetOpen(false);
    setTimeout(() => setOpened((row) => (row === closed ? null : row)), CLOSE_ANIMATION_MS);
  };
  useRecordMoneyPreload();

  const chart = useQuery(accountsQuery);
  const accounts = useMemo(() => chart.data ?? [], [chart.data]);
  const byId = useMemo(() => accountsById(accounts), [accounts]);
  const places = moneyAccounts(accounts);

  // Parameters the route dropped or cut leave the address too.
  const address = useLocation({ select: (location) => location.search as Record<string, unknown> });
  const kept = search.money(address) as MoneySearch;
  const cleaned = sameSearch(address, kept);
  useEffect(() => {
    if (!cleaned) void navigate({ to: "/money", search: kept as never, replace: true });
  }, [cleaned, navigate, kept]);

  const setSearch = (next: MoneySearch) => void navigate({ to: "/money", search: compact(next) as never, replace: true });
  const onSearch = (text: string) => setSearch({ ...route, search: text || undefined });

  const period = periodDates(route.period, today);
  const filterOptions = scopeToReportOptions({ filter: scope.filter, split: null });
  const query = compact({ moneyAccountId: route.account, search: route.search, direction: route.dir, ...period } as never) as Record<string, string>;
  const read = (offset: number, limit: number, extra: Record<string, string> = {}) =>
    (filterOptions ? db.moneyHistory({ limit, offset, ...query, ...extra }, filterOptions) : db.moneyHistory({ limit, offset, ...query, ...extra })) as Promise<HistoryPage>;
  const history = useInfiniteQuery({
    queryKey: ["db", "moneyHistory", query, filterOptions ?? null],
    queryFn: ({ pageParam }) => read(pageParam, PAGE_SIZE),
    initialPageParam: 0,
    getNextPageParam: (last, pages) => {
      const loaded = pages.reduce((sum, page) => sum + page.rows.length, 0);
      return loaded < last.total && last.rows.length > 0 ? loaded : undefined;
    },
  });
  const rows = useMemo(() => history.data?.pages.flatMap((page) => page.rows) ?? [], [history.data]);
  const total = history.data?.pages.at(-1)?.total ?? 0;

  const summariesOn = frame.offers("reconciliationSummaries") && !!route.account;
  const summaries = useQuery({ queryKey: ["db", "reconciliationSummaries"], queryFn: async () => ((await db.reconciliationSummaries()) ?? []) as ReconciliationSummary[], enabled: summariesOn });
  const matched = route.account ? matchedTo(summaries.data ?? [], route.account) : null;

  const filtered = !!(route.search || route.dir || route.account || route.period);
  const clear = () => setSearch({});
  // An empty list under a branch or project alone still has something to clear.
  const clearAll = () => {
    clear();
    setScope({ filter: null, split: null });
  };
  const canRecord = frame.offers("recordMoney");
  const canImport = frame.offers("importStatement");
  const pending = frame.counts?.pendingStatementLines ?? 0;

  const columns = useMemo(() => {
    const column = createGridColumnHelper<HistoryRow>();
    return [
      column.accessor("date", { header: "Date", enableSorting: false, meta: { width: 110 }, cell: (info) => formatDay(info.getValue(), today, locale) }),
      column.accessor("memo", { header: "What", enableSorting: false, meta: { truncate: true, mobile: "title" }, cell: (info) => info.getValue() || categoryLabel(info.row.original, byId) }),
      column.display({
        id: "category",
        header: "Category",
        meta: { width: 220 },
        cell: (info) => (
          <Badge variant="outline" className="max-w-full truncate">
            {categoryLabel(info.row.original, byId)}
          </Badge>
        ),
      }),
      column.display({
        id: "account",
        header: "Account",
        meta: { width: 150, hideBelow: "lg", truncate: true },
        cell: (info) => {
          const account = byId.get(info.row.original.moneyAccountId);
          return account ? friendlyName(account.name) : "—";
        },
      }),
      column.accessor("amount", {
        header: "Amount",
        enableSorting: false,
        meta: { width: 150, align: "right", mobile: "amount" },
        cell: (info) => <DirectionAmount value={info.getValue()} format={(amount) => money(amount)} />,
      }),
      column.display({
        id: "open",
        header: () => <span className="sr-only">Entry details</span>,
        meta: { width: 52, label: "Entry details", mobile: "hidden" },
        cell: (info) => (
          <Tooltip content="Entry details">
            <Button variant="ghost" size="icon-sm" aria-label={`Open ${info.row.original.memo || categoryLabel(info.row.original, byId)}`} onClick={() => openRow(info.row.original)}>
              <ChevronRightIcon />
            </Button>
          </Tooltip>
        ),
      }),
    ];
  }, [byId, money, today, locale]);
  const table = useDataGrid({ data: rows, columns, getRowId: rowKey });

  const more = showMoreLabel(rows.length, total, locale);
  const moreRef = useRef<HTMLButtonElement>(null);
  const { fetchNextPage, hasNextPage, isFetchingNextPage } = history;
  useEffect(() => {
    const button = moreRef.current;
    if (wide || !button || typeof IntersectionObserver === "undefined") return;
    const watcher = new IntersectionObserver((seen) => {
      if (seen.some((entry) => entry.isIntersecting) && hasNextPage && !isFetchingNextPage) void fetchNextPage();
    });
    watcher.observe(button);
    return () => watcher.disconnect();
  }, [wide, hasNextPage, isFetchingNextPage, fetchNextPage, more]);

  const dimensionLabel = scopeSummary({ filter: scope.filter, split: null }, dimensions.all, dimensions.locations);
  const chosenAccount = route.account ? byId.get(route.account) : undefined;
  const buildExport = async (range: { from: string; to: string }) => {
    const all = await readAllPages((offset) => read(offset, 500, range));
    const filters = filtersLine({ accountName: chosenAccount ? friendlyName(chosenAccount.name) : null, dir: route.dir, search: route.search, dimension: dimensionLabel });
    return transactionsDocument(all, { ...range, filters, byId });
  };

  const reconcileLink = (children: React.ReactNode, className: string) => (
    <Link to={"/money/reconcile" as never} search={(route.account ? { account: route.account } : {}) as never} className={className}>
      {children}
    </Link>
  );

  const actions = (
    <>
      {pending > 0 &&
        (frame.shows("/money/review") ? (
          <Link to={"/money/review" as never} className={buttonClass("outline", "sm")}>
            To review ({pending.toLocaleString(locale)})
          </Link>
        ) : (
          <span className="self-center text-sm text-muted-foreground">To review ({pending.toLocaleString(locale)})</span>
        ))}
      {canImport && (
        <Link to={"/money/import" as never} className={buttonClass("outline", "sm")}>
          Import statement
        </Link>
      )}
      {frame.offers("saveReconciliation") && frame.shows("/money/reconcile") && reconcileLink("Match with bank", buttonClass("outline", "sm"))}
      {total > 0 && <ExportDialog what="transactions" period={period} today={today} build={buildExport} />}
      {canRecord && (
        <>
          <Button size="sm" variant="outline" onClick={() => setRecording("out")}>
            Money out
          </Button>
          <Button size="sm" onClick={() => setRecording("in")}>
            Money in
          </Button>
        </>
      )}
    </>
  );

  const empty = filtered || scope.filter ? (
    <EmptyState size="sm" title="Nothing matches" description="Try another word or clear the filters." action={<Button variant="outline" size="sm" onClick={clearAll}>Clear filters</Button>} />
  ) : (
    <EmptyState
      size="sm"
      title="Nothing recorded yet"
      description="Record a sale or an expense, or import your M-PESA statement to fill this in."
      action={canRecord ? <Button size="sm" onClick={() => setRecording("in")}>Money in</Button> : undefined}
      secondaryAction={
        canImport ? (
          <Link to={"/money/import" as never} className={buttonClass("outline", "sm")}>
            Import statement
          </Link>
        ) : undefined
      }
    />
  );

  return (
    <section className="mx-auto flex max-w-6xl flex-col gap-4">
      <PageHeader title="Money in & out" description={screenDescription(company?.currency)} actions={actions} />
      <div role="search" aria-label="Filters" className="flex flex-wrap items-end gap-3">
        <SearchBox value={route.search ?? ""} onSearch={onSearch} />
        <Labelled id="money-direction" label="Show">
          <ToggleGroup
            aria-labelledby="money-direction"
            variant="segmented"
            items={[
              { value: ALL, label: "All" },
              { value: "in", label: "Money in" },
              { value: "out", label: "Money out" },
            ]}
            value={[route.dir ?? ALL]}
            onValueChange={(next) => next[0] && setSearch({ ...route, dir: next[0] === ALL ? undefined : (next[0] as Direction) })}
          />
        </Labelled>
        <Labelled id="money-account" label="Account">
          <Select
            aria-labelledby="money-account"
            className="min-w-40"
            items={[{ value: ALL, label: "All accounts" }, ...places.map((account) => ({ value: account.id, label: friendlyName(account.name) }))]}
            value={route.account ?? ALL}
            onValueChange={(next) => setSearch({ ...route, account: next === ALL ? undefined : next })}
          />
        </Labelled>
        <Labelled id="money-period" label="When">
          <Select
            aria-labelledby="money-period"
            className="min-w-36"
            items={PERIOD_CHOICES.map((choice) => ({ value: choice.value, label: choice.label }))}
            value={route.period ?? ALL}
            onValueChange={(next) => setSearch({ ...route, period: next === ALL ? undefined : (next as MoneyPeriod) })}
          />
        </Labelled>
        <ReportScopeBar value={scope} onChange={setScope} split={false} />
        {route.account &&
          summariesOn &&
          summaries.isSuccess &&
          reconcileLink(
            <Badge variant={matched ? "success" : "outline"}>{matched ? `Matched to ${formatLongDate(matched, locale)}` : "Not matched yet"}</Badge>,
            "self-center",
          )}
        {filtered && (
          <Button variant="ghost" size="sm" onClick={clear}>
            Clear filters
          </Button>
        )}
      </div>
      <p aria-live="polite" data-slot="money-count" className="text-sm text-muted-foreground">
        {history.isSuccess && pagedCountLabel(rows.length, total, locale)}
      </p>
      <DataGrid
        table={table}
        label="Money in & out"
        height={640}
        search={false}
        viewOptions={false}
        loading={history.isPending}
        // A failed read is told by the error toast; the list does not claim the book is empty.
        empty={history.isError ? null : empty}
        onRowActivate={(row) => openRow(row.original)}
        footer={
          more && (
            <Button ref={moreRef} variant="outline" className="self-center" disabled={isFetchingNextPage} onClick={() => void fetchNextPage()}>
              {more}
            </Button>
          )
        }
      />
      <EntrySheet row={opened} open={sheetOpen} accounts={accounts} byId={byId} money={money} today={today} kenyan={kenyan} offers={frame.offers} onClose={closeSheet} />
      <RecordMoneyDialog open={recording !== null} direction={recording ?? "in"} onOpenChange={(open) => !open && setRecording(null)} />
    </section>
  );
}
