// One incident opened: what happened and to whom, the notice warning, the investigation,
// its corrective actions, and the steps left (correcting and investigating until closed,
// closing once findings are written and no action is open).
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Badge, Button, ConfirmDialog, DateRow, FieldRow, NoteRow, PlainFormDialog, ResponsiveDialog, RetryAlert, Skeleton, TextRow, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { useDialogSave } from "@/kit/form/dialog-save";
import type { PeopleFormat } from "../people-format";
import { toldWrite } from "../told-write";
import { WarningList } from "../warning-list";
import { ActionList } from "./action-list";
import { IncidentDialog } from "./incident-dialog";
import { incidentQuery } from "./safety-reads";
import { closeBlocker } from "./safety-rules";
import type { SafetyIncident } from "./safety-types";
import { SAFETY_WORDS as W } from "./safety-words";

export const STATUS_BADGE = { reported: "warning", investigating: "info", closed: "secondary" } as const;

export function IncidentSheet({ id, format, onClose }: { id: string; format: PeopleFormat; onClose: () => void }) {
  const incident = useQuery(incidentQuery(id));
  const title = incident.data ? W.incidentTitle(W.kinds[incident.data.input.kind], format.day(incident.data.input.occurredOn)) : W.incidents;
  let body;
  if (incident.isPending) body = <Skeleton className="h-32" />;
  else if (incident.isError) body = <RetryAlert title={W.loadFailed} onRetry={() => void incident.refetch()} error={incident.error} />;
  else body = <IncidentBody incident={incident.data} format={format} />;
  return (
    <ResponsiveDialog open onOpenChange={(open) => !open && onClose()} title={title} desktopClassName="sm:max-w-2xl">
      {body}
    </ResponsiveDialog>
  );
}

function Detail({ label, text }: { label: string; text: string | null | undefined }) {
  if (!text) return null;
  return (
    <div className="flex flex-col">
      <dt className="text-muted-foreground">{label}</dt>
      <dd className="whitespace-pre-wrap">{text}</dd>
    </div>
  );
}

function IncidentBody({ incident, format }: { incident: SafetyIncident; format: PeopleFormat }) {
  const open = incident.status !== "closed";
  const canEdit = useMethodsAllowed("saveSafetyIncident") && open;
  const canInvestigate = useMethodsAllowed("investigateSafetyIncident") && open;
  const canClose = useMethodsAllowed("closeSafetyIncident") && open;
  const [dialog, setDialog] = useState<"edit" | "investigate" | "close" | null>(null);
  const blocker = closeBlocker(incident);
  const input = incident.input;
  const close = () => toldWrite(() => db.closeSafetyIncident({ id: incident.id, note: "" }), W.closed);
  return (
    <div className="flex flex-col gap-4 text-sm">
      <div className="flex flex-wrap items-center gap-2 text-muted-foreground">
        <Badge variant={STATUS_BADGE[incident.status]}>{W.status[incident.status]}</Badge>
        <span>{[input.occurredTime, input.location, W.severities[input.severity]].filter(Boolean).join(" · ")}</span>
      </div>
      <WarningList warnings={incident.warnings} />
      <dl className="grid gap-3 sm:grid-cols-2">
        <div className="sm:col-span-2">
          <Detail label={W.description} text={input.description} />
        </div>
        <Detail label={W.person} text={incident.person} />
        <Detail label={W.witnesses} text={input.witnesses} />
        {incident.healthHidden ? <p className="text-muted-foreground sm:col-span-2">{W.healthHidden}</p> : <Detail label={W.injury} text={input.injury} />}
        {!incident.healthHidden && <Detail label={W.treatment} text={input.treatment} />}
        <Detail label={W.daysLost} text={input.daysLost > 0 ? String(input.daysLost) : null} />
        <Detail label={W.authorityNotifiedOn} text={input.authorityNotifiedOn && format.day(input.authorityNotifiedOn)} />
        <Detail label={W.insurerNotifiedOn} text={input.insurerNotifiedOn && format.day(input.insurerNotifiedOn)} />
      </dl>
      <p className="text-muted-foreground">
        {[W.reportedBy(incident.reportedBy, format.day(incident.reportedOn)), incident.closedOn && W.closedOn(format.day(incident.closedOn))].filter(Boolean).join(" · ")}
      </p>
      <section aria-label={W.investigation} className="flex flex-col gap-2 border-t pt-3">
        <h3 className="font-medium">{W.investigation}</h3>
        {incident.findings || incident.rootCause ? (
          <dl className="grid gap-3 sm:grid-cols-2">
            <Detail label={W.rootCause} text={incident.rootCause} />
            <Detail label={W.findings} text={incident.findings} />
            <Detail label={W.investigator} text={incident.investigator} />
          </dl>
        ) : (
          <p className="text-muted-foreground">{W.notInvestigated}</p>
        )}
      </section>
      <section aria-label={W.actions} className="flex flex-col gap-2 border-t pt-3">
        <h3 className="font-medium">{W.actions}</h3>
        <ActionList actions={incident.actions} source={open ? { kind: "incident", id: incident.id } : undefined} />
      </section>
      {(canEdit || canInvestigate || canClose) && (
        <div className="flex flex-wrap items-center gap-2 border-t pt-3">
          {canInvestigate && (
            <Button size="sm" onClick={() => setDialog("investigate")}>
              {W.investigate}
            </Button>
          )}
          {canEdit && (
            <Button size="sm" variant="outline" onClick={() => setDialog("edit")}>
              {W.editIncident}
            </Button>
          )}
          {canClose && (
            <Button size="sm" variant="outline" disabled={blocker !== null} onClick={() => setDialog("close")}>
              {W.close}
            </Button>
          )}
          {canClose && blocker && <span className="text-muted-foreground">{blocker}</span>}
        </div>
      )}
      {dialog === "edit" && <IncidentDialog incident={incident} format={format} onClose={() => setDialog(null)} />}
      {dialog === "investigate" && <InvestigateDialog incident={incident} format={format} onClose={() => setDialog(null)} />}
      <ConfirmDialog open={dialog === "close"} onOpenChange={(next) => !next && setDialog(null)} title={W.closeTitle} description={W.closeText} confirmLabel={W.close} onConfirm={close} />
    </div>
  );
}

