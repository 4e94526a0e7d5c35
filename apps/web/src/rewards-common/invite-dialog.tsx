// The invite dialog other screens open: the invitation's message, to copy or
// send on WhatsApp, carrying the signed-in member's referral link when they
// have one and otherwise pointing to where they can get one.
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { statusQuery } from "@/page/status";
import { openLink } from "@/host/desktop";
import { Button, ResponsiveDialog, Textarea } from "@/kit";
import { toast } from "@/notify/notify";
import { useSession } from "@/signin/session";
import { whatsAppUrl } from "@/page/support";
import { INVITE_TITLES, inviteMessage, type InviteKind } from "./invite";
import { rewardsProfileQuery } from "./rewards-api";
import { normalisePhone } from "@/packs/phone";

export interface InviteDialogProps {
  kind: InviteKind;
  /** The supplier's phone, as the bill screen has it. */
  phone?: string | null;
  onClose: () => void;
}

export function InviteDialog({ kind, phone, onClose }: InviteDialogProps) {
  const { session, loading } = useSession();
  const profile = useQuery({ ...rewardsProfileQuery, enabled: session !== null });
  const status = useQuery(statusQuery);
  const code = profile.data?.codes[0] ?? null;
  const message = inviteMessage(kind, { code, business: status.data?.company?.name ?? null });
  const lookedUp = !loading && (session === null || !profile.isPending);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(message);
      toast.success("Message copied");
    } catch {
      toast.error("Couldn't copy. The text is selected; copy it yourself.");
    }
  };
  return (
    <ResponsiveDialog
      open
      onOpenChange={(next) => !next && onClose()}
      title={INVITE_TITLES[kind]}
      footer={
        <>
          <Button variant="outline" onClick={() => void copy()}>
            Copy message
          </Button>
          <Button onClick={() => void openLink(whatsAppUrl(message, phone ? normalisePhone(phone) : null))}>Send on WhatsApp</Button>
        </>
      }
    >
      <Textarea readOnly value={message} rows={6} aria-label="Message" onFocus={(event) => event.currentTarget.select()} />
      {!code && kind !== "accountant" && lookedUp && (
        <Link to="/settings/rewards" className="text-sm underline" onClick={onClose}>
          Get your own link
        </Link>
      )}
    </ResponsiveDialog>
  );
}
