// The data grid of every list: a virtualised table on wide screens and virtualised cards
// on narrow ones, with a debounced search, a live count, sorting, a view menu, selection
// and keyboard navigation between rows.
import { type Cell, type Column, type Header, type Row, type Table } from "@tanstack/react-table";
import { measureElement, useVirtualizer, useWindowVirtualizer } from "@tanstack/react-virtual";
import {
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type CSSProperties,
  type KeyboardEvent,
  type MouseEvent,
  type ReactNode,
} from "react";
import { cn } from "../cn";
import { ArrowDownIcon, ArrowUpDownIcon, ArrowUpIcon, SearchIcon, SlidersIcon } from "../icons";
import {
  DropdownMenu,
  DropdownMenuCheckboxItem,
  DropdownMenuContent,
  DropdownMenuGroup,
  DropdownMenuRadioItem,
  DropdownMenuTrigger,
} from "../overlays/menu";
import { EmptyState } from "../ui/alert";
import { Button } from "../ui/button";
import { Checkbox, Input } from "../ui/controls";
import { Skeleton } from "../ui/loading";
import { BREAKPOINTS, useMinWidth } from "../use-min-width";
import { columnLabel, SELECT_COLUMN_ID } from "./columns";
import { DataGridCard } from "./grid-card";

export type Density = "compact" | "default" | "comfortable";

export const DENSITIES: { value: Density; height: number; label: string }[] = [
  { value: "compact", height: 33, label: "Compact" },
  { value: "default", height: 41, label: "Normal" },
  { value: "comfortable", height: 53, label: "Roomy" },
];

// A list inside a hidden panel measures its rows as 0 pixels high; keeping the estimate
// then stops the whole list from rendering at once.
function measureOr(estimate: number) {
  return (...args: Parameters<typeof measureElement>) => measureElement(...args) || estimate;
}

const rowHeightOf = (density: Density) => DENSITIES.find((d) => d.value === density)!.height;

export const SEARCH_DEBOUNCE_MS = 200;
const TABLE_OVERSCAN = 10;
const CARD_OVERSCAN = 6;
const LOADING_ROWS = 6;
const LOADING_CARDS = 4;
export const NO_MATCH_TEXT = "No rows match your search.";

// Clicks on these belong to the control, not to the row.
const OWN_CLICKS =
  "a,button,input,select,textarea,label,[role=checkbox],[role=combobox],[role=switch],[data-no-row-activate]";

export interface CardHelpers<T> {
  cell: (columnId: string) => ReactNode;
  selectable: boolean;
  row: Row<T>;
}

export interface DataGridProps<T> {
  table: Table<T>;
  height?: number;
  empty?: ReactNode;
  toolbar?: ReactNode;
  footer?: ReactNode;
  search?: boolean | string;
  loading?: boolean;
  density?: Density;
  defaultDensity?: Density;
  onDensityChange?: (density: Density) => void;
  viewOptions?: boolean;
  cards?: "auto" | "always" | "never";
  renderCard?: (row: Row<T>, helpers: CardHelpers<T>) => ReactNode;
  onRowActivate?: (row: Row<T>) => void;
  label?: string;
  look?: "default" | "compact";
  countLabel?: (shown: number, selected: number) => ReactNode;
  estimateRowHeight?: number;
  estimateCardHeight?: number;
  className?: string;
}

export function defaultCountLabel(shown: number, selected: number): string {
  const n = shown.toLocaleString();
  if (selected > 0) return `${selected.toLocaleString()} of ${n} selected`;
  return `${n} ${shown === 1 ? "row" : "rows"}`;
}

function hideBelowClass(hideBelow?: "lg" | "xl") {
  return hideBelow === "lg" ? "hidden lg:table-cell" : hideBelow === "xl" ? "hidden xl:table-cell" : undefined;
}

function alignClass(align?: "left" | "center" | "right") {
  return align === "right" ? "text-right" : align === "center" ? "text-center" : "text-left";
}

function widthStyle<T>(column: Column<T>): CSSProperties | undefined {
  const meta = column.columnDef.meta;
  if (meta?.width !== undefined) return { width: meta.width };
  return meta?.truncate ? { width: "100%" } : undefined;
}

function useDebounced(value: string, ms: number): string {
  const [debounced, setDebounced] = useState(value);
  useEffect(() => {
    const timer = setTimeout(() => setDebounced(value), ms);
    return () => clearTimeout(timer);
  }, [value, ms]);
  return debounced;
}

