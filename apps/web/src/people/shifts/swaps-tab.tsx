// The shift swaps of the branches the planner sees, those waiting for a decision first:
// an agreed swap is approved (the people on the shifts change) or turned down with a
// reason; one an approval rule covers is decided in Approvals.
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { useState } from "react";
import { Badge, Button, buttonClass, Card, CardContent, EmptyState, GatedConfirmDialog, NoteDialog, RetryAlert, Skeleton, useLinkShown, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { attempt } from "../people-write";
import { shiftSwapsQuery } from "./shift-reads";
import { shortDay } from "./shift-rules";
import type { Shift, ShiftSwap, SwapStatus } from "./shift-types";
import { SHIFT_WORDS as WORDS } from "./shift-words";

const BADGES: Record<SwapStatus, "default" | "secondary" | "outline" | "success" | "destructive" | "info" | "warning"> = {
  asked: "outline",
  accepted: "warning",
  pendingApproval: "info",
  approved: "success",
  declined: "secondary",
  rejected: "destructive",
  withdrawn: "secondary",
  cancelled: "secondary",
};

export function SwapStatusBadge({ status }: { status: SwapStatus }) {
  return <Badge variant={BADGES[status]}>{WORDS.swapStatuses[status]}</Badge>;
}

export const shiftText = (shift: Shift) => WORDS.shiftText(shortDay(shift.date), shift.start, shift.end);

/** Who gives what to whom, and what comes back. */
export function SwapSummary({ swap }: { swap: ShiftSwap }) {
  return (
    <span className="flex min-w-0 flex-col gap-1">
      <span className="font-medium">{swap.kind === "swap" ? WORDS.swapLine(swap.requesterName, swap.colleagueName) : WORDS.giveAwayLine(swap.requesterName, swap.colleagueName)}</span>
      <span className="flex flex-wrap items-center gap-2 text-sm text-muted-foreground">
        <span>{shiftText(swap.shift)}</span>
        {swap.colleagueShift && <span>{WORDS.inReturn(shiftText(swap.colleagueShift))}</span>}
        <SwapStatusBadge status={swap.status} />
      </span>
      {[swap.note, swap.colleagueNote, swap.decisionNote].filter(Boolean).map((note) => (
        <span key={note} className="text-sm">
          {note}
        </span>
      ))}
    </span>
  );
}

function SwapRow({ swap }: { swap: ShiftSwap }) {
  const linkShown = useLinkShown();
  const canDecide = useMethodsAllowed("decideShiftSwap");
  const [asking, setAsking] = useState<"approve" | "reject" | null>(null);
  const decide = async (approve: boolean, note: string) => {
    await attempt(() => db.decideShiftSwap({ id: swap.id, approve, note }));
    toast.success(approve ? WORDS.approved : WORDS.rejected);
    void invalidateBooks();
  };
  return (
    <li className="flex flex-col gap-2 py-3 sm:flex-row sm:items-center sm:justify-between" data-slot="shift-swap" aria-label={`${swap.requesterName}, ${swap.shift.date}`}>
      <SwapSummary swap={swap} />
      <span className="flex flex-wrap gap-2">
        {swap.status === "accepted" && canDecide && (
          <>
            <Button size="sm" onClick={() => setAsking("approve")}>
              {WORDS.approve}
            </Button>
            <Button size="sm" variant="outline" onClick={() => setAsking("reject")}>
              {WORDS.reject}
            </Button>
          </>
        )}
        {swap.status === "pendingApproval" && linkShown("/approvals") && (
          <Link to="/approvals" className={buttonClass("outline", "sm")}>
            {WORDS.decideInApprovals}
          </Link>
        )}
      </span>
      <GatedConfirmDialog
        open={asking === "approve"}
        onOpenChange={(open) => !open && setAsking(null)}
        method="decideShiftSwap"
        title={WORDS.approve}
        description={swap.kind === "swap" ? WORDS.swapLine(swap.requesterName, swap.colleagueName) : WORDS.giveAwayLine(swap.requesterName, swap.colleagueName)}
        confirmLabel={WORDS.approve}
        onConfirm={() => decide(true, "")}
      />
      <NoteDialog
        open={asking === "reject"}
        onOpenChange={(open) => !open && setAsking(null)}
        method="decideShiftSwap"
        title={WORDS.rejectTitle}
        label={WORDS.rejectNote}
        needNote={WORDS.rejectNeedNote}
        confirmLabel={WORDS.reject}
        cancelLabel={WORDS.keep}
        destructive
        onConfirm={(note) => decide(false, note)}
      />
    </li>
  );
}

export function SwapsTab() {
  const swaps = useQuery(shiftSwapsQuery);
  let body;
  if (swaps.isPending) body = <Skeleton className="h-40" />;
  else if (swaps.isError) body = <RetryAlert title={WORDS.swapsFailed} onRetry={() => void swaps.refetch()} error={swaps.error} />;
  else if (swaps.data.length === 0) body = <EmptyState size="sm" title={WORDS.noSwaps} description={WORDS.noSwapsHint} />;
  else
    body = (
      <ul className="flex flex-col divide-y" aria-label={WORDS.tabs.swaps}>
        {swaps.data.map((swap) => (
          <SwapRow key={swap.id} swap={swap} />
        ))}
      </ul>
    );
  return (
    <Card>
      <CardContent>{body}</CardContent>
    </Card>
  );
}
