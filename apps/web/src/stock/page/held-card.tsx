// Stock counts, changes of cost and write-offs held by an approval policy: what
// each would do and how far its approval has gone, with Discard for the person
// who asked (the engine refuses anyone else).
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { Badge, Button, Card, CardContent, CardHeader, CardTitle, ConfirmDialog, type MoneyFormatter } from "@/kit";
import { toast } from "@/notify/notify";
import { formatQuantity } from "@/stock-common/stock-model";
import { PAGE_WORDS } from "@/stock-common/stock-words";
import { engineSentence } from "@/notify/engine-sentence";

export interface HeldStockChange {
  id: string;
  itemName: string;
  input: { kind: string; quantity?: number; unitCost?: number; date: string };
  amount: number;
  approval?: { status?: string } | null;
}

export const heldChangesQuery = {
  queryKey: ["db", "listStockAdjustmentRequests"],
  queryFn: async () => ((await db.listStockAdjustmentRequests()) ?? []) as HeldStockChange[],
  meta: { inlineError: true },
};

/** What a held change would do, in the words of the movement dialog. */
export function heldChangeLine(change: HeldStockChange, locale: string, money: MoneyFormatter): string {
  const { kind, quantity = 0, unitCost } = change.input;
  if (kind === "revalue") return PAGE_WORDS.heldRevalue(unitCost == null ? "" : money(unitCost));
  if (kind === "count") return PAGE_WORDS.heldCount(formatQuantity(quantity, locale));
  return PAGE_WORDS.heldWriteOff(formatQuantity(quantity, locale));
}

export function HeldChangesCard({ money, locale, day, canDiscard }: { money: MoneyFormatter; locale: string; day: (date: string) => string; canDiscard: boolean }) {
  const held = useQuery(heldChangesQuery);
  const [discarding, setDiscarding] = useState<HeldStockChange | null>(null);
  const changes = held.data ?? [];
  if (changes.length === 0) return null;
  const discard = async () => {
    if (!discarding) return;
    try {
      await db.discardStockAdjustmentRequest(discarding.id);
      toast.success(PAGE_WORDS.heldDiscarded);
      await invalidateBooks();
    } catch (error) {
      toast.error(engineSentence(error));
      throw error;
    }
  };
  return (
    <Card data-slot="stock-held">
      <CardHeader>
        <CardTitle>{PAGE_WORDS.heldTitle}</CardTitle>
      </CardHeader>
      <CardContent>
        <ul className="flex flex-col divide-y">
          {changes.map((change) => (
            <li key={change.id} className="flex flex-wrap items-center justify-between gap-2 py-2 text-sm">
              <div>
                <div className="font-medium">{change.itemName}</div>
                <div className="text-muted-foreground">
                  {day(change.input.date)} · {heldChangeLine(change, locale, money)} · {money(change.amount)}
                </div>
              </div>
              <div className="flex items-center gap-2">
                <Badge variant={change.approval?.status === "rejected" ? "destructive" : "secondary"}>
                  {change.approval?.status === "rejected" ? PAGE_WORDS.heldRejected : PAGE_WORDS.heldWaiting}
                </Badge>
                {canDiscard && (
                  <Button size="sm" variant="outline" onClick={() => setDiscarding(change)}>
                    {PAGE_WORDS.heldDiscard}
                  </Button>
                )}
              </div>
            </li>
          ))}
        </ul>
      </CardContent>
      {discarding && (
        <ConfirmDialog
          open
          onOpenChange={(next) => !next && setDiscarding(null)}
          title={PAGE_WORDS.heldDiscardTitle(discarding.itemName)}
          description={PAGE_WORDS.heldDiscardBody}
          confirmLabel={PAGE_WORDS.heldDiscard}
          destructive
          onConfirm={discard}
        />
      )}
    </Card>
  );
}
