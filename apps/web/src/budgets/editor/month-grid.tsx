// The month-by-account grid of one branch: income then expense accounts, a cell per
// month typed in the book's money format, each row's total and its spread button, and
// the income, expense and net rows under them. Arrow keys, Enter and Shift+Enter move
// between cells as in a spreadsheet.
import { useMemo, useRef, useState, type KeyboardEvent } from "react";
import {
  Badge,
  Button,
  cn,
  createGridColumnHelper,
  DataGrid,
  formatMonth,
  useDataGrid,
  BREAKPOINTS,
  useMinWidth,
  type FieldMoneyCodec,
} from "@/kit";
import { SlidersIcon } from "@/kit/icons";
import { WORDS } from "../budget-words";
import { cellText, readCell, rowTotal, type Cells, type GridAccount, type GridSections, type GridTotals, type MonthTotals } from "./grid-rules";

type GridRow =
  | { kind: "heading"; id: string; label: string }
  | { kind: "account"; id: string; entry: GridAccount; index: number }
  | { kind: "total"; id: string; label: string; totals: MonthTotals };

const column = createGridColumnHelper<GridRow>();
const ROW_HEIGHT = 41;
const CELL_ATTR = "data-budget-cell";

function totalText(amount: number, money: FieldMoneyCodec): string {
  return amount === 0 ? "0" : cellText(amount, money);
}

interface CellProps {
  value: number;
  row: number;
  col: number;
  label: string;
  money: FieldMoneyCodec;
  onChange: (amount: number) => void;
  onMove: (row: number, col: number) => void;
}

function MonthCell({ value, row, col, label, money, onChange, onMove }: CellProps) {
  const [typing, setTyping] = useState<string | null>(null);
  const [invalid, setInvalid] = useState(false);
  const [shown, setShown] = useState(value);
  // A figure changed from outside (a spread, an import, a branch) replaces what was typed.
  if (shown !== value) {
    setShown(value);
    setTyping(null);
    setInvalid(false);
  }
  const text = typing ?? cellText(value, money);

  const commit = () => {
    if (typing === null) return;
    const amount = readCell(typing, money);
    if (amount === null) {
      setInvalid(true);
      return;
    }
    setInvalid(false);
    setTyping(null);
    if (amount !== value) onChange(amount);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    const input = event.currentTarget;
    const atStart = input.selectionStart === 0 && input.selectionEnd === 0;
    const atEnd = input.selectionStart === input.value.length;
    const moves: Record<string, (() => [number, number]) | undefined> = {
      ArrowUp: () => [row - 1, col],
      ArrowDown: () => [row + 1, col],
      ArrowLeft: atStart ? () => [row, col - 1] : undefined,
      ArrowRight: atEnd ? () => [row, col + 1] : undefined,
      Enter: () => (event.shiftKey ? [row - 1, col] : [row + 1, col]),
    };
    const move = moves[event.key];
    if (move) {
      event.preventDefault();
      commit();
      onMove(...move());
    } else if (event.key === "Escape") {
      event.preventDefault();
      setTyping(null);
      setInvalid(false);
      input.blur();
    }
  };

  return (
    <input
      {...{ [CELL_ATTR]: `${row}:${col}` }}
      aria-label={label}
      aria-invalid={invalid || undefined}
      inputMode="decimal"
      value={text}
      onChange={(event) => {
        setTyping(event.target.value);
        setInvalid(false);
      }}
      onFocus={(event) => event.currentTarget.select()}
      onBlur={commit}
      onKeyDown={onKeyDown}
      className="h-8 w-full rounded-sm border border-transparent bg-transparent px-1.5 text-right tabular-nums outline-none hover:border-border focus:border-ring focus:bg-background aria-invalid:border-destructive aria-invalid:text-destructive"
    />
  );
}

export interface MonthGridProps {
  months: readonly string[];
  sections: GridSections;
  cells: Cells;
  totals: GridTotals;
  money: FieldMoneyCodec;
  locale: string;
  search: string;
  onlyFigures: boolean;
  onCell: (accountId: string, slot: number, amount: number) => void;
  onSpread?: (entry: GridAccount) => void;
}

function matches(entry: GridAccount, search: string): boolean {
  const words = search.trim().toLowerCase().split(/\s+/).filter(Boolean);
  const text = `${entry.account.code} ${entry.account.name}`.toLowerCase();
  return words.every((word) => text.includes(word));
}

