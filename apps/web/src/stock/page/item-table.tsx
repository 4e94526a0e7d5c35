// The item table: a row per item (or per item held at the chosen location) with its
// badges, quantity, cost and value, and each row's actions. The kit's grid draws
// only the rows in view, so a book of ten thousand items lists as fast as one of ten.
import { useEffect, useMemo, useRef, useState, type ReactNode, type SyntheticEvent } from "react";
import {
  Badge,
  Button,
  createGridColumnHelper,
  DataGrid,
  DataGridCard,
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
  pagedCountLabel,
  showMoreLabel,
  useDataGrid,
  type MoneyFormatter,
} from "@/kit";
import { formatQuantity } from "@/stock-common/stock-model";
import { PAGE_WORDS } from "@/stock-common/stock-words";
import type { MoveMode } from "../dialogs/dialog-rules";
import { movable, rowBadges, type StockItem, type StockRow } from "./stock-rules";

export interface RowActions {
  move?: (mode: MoveMode, item: StockItem) => void;
  history: (item: StockItem) => void;
  edit?: (item: StockItem) => void;
}

function Badges({ row, etimsKnown }: { row: StockRow; etimsKnown: ReadonlySet<string> | null }) {
  const badges = rowBadges(row, etimsKnown);
  if (badges.length === 0) return null;
  return (
    <span className="flex flex-wrap gap-1">
      {badges.map((badge) => (
        <Badge key={badge.label} variant={badge.look}>
          {badge.label}
        </Badge>
      ))}
    </span>
  );
}

export function ActionsMenu({ row, actions }: { row: StockRow; actions: RowActions }) {
  const { item } = row;
  // Each row's menu is made when its button is first used: a menu per row drawn took
  // about a third of drawing the table's first page.
  // The press that made the menu: 0 from the keyboard, else the mouse's click count.
  const [made, setMade] = useState<number | null>(null);
  const trigger = useRef<HTMLButtonElement>(null);
  // The press that made the menu opens it through its own button, so that it takes the
  // focus as it shows and hands it back as it hides, like a menu that was there all along.
  useEffect(() => {
    if (made === null) return;
    trigger.current?.focus();
    trigger.current?.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true, detail: made }));
  }, [made]);
  const canMove = !!actions.move && movable(item);
  const move = (mode: MoveMode) => () => actions.move?.(mode, item);
  // The menu opens in a portal, whose clicks and keys still bubble to the row in React:
  // choosing "Edit" must not also open the history.
  const keep = (event: SyntheticEvent) => event.stopPropagation();
  if (made === null) {
    return (
      <span data-no-row-activate onClick={keep} onKeyDown={keep}>
        <Button
          variant="ghost"
          size="icon-sm"
          aria-label={PAGE_WORDS.actions(item.name)}
          aria-haspopup="menu"
          aria-expanded={false}
          onClick={(event) => setMade(event.detail)}
          onKeyDown={(event) => {
            if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
            event.preventDefault();
            setMade(0);
          }}
        >
          ⋯
        </Button>
      </span>
    );
  }
  return (
    <span data-no-row-activate onClick={keep} onKeyDown={keep}>
    <DropdownMenu>
      <DropdownMenuTrigger>
        <Button ref={trigger} variant="ghost" size="icon-sm" aria-label={PAGE_WORDS.actions(item.name)}>
          ⋯
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent aria-label={PAGE_WORDS.actions(item.name)}>
        {actions.move && (
          <>
            <DropdownMenuItem disabled={!canMove} onSelect={move("in")}>
              {PAGE_WORDS.stockIn}
            </DropdownMenuItem>
            <DropdownMenuItem disabled={!canMove} onSelect={move("count")}>
              {PAGE_WORDS.count}
            </DropdownMenuItem>
            <DropdownMenuItem disabled={!canMove} onSelect={move("out")}>
              {PAGE_WORDS.stockOut}
            </DropdownMenuItem>
            <DropdownMenuItem disabled={!canMove} onSelect={move("revalue")}>
              {PAGE_WORDS.changeCost}
            </DropdownMenuItem>
          </>
        )}
        <DropdownMenuItem onSelect={() => actions.history(item)}>{PAGE_WORDS.history}</DropdownMenuItem>
        {actions.edit && <DropdownMenuItem onSelect={() => actions.edit?.(item)}>{PAGE_WORDS.edit}</DropdownMenuItem>}
      </DropdownMenuContent>
    </DropdownMenu>
    </span>
  );
}