export function DataGrid<T>(props: DataGridProps<T>) {
  const {
    table,
    empty = "Nothing here yet.",
    toolbar,
    footer,
    search = true,
    loading = false,
    viewOptions = true,
    cards = "auto",
    label,
    look = "default",
    countLabel = defaultCountLabel,
    className,
  } = props;
  const wide = useMinWidth(BREAKPOINTS.md);
  const cardMode = cards === "always" || (cards === "auto" && !wide);

  const [ownDensity, setOwnDensity] = useState<Density>(props.defaultDensity ?? (look === "compact" ? "compact" : "default"));
  const density = props.density ?? ownDensity;
  const densityAdjustable = props.density === undefined || !!props.onDensityChange;
  const setDensity = (next: Density) => {
    setOwnDensity(next);
    props.onDensityChange?.(next);
  };

  const [searchText, setSearchText] = useState("");
  const filter = useDebounced(searchText, SEARCH_DEBOUNCE_MS);
  useEffect(() => {
    table.setGlobalFilter(filter);
  }, [filter, table]);

  const rows = table.getRowModel().rows;
  const selectedCount = Object.keys(table.getState().rowSelection).length;
  const searching = filter.trim() !== "" && table.getCoreRowModel().rows.length > 0;
  const emptyState = searching ? (
    <EmptyState size="sm" icon={<SearchIcon />} title={NO_MATCH_TEXT} />
  ) : typeof empty === "string" ? (
    <EmptyState size="sm" title={empty} />
  ) : (
    empty
  );

  const hideable = table.getAllLeafColumns().filter((column) => column.id !== SELECT_COLUMN_ID && column.getCanHide());
  const showViewMenu = viewOptions && !cardMode && (hideable.length > 0 || densityAdjustable);
  const showToolbar = search !== false || !!toolbar || showViewMenu;

  return (
    <div data-slot="data-grid" className={cn("flex flex-col gap-3", className)}>
      {showToolbar && (
        <div data-slot="data-grid-toolbar" className="flex flex-wrap items-center gap-2">
          {search !== false && (
            <div className="relative min-w-48 flex-1 sm:max-w-xs">
              <SearchIcon className="pointer-events-none absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
              <Input
                type="search"
                value={searchText}
                onChange={(event) => setSearchText(event.target.value)}
                placeholder={typeof search === "string" ? search : "Search…"}
                aria-label={label ? `Search ${label}` : "Search"}
                className="pl-8"
              />
            </div>
          )}
          <div aria-live="polite" data-slot="data-grid-count" className="text-sm text-muted-foreground">
            {!loading && countLabel(rows.length, selectedCount)}
          </div>
          <div className="ml-auto flex items-center gap-2">
            {toolbar}
            {showViewMenu && (
              <ViewMenu
                columns={hideable}
                density={densityAdjustable ? density : null}
                onDensityChange={setDensity}
              />
            )}
          </div>
        </div>
      )}
      {cardMode ? (
        <CardList {...props} rows={rows} loading={loading} emptyState={emptyState} />
      ) : (
        <TableView {...props} rows={rows} loading={loading} emptyState={emptyState} density={density} />
      )}
      {footer}
    </div>
  );
}

