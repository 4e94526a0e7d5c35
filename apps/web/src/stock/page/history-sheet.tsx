// An item's history: what it holds and is worth, its batches, where it is held, and
// its movements, newest first.
import { useQuery } from "@tanstack/react-query";
import { Badge, RetryAlert, Sheet, SheetContent, SheetDescription, SheetTitle, Skeleton, type MoneyFormatter } from "@/kit";
import { formatQuantity } from "@/stock-common/stock-model";
import { PAGE_WORDS } from "@/stock-common/stock-words";
import { itemMovesQuery } from "../stock-reads";
import { BatchList } from "./batch-list";
import { MoveList } from "./move-list";
import { whereItIs, type ItemLookup, type LocationStock, type StockBatch, type StockItem } from "./stock-rules";

export interface HistorySheetProps {
  item: StockItem;
  items: ItemLookup;
  /** A location id as words; none while locations are off. */
  nameOf?: (id: string) => string;
  byLocation: readonly LocationStock[] | null;
  batchesShown: boolean;
  money: MoneyFormatter;
  day: (date: string) => string;
  locale: string;
  onWriteOff?: (batch: StockBatch) => void;
  onClose: () => void;
}

export function HistorySheet({ item, items, nameOf, byLocation, batchesShown, money, day, locale, onWriteOff, onClose }: HistorySheetProps) {
  const moves = useQuery(itemMovesQuery(item.id));
  const where = item.trackQuantity && nameOf && byLocation ? whereItIs(byLocation, item.id) : [];
  return (
    <Sheet open onOpenChange={(open) => !open && onClose()}>
      <SheetContent className="w-full overflow-y-auto p-6 sm:max-w-lg">
        <SheetTitle className="pr-8 break-words">{PAGE_WORDS.historyTitle(item.name)}</SheetTitle>
        <SheetDescription>
          {item.trackQuantity
            ? PAGE_WORDS.historyLine(`${formatQuantity(item.quantity, locale)} ${item.unit}`, money(item.cost), money(item.value))
            : PAGE_WORDS.notCountedBadge}
        </SheetDescription>
        {item.trackBatches && batchesShown && <BatchList itemId={item.id} money={money} day={day} locale={locale} onWriteOff={onWriteOff} />}
        {where.length > 0 && nameOf && (
          <section aria-label={PAGE_WORDS.whereItIs} className="flex flex-col gap-2">
            <h3 className="text-sm font-semibold">{PAGE_WORDS.whereItIs}</h3>
            <ul className="flex flex-col divide-y text-sm">
              {where.map((row) => (
                <li key={row.locationId} className="flex items-center justify-between gap-3 py-1.5">
                  <span className="flex flex-wrap items-center gap-2">
                    {nameOf(row.locationId)}
                    {row.lowStock && <Badge variant="warning">{PAGE_WORDS.levelBadges.low}</Badge>}
                    {row.reserved > 0 && <span className="text-xs text-muted-foreground">{PAGE_WORDS.reserved(formatQuantity(row.reserved, locale))}</span>}
                  </span>
                  <span className="text-right tabular-nums">
                    {formatQuantity(row.onHand, locale)} {item.unit} · {money(row.value)}
                  </span>
                </li>
              ))}
            </ul>
          </section>
        )}
        <section className="flex flex-col gap-2">
          {moves.isPending ? (
            <Skeleton className="h-24" />
          ) : moves.isError ? (
            <RetryAlert title={PAGE_WORDS.movesFailed} onRetry={() => void moves.refetch()} error={moves.error} />
          ) : moves.data.length === 0 ? (
            <p className="text-sm text-muted-foreground">{PAGE_WORDS.noMoves}</p>
          ) : (
            <MoveList moves={moves.data} items={items} nameOf={nameOf} money={money} day={day} locale={locale} label={PAGE_WORDS.history} />
          )}
        </section>
      </SheetContent>
    </Sheet>
  );
}
