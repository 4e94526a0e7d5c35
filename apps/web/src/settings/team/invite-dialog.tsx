// "Invite someone": an e-mail and a role; the link the service mails works for 7 days.
import { useState } from "react";
import { ResponsiveDialog } from "@/kit/overlays/dialog";
import { Select } from "@/kit/pickers/select";
import { Button } from "@/kit/ui/button";
import { FieldLabel } from "@/kit/ui/controls";
import { cloudApi } from "@/online/cloud-api";
import { InputRow } from "@/signin/parts";
import { BranchBoxes } from "./branches";
import { useTeamChange } from "./team-data";
import { EMAIL_MAX, OWNER, branchChoice, checkInviteEmail, inviteRequest, type Branch, type Invitation, type Member, type Role } from "./team-rules";

const DEFAULT_ROLE = "Viewer";

export function InviteDialog({
  bookId,
  open,
  onClose,
  members,
  invitations,
  roles,
  branches,
}: {
  bookId: string;
  open: boolean;
  onClose: () => void;
  members: Member[];
  invitations: Invitation[];
  roles: Role[];
  branches: Branch[];
}) {
  const change = useTeamChange(bookId);
  const [email, setEmail] = useState("");
  const [role, setRole] = useState(DEFAULT_ROLE);
  const [error, setError] = useState<string | null>(null);
  const [sending, setSending] = useState(false);
  const [ticked, setTicked] = useState<string[] | null>(null);
  const offerBranches = branches.length > 1 && role !== OWNER;
  const chosen = ticked ?? branches.map((branch) => branch.id);

  const close = () => {
    setEmail("");
    setRole(DEFAULT_ROLE);
    setTicked(null);
    setError(null);
    onClose();
  };

  const send = async () => {
    const checked = checkInviteEmail(email, members, invitations, Date.now());
    if ("error" in checked) {
      setError(checked.error);
      return;
    }
    const branchIds = offerBranches ? branchChoice(chosen, branches) : null;
    setSending(true);
    const made = await change(() => cloudApi.invite(bookId, inviteRequest(checked.email, role, branchIds)), {
      success: `Invitation sent to ${checked.email}`,
      description: "The link works for 7 days.",
    });
    setSending(false);
    if (made !== undefined) close();
  };

  return (
    <ResponsiveDialog
      open={open}
      onOpenChange={(next) => !next && close()}
      title="Invite someone"
      footer={
        <Button onClick={() => void send()} disabled={sending || (offerBranches && chosen.length === 0)}>
          {sending ? "Sending…" : "Send invitation"}
        </Button>
      }
    >
      <div className="grid gap-4">
        <InputRow
          label="Email"
          type="email"
          inputMode="email"
          autoComplete="off"
          maxLength={EMAIL_MAX}
          value={email}
          error={error}
          onChange={(value) => {
            setEmail(value);
            setError(null);
          }}
          onEnter={() => void send()}
        />
        <div className="grid gap-1.5">
          <FieldLabel id="invite-role">Role</FieldLabel>
          <Select
            aria-labelledby="invite-role"
            items={roles.map((each) => ({ value: each.name, label: each.name }))}
            value={role}
            onValueChange={setRole}
          />
        </div>
        {offerBranches && (
          <div className="grid gap-1.5">
            <p className="text-sm font-medium">Branches</p>
            <BranchBoxes branches={branches} ticked={chosen} onChange={setTicked} />
          </div>
        )}
      </div>
    </ResponsiveDialog>
  );
}