function InvestigateDialog({ incident, format, onClose }: { incident: SafetyIncident; format: PeopleFormat; onClose: () => void }) {
  const [draft, setDraft] = useState({
    rootCause: incident.rootCause,
    findings: incident.findings,
    investigator: incident.investigator,
    daysLost: String(incident.input.daysLost),
    authorityNotifiedOn: incident.input.authorityNotifiedOn ?? "",
    insurerNotifiedOn: incident.input.insurerNotifiedOn ?? "",
  });
  const { saving, refusal, save: run } = useDialogSave(onClose);
  const set = (change: Partial<typeof draft>) => setDraft({ ...draft, ...change });
  const save = () =>
    run(async () => {
      await db.investigateSafetyIncident({
        id: incident.id,
        rootCause: draft.rootCause.trim(),
        findings: draft.findings.trim(),
        investigator: draft.investigator.trim(),
        daysLost: /^\d+$/.test(draft.daysLost.trim()) ? Number(draft.daysLost.trim()) : null,
        authorityNotifiedOn: draft.authorityNotifiedOn || null,
        insurerNotifiedOn: draft.insurerNotifiedOn || null,
      });
      return W.investigated;
    });
  return (
    <PlainFormDialog title={W.investigate} submitLabel={W.save} savingLabel={W.saving} saving={saving} refusal={refusal} onSave={() => void save()} onClose={onClose}>
      <NoteRow label={W.rootCause} value={draft.rootCause} maxLength={4000} onChange={(rootCause) => set({ rootCause })} />
      <NoteRow label={W.findings} value={draft.findings} maxLength={4000} onChange={(findings) => set({ findings })} />
      <FieldRow>
        <TextRow label={W.investigator} value={draft.investigator} maxLength={120} onChange={(investigator) => set({ investigator })} />
        <TextRow label={W.daysLost} inputMode="numeric" value={draft.daysLost} maxLength={3} onChange={(daysLost) => set({ daysLost })} />
      </FieldRow>
      <FieldRow>
        <DateRow label={W.authorityNotifiedOn} value={draft.authorityNotifiedOn} min={incident.input.occurredOn} format={format.day} onChange={(authorityNotifiedOn) => set({ authorityNotifiedOn })} />
        <DateRow label={W.insurerNotifiedOn} value={draft.insurerNotifiedOn} min={incident.input.occurredOn} format={format.day} onChange={(insurerNotifiedOn) => set({ insurerNotifiedOn })} />
      </FieldRow>
    </PlainFormDialog>
  );
}
