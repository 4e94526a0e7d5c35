// What the leaver must clear: stock to return, assets to hand over, an advance to review,
// open requests, the offboarding checklist (whose tasks, the leaver's team access among
// them, are kept with People's checklists). Each open item is cleared with a note of how.
import { Link } from "@tanstack/react-router";
import { useState } from "react";
import { Badge, Button, NoteDialog, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { usePeopleFormat } from "../people-format";
import { attempt } from "../people-write";
import type { ClearanceItem, Exit } from "./exit-types";
import { EXIT_WORDS as W } from "./exit-words";

export function ClearanceTab({ exit }: { exit: Exit }) {
  const format = usePeopleFormat();
  const canClear = useMethodsAllowed("completeClearanceItem");
  const [clearing, setClearing] = useState<ClearanceItem | null>(null);
  // The offboarding checklist is started once the exit is approved.
  const started = exit.status === "approved" || exit.status === "settled";
  const done = exit.clearance.filter((item) => item.status === "done").length;
  return (
    <section className="flex flex-col gap-2" aria-label={W.clearance}>
      <p className="text-sm text-muted-foreground">
        {W.clearanceHint} {exit.clearance.length > 0 && W.clearedCount(done, exit.clearance.length)}
      </p>
      {exit.clearance.length === 0 ? (
        <p className="py-3 text-sm text-muted-foreground">{W.noClearance}</p>
      ) : (
        <ul className="flex flex-col divide-y" aria-label={W.clearance}>
          {exit.clearance.map((item, index) => (
            <li key={`${item.id}-${index}`} aria-label={item.title} data-slot="clearance-item" className="flex flex-wrap items-center justify-between gap-2 py-2 text-sm">
              <span className="flex min-w-0 flex-col">
                <span className="font-medium">{item.title}</span>
                {item.amount !== null && <span className="text-muted-foreground tabular-nums">{format.money(item.amount)}</span>}
                {item.note && <span className="break-words text-muted-foreground">{item.note}</span>}
                {item.source === "offboarding" && item.status === "open" && started && (
                  <Link to="/people" className="text-sm underline-offset-2 hover:underline">
                    {W.openChecklists}
                  </Link>
                )}
              </span>
              <span className="flex items-center gap-2">
                <Badge variant={item.status === "done" ? "success" : "outline"}>{item.status === "done" ? W.done : W.open}</Badge>
                {canClear && item.status === "open" && (
                  <Button size="xs" variant="outline" aria-label={`${W.complete}: ${item.title}`} onClick={() => setClearing(item)}>
                    {W.complete}
                  </Button>
                )}
              </span>
            </li>
          ))}
        </ul>
      )}
      <NoteDialog
        open={clearing !== null}
        onOpenChange={(next) => !next && setClearing(null)}
        method="completeClearanceItem"
        title={clearing ? W.completeTitle(clearing.title) : ""}
        description={W.completeHint}
        confirmLabel={W.complete}
        label={W.completeNote}
        needNote={W.completeNeedsNote}
        onConfirm={async (note) => {
          if (!clearing) return;
          await attempt(() => db.completeClearanceItem({ exitId: exit.id, itemId: clearing.id, note }));
          toast.success(W.completed);
          void invalidateBooks();
        }}
      />
    </section>
  );
}
