// The accountant's hub: the double-entry screens as tiles, the client
// switcher, and the accountant pack card under the tiles.
import { Link } from "@tanstack/react-router";
import { PageHeader } from "@/page/page-header";
import { useFrame } from "@/page/frame-context";
import { ChevronRightIcon } from "@/kit/icons";
import { ClientSwitcher } from "@/clients/client-switcher";
import { hubTiles } from "./accountant-links";
import { AccountantPackCard } from "@/pack";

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