export interface ItemTableProps {
  rows: StockRow[];
  money: MoneyFormatter;
  locale: string;
  actions: RowActions;
  toolbar: ReactNode;
  empty: ReactNode;
  loading?: boolean;
  /** The keys of the books' eTIMS items while eTIMS is on, so an item KRA doesn't know is marked. */
  etimsKnown?: ReadonlySet<string> | null;
}

// A page of rows at a time: the table's rows are built only for what can be scrolled to.
export const TABLE_PAGE = 200;

export function ItemTable({ rows, money, locale, actions, toolbar, empty, loading, etimsKnown = null }: ItemTableProps) {
  const [pages, setPages] = useState(1);
  // A new filter or search starts again from the first page.
  const [pagedFor, setPagedFor] = useState(rows);
  if (pagedFor !== rows) {
    setPagedFor(rows);
    setPages(1);
  }
  const loaded = useMemo(() => rows.slice(0, pages * TABLE_PAGE), [rows, pages]);
  const more = showMoreLabel(loaded.length, rows.length, locale);
  const columns = useMemo(() => {
    const column = createGridColumnHelper<StockRow>();
    return [
      column.accessor((row) => row.item.name, {
        id: "item",
        header: PAGE_WORDS.colItem,
        // The table holds a page at a time; the engine's order (live items, then by name) stands.
        enableSorting: false,
        meta: { truncate: true, mobile: "title" },
        cell: (info) => {
          const { item } = info.row.original;
          const below = [item.sku, item.price != null ? PAGE_WORDS.sellsAt(money(item.price)) : ""].filter(Boolean).join(" · ");
          return (
            <span className="flex min-w-0 flex-col gap-0.5">
              <span className="flex min-w-0 flex-wrap items-center gap-2">
                <span className="truncate font-medium">{item.name}</span>
                <Badges row={info.row.original} etimsKnown={etimsKnown} />
              </span>
              {below && <span className="truncate text-xs text-muted-foreground">{below}</span>}
            </span>
          );
        },
      }),
      column.accessor((row) => row.quantity, {
        id: "onHand",
        header: PAGE_WORDS.colOnHand,
        enableSorting: false,
        meta: { width: 130, align: "right" },
        cell: (info) => {
          const row = info.row.original;
          return row.item.trackQuantity ? `${formatQuantity(row.quantity, locale)} ${row.item.unit}` : PAGE_WORDS.dash;
        },
      }),
      column.accessor((row) => row.item.cost, {
        id: "cost",
        header: PAGE_WORDS.colCost,
        enableSorting: false,
        meta: { width: 130, align: "right", hideBelow: "lg" },
        cell: (info) => money(info.getValue()),
      }),
      column.accessor((row) => row.value, {
        id: "value",
        header: PAGE_WORDS.colValue,
        enableSorting: false,
        meta: { width: 140, align: "right", mobile: "amount" },
        cell: (info) => (info.row.original.item.trackQuantity ? money(info.getValue()) : PAGE_WORDS.dash),
      }),
      column.display({
        id: "actions",
        header: "",
        meta: { width: 56, align: "right" },
        cell: (info) => <ActionsMenu row={info.row.original} actions={actions} />,
      }),
    ];
  }, [money, locale, actions, etimsKnown]);
  const table = useDataGrid({ data: loaded, columns, getRowId: (row) => row.item.id });
  return (
    <DataGrid
      table={table}
      label={PAGE_WORDS.title}
      height={560}
      search={false}
      viewOptions={false}
      toolbar={toolbar}
      countLabel={() => pagedCountLabel(loaded.length, rows.length, locale)}
      footer={
        more && (
          <Button variant="outline" size="sm" className="self-center" onClick={() => setPages((count) => count + 1)}>
            {more}
          </Button>
        )
      }
      loading={loading}
      empty={empty}
      onRowActivate={(row) => actions.history(row.original.item)}
      renderCard={(row) => {
        const data = row.original;
        return (
          <DataGridCard
            title={data.item.name}
            meta={
              <span className="flex flex-col gap-1">
                <Badges row={data} etimsKnown={etimsKnown} />
                <span>{data.item.trackQuantity ? `${formatQuantity(data.quantity, locale)} ${data.item.unit}` : PAGE_WORDS.dash}</span>
              </span>
            }
            amount={data.item.trackQuantity ? money(data.value) : PAGE_WORDS.dash}
            actions={<ActionsMenu row={data} actions={actions} />}
            onActivate={() => actions.history(data.item)}
          />
        );
      }}
    />
  );
}
