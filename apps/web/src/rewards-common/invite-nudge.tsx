// Where the invoice and bill screens bring people to the rewards programme: the
// nudge once the book's first eTIMS invoice is signed, dismissed for good on this
// device, and the request to a supplier for eTIMS invoices. Both show only while
// the programme is open.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { db } from "@/engine/client";
import { Alert, AlertDescription, Button, useMethodsAllowed } from "@/kit";
import { InviteDialog } from "./invite-dialog";
import type { InviteKind } from "./invite";
import { useRewardsOpen } from "./status";

export const INVITE_NUDGE_DISMISSED_KEY = "tavoro.invite.nudge.dismissed";

function nudgeDismissed(): boolean {
  try {
    return window.localStorage.getItem(INVITE_NUDGE_DISMISSED_KEY) === "1";
  } catch {
    return false;
  }
}

function dismissNudge(): void {
  try {
    window.localStorage.setItem(INVITE_NUDGE_DISMISSED_KEY, "1");
  } catch {
    // Without storage the nudge is gone for this page only.
  }
}

const signedInvoicesQuery = {
  queryKey: ["db", "rewardsActivity"],
  queryFn: async () => ((await db.rewardsActivity()) as { signedInvoices?: number } | null)?.signedInvoices ?? 0,
  meta: { inlineError: true },
};

export function FirstSignedInvoiceNudge() {
  const [dismissed, setDismissed] = useState(nudgeDismissed);
  const [inviting, setInviting] = useState<InviteKind | null>(null);
  const open = useRewardsOpen(!dismissed);
  const counted = useMethodsAllowed("rewardsActivity");
  const signed = useQuery({ ...signedInvoicesQuery, enabled: open === true && !dismissed && counted });
  if (dismissed || open !== true || signed.data !== 1) return inviting && <InviteDialog kind={inviting} onClose={() => setInviting(null)} />;
  return (
    <>
      <Alert variant="success" data-slot="invite-nudge">
        <AlertDescription className="flex flex-wrap items-center justify-between gap-2">
          <span>Your first eTIMS invoice is signed.</span>
          <span className="flex flex-wrap gap-2">
            <Button size="sm" onClick={() => setInviting("business")}>
              Invite a business
            </Button>
            <Button size="sm" variant="outline" onClick={() => setInviting("accountant")}>
              Invite your accountant
            </Button>
            <Button
              size="sm"
              variant="ghost"
              onClick={() => {
                dismissNudge();
                setDismissed(true);
              }}
            >
              Dismiss
            </Button>
          </span>
        </AlertDescription>
      </Alert>
      {inviting && <InviteDialog kind={inviting} onClose={() => setInviting(null)} />}
    </>
  );
}

export function AskSupplierForEtims({ phone }: { phone: string | null }) {
  const [asking, setAsking] = useState(false);
  const open = useRewardsOpen();
  if (open !== true) return null;
  return (
    <>
      <Button variant="outline" size="sm" onClick={() => setAsking(true)}>
        Ask your supplier for eTIMS invoices
      </Button>
      {asking && <InviteDialog kind="supplier" phone={phone} onClose={() => setAsking(false)} />}
    </>
  );
}
