// Members: the second-Owner notice, everyone on the team with their role
// control and row menu, and the pending invitations.
import { useConfirm } from "@/kit/overlays/confirm";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "@/kit/overlays/menu";
import { Tip } from "@/kit/overlays/tooltip";
import { Select } from "@/kit/pickers/select";
import { Alert, AlertDescription, AlertTitle, EmptyState } from "@/kit/ui/alert";
import { Badge } from "@/kit/ui/badge";
import { Button } from "@/kit/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/kit/ui/card";
import { Avatar } from "@/kit/ui/controls";
import { cloudApi } from "@/online/cloud-api";
import { useState } from "react";
import { BranchesDialog, useBranches } from "./branches";
import { InviteDialog } from "./invite-dialog";
import { MemberKeys, loadMemberKeys } from "./member-keys";
import { useInvitations, useTeamChange, useTeamSettings, type TeamAccess } from "./team-data";
import {
  OWNER,
  branchText,
  expiresIn,
  givableRoles,
  grantsOf,
  isActiveOwner,
  resendPlan,
  roleLockReason,
  sortMembers,
  visibleInvitations,
  type Branch,
  type Invitation,
  type Member,
  type Role,
} from "./team-rules";

const label = (member: Member) => member.name || member.email;

function SecondOwnerNotice({ bookId }: { bookId: string }) {
  const settings = useTeamSettings(bookId, true).data;
  const change = useTeamChange(bookId);
  const secondOwner = (settings?.secondOwner ?? {}) as { required?: unknown; skipped?: unknown };
  const owners = typeof settings?.owners === "number" ? settings.owners : 2;
  if (!settings || owners >= 2 || secondOwner.skipped === true) return null;
  return (
    <Alert variant="info">
      <AlertTitle>Add a second Owner</AlertTitle>
      <AlertDescription>A second Owner can step in if you can't sign in. Set someone's role to Owner below.</AlertDescription>
      <div>
        <Button size="sm" variant="outline" onClick={() => void change(() => cloudApi.skipSecondOwner(bookId), { success: "Going on with one Owner" })}>
          Skip
        </Button>
      </div>
    </Alert>
  );
}

interface RowProps {
  bookId: string;
  member: Member;
  access: TeamAccess;
  roles: Role[];
  owners: number;
  branches: Branch[];
}

function MemberRow({ bookId, member, access, roles, owners, branches }: RowProps) {
  const change = useTeamChange(bookId);
  const [branching, setBranching] = useState(false);
  const confirm = useConfirm();
  const { me } = access;
  const self = me?.userId === member.userId;
  const lock = roleLockReason(member, me, owners);
  const name = label(member);

  const setRole = async (role: string) => {
    if (role === member.role) return;
    if (self && !grantsOf(role, roles).includes("team.manage")) {
      const sure = await confirm.ask({
        title: "Change your own role?",
        description: `As ${role} you can no longer manage the team. Only another manager can change it back.`,
        confirmLabel: "Change my role",
      });
      if (!sure) return;
    }
    const previous = member.role;
    await change(() => cloudApi.setRole(bookId, member.userId, role), {
      success: `${name} is now ${role}`,
      action: { label: "Undo", run: () => void change(() => cloudApi.setRole(bookId, member.userId, previous)) },
    });
  };

  const remove = async () => {
    // Only an Owner can adopt keys, so only an Owner is shown the member's.
    const keys = !self && access.isOwner ? await loadMemberKeys(bookId, member.userId) : [];
    const sure = await confirm.ask(
      self
        ? { title: "Leave this team?", description: "You lose access at once.", confirmLabel: "Leave team", destructive: true }
        : {
            title: `Remove ${name}?`,
            description: "They lose access at once.",
            confirmLabel: "Remove",
            destructive: true,
            children: keys.length > 0 ? <MemberKeys bookId={bookId} keys={keys} /> : undefined,
          },
    );
    if (sure) await change(() => cloudApi.removeMember(bookId, member.userId), { success: `${name} removed` });
  };

  const handOver = async () => {
    const sure = await confirm.ask({
      title: `Make ${name} the Owner?`,
      description: "They become the Owner and you become an Admin. Only an Owner can change it back.",
      confirmLabel: "Hand over",
    });
    if (sure) await change(() => cloudApi.transferOwner(bookId, member.userId), { success: `${name} is now the Owner` });
  };

  const canBranch = branches.length > 1 && member.role !== OWNER && member.status === "active" && access.canManage;
  const canHandOver = access.isOwner && !self && member.role !== OWNER && member.status === "active";
  const canRemove = member.status === "active" && (self || (access.canManage && (member.role !== OWNER || access.isOwner)));
  const roleItems = givableRoles(roles, me).map((role) => ({ value: role.name, label: role.name }));
  if (!roleItems.some((item) => item.value === member.role)) roleItems.unshift({ value: member.role, label: member.role });

  return (
    <li className="flex flex-wrap items-center gap-3 py-3" data-member={member.email}>
      <Avatar name={name} />
      <div className="flex min-w-0 flex-1 flex-col">
        <span className="flex items-center gap-2 text-sm font-medium">
          {name}
          {self && <Badge variant="secondary">You</Badge>}
          {member.status === "removed" && <Badge variant="outline">Removed</Badge>}
        </span>
        <span className="truncate text-xs text-muted-foreground">
          {member.email}
          {branches.length > 0 ? ` · ${branchText(member.branchIds, branches)}` : ""}
        </span>
      </div>
      {lock ? (
        <Badge variant="outline" help={lock}>
          {member.role}
        </Badge>
      ) : (
        <Select
          aria-label={`Role of ${name}`}
          items={roleItems}
          value={member.role}
          onValueChange={(role) => void setRole(role)}
          className="w-44"
        />
      )}
      {(canBranch || canHandOver || canRemove) && (
        <DropdownMenu>
          <DropdownMenuTrigger>
            <Button variant="ghost" size="sm" aria-label={`More for ${name}`}>
              …
            </Button>
          </DropdownMenuTrigger>
          <DropdownMenuContent aria-label={`More for ${name}`}>
            {canBranch && <DropdownMenuItem onSelect={() => setBranching(true)}>Branches</DropdownMenuItem>}
            {canHandOver && <DropdownMenuItem onSelect={() => void handOver()}>Hand over ownership</DropdownMenuItem>}
            {canRemove && <DropdownMenuItem onSelect={() => void remove()}>{self ? "Leave team" : "Remove from team"}</DropdownMenuItem>}
          </DropdownMenuContent>
        </DropdownMenu>
      )}
      {branching && (
        <BranchesDialog
          bookId={bookId}
          userId={member.userId}
          name={name}
          current={member.branchIds}
          branches={branches}
          onClose={() => setBranching(false)}
        />
      )}
      {confirm.element}
    </li>
  );
}

