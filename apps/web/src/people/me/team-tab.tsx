// A manager's team: what waits for their approval (leave, overtime, swaps and changes of
// the people they are named to decide for), who reports to them with the leave each has
// left (expired days said, as Available holds them until HR decides; never health leave,
// whose falling balance would say it was taken) and who is out today, and the team's
// leave by month.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Badge, Button, Card, CardContent, CardHeader, CardTitle, EmptyState, NoteDialog, RetryAlert, Skeleton, useMethodsGranted } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { CalendarTab } from "../leave/calendar-tab";
import { typeNamed } from "../leave/balances-tab";
import { myLeaveQuery } from "../leave/leave-reads";
import type { LeaveType } from "../leave/leave-types";
import { usePeopleFormat } from "../people-format";
import { attempt } from "../people-write";
import { myApprovalsQuery, myTeamCalendarQuery, myTeamQuery } from "./me-reads";
import { approvalTitle, teamBalances, teamBalanceText } from "./me-rules";
import type { MyApproval, MyTeamMember } from "./me-types";
import { ME_WORDS as WORDS } from "./me-words";

type Deciding = { state: MyApproval; approve: boolean };

function ApprovalRow({ state, onDecide, readOnly }: { state: MyApproval; onDecide: (deciding: Deciding) => void; readOnly: boolean }) {
  const format = usePeopleFormat();
  const title = approvalTitle(state, WORDS.waitingForYou);
  return (
    <li className="flex flex-col gap-2 py-3 sm:flex-row sm:items-center sm:justify-between" data-slot="my-approval" aria-label={title}>
      <span className="flex min-w-0 flex-col gap-1">
        <span className="font-medium break-words">{title}</span>
        {state.routingNote && <span className="text-sm text-muted-foreground">{state.routingNote}</span>}
        {state.amount > 0 && <span className="text-sm tabular-nums">{format.money(state.amount)}</span>}
      </span>
      {!readOnly && (
        <span className="flex gap-2 self-start sm:self-auto">
          <Button size="sm" onClick={() => onDecide({ state, approve: true })}>
            {WORDS.approve}
          </Button>
          <Button size="sm" variant="outline" onClick={() => onDecide({ state, approve: false })}>
            {WORDS.decline}
          </Button>
        </span>
      )}
    </li>
  );
}

function MyApprovalsCard({ readOnly }: { readOnly: boolean }) {
  const approvals = useQuery(myApprovalsQuery);
  const [deciding, setDeciding] = useState<Deciding | null>(null);
  let body;
  if (approvals.isPending) body = <Skeleton className="h-16" />;
  else if (approvals.isError) body = <RetryAlert title={WORDS.approvalsFailed} onRetry={() => void approvals.refetch()} error={approvals.error} />;
  else if (approvals.data.length === 0) body = <EmptyState size="sm" title={WORDS.noApprovals} />;
  else
    body = (
      <ul className="flex flex-col divide-y" aria-label={WORDS.waitingForYou}>
        {approvals.data.map((state) => (
          <ApprovalRow key={`${state.docKind}-${state.docId}`} state={state} onDecide={setDeciding} readOnly={readOnly} />
        ))}
      </ul>
    );
  const approve = deciding?.approve ?? true;
  return (
    <Card>
      <CardHeader>
        <CardTitle>{WORDS.waitingForYou}</CardTitle>
      </CardHeader>
      <CardContent>{body}</CardContent>
      <NoteDialog
        open={deciding !== null}
        onOpenChange={(open) => !open && setDeciding(null)}
        method="decideMyApproval"
        title={approve ? WORDS.approveTitle : WORDS.declineTitle}
        description={deciding ? approvalTitle(deciding.state, WORDS.waitingForYou) : undefined}
        label={approve ? WORDS.approveNote : WORDS.why}
        noteOptional={approve}
        confirmLabel={approve ? WORDS.approve : WORDS.decline}
        destructive={!approve}
        onConfirm={async (note) => {
          if (!deciding) return;
          const { docKind, docId } = deciding.state;
          await attempt(() => db.decideMyApproval(docKind, docId, approve, note || null));
          toast.success(approve ? WORDS.approved : WORDS.declined);
          void invalidateBooks();
        }}
      />
    </Card>
  );
}