function ViewMenu<T>({
  columns,
  density,
  onDensityChange,
}: {
  columns: Column<T>[];
  density: Density | null;
  onDensityChange: (density: Density) => void;
}) {
  return (
    <DropdownMenu>
      <DropdownMenuTrigger>
        <Button variant="outline" size="sm">
          <SlidersIcon />
          View
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent aria-label="View">
        {columns.length > 0 && (
          <DropdownMenuGroup label="Columns">
            {columns.map((column) => (
              <DropdownMenuCheckboxItem
                key={column.id}
                checked={column.getIsVisible()}
                onCheckedChange={(checked) => column.toggleVisibility(checked)}
              >
                {columnLabel(column)}
              </DropdownMenuCheckboxItem>
            ))}
          </DropdownMenuGroup>
        )}
        {density && (
          <DropdownMenuGroup label="Row spacing">
            {DENSITIES.map((option) => (
              <DropdownMenuRadioItem key={option.value} checked={density === option.value} onSelect={() => onDensityChange(option.value)}>
                {option.label}
              </DropdownMenuRadioItem>
            ))}
          </DropdownMenuGroup>
        )}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

// A screen's columns are made again whenever what they show changes (a pick, a busy
// write, a refetch). The table's own renderer makes each cell's function the type of
// a component, so a new function was a new type and every cell was taken down and
// built again: a drawer open in a row closed, a field lost what was typed. Through one
// component type of our own the cells' trees are compared, and kept where they match.
function GridPart<Context>({ render, context }: { render: (context: Context) => ReactNode; context: Context }) {
  return <>{render(context)}</>;
}

function renderPart<Context>(part: ((context: Context) => ReactNode) | ReactNode | undefined, context: Context): ReactNode {
  if (typeof part === "function") return <GridPart render={part as (context: Context) => ReactNode} context={context} />;
  return part ?? null;
}

function SortableHeader<T>({ header }: { header: Header<T, unknown> }) {
  const sorted = header.column.getIsSorted();
  const content = renderPart(header.column.columnDef.header, header.getContext());
  if (!header.column.getCanSort()) return <>{content}</>;
  return (
    <button
      type="button"
      onClick={header.column.getToggleSortingHandler()}
      className="inline-flex items-center gap-1 rounded-sm hover:text-foreground focus-visible:ring-2 focus-visible:ring-ring"
    >
      {content}
      {sorted === "asc" ? <ArrowUpIcon className="size-3.5" /> : sorted === "desc" ? <ArrowDownIcon className="size-3.5" /> : <ArrowUpDownIcon className="size-3.5 opacity-40" />}
      {sorted && <span className="sr-only">{sorted === "asc" ? ", sorted ascending" : ", sorted descending"}</span>}
    </button>
  );
}

function cellClass<T>(cell: Cell<T, unknown>) {
  const meta = cell.column.columnDef.meta;
  return cn(
    "px-3 align-middle",
    alignClass(meta?.align),
    hideBelowClass(meta?.hideBelow),
    meta?.truncate && "max-w-0 truncate",
    meta?.className,
  );
}

interface ViewProps<T> extends DataGridProps<T> {
  rows: Row<T>[];
  loading: boolean;
  emptyState: ReactNode;
}

function TableView<T>({
  table,
  rows,
  loading,
  emptyState,
  density,
  height = 520,
  onRowActivate,
  label,
  estimateRowHeight,
}: ViewProps<T> & { density: Density }) {
  const scrollRef = useRef<HTMLDivElement>(null);
  const headRef = useRef<HTMLTableSectionElement>(null);
  const [headerHeight, setHeaderHeight] = useState(0);
  const [focused, setFocused] = useState(0);
  const focusPending = useRef(false);
  const rowHeight = estimateRowHeight ?? rowHeightOf(density);
  const selectable = table.getAllLeafColumns().some((column) => column.id === SELECT_COLUMN_ID);
  const columnCount = table.getVisibleLeafColumns().length;

  useLayoutEffect(() => {
    setHeaderHeight(headRef.current?.offsetHeight ?? 0);
  }, [density]);

  // The virtualizer's functions change as it measures; nothing here memoizes them.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => rowHeight,
    overscan: TABLE_OVERSCAN,
    scrollMargin: headerHeight,
    initialRect: { width: 0, height },
    measureElement: measureOr(rowHeight),
  });

  const focusIndex = Math.min(focused, Math.max(rows.length - 1, 0));
  useEffect(() => {
    if (!focusPending.current) return;
    focusPending.current = false;
    scrollRef.current?.querySelector<HTMLElement>(`[data-row-index="${focusIndex}"]`)?.focus();
  });

  const moveTo = (index: number) => {
    const target = Math.max(0, Math.min(rows.length - 1, index));
    virtualizer.scrollToIndex(target);
    focusPending.current = true;
    setFocused(target);
  };

  const pageSize = () => {
    const view = scrollRef.current?.clientHeight || virtualizer.scrollRect?.height || height;
    return Math.max(1, Math.floor(view / rowHeight) - 1);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTableRowElement>, row: Row<T>, index: number) => {
    if (event.target !== event.currentTarget) return;
    const moves: Record<string, () => number> = {
      ArrowDown: () => index + 1,
      ArrowUp: () => index - 1,
      PageDown: () => index + pageSize(),
      PageUp: () => index - pageSize(),
      Home: () => 0,
      End: () => rows.length - 1,
    };
    const move = moves[event.key];
    if (move) {
      event.preventDefault();
      moveTo(move());
    } else if (event.key === "Enter") {
      event.preventDefault();
      onRowActivate?.(row);
    } else if (event.key === " " && selectable && row.getCanSelect()) {
      event.preventDefault();
      row.toggleSelected();
    }
  };

  const onClick = (event: MouseEvent<HTMLTableRowElement>, row: Row<T>) => {
    const target = event.target as HTMLElement;
    const own = target.closest(OWN_CLICKS);
    if (own && event.currentTarget.contains(own)) return;
    onRowActivate?.(row);
  };

  const items = virtualizer.getVirtualItems();
  const first = items[0];
  const last = items[items.length - 1];
  const padTop = first ? first.start - headerHeight : 0;
  const padBottom = last ? virtualizer.getTotalSize() - (last.end - headerHeight) : 0;

  return (
    <div
      ref={scrollRef}
      data-slot="data-grid-scroll"
      className="relative overflow-auto rounded-md border"
      style={{ maxHeight: height }}
    >
      <table
        aria-label={label}
        aria-rowcount={rows.length + 1}
        className="w-full table-fixed border-collapse text-sm"
      >
        <thead ref={headRef} className="sticky top-0 z-10 bg-background shadow-[inset_0_-1px_0] shadow-border">
          {table.getHeaderGroups().map((group) => (
            <tr key={group.id} aria-rowindex={1}>
              {group.headers.map((header) => {
                const meta = header.column.columnDef.meta;
                const sorted = header.column.getIsSorted();
                return (
                  <th
                    key={header.id}
                    scope="col"
                    style={widthStyle(header.column)}
                    aria-sort={header.column.getCanSort() ? (sorted === "asc" ? "ascending" : sorted === "desc" ? "descending" : "none") : undefined}
                    className={cn(
                      "h-10 px-3 align-middle font-medium text-muted-foreground",
                      alignClass(meta?.align),
                      hideBelowClass(meta?.hideBelow),
                      meta?.headerClassName,
                    )}
                  >
                    {header.isPlaceholder ? null : <SortableHeader header={header} />}
                  </th>
                );
              })}
            </tr>
          ))}
        </thead>
        <tbody>
          {loading ? (
            Array.from({ length: LOADING_ROWS }, (_, i) => (
              <tr key={i} style={{ height: rowHeight }} data-slot="data-grid-skeleton">
                <td colSpan={columnCount} className="px-3">
                  <Skeleton className="h-4 w-full" />
                </td>
              </tr>
            ))
          ) : rows.length === 0 ? (
            <tr>
              <td colSpan={columnCount}>{emptyState}</td>
            </tr>
          ) : (
            <>
              {padTop > 0 && (
                <tr aria-hidden="true" style={{ height: padTop }}>
                  <td colSpan={columnCount} />
                </tr>
              )}
              {items.map((item) => {
                const row = rows[item.index]!;
                const selected = row.getIsSelected();
                return (
                  <tr
                    key={row.id}
                    ref={virtualizer.measureElement}
                    data-index={item.index}
                    data-row-index={item.index}
                    aria-rowindex={item.index + 2}
                    aria-selected={selectable ? selected : undefined}
                    data-state={selected ? "selected" : undefined}
                    tabIndex={item.index === focusIndex ? 0 : -1}
                    onFocus={(event) => event.target === event.currentTarget && setFocused(item.index)}
                    onKeyDown={(event) => onKeyDown(event, row, item.index)}
                    onClick={(event) => onClick(event, row)}
                    style={{ height: rowHeight }}
                    className={cn(
                      "border-b outline-none transition-colors hover:bg-muted/50 focus-visible:bg-muted focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-inset data-[state=selected]:bg-muted",
                      onRowActivate && "cursor-pointer",
                    )}
                  >
                    {row.getVisibleCells().map((cell) => (
                      <td key={cell.id} className={cellClass(cell)}>
                        {renderPart(cell.column.columnDef.cell, cell.getContext())}
                      </td>
                    ))}
                  </tr>
                );
              })}
              {padBottom > 0 && (
                <tr aria-hidden="true" style={{ height: padBottom }}>
                  <td colSpan={columnCount} />
                </tr>
              )}
            </>
          )}
        </tbody>
      </table>
    </div>
  );
}

