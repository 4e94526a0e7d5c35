// The safety and health committee: the staff count against the number that calls for a
// committee, when it must next meet, its members (current and past) and its meetings with
// the actions each raised still open.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Badge, Button, Card, CardAction, CardContent, CardDescription, CardHeader, CardTitle, EmptyState, RetryAlert, Skeleton, useMethodsAllowed } from "@/kit";
import { usePeopleFormat } from "../people-format";
import { WarningList } from "../warning-list";
import { MeetingDialog, MemberDialog } from "./committee-dialogs";
import { committeeQuery } from "./safety-reads";
import type { SafetyCommittee, SafetyMeeting, SafetyMember } from "./safety-types";
import { SAFETY_WORDS as W } from "./safety-words";

export function CommitteeTab() {
  const format = usePeopleFormat();
  const committee = useQuery(committeeQuery);
  const canMember = useMethodsAllowed("saveSafetyMember");
  const canMeeting = useMethodsAllowed("saveSafetyMeeting");
  const [member, setMember] = useState<SafetyMember | "new" | null>(null);
  const [meeting, setMeeting] = useState<SafetyMeeting | "new" | null>(null);
  if (committee.isPending) return <Skeleton className="h-32" />;
  if (committee.isError) return <RetryAlert title={W.loadFailed} onRetry={() => void committee.refetch()} error={committee.error} />;
  const view: SafetyCommittee = committee.data;
  const current = view.members.filter((one) => one.current);
  return (
    <div className="flex flex-col gap-4">
      <WarningList warnings={view.warnings} />
      <Card size="sm" role="region" aria-label={W.members}>
        <CardHeader>
          <CardTitle>{W.members}</CardTitle>
          <CardDescription>{[W.headcount(view.headcount, view.requiredFrom), view.nextMeetingDue && W.nextMeetingDue(format.day(view.nextMeetingDue))].filter(Boolean).join(" · ")}</CardDescription>
          {canMember && (
            <CardAction>
              <Button size="sm" variant="outline" onClick={() => setMember("new")}>
                {W.addMember}
              </Button>
            </CardAction>
          )}
        </CardHeader>
        <CardContent>
          {view.members.length === 0 ? (
            <EmptyState size="sm" title={W.noMembers} />
          ) : (
            <ul className="flex flex-col divide-y text-sm">
              {view.members.map((one) => (
                <li key={one.id} aria-label={one.name} className="flex flex-wrap items-center justify-between gap-2 py-2">
                  <span className="flex min-w-0 flex-col">
                    <span className="font-medium">{one.name}</span>
                    <span className="text-muted-foreground">{[W.roles[one.input.role], W.sides[one.input.represents], W.term(format.day(one.input.fromOn), one.input.untilOn && format.day(one.input.untilOn))].join(" · ")}</span>
                  </span>
                  <span className="flex items-center gap-1">
                    {!one.current && <Badge variant="secondary">{W.past}</Badge>}
                    {canMember && (
                      <Button size="xs" variant="ghost" aria-label={W.editMember(one.name)} onClick={() => setMember(one)}>
                        {W.edit}
                      </Button>
                    )}
                  </span>
                </li>
              ))}
            </ul>
          )}
        </CardContent>
      </Card>
      <Card size="sm" role="region" aria-label={W.meetings}>
        <CardHeader>
          <CardTitle>{W.meetings}</CardTitle>
          {canMeeting && current.length > 0 && (
            <CardAction>
              <Button size="sm" variant="outline" onClick={() => setMeeting("new")}>
                {W.recordMeeting}
              </Button>
            </CardAction>
          )}
        </CardHeader>
        <CardContent>
          {view.meetings.length === 0 ? (
            <EmptyState size="sm" title={W.noMeetings} />
          ) : (
            <ul className="flex flex-col divide-y text-sm">
              {view.meetings.map((one) => (
                <li key={one.id} aria-label={format.day(one.input.heldOn)} className="flex flex-wrap items-center justify-between gap-2 py-2">
                  <span className="flex min-w-0 flex-col">
                    <span className="font-medium">{format.day(one.input.heldOn)}</span>
                    <span className="line-clamp-2 text-muted-foreground">{[W.attended(one.input.attendeeIds.length), one.input.agenda].filter(Boolean).join(" · ")}</span>
                  </span>
                  <span className="flex items-center gap-1">
                    {one.openActions > 0 && <Badge variant="info">{W.openCount(one.openActions)}</Badge>}
                    {canMeeting && (
                      <Button size="xs" variant="ghost" aria-label={`${W.edit} ${format.day(one.input.heldOn)}`} onClick={() => setMeeting(one)}>
                        {W.edit}
                      </Button>
                    )}
                  </span>
                </li>
              ))}
            </ul>
          )}
        </CardContent>
      </Card>
      {member && <MemberDialog member={member === "new" ? undefined : member} format={format} onClose={() => setMember(null)} />}
      {meeting && <MeetingDialog meeting={meeting === "new" ? undefined : meeting} members={view.members} format={format} onClose={() => setMeeting(null)} />}
    </div>
  );
}
