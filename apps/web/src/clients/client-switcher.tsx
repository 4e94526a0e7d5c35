// "Switch client": the accountant's clients in one searchable dialog, cloud
// books and packs in their own groups, and the way into the practice console.
import { useMemo, useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import { Button, Input, ResponsiveDialog } from "@/kit";
import { reportError } from "@/notify/notify";
import { openCloudBookId, openCloudClient, useClients } from "./clients";
import { ClientIcon, longDay, roleTitle } from "./client-parts";
import { compareNames, matchesSearch, type Client } from "./client-list";

function detailOf(client: Client): string {
  if (client.kind === "cloud") return [roleTitle(client.role), "Cloud books"].filter(Boolean).join(" · ");
  return `From a pack · ${longDay(client.pack.madeAt)}`;
}

function Option({ client, current, onChoose }: { client: Client; current: boolean; onChoose: (client: Client) => void }) {
  return (
    <li>
      <button
        type="button"
        aria-current={current ? "true" : undefined}
        onClick={() => onChoose(client)}
        className="flex w-full items-center gap-3 rounded-md px-2 py-2 text-left text-sm hover:bg-accent focus-visible:bg-accent focus-visible:outline-none"
      >
        <ClientIcon client={client} />
        <span className="min-w-0 flex-1">
          <span className="block truncate font-medium">{client.name}</span>
          <span className="block truncate text-xs text-muted-foreground">{detailOf(client)}</span>
        </span>
        {current && <span className="text-xs text-muted-foreground">Open now</span>}
      </button>
    </li>
  );
}

export function ClientSwitcher() {
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");
  const navigate = useNavigate();
  const { clients, ready } = useClients();
  const openBook = openCloudBookId();
  const groups = useMemo(() => {
    const matching = clients.filter((client) => matchesSearch(client.name, search)).sort((a, b) => compareNames(a.name, b.name));
    return [
      { label: "Cloud books", clients: matching.filter((client) => client.kind === "cloud") },
      { label: "From a pack", clients: matching.filter((client) => client.kind === "pack") },
    ].filter((group) => group.clients.length > 0);
  }, [clients, search]);

  const choose = (client: Client) => {
    setOpen(false);
    if (client.kind === "pack") {
      void navigate({ to: "/practice", search: { client: client.key } as never });
      return;
    }
    openCloudClient(client, "/").catch((error: unknown) => reportError(error, { source: "operation", operation: "load" }));
  };

  return (
    <ResponsiveDialog
      open={open}
      onOpenChange={(next) => {
        setOpen(next);
        if (!next) setSearch("");
      }}
      trigger={<Button variant="outline">Switch client</Button>}
      title="Your clients"
    >
      <div className="flex flex-col gap-3">
        <Input aria-label="Find a client" placeholder="Find a client…" value={search} onChange={(event) => setSearch(event.target.value)} autoFocus />
        {!ready ? (
          <p className="py-4 text-center text-sm text-muted-foreground">Finding your clients…</p>
        ) : groups.length === 0 ? (
          <p className="py-4 text-center text-sm text-muted-foreground">No client matches.</p>
        ) : (
          groups.map((group) => (
            <section key={group.label} aria-label={group.label}>
              <h3 className="px-2 pb-1 text-xs font-medium uppercase tracking-wide text-muted-foreground">{group.label}</h3>
              <ul>
                {group.clients.map((client) => (
                  <Option key={client.key} client={client} current={client.kind === "cloud" && client.bookId === openBook} onChoose={choose} />
                ))}
              </ul>
            </section>
          ))
        )}
        <div className="border-t pt-2">
          <button
            type="button"
            onClick={() => {
              setOpen(false);
              void navigate({ to: "/practice" });
            }}
            className="w-full rounded-md px-2 py-2 text-left text-sm font-medium hover:bg-accent"
          >
            Open the practice console
          </button>
        </div>
      </div>
    </ResponsiveDialog>
  );
}
