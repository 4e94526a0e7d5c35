// The sessions, latest start first: each with its course, days, place and who attended;
// planning a session, and opening one to mark attendance, complete or cancel it.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Badge, Button, useMethodsAllowed } from "@/kit";
import { ListCard } from "../list-card";
import { usePeopleFormat } from "../people-format";
import { sessionDays, SessionDialog, STATUS_BADGE } from "./session-dialog";
import { SessionSheet } from "./session-sheet";
import { sessionsQuery } from "./training-reads";
import { attendanceCounts } from "./training-rules";
import { TRAINING_WORDS as W } from "./training-words";

export function SessionsTab() {
  const format = usePeopleFormat();
  const sessions = useQuery(sessionsQuery);
  const canPlan = useMethodsAllowed("saveTrainingSession");
  const [planning, setPlanning] = useState(false);
  const [openId, setOpenId] = useState<string | null>(null);
  return (
    <ListCard
      title={W.sessions}
      read={sessions}
      loadFailed={W.loadFailed}
      empty={{ title: W.noSessions, description: W.noSessionsHint }}
      add={canPlan ? { label: W.planSession, onClick: () => setPlanning(true) } : undefined}
      rows={(rows) =>
        rows.map((session) => {
          const counts = attendanceCounts(session.attendees);
          const title = W.sessionTitle(session.courseTitle, format.day(session.startsOn));
          return (
            <li key={session.id} aria-label={title} className="flex flex-wrap items-center justify-between gap-2 py-2 text-sm">
              <span className="flex min-w-0 flex-col">
                <span className="font-medium">{session.courseTitle}</span>
                <span className="text-muted-foreground">{[sessionDays(session, format), session.place, session.trainer].filter(Boolean).join(" · ")}</span>
              </span>
              <span className="flex flex-wrap items-center gap-2 text-muted-foreground">
                <span>{W.summary(counts.attended, counts.absent, counts.invited)}</span>
                <span className="tabular-nums">{format.money(session.cost)}</span>
                <Badge variant={STATUS_BADGE[session.status]}>{W.sessionStatus[session.status]}</Badge>
                <Button size="xs" variant="outline" aria-label={`${W.open} ${title}`} onClick={() => setOpenId(session.id)}>
                  {W.open}
                </Button>
              </span>
            </li>
          );
        })
      }
    >
      {planning && <SessionDialog format={format} onClose={() => setPlanning(false)} />}
      {openId && <SessionSheet id={openId} format={format} onClose={() => setOpenId(null)} />}
    </ListCard>
  );
}