function TeamMemberRow({ member, types }: { member: MyTeamMember; types: readonly LeaveType[] }) {
  const { employee, outToday } = member;
  const today = usePeopleFormat().today;
  const balances = teamBalances(member.balances, types);
  return (
    <li className="flex flex-col gap-2 py-3" data-slot="team-member" aria-label={employee.name}>
      <span className="flex flex-wrap items-center justify-between gap-2">
        <span className="flex min-w-0 flex-col">
          <span className="font-medium">{employee.name}</span>
          {employee.jobTitle && <span className="text-sm text-muted-foreground">{employee.jobTitle}</span>}
        </span>
        <Badge variant={outToday ? "warning" : "outline"}>{outToday ? WORDS.outToday : WORDS.inToday}</Badge>
      </span>
      {balances.length > 0 && (
        <span className="flex flex-wrap gap-x-4 gap-y-1 text-sm text-muted-foreground">
          {balances.map((balance) => (
            <span key={balance.typeId}>{teamBalanceText(balance, typeNamed(types, balance.typeId), today)}</span>
          ))}
        </span>
      )}
    </li>
  );
}

function MyTeamCard({ team }: { team: MyTeamMember[] }) {
  const leave = useQuery({ ...myLeaveQuery, enabled: useMethodsGranted("myLeave") });
  return (
    <Card>
      <CardHeader>
        <CardTitle>{WORDS.myTeam}</CardTitle>
      </CardHeader>
      <CardContent>
        <ul className="flex flex-col divide-y" aria-label={WORDS.myTeam}>
          {team.map((member) => (
            <TeamMemberRow key={member.employee.id} member={member} types={leave.data?.types ?? []} />
          ))}
        </ul>
      </CardContent>
    </Card>
  );
}

/** The people who report to the employee; one who manages nobody has none to show. */
export function MyTeamSection() {
  const team = useQuery(myTeamQuery);
  if (team.isPending) return <Skeleton className="h-32" />;
  if (team.isError) return <RetryAlert title={WORDS.teamFailed} onRetry={() => void team.refetch()} error={team.error} />;
  if (team.data.length === 0) return null;
  return <MyTeamCard team={team.data} />;
}

function TeamCalendarSection() {
  return (
    <section className="flex flex-col gap-2" aria-labelledby="me-team-calendar">
      <div className="flex flex-col gap-1 px-1">
        <h2 id="me-team-calendar" className="font-semibold">
          {WORDS.teamCalendar}
        </h2>
        <p className="text-sm text-muted-foreground">{WORDS.teamCalendarHint}</p>
      </div>
      <CalendarTab read={myTeamCalendarQuery} />
    </section>
  );
}

/** What waits for the employee's decision, their reports, and, with a manager, their teammates' leave. */
export function MyTeamTab({ readOnly, hasManager }: { readOnly: boolean; hasManager: boolean }) {
  const approvals = useMethodsGranted("myApprovals");
  const team = useMethodsGranted("myTeam");
  const calendar = useMethodsGranted("myTeamCalendar") && hasManager;
  // One who decides for nobody and manages nobody has no approvals card to keep empty.
  const waiting = useQuery({ ...myApprovalsQuery, enabled: approvals });
  const reports = useQuery({ ...myTeamQuery, enabled: team });
  const deciding = (waiting.data?.length ?? 0) > 0 || (reports.data?.length ?? 0) > 0 || waiting.isError;
  return (
    <div className="flex flex-col gap-4">
      {approvals && deciding && <MyApprovalsCard readOnly={readOnly} />}
      {team && <MyTeamSection />}
      {calendar && <TeamCalendarSection />}
    </div>
  );
}