function renderedCell<T>(row: Row<T>, columnId: string): ReactNode {
  const cell = row.getAllCells().find((entry) => entry.column.id === columnId);
  return cell ? renderPart(cell.column.columnDef.cell, cell.getContext()) : null;
}

function AutoCard<T>({ row, table, onRowActivate }: { row: Row<T>; table: Table<T>; onRowActivate?: (row: Row<T>) => void }) {
  const columns = table
    .getVisibleLeafColumns()
    .filter((column) => column.id !== SELECT_COLUMN_ID && column.columnDef.meta?.mobile !== "hidden");
  const unmarked = columns.filter((column) => !column.columnDef.meta?.mobile);
  const title = columns.find((column) => column.columnDef.meta?.mobile === "title") ?? unmarked[0];
  const amount =
    columns.find((column) => column.columnDef.meta?.mobile === "amount") ??
    unmarked.find((column) => column !== title && column.columnDef.meta?.align === "right");
  const rest = columns.filter((column) => column !== title && column !== amount);
  const selectable = table.getAllLeafColumns().some((column) => column.id === SELECT_COLUMN_ID) && row.getCanSelect();
  return (
    <DataGridCard
      title={title ? renderedCell(row, title.id) : row.id}
      amount={amount ? renderedCell(row, amount.id) : undefined}
      meta={
        rest.length > 0 &&
        rest.map((column) => (
          <span key={column.id}>
            {columnLabel(column)}: {renderedCell(row, column.id)}
          </span>
        ))
      }
      selected={row.getIsSelected()}
      onSelectedChange={selectable ? (selected) => row.toggleSelected(selected) : undefined}
      onActivate={onRowActivate ? () => onRowActivate(row) : undefined}
    />
  );
}

