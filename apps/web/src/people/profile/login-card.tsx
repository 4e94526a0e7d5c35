// The person's login: linked to one team member's login, which then uses self-service for
// this person's own records, or not linked, with an invitation sent to an address. Books
// on this device have no team: an invitation there is only the address recorded, and the
// card says so, and what would send it.
import { useState } from "react";
import { AppFormDialog, Button, Card, CardContent, CardHeader, CardTitle, NoteDialog, useAppForm, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { showFormError, showRefusal } from "@/parties/refusals";
import type { EmployeeProfile } from "../people-types";
import { WORDS } from "../people-words";
import { attempt } from "../people-write";
import { TeamInviteFailed, invitationsSent, invitePerson, teamFailureMessage, withdrawInvitation } from "./invite-person";

type Open = "link" | "invite" | "unlink" | "withdraw" | null;

function LinkDialog({ employeeId, onClose }: { employeeId: string; onClose: () => void }) {
  const form = useAppForm({
    defaultValues: { userId: "", note: "" },
    onSubmit: async ({ value, formApi }) => {
      try {
        await db.linkEmployeeUser({ employeeId, userId: value.userId.trim(), note: value.note.trim() });
      } catch (error) {
        showRefusal(formApi, error, () => null);
        return;
      }
      toast.success(WORDS.linked);
      void invalidateBooks();
      onClose();
    },
  });
  return (
    <form.AppForm>
      <AppFormDialog title={WORDS.linkTitle} submitLabel={WORDS.link} pendingLabel={WORDS.saving} onClose={onClose}>
        <form.AppField name="userId">{(field) => <field.TextField label={WORDS.userId} autoFocus autoComplete="off" maxLength={128} />}</form.AppField>
        <form.AppField name="note">{(field) => <field.TextareaField label={WORDS.note} optional maxLength={1000} />}</form.AppField>
      </AppFormDialog>
    </form.AppForm>
  );
}

function InviteDialog({ employeeId, sent, onClose }: { employeeId: string; sent: boolean; onClose: () => void }) {
  const form = useAppForm({
    defaultValues: { email: "" },
    validators: { onSubmit: ({ value }) => (value.email.trim() ? undefined : { fields: { email: WORDS.emailRequired } }) },
    onSubmit: async ({ value, formApi }) => {
      let sent;
      try {
        sent = await invitePerson(employeeId, value.email.trim());
      } catch (error) {
        if (error instanceof TeamInviteFailed) {
          const message = teamFailureMessage(error);
          if (message) showFormError(formApi, message);
          // The books forgot the address again: the card reads them anew.
          void invalidateBooks();
        } else {
          showRefusal(formApi, error, () => null);
        }
        return;
      }
      toast.success(sent.title, { description: sent.description });
      void invalidateBooks();
      onClose();
    },
  });
  return (
    <form.AppForm>
      <AppFormDialog title={WORDS.inviteTitle} submitLabel={sent ? WORDS.sendInvite : WORDS.recordInvite} pendingLabel={WORDS.saving} onClose={onClose}>
        {!sent && <p className="text-sm text-muted-foreground">{WORDS.inviteRecordedHint}</p>}
        <form.AppField name="email">{(field) => <field.TextField label={WORDS.email} type="email" inputMode="email" autoFocus maxLength={256} />}</form.AppField>
      </AppFormDialog>
    </form.AppForm>
  );
}

export function LoginCard({ profile }: { profile: EmployeeProfile }) {
  const [open, setOpen] = useState<Open>(null);
  const canLink = useMethodsAllowed("linkEmployeeUser");
  const canUnlink = useMethodsAllowed("unlinkEmployeeUser");
  const canInvite = useMethodsAllowed("inviteEmployee");
  const canWithdraw = useMethodsAllowed("withdrawEmployeeInvite");
  const id = profile.directory.id;
  const userId = profile.userId;
  const sent = invitationsSent();
  return (
    <Card size="sm" role="region" aria-label={WORDS.login}>
      <CardHeader>
        <CardTitle>{WORDS.login}</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-3 text-sm">
        <p className={userId ? undefined : "text-muted-foreground"}>{userId ? WORDS.linkedTo(userId) : WORDS.noLogin}</p>
        {!userId && profile.invitedEmail && <p>{sent ? WORDS.invitedTo(profile.invitedEmail) : WORDS.recordedFor(profile.invitedEmail)}</p>}
        {!userId && !sent && <p className="text-muted-foreground">{WORDS.inviteOnDevice}</p>}
        <div className="flex flex-wrap gap-2">
          {userId && canUnlink && (
            <Button size="sm" variant="outline" onClick={() => setOpen("unlink")}>
              {WORDS.unlink}
            </Button>
          )}
          {!userId && canInvite && profile.directory.active && (
            <Button size="sm" variant="outline" onClick={() => setOpen("invite")}>
              {WORDS.invite}
            </Button>
          )}
          {!userId && profile.invitedEmail && canWithdraw && (
            <Button size="sm" variant="outline" onClick={() => setOpen("withdraw")}>
              {WORDS.withdrawInvite}
            </Button>
          )}
          {!userId && canLink && (
            <Button size="sm" variant="outline" onClick={() => setOpen("link")}>
              {WORDS.linkLogin}
            </Button>
          )}
        </div>
      </CardContent>
      {open === "link" && <LinkDialog employeeId={id} onClose={() => setOpen(null)} />}
      {open === "invite" && <InviteDialog employeeId={id} sent={sent} onClose={() => setOpen(null)} />}
      <NoteDialog
        open={open === "withdraw"}
        onOpenChange={(next) => !next && setOpen(null)}
        method="withdrawEmployeeInvite"
        title={WORDS.withdrawInviteTitle}
        description={sent ? WORDS.withdrawInviteHint : WORDS.withdrawRecordedHint}
        noteOptional
        destructive
        confirmLabel={WORDS.withdrawInvite}
        onConfirm={async (note) => {
          try {
            await withdrawInvitation(id, note);
          } catch (error) {
            const message = error instanceof TeamInviteFailed ? teamFailureMessage(error) : formMessage(error);
            if (message) toast.error(message);
            void invalidateBooks();
            throw error;
          }
          toast.success(WORDS.inviteWithdrawn);
          void invalidateBooks();
        }}
      />
      <NoteDialog
        open={open === "unlink"}
        onOpenChange={(next) => !next && setOpen(null)}
        method="unlinkEmployeeUser"
        title={WORDS.unlinkTitle}
        description={WORDS.unlinkHint}
        noteOptional
        destructive
        confirmLabel={WORDS.unlink}
        onConfirm={async (note) => {
          await attempt(() => db.unlinkEmployeeUser({ id, note }));
          toast.success(WORDS.unlinked);
          void invalidateBooks();
        }}
      />
    </Card>
  );
}
