// "Supplier invoices from KRA": the invoices KRA holds for the business's PIN, kept in
// the books and matched to the expenses recorded, each to accept, reject or unlink,
// and the answers to tell KRA.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { metaQuery } from "@/books";
import { db, methodServed } from "@/engine/client";
import { Badge, Button, Card, RetryAlert, Skeleton, type MoneyFormatter } from "@/kit";
import { reportError, toast } from "@/notify/notify";
import { AcceptDialog, type AcceptOutcome } from "./accept-dialog";
import { etims as defaultClient, type EtimsClient } from "@/etims/client";
import { invalidateEtims, kraPurchasesQuery, refreshAndMatch, tellKra } from "./purchases-data";
import {
  decisionBadge,
  FETCHED_META,
  headerText,
  HELD_TEXT,
  holdText,
  matchText,
  NOT_TOLD_TEXT,
  refreshDue,
  rowActions,
  rowTitle,
  toldText,
  UPDATED_META,
  type KraPurchaseRow,
} from "./purchase-rules";

const FIRST_ROWS = 5;

export interface KraPurchasesSectionProps {
  today: string;
  money: MoneyFormatter;
  day: (date: string) => string;
  client?: EtimsClient;
}

function RowLine({ row, money, day, busy, canWrite, onAccept, onReject, onUnlink, onTell }: {
  row: KraPurchaseRow;
  money: MoneyFormatter;
  day: (date: string) => string;
  busy: boolean;
  canWrite: boolean;
  onAccept: () => void;
  onReject: () => void;
  onUnlink: () => void;
  onTell: () => void;
}) {
  const badge = decisionBadge(row);
  const held = holdText(row);
  const detail = [row.date ? day(row.date) : null, row.invoiceNumber].filter(Boolean).join(" · ");
  const disabled = busy || !canWrite;
  return (
    <li className="flex flex-col gap-3 border-b p-4 last:border-b-0 md:flex-row md:items-center" data-slot="kra-purchase" data-id={row.id}>
      <div className="min-w-0 flex-1">
        <p className="font-medium break-words">{rowTitle(row)}</p>
        {detail && <p className="text-sm text-muted-foreground break-words">{detail}</p>}
        <p className="text-sm text-muted-foreground">{matchText(row)}</p>
        {held && (
          <p className="text-sm text-muted-foreground" data-slot="kra-purchase-held">
            {held}
          </p>
        )}
      </div>
      <div className="flex items-center gap-2 md:min-w-48 md:shrink-0 md:justify-end">
        {badge && <Badge variant={row.kraState === "pending" ? "warning" : row.decision === "accepted" ? "success" : "outline"}>{badge}</Badge>}
        {row.total !== null && <p className="font-medium whitespace-nowrap tabular-nums">{money(row.total)}</p>}
      </div>
      <div className="flex flex-wrap gap-2 md:justify-end">
        {rowActions(row).map((action) => {
          switch (action) {
            case "accept":
              return (
                <Button key={action} size="sm" disabled={disabled} title="Tell KRA this purchase is yours." onClick={onAccept}>
                  Accept
                </Button>
              );
            case "reject":
              return (
                <Button key={action} size="sm" variant="outline" disabled={disabled} title="Tell KRA this invoice isn't yours." onClick={onReject}>
                  Not mine
                </Button>
              );
            case "unlink":
              return (
                <Button key={action} size="sm" variant="ghost" disabled={disabled} title="Unlink it from the expense it was matched to." onClick={onUnlink}>
                  Not this one
                </Button>
              );
            case "tell":
              return (
                <Button key={action} size="sm" variant="outline" disabled={disabled} title="Send your answer to KRA." onClick={onTell}>
                  Tell KRA
                </Button>
              );
            case "takeOver":
              return (
                <Button key={action} size="sm" variant="outline" disabled={disabled} title="Tell KRA this answer from this device." onClick={onTell}>
                  Tell KRA from this device
                </Button>
              );
          }
        })}
      </div>
    </li>
  );
}

/** The section, once the books keep KRA's supplier invoices. */
export function KraPurchasesSection(props: KraPurchasesSectionProps) {
  return methodServed("etimsPurchases") ? <KraPurchasesList {...props} /> : null;
}

