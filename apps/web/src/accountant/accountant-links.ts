// The accountant's screens as the hub shows them; the bar between the screens
// offers the same ones the gate lets through, the practice console aside.
interface Tile {
  to: string;
  title: string;
  description: string;
  /** Offered only while the engine serves this method. */
  method?: string;
}

export const HUB_TILES: readonly Tile[] = [
  { to: "/accountant/journal", title: "Journal", description: "Every entry with its debit and credit lines. Post a manual entry or reverse one." },
  { to: "/accountant/accounts", title: "Chart of accounts", description: "All accounts with codes, types, tax tags and balances." },
  { to: "/accountant/trial-balance", title: "Trial balance", description: "Debit and credit balances of every account at a date." },
  { to: "/accountant/verify", title: "Verify books", description: "Check that no entry was changed or removed since it was saved." },
  { to: "/money/reconcile", title: "Reconcile", description: "Tick bank and M-PESA statements against the books, with sign-off.", method: "saveReconciliation" },
  { to: "/practice", title: "Practice console", description: "Every client's month on one screen, your leads and the partner course." },
];

/** The tiles this user is offered: each route the gate shows, and a tile's method only where it is served. */
export function hubTiles(gate: { shows: (path: string) => boolean; offers: (method: string) => boolean }): Tile[] {
  return HUB_TILES.filter((tile) => gate.shows(tile.to) && (!tile.method || gate.offers(tile.method)));
}