function InvitationRow({ bookId, invite, now }: { bookId: string; invite: Invitation; now: number }) {
  const change = useTeamChange(bookId);
  const left = invite.status === "pending" ? expiresIn(invite.expiresAt, now) : null;
  const sendAgain = async () => {
    const plan = resendPlan(invite, now);
    const made = await change(() => cloudApi.invite(bookId, plan.request), { success: `New invitation sent to ${invite.email}` });
    const { withdraw } = plan;
    if (made !== undefined && withdraw !== null) await change(() => cloudApi.revokeInvite(bookId, withdraw));
  };
  return (
    <li className="flex flex-wrap items-center gap-3 py-3" data-invite={invite.email}>
      <div className="flex min-w-0 flex-1 flex-col">
        <span className="text-sm font-medium">{invite.email}</span>
        <span className="text-xs text-muted-foreground">
          {invite.role} · {left ? `Expires in ${left}` : "Expired"}
        </span>
      </div>
      <Tip content="The link works for 7 days.">
        <Button size="sm" variant="outline" onClick={() => void sendAgain()}>
          Send again
        </Button>
      </Tip>
      {left && (
        <Button
          size="sm"
          variant="ghost"
          onClick={() => void change(() => cloudApi.revokeInvite(bookId, invite._id), { success: "Invitation withdrawn" })}
        >
          Withdraw
        </Button>
      )}
    </li>
  );
}

export function MembersTab({
  bookId,
  access,
  members,
  roles,
  inviteOpen,
  setInviteOpen,
}: {
  bookId: string;
  access: TeamAccess;
  members: Member[];
  roles: Role[];
  inviteOpen: boolean;
  setInviteOpen: (open: boolean) => void;
}) {
  const invitations = useInvitations(bookId, access.canManage);
  const branches = useBranches();
  // Time left is read against when the list was fetched.
  const now = invitations.dataUpdatedAt;
  const sorted = sortMembers(members);
  const owners = members.filter(isActiveOwner).length;
  const active = members.filter((member) => member.status === "active");
  const pending = visibleInvitations(invitations.data ?? [], members);
  const alone = active.length <= 1 && pending.length === 0;

  return (
    <div className="flex flex-col gap-4">
      {access.isOwner && <SecondOwnerNotice bookId={bookId} />}
      <Card>
        <CardHeader className="flex flex-row items-center justify-between">
          <CardTitle>{active.length} active</CardTitle>
          <Button onClick={() => setInviteOpen(true)}>Invite</Button>
        </CardHeader>
        <CardContent>
          {/* The user's own row stays (with "Leave team"), and so do removed members. */}
          <ul className="divide-y">
            {sorted.map((member) => (
              <MemberRow key={member._id} bookId={bookId} member={member} access={access} roles={roles} owners={owners} branches={branches} />
            ))}
          </ul>
          {alone && (
            <EmptyState size="sm" bordered title="Just you so far" action={<Button onClick={() => setInviteOpen(true)}>Invite</Button>} />
          )}
        </CardContent>
      </Card>
      {pending.length > 0 && (
        <Card>
          <CardHeader>
            <CardTitle>Pending invitations</CardTitle>
          </CardHeader>
          <CardContent>
            <ul className="divide-y">
              {pending.map((invite) => (
                <InvitationRow key={invite._id} bookId={bookId} invite={invite} now={now} />
              ))}
            </ul>
          </CardContent>
        </Card>
      )}
      <InviteDialog
        bookId={bookId}
        open={inviteOpen}
        onClose={() => setInviteOpen(false)}
        members={members}
        invitations={invitations.data ?? []}
        roles={givableRoles(roles, access.me)}
        branches={branches}
      />
    </div>
  );
}
