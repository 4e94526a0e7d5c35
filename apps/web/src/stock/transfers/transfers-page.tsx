// Stock → Transfers: goods moving between locations. The list with its filters, the
// restocks the stock levels suggest, the form, and one transfer's sheet, whose id the
// address keeps so a link opens it.
import { Link, useNavigate, useSearch } from "@tanstack/react-router";
import { useMemo, useState } from "react";
import {
  Button,
  buttonClass,
  Card,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
  createGridColumnHelper,
  DataGrid,
  DataGridCard,
  EmptyState,
  formatDay,
  Input,
  Skeleton,
  ToggleGroup,
  useDataGrid,
  useLinkShown,
  useMethodsAllowed,
  useMethodsGranted,
} from "@/kit";
import { SearchIcon } from "@/kit/icons";
import { foldForSearch } from "@/kit/pickers/search";
import { PageHeader } from "@/page/page-header";
import { useBookToday } from "@/page/book-today";
import { LocationPicker } from "@/stock-common/location-picker";
import { preferredLocation } from "@/stock-common/locations";
import { formatQuantity } from "@/stock-common/stock-model";
import { LOCATION_WORDS, TRANSFER_WORDS as W } from "@/stock-common/stock-words";
import { useStockLocations } from "@/stock-common/use-stock-locations";

import { useLocationStock, useTransferItems, useTransfers } from "./transfer-data";
import { TransferForm, type TransferStart } from "./transfer-form";
import {
  filterCounts,
  itemCount,
  itemNames,
  listOrder,
  matchesFilter,
  MAX_SUGGESTIONS,
  offeredFilters,
  restockSuggestions,
  sharedUnitTotal,
  startingFilter,
  touchesLocation,
  transferDate,
  type RestockSuggestion,
  type StockTransfer,
  type TransferFilter,
  type TransferItem,
} from "./transfer-rules";
import { StatusBadge, TransferSheet } from "./transfer-sheet";

const SEARCH_FROM = 8;
const SETTINGS_PATH = "/settings/locations";
const STOCK_PATH = "/stock/";

type Editing = { transfer?: StockTransfer; start: TransferStart } | null;

interface Row {
  transfer: StockTransfer;
  route: string;
  items: string;
  quantity: string;
  date: string | null;
  searchText: string;
}

function TransferIcon() {
  return (
    <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" focusable="false" className="size-5">
      <path d="M4 8h13l-3-3M20 16H7l3 3" />
    </svg>
  );
}

