// Batches as the stock screens list them: the item, the number, when it expires,
// what is left and its value, with "Write off" where that is allowed.
import { useQuery } from "@tanstack/react-query";
import { Badge, Button, RetryAlert, Skeleton, type MoneyFormatter } from "@/kit";
import { formatQuantity } from "@/stock-common/stock-model";
import { PAGE_WORDS } from "@/stock-common/stock-words";
import { batchesOf, itemBatchesQuery } from "../stock-reads";
import { expiryText, type StockBatch } from "./stock-rules";

export interface BatchRowsProps {
  batches: readonly StockBatch[];
  money: MoneyFormatter;
  day: (date: string) => string;
  locale: string;
  onWriteOff?: (batch: StockBatch) => void;
  label: string;
}

export function BatchRows({ batches, money, day, locale, onWriteOff, label }: BatchRowsProps) {
  return (
    <ul aria-label={label} className="flex flex-col divide-y text-sm">
      {batches.map((batch) => (
        <li key={batch.id} data-batch={batch.batchNo} className="flex items-start justify-between gap-3 py-2">
          <div className="min-w-0">
            <div className="font-medium">
              {batch.itemName} · {batch.batchNo}
            </div>
            <div className="flex flex-wrap items-center gap-2 text-muted-foreground">
              {batch.expired && <Badge variant="destructive">{PAGE_WORDS.expired}</Badge>}
              <span>{expiryText(batch, day)}</span>
            </div>
          </div>
          <div className="flex shrink-0 flex-col items-end gap-1 tabular-nums">
            <span>{PAGE_WORDS.left(formatQuantity(batch.quantity, locale))}</span>
            <span className="text-muted-foreground">{money(batch.value)}</span>
            {onWriteOff && batch.quantity > 0 && (
              <Button size="xs" variant="outline" onClick={() => onWriteOff(batch)}>
                {PAGE_WORDS.writeOff}
              </Button>
            )}
          </div>
        </li>
      ))}
    </ul>
  );
}

/** An item's own batches, and what is held in none. */
export function BatchList({ itemId, money, day, locale, onWriteOff }: { itemId: string; money: MoneyFormatter; day: (date: string) => string; locale: string; onWriteOff?: (batch: StockBatch) => void }) {
  const read = useQuery(itemBatchesQuery(itemId));
  if (read.isPending) return <Skeleton className="h-16" />;
  if (read.isError) return <RetryAlert title={PAGE_WORDS.batchesFailed} onRetry={() => void read.refetch()} error={read.error} />;
  const { batches, unassigned } = batchesOf(read.data, itemId);
  return (
    <section aria-label={PAGE_WORDS.batches} className="flex flex-col gap-1">
      <h3 className="text-sm font-semibold">{PAGE_WORDS.batches}</h3>
      <BatchRows batches={batches} money={money} day={day} locale={locale} onWriteOff={onWriteOff} label={PAGE_WORDS.batches} />
      {unassigned !== 0 && <p className="text-sm text-muted-foreground">{PAGE_WORDS.notInBatch(formatQuantity(unassigned, locale))}</p>}
    </section>
  );
}
