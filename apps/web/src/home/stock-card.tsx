// The home stock card: how many items, how many are low, out or oversold, what the
// stock is worth, and the first few needing attention. A failed read hides the card.
import { Link } from "@tanstack/react-router";
import { Badge, type MoneyFormatter } from "@/kit";
import { formatQuantity } from "@/stock-common/stock-model";
import { PAGE_WORDS } from "@/stock-common/stock-words";
import { HomeCard } from "./tile";

export interface StockAlertItem {
  itemId: string;
  name: string;
  onHand: number;
  reorderLevel: number | null;
  state: "oversold" | "out" | "low";
}

export interface StockAlerts {
  itemCount: number;
  oversold: number;
  low: number;
  out: number;
  value: number;
  items: StockAlertItem[];
}

export const GLANCE_ITEMS = 5;

export function glanceLine(alerts: StockAlerts, money: MoneyFormatter): string {
  let line = PAGE_WORDS.glanceItems(alerts.itemCount);
  if (alerts.low) line += PAGE_WORDS.glanceLow(alerts.low);
  if (alerts.out) line += PAGE_WORDS.glanceOut(alerts.out);
  if (alerts.oversold) line += PAGE_WORDS.glanceOversold(alerts.oversold);
  return line + PAGE_WORDS.glanceValue(money(alerts.value));
}

export function StockGlanceCard({ alerts, money, locale }: { alerts: StockAlerts | undefined; money: MoneyFormatter; locale?: string }) {
  if (!alerts) return null;
  return (
    <HomeCard
      tile="stockGlance"
      title={PAGE_WORDS.title}
      action={
        <Link to="/stock" className="text-sm text-emerald-800 underline-offset-4 hover:underline dark:text-emerald-400">
          {PAGE_WORDS.openStock}
        </Link>
      }
    >
      <p className="text-sm text-stone-600">{glanceLine(alerts, money)}</p>
      {alerts.items.length > 0 && (
        <ul className="mt-2 flex flex-col gap-1">
          {alerts.items.slice(0, GLANCE_ITEMS).map((item) => (
            <li key={item.itemId} className="flex items-center justify-between gap-3 text-sm">
              <span className="truncate">{item.name}</span>
              <span className="flex items-center gap-2">
                <span className="tabular-nums">{formatQuantity(item.onHand, locale)}</span>
                <Badge variant={item.state === "low" ? "warning" : "destructive"}>{PAGE_WORDS.levelBadges[item.state]}</Badge>
              </span>
            </li>
          ))}
        </ul>
      )}
    </HomeCard>
  );
}
