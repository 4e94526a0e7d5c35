// A working's result as the report export writes it: its lines under the result's
// title, with the amount and the note of each.
import type { ExportDocument } from "@/kit";
import type { TaxWorkingResult } from "@/workings/pack-types";
import type { PeriodOption } from "@/workings/periods";

export function taxDocument(result: TaxWorkingResult, option: PeriodOption): ExportDocument {
  return {
    kind: "report.tax",
    title: result.title,
    subtitle: option.label,
    from: option.period.from,
    to: option.period.to,
    tables: [
      {
        title: result.title,
        columns: [
          { label: result.title, kind: "text", weight: 4 },
          { label: "Amount", kind: "money", weight: 1.5 },
          { label: "Note", kind: "text", weight: 3 },
        ],
        rows: result.lines.map((line) => ({
          cells: [line.label, line.amount, line.note ?? null],
          ...(line.emphasis ? { style: "total" as const } : {}),
        })),
      },
    ],
  };
}
