// The employee's own side of the incident register on /me: the reports they filed with
// where each stands, and reporting a new one (a leaver only reads). Left out while the
// engine does not serve it.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Badge, DateRow, FieldRow, NoteRow, PlainFormDialog, SelectRow, SwitchRow, TextRow, useMethodsAllowed, useMethodsGranted } from "@/kit";
import { db } from "@/engine/client";
import { useCheckedSave } from "../checked-save";
import { useFrame } from "@/page/frame-context";
import { moduleOn } from "@/page/gate";
import { ListCard } from "../list-card";
import { usePeopleFormat, type PeopleFormat } from "../people-format";
import { KINDS } from "./incident-dialog";
import { STATUS_BADGE } from "./incident-sheet";
import { myIncidentsQuery } from "./safety-reads";
import { checkMyIncident, myIncidentDraft, myIncidentInput } from "./safety-rules";
import type { IncidentKind } from "./safety-types";
import { SAFETY_WORDS as W } from "./safety-words";

export function MyIncidentsCard({ readOnly }: { readOnly: boolean }) {
  const frame = useFrame();
  // With its feature off there is nothing of it to show an employee.
  const served = useMethodsGranted("myIncidents") && moduleOn(frame.gate, "safety");
  return served ? <MyIncidents readOnly={readOnly} /> : null;
}

function MyIncidents({ readOnly }: { readOnly: boolean }) {
  const format = usePeopleFormat();
  const mine = useQuery(myIncidentsQuery);
  const canReport = useMethodsAllowed("reportMyIncident") && !readOnly;
  const [reporting, setReporting] = useState(false);
  return (
    <ListCard
      title={W.mine}
      description={W.mineIntro}
      read={mine}
      loadFailed={W.myLoadFailed}
      empty={{ title: W.myNothing }}
      add={canReport ? { label: W.report, onClick: () => setReporting(true) } : undefined}
      rows={(rows) =>
        rows.map((incident) => {
          const title = W.incidentTitle(W.kinds[incident.kind], format.day(incident.occurredOn));
          return (
            <li key={incident.id} aria-label={title} className="flex flex-wrap items-center justify-between gap-2 py-2">
              <span className="flex min-w-0 flex-col">
                <span className="font-medium">{title}</span>
                <span className="line-clamp-2 text-muted-foreground">{[incident.location, incident.description].join(" · ")}</span>
              </span>
              <Badge variant={STATUS_BADGE[incident.status]}>{W.status[incident.status]}</Badge>
            </li>
          );
        })
      }
    >
      {reporting && <ReportDialog format={format} onClose={() => setReporting(false)} />}
    </ListCard>
  );
}

function ReportDialog({ format, onClose }: { format: PeopleFormat; onClose: () => void }) {
  const [draft, setDraft] = useState(() => myIncidentDraft(format.today));
  const { saving, refusal, errors, save } = useCheckedSave(draft, (value) => checkMyIncident(value, format.today), onClose);
  const set = (change: Partial<typeof draft>) => setDraft({ ...draft, ...change });
  const write = () =>
    save(async () => {
      await db.reportMyIncident(myIncidentInput(draft));
      return W.reported;
    });
  return (
    <PlainFormDialog title={W.report} submitLabel={W.report} savingLabel={W.saving} saving={saving} refusal={refusal} onSave={() => void write()} onClose={onClose}>
      <FieldRow>
        <DateRow label={W.occurredOn} value={draft.occurredOn} max={format.today} format={format.day} error={errors.occurredOn} onChange={(occurredOn) => set({ occurredOn })} />
        <TextRow label={W.occurredTime} value={draft.occurredTime} maxLength={5} placeholder="14:30" error={errors.occurredTime} onChange={(occurredTime) => set({ occurredTime })} />
      </FieldRow>
      <SelectRow label={W.kind} items={KINDS} value={draft.kind} onChange={(kind) => set({ kind: kind as IncidentKind })} />
      <TextRow label={W.location} value={draft.location} maxLength={200} error={errors.location} onChange={(location) => set({ location })} />
      <NoteRow label={W.description} value={draft.description} maxLength={4000} error={errors.description} onChange={(description) => set({ description })} />
      <SwitchRow label={W.injured} checked={draft.injured} onChange={(injured) => set({ injured })} />
      {draft.injured && <NoteRow label={W.myInjury} value={draft.injury} maxLength={4000} onChange={(injury) => set({ injury })} />}
      <TextRow label={W.witnesses} value={draft.witnesses} maxLength={4000} onChange={(witnesses) => set({ witnesses })} />
    </PlainFormDialog>
  );
}
