// One asset: its figures, policy and details, its movements newest first, with the undo of
// the latest movement that is not depreciation, and who has held it, handed over from here.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { Badge, Button, NoteDialog, RefusalAlert, RetryAlert, Sheet, SheetContent, SheetDescription, SheetTitle, Skeleton, useMethodsGranted, useWriteGate } from "@/kit";
import { toast } from "@/notify/notify";
import type { AssetRow } from "../asset-types";
import { WORDS } from "../asset-words";
import { handoversQuery, historyQuery, registerQuery } from "../asset-reads";
import { useAssetPage } from "../page/asset-page-context";
import type { Open } from "../page/assets-page";
import { StatusBadge } from "./register-tab";
import { historyLines, policyLabel, type HistoryLine } from "./register-rules";
import { engineSentence } from "@/notify/engine-sentence";

export function DetailsSheet({ row: opened, onOpen, onClose }: { row: AssetRow; onOpen: (open: Open) => void; onClose: () => void }) {
  const page = useAssetPage();
  // The figures follow the register as writes refresh it; the opened row stands in until then.
  const register = useQuery(registerQuery({ asAt: page.today, classId: null, branch: null }));
  const row = register.data?.find((each) => each.asset.id === opened.asset.id) ?? opened;
  const { money } = page;
  const history = useQuery(historyQuery(row.asset.id));
  const undoGate = useWriteGate(["undoAssetEntry"]);
  const moveGate = useWriteGate(["transferAsset"]);
  const disposeGate = useWriteGate(["disposeAsset"]);
  const handoverGate = useWriteGate(["handoverAsset"]);
  const custodyShown = useMethodsGranted("assetHandovers");
  const [undoing, setUndoing] = useState<HistoryLine | null>(null);
  const [refusal, setRefusal] = useState<string | null>(null);
  const { input, policy } = row.asset;
  const lines = history.data ? historyLines(history.data, page.branchName) : [];

  const facts: [string, string][] = [
    [WORDS.class, page.className(input.classId) || policy.name],
    [WORDS.policy, policyLabel(policy)],
    [WORDS.columns.acquired, page.day(input.acquisitionDate)],
    [WORDS.residualValue, money(row.asset.residual)],
    [WORDS.branch, page.branchName(row.branch)],
  ];
  if (input.custodianEmployee) facts.push([WORDS.heldBy, page.holderName(input.custodianEmployee)]);
  if (input.serial) facts.push([WORDS.serialNumber, input.serial]);
  if (input.notes) facts.push([WORDS.notes, input.notes]);

  const undo = async (note: string) => {
    if (!undoing) return;
    setRefusal(null);
    try {
      await db.undoAssetEntry({ entryId: undoing.entryId, note });
      toast.success(`${undoing.label} undone.`);
      void invalidateBooks();
      setUndoing(null);
    } catch (error) {
      setRefusal(engineSentence(error));
      throw error;
    }
  };

  return (
    <Sheet open onOpenChange={(open) => !open && onClose()}>
      <SheetContent className="w-full overflow-y-auto p-6 sm:max-w-lg" aria-label={input.name}>
        <SheetTitle className="flex flex-wrap items-center gap-2 pr-8 break-words">
          {input.name}
          <StatusBadge status={row.status} />
        </SheetTitle>
        <SheetDescription>{row.asset.tag}</SheetDescription>
        <dl className="grid grid-cols-3 gap-2 rounded-md border p-3 text-sm">
          {[
            [WORDS.cost, row.cost],
            [WORDS.accDepreciation, row.accumulatedDepreciation],
            [WORDS.carryingAmount, row.carryingAmount],
          ].map(([label, value]) => (
            <div key={label as string}>
              <dt className="text-xs text-muted-foreground">{label}</dt>
              <dd className="font-medium tabular-nums">{money(value as number)}</dd>
            </div>
          ))}
        </dl>
        <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1 text-sm">
          {facts.map(([label, value]) => (
            <div key={label} className="contents">
              <dt className="text-muted-foreground">{label}</dt>
              <dd className="break-words">{value}</dd>
            </div>
          ))}
        </dl>
        {row.status === "active" && (
          <div className="flex flex-wrap gap-2">
            {moveGate !== "hidden" && (
              <Button size="sm" variant="outline" disabled={moveGate !== "ready"} onClick={() => onOpen({ kind: "move", row })}>
                {WORDS.moveBranch}
              </Button>
            )}
            {handoverGate !== "hidden" && page.holders.length > 0 && (
              <Button size="sm" variant="outline" disabled={handoverGate !== "ready"} onClick={() => onOpen({ kind: "handover", row })}>
                {WORDS.handOver}
              </Button>
            )}
            {disposeGate !== "hidden" && (
              <Button size="sm" variant="outline" disabled={disposeGate !== "ready"} onClick={() => onOpen({ kind: "dispose", row })}>
                {WORDS.sellOrWriteOff}
              </Button>
            )}
          </div>
        )}
        <h3 className="font-medium">{WORDS.history}</h3>
        {history.isPending ? (
          <Skeleton className="h-24" />
        ) : history.isError ? (
          <RetryAlert title={engineSentence(history.error)} onRetry={() => void history.refetch()} error={history.error} />
        ) : lines.length === 0 ? (
          <p className="text-sm text-muted-foreground">{WORDS.noMovements}</p>
        ) : (
          <ul className="flex flex-col divide-y text-sm" data-slot="asset-history">
            {lines.map((line) => (
              <li key={line.entryId} className="flex items-start justify-between gap-3 py-2">
                <div className="min-w-0">
                  <div className="flex flex-wrap items-center gap-2">
                    <span className={line.reversed ? "line-through" : "font-medium"}>{line.label}</span>
                    {line.reversed && <Badge variant="outline">{WORDS.undone}</Badge>}
                  </div>
                  <div className="text-xs text-muted-foreground">{page.day(line.date)}</div>
                  {line.note && <div className="text-xs break-words text-muted-foreground">{line.note}</div>}
                </div>
                <div className="flex shrink-0 items-center gap-2">
                  {line.amount !== null && <span className={line.reversed ? "tabular-nums line-through" : "tabular-nums"}>{money(line.amount)}</span>}
                  {line.undoable && undoGate !== "hidden" && (
                    <Button size="xs" variant="outline" disabled={undoGate !== "ready"} onClick={() => (setRefusal(null), setUndoing(line))}>
                      {WORDS.undo}
                    </Button>
                  )}
                </div>
              </li>
            ))}
          </ul>
        )}
        {custodyShown && <Custody assetId={row.asset.id} />}
        {undoing && (
          <NoteDialog
            open
            onOpenChange={(open) => !open && setUndoing(null)}
            method="undoAssetEntry"
            title={WORDS.undoTitle(undoing.kind === "transfer" ? WORDS.kindLabel.transfer_out : undoing.label)}
            description={WORDS.undoQuestion}
            label={WORDS.why}
            needNote={WORDS.addShortNote}
            confirmLabel={WORDS.undo}
            destructive
            onConfirm={undo}
          >
            <RefusalAlert refusal={refusal} />
          </NoteDialog>
        )}
      </SheetContent>
    </Sheet>
  );
}