function CardList<T>({ table, rows, loading, emptyState, renderCard, onRowActivate, estimateCardHeight = 84, label }: ViewProps<T>) {
  const listRef = useRef<HTMLDivElement>(null);
  const [offset, setOffset] = useState(0);
  useLayoutEffect(() => {
    const measure = () => setOffset((listRef.current?.getBoundingClientRect().top ?? 0) + window.scrollY);
    measure();
    window.addEventListener("resize", measure);
    return () => window.removeEventListener("resize", measure);
  }, []);

  const virtualizer = useWindowVirtualizer({
    count: rows.length,
    estimateSize: () => estimateCardHeight,
    overscan: CARD_OVERSCAN,
    scrollMargin: offset,
    measureElement: measureOr(estimateCardHeight),
  });
  const selectable = table.getAllLeafColumns().some((column) => column.id === SELECT_COLUMN_ID);

  if (loading) {
    return (
      <div className="flex flex-col gap-2">
        {Array.from({ length: LOADING_CARDS }, (_, i) => (
          <Skeleton key={i} data-slot="data-grid-skeleton" style={{ height: estimateCardHeight }} />
        ))}
      </div>
    );
  }
  if (rows.length === 0) return <>{emptyState}</>;

  return (
    <div ref={listRef} role="list" aria-label={label} className="relative" style={{ height: virtualizer.getTotalSize() }}>
      {virtualizer.getVirtualItems().map((item) => {
        const row = rows[item.index]!;
        return (
          <div
            key={row.id}
            role="listitem"
            ref={virtualizer.measureElement}
            data-index={item.index}
            className="absolute inset-x-0 top-0 pb-2"
            style={{ transform: `translateY(${item.start - offset}px)` }}
          >
            {renderCard ? (
              renderCard(row, { cell: (columnId) => renderedCell(row, columnId), selectable, row })
            ) : (
              <AutoCard row={row} table={table} onRowActivate={onRowActivate} />
            )}
          </div>
        );
      })}
    </div>
  );
}

/** The selection column: a checkbox per row and one in the header for all shown rows. */
export function selectColumn<T>() {
  return {
    id: SELECT_COLUMN_ID,
    enableSorting: false,
    enableHiding: false,
    meta: { width: 40, mobile: "hidden" as const },
    header: ({ table }: { table: Table<T> }) => (
      <Checkbox
        aria-label="Select all"
        checked={table.getIsAllRowsSelected()}
        onCheckedChange={(checked) => table.toggleAllRowsSelected(checked)}
      />
    ),
    cell: ({ row }: { row: Row<T> }) => (
      <Checkbox
        aria-label="Select"
        checked={row.getIsSelected()}
        disabled={!row.getCanSelect()}
        onCheckedChange={(checked) => row.toggleSelected(checked)}
      />
    ),
  };
}
