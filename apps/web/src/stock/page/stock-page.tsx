// The stock page: what the book holds, worth what was paid for it, by level and by
// location; the latest movements; each item's history; exports; and the dialogs that
// add items and record stock in, counts, stock out and changes of cost.
import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate, useSearch } from "@tanstack/react-router";
import { lazy, Suspense, useCallback, useEffect, useMemo, useState } from "react";
import { accountsQuery, businessProfileQuery } from "@/books/book-reads";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { useEtimsActive } from "@/etims/client";
import { useEtimsVisible } from "@/etims/etims-visible";
import { etimsItemsQuery } from "@/etims/items";
import {
  Alert,
  AlertDescription,
  Badge,
  Button,
  buttonClass,
  Card,
  CardContent,
  CardHeader,
  CardTitle,
  ConfirmDialog,
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
  EmptyState,
  ExportDialog,
  ExportMenu,
  exportFileName,
  formatDay,
  Input,
  RetryAlert,
  Skeleton,
  ToggleGroup,
  type EngineFileExport,
} from "@/kit";
import { SearchIcon } from "@/kit/icons";
import { toast } from "@/notify/notify";
import { useFrame } from "@/page/frame-context";
import { PageHeader } from "@/page/page-header";
import { contactsQuery } from "@/parties";
import { formatQuantity } from "@/stock-common/stock-model";
import { PAGE_WORDS } from "@/stock-common/stock-words";
import { LocationPicker } from "@/stock-common/location-picker";
import { stockVat } from "@/stock-common/tax-classes";
import { useStockLocations } from "@/stock-common/use-stock-locations";
import { useStockMoney } from "@/stock-common/stock-money";
import type { MoveMode } from "../dialogs/dialog-rules";
import { byLocationQuery, latestMovesQuery, stockItemsQuery } from "../stock-reads";
import { HeldChangesCard } from "./held-card";
import { ItemTable, type RowActions } from "./item-table";
import { MoveList } from "./move-list";
import { listDocument, movesDocument } from "./stock-exports";
import {
  arrivalMove,
  filterCounts,
  FILTERS,
  inTransitValue,
  itemIndex,
  itemRows,
  lacksEtimsCategory,
  locationRows,
  movable,
  pendingEtims,
  searchWords,
  shownFilters,
  summarise,
  visibleRows,
  type StockBatch,
  type StockFilter,
  type StockItem,
  type StockMove,
} from "./stock-rules";
import { engineSentence } from "@/notify/engine-sentence";

const LATEST_SHOWN = 10;

// The dialogs and sheets load when first opened: the page's own code, which the first
// page of the table waits for, stays small.
const ItemDialog = lazy(() => import("@/stock-common/item-dialog").then((module) => ({ default: module.ItemDialog })));
const MoveDialog = lazy(() => import("../dialogs/move-dialog").then((module) => ({ default: module.MoveDialog })));
const ImportItemsDialog = lazy(() => import("../import/import-items-dialog").then((module) => ({ default: module.ImportItemsDialog })));
const HistorySheet = lazy(() => import("./history-sheet").then((module) => ({ default: module.HistorySheet })));
const ExpirySheet = lazy(() => import("./expiry-sheet").then((module) => ({ default: module.ExpirySheet })));

interface StockSearch {
  move?: "in" | "count";
  import?: boolean;
}

type Open =
  | { kind: "item"; item?: StockItem }
  | { kind: "move"; mode: MoveMode; item: StockItem }
  | { kind: "history"; itemId: string }
  | { kind: "expiry" }
  | null;

