// The overtime claims, newest day first, by where they stand: waiting ones are decided in
// the approvals inbox; HR claims for someone and cancels a claim not yet paid (an approved
// one only with a note).
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { useState } from "react";
import { Badge, Button, buttonClass, Card, CardContent, EmptyState, NoteDialog, RetryAlert, Skeleton, useLinkShown, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { usePeopleFormat } from "../people-format";
import { directoryQuery } from "../people-reads";
import { attempt } from "../people-write";
import { StatusFilter } from "../status-filter";
import { WarningList } from "../warning-list";
import { overtimeClaimsQuery } from "./attendance-reads";
import { hoursText } from "./attendance-rules";
import type { OvertimeClaim, OvertimeStatus } from "./attendance-types";
import { ATTENDANCE_WORDS as WORDS } from "./attendance-words";
import { OvertimeDialog } from "./overtime-dialog";

export type ClaimFilter = "open" | "approved" | "all";
const FILTERS: readonly ClaimFilter[] = ["open", "approved", "all"];
const FILTER_STATUS: Record<ClaimFilter, OvertimeStatus | null> = { open: "submitted", approved: "approved", all: null };

const BADGES: Record<OvertimeStatus, "default" | "secondary" | "outline" | "success" | "destructive" | "info"> = {
  draft: "outline",
  submitted: "default",
  approved: "success",
  rejected: "destructive",
  cancelled: "secondary",
  paid: "info",
};

export function OvertimeStatusBadge({ status }: { status: OvertimeStatus }) {
  return <Badge variant={BADGES[status]}>{WORDS.overtimeStatuses[status]}</Badge>;
}

/** The day, hours, kind of day and rate of a claim, with its status. */
export function ClaimSummary({ claim }: { claim: OvertimeClaim }) {
  const format = usePeopleFormat();
  return (
    <span className="flex flex-wrap items-center gap-2 text-sm text-muted-foreground">
      <span>{format.day(claim.input.date)}</span>
      <span>{WORDS.claimLine(hoursText(claim.input.hoursMilli), WORDS.classes[claim.input.class], WORDS.rateText(claim.input.rateBps ?? 0))}</span>
      <OvertimeStatusBadge status={claim.status} />
    </span>
  );
}

function ClaimRow({ claim, name }: { claim: OvertimeClaim; name: string }) {
  const linkShown = useLinkShown();
  const canCancel = useMethodsAllowed("cancelOvertime");
  const [asking, setAsking] = useState(false);
  const open = claim.status === "draft" || claim.status === "submitted" || claim.status === "approved";
  return (
    <li className="flex flex-col gap-2 py-3" data-slot="overtime-claim" aria-label={`${name}, ${claim.input.date}`}>
      <div className="flex flex-col gap-2 sm:flex-row sm:items-center sm:justify-between">
        <span className="flex min-w-0 flex-col gap-1">
          <span className="font-medium">{name}</span>
          <ClaimSummary claim={claim} />
          {claim.input.note && <span className="text-sm">{claim.input.note}</span>}
        </span>
        <span className="flex flex-wrap gap-2">
          {claim.status === "submitted" && linkShown("/approvals") && (
            <Link to="/approvals" className={buttonClass("outline", "sm")}>
              {WORDS.decide}
            </Link>
          )}
          {open && canCancel && (
            <Button size="sm" variant="ghost" onClick={() => setAsking(true)}>
              {WORDS.cancelClaim}
            </Button>
          )}
        </span>
      </div>
      <WarningList warnings={claim.warnings} />
      <NoteDialog
        open={asking}
        onOpenChange={setAsking}
        method="cancelOvertime"
        title={WORDS.cancelClaimTitle(name)}
        description={claim.status === "approved" ? WORDS.cancelApprovedHint : undefined}
        label={WORDS.cancelNote}
        needNote={WORDS.cancelNeedNote}
        noteOptional={claim.status !== "approved"}
        confirmLabel={WORDS.cancelClaim}
        cancelLabel={WORDS.keep}
        destructive
        onConfirm={async (note) => {
          await attempt(() => db.cancelOvertime({ id: claim.id, note }));
          toast.success(WORDS.claimCancelled);
          void invalidateBooks();
        }}
      />
    </li>
  );
}

export function OvertimeTab() {
  const [filter, setFilter] = useState<ClaimFilter>("open");
  const claims = useQuery(overtimeClaimsQuery(FILTER_STATUS[filter]));
  const people = useQuery(directoryQuery("all", ""));
  const canClaim = useMethodsAllowed("submitOvertime");
  const [claiming, setClaiming] = useState(false);
  const nameOf = (id: string) => people.data?.find((person) => person.id === id)?.name ?? WORDS.unknownPerson;
  const employees = (people.data ?? []).filter((person) => person.active).map((person) => ({ value: person.id, label: person.name }));

  let body;
  if (claims.isPending) body = <Skeleton className="h-40" />;
  else if (claims.isError) body = <RetryAlert title={WORDS.overtimeFailed} onRetry={() => void claims.refetch()} error={claims.error} />;
  else if (claims.data.length === 0) body = <EmptyState size="sm" title={WORDS.noClaims} description={WORDS.noClaimsHint} />;
  else
    body = (
      <ul className="flex flex-col divide-y" aria-label={WORDS.tabs.overtime}>
        {claims.data.map((claim) => (
          <ClaimRow key={claim.id} claim={claim} name={nameOf(claim.input.employeeId)} />
        ))}
      </ul>
    );

  return (
    <Card>
      <CardContent className="flex flex-col gap-4">
        <StatusFilter
          label={WORDS.statusFilter}
          filters={FILTERS}
          labels={WORDS.filters}
          value={filter}
          onChange={setFilter}
          action={
            canClaim && (
              <Button disabled={!people.data} onClick={() => setClaiming(true)}>
                {WORDS.claimOvertime}
              </Button>
            )
          }
        />
        {body}
      </CardContent>
      {claiming && (
        <OvertimeDialog
          employees={employees}
          onClose={() => setClaiming(false)}
          onSend={async (claim) => {
            const sent = (await db.submitOvertime(claim)) as OvertimeClaim;
            toast.success(WORDS.claimSent);
            for (const warning of sent.warnings) toast.warning(warning.text);
            void invalidateBooks();
            return sent;
          }}
        />
      )}
    </Card>
  );
}
