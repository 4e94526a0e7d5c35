// The clients tab: one row per client with its month, searched, filtered and
// sorted; a table on wide screens and a card per client on narrow ones.
import { useMemo, useState } from "react";
import { Link } from "@tanstack/react-router";
import { Badge, BREAKPOINTS, Button, EmptyState, Input, Select, Skeleton, buttonClass, useLinkShown, useMinWidth } from "@/kit";
import { reportError } from "@/notify/notify";
import { openCloudClient } from "@/clients/clients";
import { CellText, clientRole } from "./parts";
import { ClientIcon } from "@/clients/client-parts";
import { UNREADABLE_SUMMARY } from "./summaries";
import {
  COLUMNS,
  SHOW_FILTERS,
  SORT_ORDERS,
  countLabel,
  placeOf,
  shows,
  sortRows,
  type ClientRow,
  type Column,
  type ShowFilter,
  type SortOrder,
} from "./rows";
import { matchesSearch, type CloudClient } from "@/clients/client-list";

export const REFUSED_TEXT = "Your role in these books can't see this";

interface RowActions {
  open: (row: ClientRow, column: Column | "name") => void;
  retry: (client: CloudClient) => void;
}

function ClientButton({ row, open }: { row: ClientRow; open: RowActions["open"] }) {
  const { client } = row;
  return (
    <button type="button" aria-label={`Open ${client.name}`} onClick={() => open(row, "name")} className="flex min-w-0 items-start gap-2 rounded-md text-left hover:underline">
      <span className="mt-0.5">
        <ClientIcon client={client} />
      </span>
      <span className="min-w-0">
        <span className="block truncate font-medium">{client.name}</span>
        <span className="block truncate text-xs text-muted-foreground">{clientRole(client)}</span>
      </span>
    </button>
  );
}

function NotReady({ row, retry }: { row: ClientRow; retry: RowActions["retry"] }) {
  if (row.state === "loading") {
    return (
      <div className="flex items-center gap-3" aria-busy="true">
        <Skeleton className="h-4 w-full max-w-md" />
        <span className="whitespace-nowrap text-xs text-muted-foreground">Reading…</span>
      </div>
    );
  }
  if (row.state === "refused") return <Badge variant="outline">{REFUSED_TEXT}</Badge>;
  return (
    <span className="flex flex-wrap items-center gap-2">
      <Badge variant="destructive">{UNREADABLE_SUMMARY}</Badge>
      {row.client.kind === "cloud" && (
        <Button size="xs" variant="outline" onClick={() => retry(row.client as CloudClient)}>
          Try again
        </Button>
      )}
    </span>
  );
}

// A cloud client's cell opens its books where the figure lives, once that place has a
// screen of its own; until then the cell only reads.
function CellButton({ row, column, open }: { row: ClientRow; column: Column; open: RowActions["open"] }) {
  const shown = useLinkShown();
  const text = <CellText cell={row.cells![column]} />;
  if (row.client.kind === "cloud" && !shown(placeOf(column, row))) return text;
  return (
    <button type="button" onClick={() => open(row, column)} className="rounded-md text-left hover:underline">
      {text}
    </button>
  );
}

