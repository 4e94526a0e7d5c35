// The incident register, newest first: what happened, where and how serious, its state and
// any notice still to send; recording an incident and opening one to investigate and close it.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Badge, Button, useMethodsAllowed } from "@/kit";
import { ListCard } from "../list-card";
import { usePeopleFormat } from "../people-format";
import { IncidentDialog } from "./incident-dialog";
import { IncidentSheet, STATUS_BADGE } from "./incident-sheet";
import { incidentsQuery } from "./safety-reads";
import { SAFETY_WORDS as W } from "./safety-words";

export function IncidentsTab() {
  const format = usePeopleFormat();
  const incidents = useQuery(incidentsQuery);
  const canSave = useMethodsAllowed("saveSafetyIncident");
  const [recording, setRecording] = useState(false);
  const [openId, setOpenId] = useState<string | null>(null);
  return (
    <ListCard
      title={W.incidents}
      read={incidents}
      loadFailed={W.loadFailed}
      empty={{ title: W.noIncidents, description: W.noIncidentsHint }}
      add={canSave ? { label: W.recordIncident, onClick: () => setRecording(true) } : undefined}
      rows={(rows) =>
        rows.map((incident) => {
          const title = W.incidentTitle(W.kinds[incident.input.kind], format.day(incident.input.occurredOn));
          return (
            <li key={incident.id} aria-label={title} className="flex flex-wrap items-center justify-between gap-2 py-2 text-sm">
              <span className="flex min-w-0 flex-col">
                <span className="font-medium">{title}</span>
                <span className="text-muted-foreground">{[incident.input.location, W.severities[incident.input.severity], incident.person].filter(Boolean).join(" · ")}</span>
              </span>
              <span className="flex flex-wrap items-center gap-2">
                {incident.warnings.length > 0 && <Badge variant="warning">{W.noticesDue}</Badge>}
                <Badge variant={STATUS_BADGE[incident.status]}>{W.status[incident.status]}</Badge>
                <Button size="xs" variant="outline" aria-label={`${W.open} ${title}`} onClick={() => setOpenId(incident.id)}>
                  {W.open}
                </Button>
              </span>
            </li>
          );
        })
      }
    >
      {recording && <IncidentDialog format={format} onClose={() => setRecording(false)} />}
      {openId && <IncidentSheet id={openId} format={format} onClose={() => setOpenId(null)} />}
    </ListCard>
  );
}
