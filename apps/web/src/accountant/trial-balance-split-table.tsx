// The trial balance split into one column per dimension value: each cell holds the
// debit with the credit under it, and the item column stays put while the rest scrolls.
import { cn, SplitTableHead, type DebitCredit, type TrialBalanceSplit } from "@/kit";

const EMPTY_SIDE = "–";
const CELL = "px-3 py-2 text-right align-top tabular-nums whitespace-nowrap";
const FIRST = "sticky left-0 z-10 bg-background px-3 py-2 text-left align-top";

function Sides({ value, format }: { value: DebitCredit | null | undefined; format: (minor: number) => string }) {
  const side = (amount: number | undefined) => (amount ? format(amount) : EMPTY_SIDE);
  return (
    <div className="flex flex-col items-end">
      <span>{side(value?.debit)}</span>
      <span>
        {side(value?.credit)} <span className="text-xs text-muted-foreground">Cr</span>
      </span>
    </div>
  );
}

export function TrialBalanceSplitTable({ split, format }: { split: TrialBalanceSplit; format: (minor: number) => string }) {
  return (
    <div className="overflow-x-auto" data-slot="trial-balance-split">
      <table className="w-full border-collapse text-sm">
        <SplitTableHead columns={split.columns} />
        <tbody>
          {split.rows.map((row) => (
            <tr key={row.accountId} className="border-b border-border/50">
              <th scope="row" className={cn(FIRST, "font-normal")}>
                <span className="font-mono">{row.code}</span> {row.name}
              </th>
              {split.columns.map((column) => (
                <td key={column.key} className={CELL}>
                  <Sides value={row.cells[column.key]} format={format} />
                </td>
              ))}
              <td className={CELL}>
                <Sides value={row.total} format={format} />
              </td>
            </tr>
          ))}
        </tbody>
        <tfoot>
          <tr className="border-t-2 font-semibold">
            <th scope="row" className={FIRST}>
              Totals
            </th>
            {split.columns.map((column) => (
              <td key={column.key} className={CELL}>
                <Sides value={split.totals[column.key]} format={format} />
              </td>
            ))}
            <td className={CELL}>
              <Sides value={split.total} format={format} />
            </td>
          </tr>
        </tfoot>
      </table>
    </div>
  );
}