export function StockPage() {
  const frame = useFrame();
  const today = frame.today;
  const navigate = useNavigate();
  const route = useSearch({ strict: false }) as StockSearch;
  const { money, readMoney, locale } = useStockMoney();
  const day = useCallback((date: string) => formatDay(date, today, locale), [today, locale]);

  const canAdd = frame.offers("saveStockItem");
  // The movement dialog sends `requestStockMove`; its buttons wait until the engine serves it.
  const canMove = frame.offers("recordStockMove") && frame.offers("requestStockMove");
  const canWriteOff = frame.offers("writeOffBatch");
  const canImport = frame.offers("importStockItems");
  const places = useStockLocations();
  const locationsOn = places.on && frame.offers("stockByLocation");
  const etims = useEtimsActive(frame.packId === "ke");
  const etimsShown = useEtimsVisible(frame.packId) === true;

  const [filter, setFilter] = useState<StockFilter>("all");
  const [typed, setTyped] = useState("");
  const [locationId, setLocationId] = useState<string | null>(null);
  const [open, setOpen] = useState<Open>(null);
  const [writingOff, setWritingOff] = useState<StockBatch | null>(null);
  const [importing, setImporting] = useState(false);
  // The import stays mounted once opened, so it closes as it opened.
  const [importUsed, setImportUsed] = useState(false);
  if (importing && !importUsed) setImportUsed(true);
  // `?import=` opens the item import on arrival; the address then drops it.
  const [importAsked, setImportAsked] = useState(false);
  if (route.import && !importAsked) {
    setImportAsked(true);
    if (canImport) setImporting(true);
  }
  if (!route.import && importAsked) setImportAsked(false);

  const itemsRead = useQuery(stockItemsQuery);
  const items = useMemo(() => itemsRead.data ?? [], [itemsRead.data]);
  // Looked up only by the movement lines, the history and the exports, which all come
  // after the table's first rows: the index is made on the first look-up.
  const itemMap = useMemo(() => itemIndex(items), [items]);
  const moves = useQuery(latestMovesQuery(locationId));
  // Asked once the items are drawn: the engine answers one call at a time, and the table
  // over all locations does not need it.
  const byLocation = useQuery({ ...byLocationQuery, enabled: locationsOn && itemsRead.isSuccess });
  const profile = useQuery(businessProfileQuery);
  // What the dialogs offer is read once the table is drawn, ahead of the first dialog.
  const accounts = useQuery({ ...accountsQuery, enabled: (canAdd || canMove) && itemsRead.isSuccess });
  const suppliers = useQuery({ ...contactsQuery({ kind: "supplier" }), enabled: canMove && itemsRead.isSuccess });

  const activeLocations = places.active;
  const nameOf = locationsOn ? places.nameOf : undefined;
  const chosen = locationId ? activeLocations.find((location) => location.id === locationId) : undefined;
  const vatRegistered = !!(profile.data as { vatRegistered?: boolean } | undefined)?.vatRegistered;
  const allowNegativeStock = !!(profile.data as { allowNegativeStock?: boolean } | undefined)?.allowNegativeStock;
  const vat = useMemo(() => stockVat(frame.packId, vatRegistered, today), [frame.packId, vatRegistered, today]);
  const defaultLocationId = (chosen ? chosen.id : places.preferred?.id) ?? "";

  const etimsMappings = useQuery({ ...etimsItemsQuery, enabled: etims });
  const etimsKnown = useMemo(() => (etims && etimsMappings.data ? new Set(etimsMappings.data.map((mapping) => mapping.key)) : null), [etims, etimsMappings.data]);
  const uncategorised = useMemo(() => (etimsKnown ? items.filter((item) => lacksEtimsCategory(item, etimsKnown)).length : 0), [items, etimsKnown]);

  const rows = useMemo(
    () => (locationId ? (byLocation.data ? locationRows(items, byLocation.data, locationId) : []) : itemRows(items)),
    [items, byLocation.data, locationId],
  );
  const counts = useMemo(() => filterCounts(rows), [rows]);
  const summary = useMemo(() => summarise(rows), [rows]);
  // "All" without a search and without archived items is every row: the list as it is,
  // without another pass over it.
  const everyRow = filter === "all" && counts.archived === 0 && searchWords(typed).length === 0;
  const shown = useMemo(() => (everyRow ? rows : visibleRows(rows, filter, typed)), [everyRow, rows, filter, typed]);
  const firstMovable = useMemo(() => items.find(movable), [items]);
  // The movement dialog's choice of items, listed only while it is open.
  const moving = open?.kind === "move";
  const movableItems = useMemo(() => (moving ? items.filter(movable) : []), [items, moving]);
  const anyBatches = items.some((item) => item.trackBatches);

  // `?move=` opens its dialog once the items are known, then leaves the address.
  const [arrivalUsed, setArrivalUsed] = useState(false);
  const arrivalReady = !!route.move && itemsRead.isSuccess;
  if (arrivalReady && !arrivalUsed) {
    setArrivalUsed(true);
    const arrival = canMove ? arrivalMove(route.move, items) : null;
    if (arrival) setOpen({ kind: "move", mode: arrival.mode, item: arrival.item });
  }
  // Once the address has dropped it, a later `?move=` is a new arrival.
  if (!route.move && arrivalUsed) setArrivalUsed(false);
  useEffect(() => {
    if (arrivalReady || route.import) void navigate({ to: "/stock", search: {} as never, replace: true });
  }, [arrivalReady, route.import, navigate]);

  const actions = useMemo<RowActions>(
    () => ({
      move: canMove ? (mode, item) => setOpen({ kind: "move", mode, item }) : undefined,
      history: (item) => setOpen({ kind: "history", itemId: item.id }),
      edit: canAdd ? (item) => setOpen({ kind: "item", item }) : undefined,
    }),
    [canMove, canAdd],
  );

  const openMove = (mode: MoveMode) => firstMovable && setOpen({ kind: "move", mode, item: firstMovable });
  const summaryLabel = chosen ? PAGE_WORDS.stockValueAt(chosen.name) : PAGE_WORDS.stockValue;
  const transit = !locationId && byLocation.data ? inTransitValue(byLocation.data) : 0;
  const backlog = pendingEtims(moves.data ?? []);

  const header = (
    <>
      {canAdd && (
        <Button size="sm" onClick={() => setOpen({ kind: "item" })}>
          {PAGE_WORDS.addItem}
        </Button>
      )}
      {canMove && (
        <>
          <Button size="sm" variant="outline" disabled={!firstMovable} onClick={() => openMove("in")}>
            {PAGE_WORDS.stockIn}
          </Button>
          <Button size="sm" variant="outline" disabled={!firstMovable} onClick={() => openMove("count")}>
            {PAGE_WORDS.count}
          </Button>
        </>
      )}
      {locationsOn && frame.shows("/stock/transfers") && (
        <Link to="/stock/transfers" className={buttonClass("outline", "sm")}>
          {PAGE_WORDS.transfers}
        </Link>
      )}
      {(canImport || (anyBatches && frame.offers("stockExpiryReport")) || etimsShown) && (
        <DropdownMenu>
          <DropdownMenuTrigger>
            <Button size="sm" variant="outline">
              {PAGE_WORDS.more}
            </Button>
          </DropdownMenuTrigger>
          <DropdownMenuContent aria-label={PAGE_WORDS.more}>
            {canImport && <DropdownMenuItem onSelect={() => setImporting(true)}>{PAGE_WORDS.importItems}</DropdownMenuItem>}
            {anyBatches && frame.offers("stockExpiryReport") && <DropdownMenuItem onSelect={() => setOpen({ kind: "expiry" })}>{PAGE_WORDS.expiry}</DropdownMenuItem>}
            {etimsShown && <DropdownMenuItem onSelect={() => void navigate({ to: "/stock/imports" })}>{PAGE_WORDS.customsImports}</DropdownMenuItem>}
          </DropdownMenuContent>
        </DropdownMenu>
      )}
    </>
  );

  const engineExports: EngineFileExport[] = [
    {
      label: PAGE_WORDS.exportItems,
      kind: "list.items",
      range: { from: today, to: today },
      file: async () => {
        const text = String((await db.stockExportCsv("items")) ?? "");
        return { name: `${exportFileName("stock-items", today)}.csv`, text, rows: Math.max(0, text.split(/\r?\n/).filter(Boolean).length - 1) };
      },
    },
    ...(locationsOn
      ? [
          {
            label: PAGE_WORDS.exportByLocation,
            kind: "list.stockByLocation",
            range: { from: today, to: today },
            file: async () => {
              const text = String((await db.stockLocationsCsv(locationId ? { locationId } : {})) ?? "");
              return { name: `${exportFileName("stock-by-location", today)}.csv`, text, rows: Math.max(0, text.split(/\r?\n/).filter(Boolean).length - 1) };
            },
          },
        ]
      : []),
  ];
  const filterWords = [filter !== "all" ? PAGE_WORDS.filters[filter] : "", typed.trim() ? `Search: ${typed.trim()}` : ""].filter(Boolean).join(" · ");

  const toolbar = (
    <div className="flex w-full flex-col gap-2 md:flex-row md:items-center md:justify-between">
      <div className="flex flex-col gap-2 md:flex-row md:items-center">
        <div role="search" className="relative md:w-64">
          <SearchIcon className="pointer-events-none absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
          <Input type="search" value={typed} onChange={(event) => setTyped(event.target.value)} placeholder={PAGE_WORDS.search} aria-label={PAGE_WORDS.search} className="pl-8" />
        </div>
        <div className="-mx-1 overflow-x-auto px-1">
          <ToggleGroup
            variant="segmented"
            size="sm"
            aria-label="Show"
            items={shownFilters(counts, filter).map((value) => ({ value, label: `${PAGE_WORDS.filters[value]} ${counts[value]}` }))}
            value={[filter]}
            onValueChange={(value) => value[0] && FILTERS.includes(value[0] as StockFilter) && setFilter(value[0] as StockFilter)}
          />
        </div>
      </div>
      <div className="flex gap-2">
        <ExportMenu build={() => listDocument(shown, { title: summaryLabel, byLocation: !!locationId, filters: filterWords || undefined })} extra={engineExports} />
        <ExportDialog
          what={PAGE_WORDS.exportMoves}
          label={PAGE_WORDS.exportMoves}
          formats={["xlsx", "csv", "pdf"]}
          today={today}
          build={async (range) => {
            const list = ((await db.stockMoves({ from: range.from, to: range.to, ...(locationId ? { locationId } : {}) })) ?? []) as StockMove[];
            return movesDocument(list, { items: itemMap, nameOf, from: range.from, to: range.to, title: "Stock movements" });
          }}
        />
      </div>
    </div>
  );

  const writeOff = async () => {
    if (!writingOff) return;
    try {
      await db.writeOffBatch({ batchId: writingOff.id, date: today });
      toast.success(PAGE_WORDS.writtenOff);
      void invalidateBooks();
      setWritingOff(null);
    } catch (error) {
      toast.error(engineSentence(error));
      throw error;
    }
  };

  const historyItem = open?.kind === "history" ? itemMap.get(open.itemId) : undefined;
  const onWriteOff = canWriteOff ? setWritingOff : undefined;

  let body;
  if (itemsRead.isPending) body = <Skeleton className="h-64" />;
  else if (itemsRead.isError) body = <RetryAlert title="Couldn't load your stock" onRetry={() => void itemsRead.refetch()} error={itemsRead.error} />;
  else if (items.length === 0)
    body = (
      <EmptyState
        bordered
        title={PAGE_WORDS.emptyTitle}
        action={canAdd ? <Button onClick={() => setOpen({ kind: "item" })}>{PAGE_WORDS.addItem}</Button> : undefined}
        secondaryAction={
          canImport ? (
            <Button variant="outline" onClick={() => setImporting(true)}>
              {PAGE_WORDS.importItems}
            </Button>
          ) : undefined
        }
      />
    );
  else {
    const locationState = locationId ? (byLocation.isPending ? "loading" : byLocation.isError ? "failed" : rows.length === 0 ? "none" : "ok") : "ok";
    body = (
      <>
        {frame.offers("listStockAdjustmentRequests") && (
          <HeldChangesCard money={money} locale={locale} day={day} canDiscard={frame.offers("discardStockAdjustmentRequest")} />
        )}
        <Card data-slot="stock-summary">
          <CardContent className="flex flex-col gap-3 md:flex-row md:items-start md:justify-between">
            <div>
              <div className="text-sm text-muted-foreground">{summaryLabel}</div>
              <div className="text-2xl font-semibold tabular-nums">{money(summary.value)}</div>
              <div className="text-sm text-muted-foreground">{PAGE_WORDS.itemsAtCost(summary.count)}</div>
            </div>
            <div className="flex flex-col items-start gap-2 md:items-end">
              {locationsOn && activeLocations.length > 0 && (
                <LocationPicker withAll aria-label={PAGE_WORDS.allLocations} className="w-56" value={locationId} onChange={setLocationId} />
              )}
              <div className="flex flex-wrap gap-2">
                {summary.low > 0 && <Badge variant="warning">{locationId ? PAGE_WORDS.lowHere(summary.low) : PAGE_WORDS.runningLow(summary.low)}</Badge>}
                {transit > 0 && <Badge variant="info">{PAGE_WORDS.inTransitValue(money(transit))}</Badge>}
                {backlog > 0 && <Badge variant="secondary">{PAGE_WORDS.etimsBacklog(backlog)}</Badge>}
              </div>
            </div>
          </CardContent>
        </Card>
        {locationState === "loading" ? (
          <Skeleton className="h-64" />
        ) : locationState === "failed" ? (
          <RetryAlert title={PAGE_WORDS.locationFailed} onRetry={() => void byLocation.refetch()} error={byLocation.error} />
        ) : locationState === "none" ? (
          <EmptyState
            bordered
            size="sm"
            title={PAGE_WORDS.nothingHere}
            action={
              <Button size="sm" variant="outline" onClick={() => setLocationId(null)}>
                {PAGE_WORDS.showAll}
              </Button>
            }
          />
        ) : (
          <>
            {uncategorised > 0 && (
              <Alert variant="warning" data-slot="stock-etims-missing">
                <AlertDescription className="flex flex-wrap items-center justify-between gap-2">
                  <span>{PAGE_WORDS.noEtimsCount(uncategorised)}</span>
                  <Link to={"/settings/etims" as never} className="font-medium underline underline-offset-2">
                    {PAGE_WORDS.setEtimsCategories}
                  </Link>
                </AlertDescription>
              </Alert>
            )}
            <ItemTable rows={shown} money={money} locale={locale} actions={actions} toolbar={toolbar} etimsKnown={etimsKnown} empty={<EmptyState size="sm" title={PAGE_WORDS.noMatch} />} />
          </>
        )}
        {(moves.data?.length ?? 0) > 0 && (
          <Card>
            <CardHeader>
              <CardTitle>{PAGE_WORDS.latest}</CardTitle>
            </CardHeader>
            <CardContent>
              <MoveList moves={moves.data!.slice(0, LATEST_SHOWN)} items={itemMap} nameOf={nameOf} money={money} day={day} locale={locale} label={PAGE_WORDS.latest} />
            </CardContent>
          </Card>
        )}
      </>
    );
  }

  return (
    <section className="mx-auto flex max-w-6xl flex-col gap-4" data-slot="stock-page">
      <PageHeader title={PAGE_WORDS.title} actions={header} />
      {body}
      <Suspense fallback={null}>
        {open?.kind === "item" && (
          <ItemDialog
            item={open.item}
            locations={locationsOn ? activeLocations : null}
            defaultLocationId={defaultLocationId}
            etims={etims}
            etimsClass={etims && frame.packId === "ke"}
            vat={vat}
            accounts={accounts.data ?? []}
            money={money}
            readMoney={readMoney}
            today={today}
            onClose={() => setOpen(null)}
          />
        )}
        {open?.kind === "move" && (
          <MoveDialog
            mode={open.mode}
            item={open.item}
            items={movableItems}
            locations={locationsOn ? activeLocations : null}
            defaultLocationId={defaultLocationId}
            byLocation={byLocation.data ?? null}
            allowNegativeStock={allowNegativeStock}
            etims={etims}
            vat={vat}
            accounts={accounts.data ?? []}
            suppliers={suppliers.data ?? []}
            money={money}
            readMoney={readMoney}
            today={today}
            day={day}
            locale={locale}
            onClose={() => setOpen(null)}
          />
        )}
        {historyItem && (
          <HistorySheet
            item={historyItem}
            items={itemMap}
            nameOf={nameOf}
            byLocation={byLocation.data ?? null}
            batchesShown={frame.offers("stockBatches")}
            money={money}
            day={day}
            locale={locale}
            onWriteOff={onWriteOff}
            onClose={() => setOpen(null)}
          />
        )}
        {canImport && importUsed && <ImportItemsDialog open={importing} onOpenChange={setImporting} />}
        {open?.kind === "expiry" && <ExpirySheet today={today} money={money} day={day} locale={locale} onWriteOff={onWriteOff} onClose={() => setOpen(null)} />}
      </Suspense>
      {writingOff && (
        <ConfirmDialog
          open
          onOpenChange={(next) => !next && setWritingOff(null)}
          title={PAGE_WORDS.writeOffTitle(writingOff.batchNo)}
          description={PAGE_WORDS.writeOffBody(
            `${formatQuantity(writingOff.quantity, locale)} ${itemMap.get(writingOff.itemId)?.unit ?? ""}`.trim(),
            money(writingOff.value),
          )}
          confirmLabel={PAGE_WORDS.writeOff}
          destructive
          onConfirm={writeOff}
        />
      )}
    </section>
  );
}
