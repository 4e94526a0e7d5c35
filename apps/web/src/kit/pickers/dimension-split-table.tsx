// The table of a report split by dimension: a sticky item column, one right-aligned
// column per dimension (the unassigned one explained by a tip), and the total.
import { cn } from "../cn";
import { Tooltip } from "../overlays/tooltip";
import type { SplitColumn, SplitGroup, SplitResultRow } from "./dimension-split";

export const UNASSIGNED_TIP = "Money not yet tagged with a value of this kind";

const EMPTY_CELL = "–";
const CELL = "px-3 py-2 text-right tabular-nums whitespace-nowrap";
const FIRST = "sticky left-0 z-10 bg-background px-3 py-2 text-left";

/** The head of every split table: the item column, one per dimension value, and the total. */
export function SplitTableHead({ columns }: { columns: SplitColumn[] }) {
  return (
    <thead>
      <tr className="border-b">
        <th scope="col" className={cn(FIRST, "font-medium")}>
          Item
        </th>
        {columns.map((column) => (
          <th key={column.key} scope="col" className={cn(CELL, "font-medium")}>
            {column.unassigned ? (
              <Tooltip content={UNASSIGNED_TIP}>
                <span tabIndex={0} className="underline decoration-dotted underline-offset-4">
                  {column.label}
                </span>
              </Tooltip>
            ) : (
              column.label
            )}
          </th>
        ))}
        <th scope="col" className={cn(CELL, "font-medium")}>
          Total
        </th>
      </tr>
    </thead>
  );
}

export interface DimensionSplitTableProps {
  columns: SplitColumn[];
  groups: SplitGroup[];
  result?: SplitResultRow;
  format: (minor: number) => string;
  /** Opens an account's activity; rows are clickable only when given. */
  onAccount?: (accountId: string) => void;
  className?: string;
}

export function DimensionSplitTable({ columns, groups, result, format, onAccount, className }: DimensionSplitTableProps) {
  const cell = (value: number | null | undefined) => (value === null || value === undefined ? EMPTY_CELL : format(value));
  return (
    <div className={cn("overflow-x-auto", className)} data-slot="dimension-split-table">
      <table className="w-full border-collapse text-sm">
        <SplitTableHead columns={columns} />
        {groups.map((group) => (
          <tbody key={group.title}>
            <tr>
              <th scope="rowgroup" colSpan={columns.length + 2} className={cn(FIRST, "pt-4 font-semibold")}>
                {group.title}
              </th>
            </tr>
            {group.rows.map((row) => (
              <tr
                key={row.accountId}
                className={cn("border-b border-border/50", onAccount && "cursor-pointer hover:bg-accent")}
                onClick={onAccount ? () => onAccount(row.accountId) : undefined}
              >
                <th scope="row" className={cn(FIRST, "font-normal")}>
                  {row.name}
                </th>
                {columns.map((column) => (
                  <td key={column.key} className={CELL}>
                    {cell(row.cells[column.key])}
                  </td>
                ))}
                <td className={CELL}>{cell(row.total)}</td>
              </tr>
            ))}
            <tr className="border-b font-medium">
              <th scope="row" className={cn(FIRST, "font-medium")}>{group.totalLabel ?? `Total ${group.title.toLowerCase()}`}</th>
              {columns.map((column) => (
                <td key={column.key} className={CELL}>
                  {format(group.totals[column.key] ?? 0)}
                </td>
              ))}
              <td className={CELL}>{format(group.total)}</td>
            </tr>
          </tbody>
        ))}
        {result && (
          <tfoot>
            <tr className="border-t-2 font-semibold">
              <th scope="row" className={FIRST}>
                {result.label}
              </th>
              {columns.map((column) => (
                <td key={column.key} className={CELL}>
                  {cell(result.cells[column.key])}
                </td>
              ))}
              <td className={CELL}>{format(result.total)}</td>
            </tr>
          </tfoot>
        )}
      </table>
    </div>
  );
}