export function TransfersPage() {
  const today = useBookToday();
  const navigate = useNavigate();
  const route = useSearch({ strict: false }) as { id?: string };
  const shows = useLinkShown();
  const locations = useStockLocations();
  const twoPlaces = locations.on && locations.active.length >= 2;
  const transfersGranted = useMethodsGranted("stockTransfers");
  const transfers = useTransfers(locations.on && transfersGranted);
  const itemsRead = useTransferItems();
  const stock = useLocationStock(twoPlaces);
  const canSave = useMethodsAllowed("saveStockTransfer");

  const items = useMemo(() => itemsRead.data ?? [], [itemsRead.data]);
  const itemsById = useMemo(() => new Map<string, TransferItem>(items.map((item) => [item.id, item])), [items]);
  const anyTracked = items.some((item) => item.trackQuantity && !item.archived);
  const canNew = canSave && twoPlaces && anyTracked;

  const available = useMemo(() => {
    const map = new Map<string, number>();
    for (const row of stock.data ?? []) map.set(`${row.itemId}\u0000${row.locationId}`, row.available);
    return map;
  }, [stock.data]);
  const availableAt = useMemo(() => (itemId: string, locationId: string | null) => (locationId ? (available.get(`${itemId}\u0000${locationId}`) ?? 0) : 0), [available]);

  const activeIds = useMemo(() => new Set(locations.active.map((location) => location.id)), [locations.active]);
  const suggestions = useMemo(() => restockSuggestions(stock.data ?? [], activeIds).slice(0, MAX_SUGGESTIONS), [stock.data, activeIds]);

  const all = useMemo(() => transfers.data ?? [], [transfers.data]);
  const [chosenFilter, setFilter] = useState<TransferFilter | null>(null);
  const [place, setPlace] = useState<string | null>(null);
  const [typed, setTyped] = useState("");
  const [editing, setEditing] = useState<Editing>(null);
  const filter = chosenFilter ?? startingFilter(all);

  const nameOf = locations.nameOf;
  const rows: Row[] = useMemo(
    () =>
      listOrder(all).map((transfer) => {
        const names = transfer.lines.map((line) => itemsById.get(line.itemId)?.name ?? W.unknownItem);
        const units = transfer.lines.map((line) => ({ quantity: line.quantity, unit: itemsById.get(line.itemId)?.unit ?? "" }));
        const routeText = W.route(nameOf(transfer.fromLocationId), nameOf(transfer.toLocationId));
        return {
          transfer,
          route: routeText,
          items: itemNames(names),
          quantity: sharedUnitTotal(units) ?? itemCount(transfer.lines.length),
          date: transferDate(transfer),
          searchText: foldForSearch([routeText, ...names, transfer.note ?? ""].join(" ")),
        };
      }),
    [all, itemsById, nameOf],
  );
  const placed = useMemo(() => rows.filter((row) => touchesLocation(row.transfer, place)), [rows, place]);
  const counts = filterCounts(placed.map((row) => row.transfer));
  const query = foldForSearch(typed.trim());
  // The grid's table resets itself whenever its rows change identity: they change only with their inputs.
  const shown = useMemo(
    () => placed.filter((row) => matchesFilter(row.transfer, filter) && (!query || query.split(/\s+/).every((word) => row.searchText.includes(word)))),
    [placed, filter, query],
  );

  const openSheet = (id: string | null) => void navigate({ to: "/stock/transfers", search: (id ? { id } : {}) as never, replace: id === null });
  const newStart = (suggestion?: RestockSuggestion): TransferStart => {
    if (suggestion) return { fromLocationId: suggestion.fromLocationId, toLocationId: suggestion.toLocationId, lines: suggestion.lines.map(({ itemId, quantity }) => ({ itemId, quantity })) };
    // Read at the press: a choice made in another picker since counts.
    const from = preferredLocation(locations.active)?.id ?? null;
    return { fromLocationId: from, toLocationId: locations.active.find((location) => location.id !== from)?.id ?? null, lines: [] };
  };

  const columns = useMemo(() => {
    const column = createGridColumnHelper<Row>();
    return [
      column.accessor("route", { header: W.columnRoute, enableSorting: false, meta: { truncate: true, mobile: "title" }, cell: (info) => <span className="truncate font-medium">{info.getValue()}</span> }),
      column.accessor("items", { header: W.columnItems, enableSorting: false, meta: { truncate: true, hideBelow: "lg" } }),
      column.accessor("quantity", { header: W.columnQuantity, enableSorting: false, meta: { width: 130, align: "right" } }),
      column.accessor("date", { header: W.columnDate, enableSorting: false, meta: { width: 120 }, cell: (info) => (info.getValue() ? formatDay(info.getValue()!, today) : W.notSent) }),
      column.display({ id: "status", header: W.columnStatus, meta: { width: 130 }, cell: (info) => <StatusBadge transfer={info.row.original.transfer} /> }),
    ];
  }, [today]);
  const table = useDataGrid({ data: shown, columns, getRowId: (row) => row.transfer.id });

  const back = shows(STOCK_PATH) ? (
    <Link to={STOCK_PATH as never} className="hover:underline">
      {W.back}
    </Link>
  ) : undefined;
  const header = (
    <PageHeader
      title={W.title}
      description={W.description}
      breadcrumb={back}
      actions={
        canNew && (
          <Button size="sm" onClick={() => setEditing({ start: newStart() })}>
            {W.newTransfer}
          </Button>
        )
      }
    />
  );

  if (!locations.ready) {
    return (
      <section className="mx-auto flex max-w-6xl flex-col gap-4">
        {header}
        <Skeleton className="h-48 w-full" />
      </section>
    );
  }

  if (!twoPlaces) {
    return (
      <section className="mx-auto flex max-w-6xl flex-col gap-4">
        {header}
        <EmptyState
          bordered
          icon={<TransferIcon />}
          title={W.addSecond}
          description={W.addSecondHelp}
          action={
            shows(SETTINGS_PATH) && (
              <Link to={SETTINGS_PATH as never} className={buttonClass("default", "sm")}>
                {W.addLocation}
              </Link>
            )
          }
        />
      </section>
    );
  }

  const resetFilters = () => {
    setFilter("all");
    setPlace(null);
    setTyped("");
  };
  const empty =
    all.length === 0 ? (
      <EmptyState size="sm" title={W.noTransfers} description={W.noTransfersHelp} action={canNew && <Button size="sm" onClick={() => setEditing({ start: newStart() })}>{W.newTransfer}</Button>} />
    ) : (
      <EmptyState size="sm" title={W.noMatch} action={<Button size="sm" variant="outline" onClick={resetFilters}>{W.filters.all}</Button>} />
    );

  return (
    <section className="mx-auto flex max-w-6xl flex-col gap-4">
      {header}
      {canNew && suggestions.length > 0 && (
        <Card size="sm" aria-label={W.suggestionsTitle} role="region">
          <CardHeader>
            <CardTitle>{W.suggestionsTitle}</CardTitle>
            <CardDescription>{W.suggestionsHelp}</CardDescription>
          </CardHeader>
          <CardContent>
            <ul className="flex flex-col divide-y">
              {suggestions.map((suggestion) => {
                const lines = suggestion.lines.map((line) => W.line(formatQuantity(line.quantity), line.itemName));
                const text = lines.length > 2 ? W.andMore(lines.slice(0, 2).join(", "), lines.length - 2) : lines.join(", ");
                return (
                  <li key={`${suggestion.fromLocationId}-${suggestion.toLocationId}`} className="flex flex-wrap items-center gap-2 py-2">
                    <span className="flex min-w-0 flex-1 flex-col">
                      <span className="text-sm font-medium">{W.route(locations.nameOf(suggestion.fromLocationId), locations.nameOf(suggestion.toLocationId))}</span>
                      <span className="text-sm text-muted-foreground">{text}</span>
                    </span>
                    <Button size="sm" variant="outline" onClick={() => setEditing({ start: newStart(suggestion) })}>
                      {W.startTransfer}
                    </Button>
                  </li>
                );
              })}
            </ul>
          </CardContent>
        </Card>
      )}
      <div className="flex flex-wrap items-center gap-2">
        <LocationPicker withAll value={place} onChange={setPlace} aria-label={LOCATION_WORDS.documentLabel} className="w-full sm:w-56" />
        <div className="-mx-1 max-w-full overflow-x-auto px-1">
          <ToggleGroup
            variant="segmented"
            size="sm"
            aria-label={W.filterLabel}
            value={[filter]}
            onValueChange={(value) => value[0] && setFilter(value[0] as TransferFilter)}
            items={offeredFilters(counts, filter).map((value) => ({ value, label: `${W.filters[value]} (${counts[value]})` }))}
          />
        </div>
        {all.length > SEARCH_FROM && (
          <div role="search" aria-label={W.searchLabel} className="relative w-full sm:ml-auto sm:w-64">
            <SearchIcon className="pointer-events-none absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
            <Input type="search" value={typed} onChange={(event) => setTyped(event.target.value)} placeholder={W.searchPlaceholder} aria-label={W.searchLabel} className="pl-8" />
          </div>
        )}
      </div>
      <DataGrid
        table={table}
        label={W.title}
        height={640}
        search={false}
        viewOptions={false}
        loading={transfers.isPending}
        empty={transfers.isError ? null : empty}
        countLabel={() => ""}
        onRowActivate={(row) => openSheet(row.original.transfer.id)}
        renderCard={(row) => (
          <DataGridCard
            title={row.original.route}
            meta={`${row.original.items} · ${row.original.date ? formatDay(row.original.date, today) : W.notSent}`}
            amount={
              <span className="flex flex-col items-end gap-1 text-sm">
                <span>{row.original.quantity}</span>
                <StatusBadge transfer={row.original.transfer} />
              </span>
            }
            onActivate={() => openSheet(row.original.transfer.id)}
          />
        )}
      />
      {route.id && !editing && (
        <TransferSheet
          transferId={route.id}
          nameOf={locations.nameOf}
          items={itemsById}
          onEdit={(transfer) => setEditing({ transfer, start: newStart() })}
          onClose={() => openSheet(null)}
        />
      )}
      {editing && (
        <TransferForm
          transfer={editing.transfer}
          start={editing.start}
          active={locations.active}
          items={items}
          availableAt={availableAt}
          onClose={() => setEditing(null)}
          onSaved={(saved) => {
            setEditing(null);
            openSheet(saved.id);
          }}
        />
      )}
    </section>
  );
}