function ClientsTable({ rows, actions }: { rows: ClientRow[]; actions: RowActions }) {
  return (
    <div className="overflow-x-auto rounded-lg border">
      <table className="w-full border-collapse text-sm" data-slot="practice-table">
        <thead>
          <tr className="border-b bg-muted/40 text-left">
            <th scope="col" className="px-3 py-2 font-medium">
              Client
            </th>
            {COLUMNS.map((column) => (
              <th key={column.id} scope="col" className="whitespace-nowrap px-3 py-2 font-medium">
                {column.label}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => (
            <tr key={row.client.key} data-client={row.client.name} className="border-b align-top last:border-0">
              <th scope="row" className="max-w-56 px-3 py-2 text-left font-normal">
                <ClientButton row={row} open={actions.open} />
              </th>
              {row.cells ? (
                COLUMNS.map((column) => (
                  <td key={column.id} className="px-3 py-2">
                    <CellButton row={row} column={column.id} open={actions.open} />
                  </td>
                ))
              ) : (
                <td colSpan={COLUMNS.length} className="px-3 py-2">
                  <NotReady row={row} retry={actions.retry} />
                </td>
              )}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

function ClientCards({ rows, actions }: { rows: ClientRow[]; actions: RowActions }) {
  return (
    <ul className="flex flex-col gap-3" data-slot="practice-cards">
      {rows.map((row) => (
        <li key={row.client.key} data-client={row.client.name} className="rounded-lg border p-3">
          <ClientButton row={row} open={actions.open} />
          <div className="mt-3">
            {row.cells ? (
              <dl className="grid grid-cols-2 gap-x-3 gap-y-2 text-sm">
                {COLUMNS.map((column) => (
                  <div key={column.id} className="min-w-0">
                    <dt className="text-xs text-muted-foreground">{column.label}</dt>
                    <dd>
                      <CellButton row={row} column={column.id} open={actions.open} />
                    </dd>
                  </div>
                ))}
              </dl>
            ) : (
              <NotReady row={row} retry={actions.retry} />
            )}
          </div>
        </li>
      ))}
    </ul>
  );
}

export interface ClientsTabProps {
  rows: ClientRow[];
  signedIn: boolean;
  loading: boolean;
  onOpenPack: (key: string) => void;
  retry: (client: CloudClient) => void;
}

export function ClientsTab({ rows, signedIn, loading, onOpenPack, retry }: ClientsTabProps) {
  const wide = useMinWidth(BREAKPOINTS.lg);
  const [search, setSearch] = useState("");
  const [filter, setFilter] = useState<ShowFilter>("all");
  const [order, setOrder] = useState<SortOrder>("todo");
  const shown = useMemo(
    () => sortRows(rows.filter((row) => matchesSearch(row.client.name, search) && shows(row, filter)), order),
    [rows, search, filter, order],
  );

  const actions: RowActions = {
    open: (row, column) => {
      if (row.client.kind === "pack") {
        onOpenPack(row.client.key);
        return;
      }
      openCloudClient(row.client, placeOf(column, row)).catch((error: unknown) => reportError(error, { source: "operation", operation: "load" }));
    },
    retry,
  };

  if (loading && rows.length === 0) return <Skeleton className="h-40 w-full" />;
  if (rows.length === 0) {
    return signedIn ? (
      <EmptyState bordered title="No clients here" description="Clients appear when they invite you to their cloud books or send you their accountant pack." />
    ) : (
      <EmptyState
        bordered
        title="No clients here"
        description="Sign in to see the cloud books you were invited to."
        action={
          <Link to="/signin" className={buttonClass("default")}>
            Sign in
          </Link>
        }
      />
    );
  }

  return (
    <div className="flex flex-col gap-3">
      <div className="flex flex-wrap items-end gap-3">
        <Input aria-label="Search clients" placeholder="Search clients" value={search} onChange={(event) => setSearch(event.target.value)} className="w-full sm:w-64" />
        <div className="flex flex-col gap-1 text-sm">
          <span className="text-muted-foreground" aria-hidden="true">Show</span>
          <Select aria-label="Show" className="w-52" items={SHOW_FILTERS.map((item) => ({ ...item }))} value={filter} onValueChange={(value) => setFilter(value as ShowFilter)} />
        </div>
        <div className="flex flex-col gap-1 text-sm">
          <span className="text-muted-foreground" aria-hidden="true">Sort by</span>
          <Select aria-label="Sort by" className="w-44" items={SORT_ORDERS.map((item) => ({ ...item }))} value={order} onValueChange={(value) => setOrder(value as SortOrder)} />
        </div>
        <p className="ml-auto text-sm text-muted-foreground" aria-live="polite" data-slot="practice-count">
          {countLabel(shown.length, rows.length)}
        </p>
      </div>
      {wide ? <ClientsTable rows={shown} actions={actions} /> : <ClientCards rows={shown} actions={actions} />}
    </div>
  );
}
