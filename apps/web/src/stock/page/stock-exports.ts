// The stock page's exports: the list on screen (items with their figures and a total
// of the values) and the movements of a period, as documents for the kit's writers.
import type { ExportDocument } from "@/kit";
import { MOVE_LABELS, roundQuantity, signedQuantity } from "@/stock-common/stock-model";
import { PAGE_WORDS } from "@/stock-common/stock-words";
import { movesForExport, type ItemLookup, type StockMove, type StockRow } from "./stock-rules";

export function listDocument(rows: readonly StockRow[], options: { title: string; byLocation: boolean; filters?: string }): ExportDocument {
  let total = 0;
  const body = rows.map((row) => {
    const tracked = row.item.trackQuantity;
    if (tracked) total += row.value;
    return {
      cells: [
        row.item.name,
        row.item.sku ?? "",
        tracked ? roundQuantity(row.quantity) : null,
        row.item.unit,
        row.item.cost,
        tracked ? row.value : null,
        row.item.price ?? null,
      ],
    };
  });
  return {
    kind: options.byLocation ? "list.stockByLocation" : "report.stockValuation",
    title: options.title,
    filters: options.filters,
    tables: [
      {
        title: options.title,
        columns: [
          { label: "Item", kind: "text", weight: 3 },
          { label: "SKU", kind: "text" },
          { label: "On hand", kind: "number" },
          { label: "Unit", kind: "text" },
          { label: "Cost each", kind: "money" },
          { label: "Value", kind: "money" },
          { label: "Sells at", kind: "money" },
        ],
        rows: [...body, { cells: ["Total", "", null, "", null, total, null], style: "total" }],
      },
    ],
  };
}

export function movesDocument(
  moves: readonly StockMove[],
  options: { items: ItemLookup; nameOf?: (id: string) => string; from: string; to: string; title: string },
): ExportDocument {
  const nameOf = options.nameOf;
  const rows = movesForExport(moves).map((move) => {
    const cells: (string | number | null)[] = [move.date, options.items.get(move.itemId)?.name ?? move.itemId, MOVE_LABELS[move.kind] ?? move.kind];
    if (nameOf) cells.push(nameOf(move.locationId));
    cells.push(signedQuantity(move.kind, move.quantity), move.unitCost, move.balance, move.note ?? "");
    return { cells };
  });
  const columns: ExportDocument["tables"][number]["columns"] = [
    { label: "Date", kind: "date" },
    { label: "Item", kind: "text", weight: 3 },
    { label: "Movement", kind: "text", weight: 2 },
  ];
  if (nameOf) columns.push({ label: "Location", kind: "text", weight: 2 });
  columns.push({ label: "Quantity", kind: "number" }, { label: "Cost each", kind: "money" }, { label: "Balance", kind: "number" }, { label: "Note", kind: "text", weight: 3 });
  return { kind: "list.transactions", title: options.title, from: options.from, to: options.to, tables: [{ title: options.title, columns, rows }] };
}

export const EXPORT_TITLES = { moves: "Stock movements", items: PAGE_WORDS.exportItems } as const;
