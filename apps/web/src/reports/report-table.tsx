// The table every report tab lays its figures in: a name column, figures right-aligned
// in the rest and, when given, a total row under them.
import type { ReactNode } from "react";
import { cn } from "@/kit";

const NUMBER = "px-3 py-2 text-right tabular-nums whitespace-nowrap";

export interface ReportColumn {
  label: string;
  /** Classes of the column's cells: "hidden md:table-cell" keeps it off narrow screens. */
  className?: string;
}

export interface ReportRow {
  key: string;
  name: ReactNode;
  /** One a figure column, in the columns' order. */
  cells: readonly ReactNode[];
}

export interface ReportTableProps {
  /** The table's data-slot. */
  slot: string;
  /** The heading of the name column. */
  first: string;
  columns: readonly ReportColumn[];
  rows: readonly ReportRow[];
  /** The total row's figures, one a column. */
  totals?: readonly ReactNode[];
}

export function ReportTable({ slot, first, columns, rows, totals }: ReportTableProps) {
  return (
    <table className="w-full border-collapse text-sm" data-slot={slot}>
      <thead>
        <tr className="border-b text-left">
          <th scope="col" className="px-3 py-2 font-medium">
            {first}
          </th>
          {columns.map((column) => (
            <th key={column.label} scope="col" className={cn(NUMBER, "font-medium", column.className)}>
              {column.label}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {rows.map((row) => (
          <tr key={row.key} className="border-b border-border/50">
            <th scope="row" className="px-3 py-2 text-left font-normal">
              {row.name}
            </th>
            {columns.map((column, i) => (
              <td key={column.label} className={cn(NUMBER, column.className)}>
                {row.cells[i]}
              </td>
            ))}
          </tr>
        ))}
      </tbody>
      {totals && (
        <tfoot>
          <tr className="border-t-2 font-semibold">
            <th scope="row" className="px-3 py-2 text-left">
              Total
            </th>
            {columns.map((column, i) => (
              <td key={column.label} className={cn(NUMBER, column.className)}>
                {totals[i]}
              </td>
            ))}
          </tr>
        </tfoot>
      )}
    </table>
  );
}