export function MonthGrid({ months, sections, cells, totals, money, locale, search, onlyFigures, onCell, onSpread }: MonthGridProps) {
  const box = useRef<HTMLDivElement>(null);
  // On a phone the account column leaves room for a month beside it.
  const accountWidth = useMinWidth(BREAKPOINTS.md) ? 230 : 150;
  const rows = useMemo<GridRow[]>(() => {
    const out: GridRow[] = [];
    let index = 0;
    const keep = (entry: GridAccount) =>
      matches(entry, search) && (!onlyFigures || (cells[entry.account.id] ?? []).some((amount) => amount !== 0));
    const section = (id: string, label: string, list: readonly GridAccount[]) => {
      out.push({ kind: "heading", id: `heading-${id}`, label });
      for (const entry of list.filter(keep)) out.push({ kind: "account", id: entry.account.id, entry, index: index++ });
    };
    section("income", WORDS.income, sections.income);
    section("expense", WORDS.expenses, sections.expense);
    out.push({ kind: "total", id: "total-income", label: WORDS.income, totals: totals.income });
    out.push({ kind: "total", id: "total-expense", label: WORDS.expenses, totals: totals.expense });
    out.push({ kind: "total", id: "total-net", label: WORDS.net, totals: totals.net });
    return out;
  }, [sections, cells, totals, search, onlyFigures]);
  const accountRows = rows.filter((row) => row.kind === "account").length;

  const moveTo = (row: number, col: number) => {
    if (row < 0 || row >= accountRows || col < 0 || col > 11) return;
    box.current?.querySelector<HTMLInputElement>(`[${CELL_ATTR}="${row}:${col}"]`)?.focus();
  };

  const columns = useMemo(
    () => [
      column.display({
        id: "account",
        header: WORDS.account,
        meta: { width: accountWidth, className: "sticky left-0 z-[1] bg-background", headerClassName: "sticky left-0 z-[1] bg-background" },
        cell: ({ row: { original: row } }) => {
          if (row.kind === "heading") return <span className="text-xs font-semibold tracking-wide text-muted-foreground uppercase">{row.label}</span>;
          if (row.kind === "total") return <span className="font-semibold">{row.label}</span>;
          const { account, archived } = row.entry;
          return (
            <span className={cn("flex min-w-0 items-center gap-2", archived && "text-muted-foreground")}>
              <span className="font-mono text-xs text-muted-foreground">{account.code}</span>
              <span className="truncate">{account.name}</span>
              {archived && (
                <Badge variant="outline" help={WORDS.archivedTip}>
                  {WORDS.archived}
                </Badge>
              )}
            </span>
          );
        },
      }),
      ...months.map((month, slot) =>
        column.display({
          id: month,
          header: formatMonth(month, locale, true),
          meta: { width: 104, align: "right" as const, className: "px-1" },
          cell: ({ row: { original: row } }) => {
            if (row.kind === "heading") return null;
            if (row.kind === "total") {
              const amount = row.totals.months[slot]!;
              return <span className={cn("font-semibold tabular-nums", amount < 0 && "text-rose-700")}>{totalText(amount, money)}</span>;
            }
            const accountId = row.entry.account.id;
            return (
              <MonthCell
                value={cells[accountId]?.[slot] ?? 0}
                row={row.index}
                col={slot}
                label={WORDS.cellLabel(row.entry.account.name, formatMonth(month, locale))}
                money={money}
                onChange={(amount) => onCell(accountId, slot, amount)}
                onMove={moveTo}
              />
            );
          },
        }),
      ),
      column.display({
        id: "total",
        header: WORDS.total,
        meta: { width: 120, align: "right" as const },
        cell: ({ row: { original: row } }) => {
          if (row.kind === "heading") return null;
          if (row.kind === "total") return <span className="font-semibold tabular-nums">{totalText(row.totals.total, money)}</span>;
          return <span className="font-medium tabular-nums">{cellText(rowTotal(cells[row.entry.account.id]), money)}</span>;
        },
      }),
      column.display({
        id: "spread",
        header: () => <span className="sr-only">{WORDS.spread}</span>,
        meta: { width: 56, align: "center" as const, label: WORDS.spread },
        cell: ({ row: { original: row } }) => {
          if (row.kind !== "account" || row.entry.archived || !onSpread) return null;
          const entry = row.entry;
          return (
            <Button variant="ghost" size="icon-xs" aria-label={WORDS.spreadRow(entry.account.name)} title={WORDS.spreadRow(entry.account.name)} onClick={() => onSpread(entry)}>
              <SlidersIcon />
            </Button>
          );
        },
      }),
    ],
    // The cells re-render with the figures; moveTo reads the rows through the box.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [months, cells, money, locale, onCell, onSpread, accountRows, accountWidth],
  );
  const table = useDataGrid({ data: rows, columns, getRowId: (row) => row.id });
  return (
    <div ref={box} data-slot="budget-grid">
      <DataGrid
        table={table}
        label={WORDS.title}
        search={false}
        viewOptions={false}
        cards="never"
        look="compact"
        estimateRowHeight={ROW_HEIGHT}
        // Every row is drawn, so the arrow keys always find the next cell.
        height={(rows.length + 1) * ROW_HEIGHT + 8}
        empty={WORDS.noAccounts}
      />
    </div>
  );
}
