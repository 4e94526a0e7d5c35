// The employee's own record, card by card as HR's profile shows it, and the changes they
// asked HR to make: each with where it stands, a waiting one withdrawn from here.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Badge, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, ConfirmDialog, EmptyState, RetryAlert, Skeleton, useMethodsAllowed, useMethodsGranted } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { fieldLabel } from "../field-classes";
import { usePeopleFormat, type PeopleFormat } from "../people-format";
import { attempt } from "../people-write";
import { FieldCard, groupFields } from "../profile/field-cards";
import { fieldLines } from "../profile/field-text";
import { ChangeRequestDialog } from "./change-request-dialog";
import { myProfileChangesQuery, myProfileQuery } from "./me-reads";
import { changeWithdrawable } from "./me-rules";
import type { ProfileChangeRequest, ProfileChangeStatus } from "./me-types";
import { ME_WORDS as WORDS } from "./me-words";

const NO_NAMES = new Map<string, string>();
// The manager is a record id to the employee, who has no directory to name it by.
const NOT_SHOWN_TO_SELF = new Set(["managerId"]);
const STATUS_BADGES = { pending: "warning", applied: "success", rejected: "destructive", withdrawn: "secondary" } as const satisfies Record<ProfileChangeStatus, string>;

function MyProfileCards() {
  const format = usePeopleFormat();
  const profile = useQuery(myProfileQuery);
  if (profile.isPending) return <Skeleton className="h-64" />;
  if (profile.isError) return <RetryAlert title={WORDS.profileFailed} onRetry={() => void profile.refetch()} error={profile.error} />;
  const groups = groupFields(profile.data.fields)
    .map(([klass, rows]) => [klass, rows.filter(([name]) => !NOT_SHOWN_TO_SELF.has(name))] as const)
    .filter(([, rows]) => rows.length > 0);
  return (
    <div className="grid gap-4 lg:grid-cols-2">
      {groups.map(([klass, rows]) => (
        <FieldCard key={klass} klass={klass} rows={[...rows]} profile={profile.data} format={format} names={NO_NAMES} />
      ))}
    </div>
  );
}

/** What a request asks for, one line a detail, in the profile's own words. */
function changeLines(changes: Record<string, unknown>, format: PeopleFormat): string[] {
  return Object.entries(changes).map(([name, value]) => `${fieldLabel(name)}: ${fieldLines(name, value, format).join(", ")}`);
}

function ChangeRow({ change, readOnly }: { change: ProfileChangeRequest; readOnly: boolean }) {
  const format = usePeopleFormat();
  const canWithdraw = useMethodsAllowed("withdrawProfileChange") && !readOnly && changeWithdrawable(change);
  const [withdrawing, setWithdrawing] = useState(false);
  const lines = changeLines(change.input.changes, format);
  return (
    <li className="flex flex-col gap-2 py-3 sm:flex-row sm:items-center sm:justify-between" data-slot="my-change" aria-label={lines[0]}>
      <span className="flex min-w-0 flex-col gap-1">
        {lines.map((line) => (
          <span key={line} className="font-medium break-words">
            {line}
          </span>
        ))}
        <span className="flex flex-wrap items-center gap-2 text-sm text-muted-foreground">
          <span>{WORDS.askedOn(format.day(change.createdAt.slice(0, 10)))}</span>
          <Badge variant={STATUS_BADGES[change.status]}>{WORDS.changeStatuses[change.status]}</Badge>
        </span>
        {change.input.note && <span className="text-sm">{change.input.note}</span>}
      </span>
      {canWithdraw && (
        <Button size="sm" variant="ghost" className="self-start sm:self-auto" onClick={() => setWithdrawing(true)}>
          {WORDS.withdraw}
        </Button>
      )}
      <ConfirmDialog
        open={withdrawing}
        onOpenChange={setWithdrawing}
        title={WORDS.withdrawChangeTitle}
        description={WORDS.withdrawChangeHint}
        confirmLabel={WORDS.withdraw}
        cancelLabel={WORDS.keep}
        destructive
        onConfirm={async () => {
          await attempt(() => db.withdrawProfileChange({ id: change.id }));
          toast.success(WORDS.changeWithdrawn);
          void invalidateBooks();
        }}
      />
    </li>
  );
}

function MyChangesCard({ readOnly }: { readOnly: boolean }) {
  const changes = useQuery(myProfileChangesQuery);
  const canAsk = useMethodsAllowed("requestProfileChange") && !readOnly;
  const [asking, setAsking] = useState(false);
  let body;
  if (changes.isPending) body = <Skeleton className="h-16" />;
  else if (changes.isError) body = <RetryAlert title={WORDS.changesFailed} onRetry={() => void changes.refetch()} error={changes.error} />;
  else if (changes.data.length === 0) body = <EmptyState size="sm" title={WORDS.noChanges} />;
  else
    body = (
      <ul className="flex flex-col divide-y" aria-label={WORDS.changes}>
        {changes.data.map((change) => (
          <ChangeRow key={change.id} change={change} readOnly={readOnly} />
        ))}
      </ul>
    );
  return (
    <Card>
      <CardHeader>
        <CardTitle>{WORDS.changes}</CardTitle>
        <CardDescription>{WORDS.changesHint}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        {body}
        {canAsk && (
          <Button className="w-full sm:w-auto sm:self-start" onClick={() => setAsking(true)}>
            {WORDS.askChange}
          </Button>
        )}
        <p className="text-sm text-muted-foreground">{WORDS.fromHr}</p>
      </CardContent>
      {asking && <ChangeRequestDialog onClose={() => setAsking(false)} />}
    </Card>
  );
}

export function MyProfileTab({ readOnly }: { readOnly: boolean }) {
  const profile = useMethodsGranted("myProfile");
  const changes = useMethodsGranted("myProfileChanges");
  return (
    <div className="flex flex-col gap-4">
      {changes && <MyChangesCard readOnly={readOnly} />}
      {profile && <MyProfileCards />}
    </div>
  );
}
