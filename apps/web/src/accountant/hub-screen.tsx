// The accountant's hub: the double-entry screens as tiles, the client
// switcher, and the accountant pack card under the tiles.
import { Link } from "@tanstack/react-router";
import { PageHeader } from "@/frame/app-shell";
import { useFrame } from "@/frame/frame-context";
import { ChevronRightIcon } from "@/kit/icons";
import { ClientSwitcher } from "@/practice/client-switcher";
import { AccountantPackCard } from "./pack";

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

export function AccountantHubScreen() {
  const tiles = hubTiles(useFrame());
  return (
    <section className="mx-auto flex max-w-5xl flex-col gap-6">
      <PageHeader title="Accountant tools" description="Double-entry views of the same books, for your accountant." actions={<ClientSwitcher />} />
      <ul className="grid gap-3 md:grid-cols-2" data-slot="accountant-tiles">
        {tiles.map((tile) => (
          <li key={tile.to}>
            <Link
              to={tile.to}
              className="group flex h-full items-start gap-3 rounded-lg border bg-card p-4 transition-colors hover:border-foreground/30 hover:bg-accent/40"
            >
              <span className="min-w-0 flex-1">
                <span className="block font-medium">{tile.title}</span>
                <span className="mt-1 block text-sm text-muted-foreground">{tile.description}</span>
              </span>
              <ChevronRightIcon className="mt-0.5 size-4 shrink-0 text-muted-foreground group-hover:text-foreground" />
            </Link>
          </li>
        ))}
      </ul>
      <AccountantPackCard />
    </section>
  );
}
