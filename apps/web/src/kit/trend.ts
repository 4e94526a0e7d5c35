// A figure against the one before it: which way it went, by how much, and whether
// that is good news, as the home screen's and the reports' month cards show it.
export interface Trend {
  direction: "up" | "down" | "flat";
  /** The rounded percentage change, or null when the change is shown in money. */
  percent: number | null;
  /** The change in minor units. */
  change: number;
  good: boolean | null;
}

/** Against the month before; the change in money when the previous value is zero. */
export function trend(current: number, previous: number, goodWhenDown = false): Trend {
  const change = current - previous;
  const direction = change > 0 ? "up" : change < 0 ? "down" : "flat";
  const percent = previous === 0 ? null : Math.round((change / Math.abs(previous)) * 100);
  const good = direction === "flat" ? null : (direction === "down") === goodWhenDown;
  return { direction, percent, change, good };
}