function KraPurchasesList({ today, money, day, client = defaultClient }: KraPurchasesSectionProps) {
  const queryClient = useQueryClient();
  const rows = useQuery(kraPurchasesQuery);
  const updated = useQuery(metaQuery(UPDATED_META));
  const fetched = useQuery(metaQuery(FETCHED_META));
  const [refreshing, setRefreshing] = useState(false);
  const [busy, setBusy] = useState(false);
  const [showAll, setShowAll] = useState(false);
  const [accepting, setAccepting] = useState<KraPurchaseRow | null>(null);
  const canWrite = methodServed("etimsSavePurchases");

  const refresh = async (asked: boolean) => {
    setRefreshing(true);
    try {
      await refreshAndMatch(client, queryClient, today);
    } catch (error) {
      // A refresh nobody asked for fails quietly; the list stays as it was.
      if (asked) reportError(error, { source: "operation", operation: "load" });
    } finally {
      setRefreshing(false);
      await invalidateEtims(queryClient);
    }
  };

  // Opening the section refreshes a list last read over 12 hours ago, quietly.
  const due = fetched.isSuccess && canWrite && refreshDue(fetched.data ?? null, fetched.dataUpdatedAt) && navigator.onLine;
  useQuery({
    queryKey: ["etims", "purchases", "opened", fetched.data ?? null],
    queryFn: async () => {
      await refreshAndMatch(client, queryClient, today).catch(() => {});
      await invalidateEtims(queryClient);
      return true;
    },
    enabled: due,
    staleTime: Infinity,
    retry: false,
  });

  const tell = async (row: KraPurchaseRow) => {
    try {
      const told = await tellKra(client, row, today);
      if (told.kraState === "sent") toast.success(toldText(told));
      else toast.info(told.kraHold === "waiting" ? HELD_TEXT : (holdText(told) ?? NOT_TOLD_TEXT));
    } catch {
      toast.warning(NOT_TOLD_TEXT);
    }
  };

  const act = async (work: () => Promise<void>) => {
    setBusy(true);
    try {
      await work();
    } catch (error) {
      reportError(error, { source: "operation", operation: "save" });
    } finally {
      setBusy(false);
      await invalidateEtims(queryClient);
    }
  };

  const reject = (row: KraPurchaseRow) =>
    act(async () => {
      const decided = (await db.etimsDecidePurchase(row.id, "rejected")) as KraPurchaseRow;
      await tell(decided);
    });
  const unlink = (row: KraPurchaseRow) => act(async () => void (await db.etimsSetMatches([{ id: row.id, entryId: null, by: "user" }])));

  const accepted = async (outcome: AcceptOutcome) => {
    setAccepting(null);
    if (outcome.row.decision) await act(() => tell(outcome.row));
    else await invalidateEtims(queryClient);
  };

  const list = rows.data ?? [];
  const shown = showAll ? list : list.slice(0, FIRST_ROWS);
  return (
    <section className="flex flex-col gap-3" data-slot="kra-purchases" aria-label="Supplier invoices from KRA">
      <div className="flex flex-col gap-2 md:flex-row md:items-center md:justify-between">
        <div className="min-w-0">
          <h2 className="text-base font-semibold">Supplier invoices from KRA</h2>
          <p className="text-sm text-muted-foreground" data-slot="kra-purchases-header">
            {headerText(list, updated.data ?? null, updated.dataUpdatedAt)}
          </p>
        </div>
        <Button variant="outline" size="sm" className="w-fit" disabled={refreshing || !canWrite} aria-busy={refreshing || undefined} onClick={() => void refresh(true)}>
          {refreshing ? "Checking KRA…" : "Check KRA now"}
        </Button>
      </div>
      {rows.error ? (
        <RetryAlert title="Couldn't read the supplier invoices from KRA." onRetry={() => void rows.refetch()} error={rows.error} />
      ) : !rows.data ? (
        <Skeleton className="h-24 w-full" />
      ) : list.length === 0 ? (
        updated.data ? <p className="text-sm text-muted-foreground">KRA has no supplier invoices for your PIN yet.</p> : null
      ) : (
        <Card size="sm" className="gap-0 py-0">
          <ul>
            {shown.map((row) => (
              <RowLine
                key={row.id}
                row={row}
                money={money}
                day={day}
                busy={busy}
                canWrite={canWrite}
                onAccept={() => setAccepting(row)}
                onReject={() => void reject(row)}
                onUnlink={() => void unlink(row)}
                onTell={() => void act(() => tell(row))}
              />
            ))}
          </ul>
        </Card>
      )}
      {!showAll && list.length > FIRST_ROWS && (
        <Button variant="link" size="sm" className="w-fit" onClick={() => setShowAll(true)}>
          Show all {list.length}
        </Button>
      )}
      {accepting && <AcceptDialog row={accepting} rows={list} today={today} money={money} day={day} onClose={() => setAccepting(null)} onAccepted={(outcome) => void accepted(outcome)} />}
    </section>
  );
}
