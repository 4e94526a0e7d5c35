// Table definitions of the data grid: the column metadata screens may set, the column
// helper, and the table hook with sorting, filtering, selection and visibility switched on.
import {
  createColumnHelper,
  getCoreRowModel,
  getFilteredRowModel,
  getSortedRowModel,
  useReactTable,
  type ColumnDef,
  type RowData,
  type SortingState,
  type Table,
  type VisibilityState,
} from "@tanstack/react-table";
import { useState } from "react";

export interface GridColumnMeta {
  width?: number | string;
  align?: "left" | "center" | "right";
  hideBelow?: "lg" | "xl";
  truncate?: boolean;
  label?: string;
  mobile?: "title" | "amount" | "hidden";
  className?: string;
  headerClassName?: string;
}

declare module "@tanstack/react-table" {
  // The augmentation repeats the library's type parameters and adds its members
  // through the supertype, so it is empty and leaves them unused.
  // eslint-disable-next-line @typescript-eslint/no-unused-vars, @typescript-eslint/no-empty-object-type
  interface ColumnMeta<TData extends RowData, TValue> extends GridColumnMeta {}
}

export const SELECT_COLUMN_ID = "select";

export const createGridColumnHelper = createColumnHelper;

export interface UseDataGridOptions<T> {
  data: T[];
  // eslint-disable-next-line @typescript-eslint/no-explicit-any
  columns: ColumnDef<T, any>[];
  getRowId: (row: T, index: number) => string;
  enableRowSelection?: boolean | ((row: { original: T }) => boolean);
  initialSorting?: SortingState;
  initialColumnVisibility?: VisibilityState;
}

export function useDataGrid<T>({
  data,
  columns,
  getRowId,
  enableRowSelection = false,
  initialSorting = [],
  initialColumnVisibility = {},
}: UseDataGridOptions<T>): Table<T> {
  const [sorting, setSorting] = useState<SortingState>(initialSorting);
  const [globalFilter, setGlobalFilter] = useState("");
  const [rowSelection, setRowSelection] = useState({});
  const [columnVisibility, setColumnVisibility] = useState<VisibilityState>(initialColumnVisibility);
  const [columnFilters, setColumnFilters] = useState<{ id: string; value: unknown }[]>([]);
  // The table's functions change with its state by design; nothing here memoizes them.
  // eslint-disable-next-line react-hooks/incompatible-library
  return useReactTable({
    data,
    columns,
    getRowId,
    state: { sorting, globalFilter, rowSelection, columnVisibility, columnFilters },
    onSortingChange: setSorting,
    onGlobalFilterChange: setGlobalFilter,
    onRowSelectionChange: setRowSelection,
    onColumnVisibilityChange: setColumnVisibility,
    onColumnFiltersChange: setColumnFilters,
    globalFilterFn: "includesString",
    enableRowSelection,
    getCoreRowModel: getCoreRowModel(),
    getSortedRowModel: getSortedRowModel(),
    getFilteredRowModel: getFilteredRowModel(),
  });
}

export function columnLabel(column: { id: string; columnDef: { header?: unknown; meta?: GridColumnMeta } }): string {
  return column.columnDef.meta?.label ?? (typeof column.columnDef.header === "string" ? column.columnDef.header : column.id);
}