/** The handovers of the asset, latest first, each with who it went from and to, when and why. */
function Custody({ assetId }: { assetId: string }) {
  const page = useAssetPage();
  const handovers = useQuery(handoversQuery(assetId));
  const holder = (id: string | null) => (id ? page.holderName(id) : WORDS.theBusiness);
  let body;
  if (handovers.isPending) body = <Skeleton className="h-16" />;
  else if (handovers.isError) body = <RetryAlert title={engineSentence(handovers.error)} onRetry={() => void handovers.refetch()} error={handovers.error} />;
  else if (handovers.data.length === 0) body = <p className="text-sm text-muted-foreground">{WORDS.noHandovers}</p>;
  else
    body = (
      <ul className="flex flex-col divide-y text-sm" data-slot="asset-custody">
        {[...handovers.data].reverse().map((handover) => (
          <li key={handover.id} className="flex flex-col gap-0.5 py-2">
            <span className="font-medium">{WORDS.handoverLine(holder(handover.fromEmployeeId), holder(handover.input.toEmployeeId))}</span>
            <span className="text-xs text-muted-foreground">{[page.day(handover.input.onDate), WORDS.recordedBy(handover.actorName)].join(" · ")}</span>
            <span className="text-xs break-words text-muted-foreground">{handover.input.note}</span>
          </li>
        ))}
      </ul>
    );
  return (
    <>
      <h3 className="font-medium">{WORDS.custody}</h3>
      {body}
    </>
  );
}
