// A list of stock movements (the latest ones, an item's history): what happened, when
// and where, its KRA state, the signed quantity and the balance after it.
import { Badge, type MoneyFormatter } from "@/kit";
import { ETIMS_MOVE_BADGES, formatQuantity } from "@/stock-common/stock-model";
import { moveLine, type ItemLookup, type StockMove } from "./stock-rules";

export interface MoveListProps {
  moves: readonly StockMove[];
  items: ItemLookup;
  /** A location id as words; none while locations are off. */
  nameOf?: (id: string) => string;
  money: MoneyFormatter;
  day: (date: string) => string;
  locale: string;
  label: string;
}

function signedText(quantity: number, locale: string): string {
  if (quantity > 0) return `+${formatQuantity(quantity, locale)}`;
  if (quantity < 0) return `\u2212${formatQuantity(-quantity, locale)}`;
  return formatQuantity(0, locale);
}

export function MoveList({ moves, items, nameOf, money, day, locale, label }: MoveListProps) {
  return (
    <ul aria-label={label} className="flex flex-col divide-y">
      {moves.map((move) => {
        const item = items.get(move.itemId);
        const line = moveLine(
          move,
          {
            itemName: item?.name ?? move.itemId,
            unit: item?.unit ?? "U",
            day,
            money,
            location: nameOf?.(move.locationId),
          },
          ETIMS_MOVE_BADGES,
        );
        return (
          <li key={move.id} data-move={move.kind} className="flex items-start justify-between gap-3 py-2 text-sm">
            <div className="min-w-0">
              <div className="truncate font-medium">{line.itemName}</div>
              <div className="text-muted-foreground">{line.detail}</div>
              {line.etimsError && <div className="text-destructive">{line.etimsError}</div>}
              {line.etimsBadge && (
                <Badge variant={move.etimsState === "failed" ? "destructive" : move.etimsState === "sent" ? "success" : "secondary"} className="mt-1">
                  {line.etimsBadge}
                </Badge>
              )}
            </div>
            <div className="shrink-0 text-right tabular-nums">
              <div className="font-medium">{signedText(line.signed, locale)}</div>
              <div className="text-xs text-muted-foreground">= {formatQuantity(line.balance, locale)}</div>
            </div>
          </li>
        );
      })}
    </ul>
  );
}
