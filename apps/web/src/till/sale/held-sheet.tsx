// The held sales of every till: each can be removed, or rung up here.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { Button, EmptyState, ResponsiveDialog, RetryAlert, Skeleton } from "@/kit";
import { toast } from "@/notify/notify";
import type { ManagerPin } from "../pins/manager-pin";
import { heldSalesQuery, type PosHeld } from "../till-queries";
import { SALE_WORDS as W } from "../till-words";
import { engineSentence } from "@/notify/engine-sentence";

export function HeldSheet({ money, manager, onRingUp, onClose }: { money: (minor: number) => string; manager: ManagerPin; onRingUp: (held: PosHeld) => void; onClose: () => void }) {
  const held = useQuery(heldSalesQuery);
  const [busy, setBusy] = useState<string | null>(null);

  const remove = async (id: string) => {
    setBusy(id);
    try {
      const done = await manager.withManager(() => db.posDropHeld(id));
      if (done !== undefined) {
        toast.success(W.heldRemoved);
        await invalidateBooks();
      }
    } catch (error) {
      toast.error(engineSentence(error));
    } finally {
      setBusy(null);
    }
  };

  return (
    <ResponsiveDialog open onOpenChange={(open) => !open && onClose()} title={W.heldTitle}>
      <div data-slot="held-sales">
        {held.isPending ? (
          <Skeleton className="h-24" />
        ) : held.isError ? (
          <RetryAlert title={engineSentence(held.error)} onRetry={() => void held.refetch()} error={held.error} />
        ) : held.data.length === 0 ? (
          <EmptyState size="sm" title={W.noHeld} />
        ) : (
          <ul className="divide-y">
            {held.data.map((each) => (
              <li key={each.id} className="flex flex-wrap items-center justify-between gap-2 py-3">
                <div className="min-w-0">
                  <div className="truncate font-medium">{each.label}</div>
                  <div className="text-sm text-muted-foreground">{W.heldBy(each.heldBy, each.till)}</div>
                </div>
                <div className="flex items-center gap-2">
                  <span className="font-semibold tabular-nums">{money(each.total)}</span>
                  <Button size="sm" variant="ghost" disabled={busy === each.id} onClick={() => void remove(each.id)}>
                    {W.remove}
                  </Button>
                  <Button size="sm" onClick={() => onRingUp(each)}>
                    {W.ringUp}
                  </Button>
                </div>
              </li>
            ))}
          </ul>
        )}
      </div>
    </ResponsiveDialog>
  );
}
