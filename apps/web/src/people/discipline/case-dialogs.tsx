// The dialogs that change a case: opening one for a person, adding a step with the
// employee-visible choice and a file kept with it (a signed statement, the notice
// sent), the decision with its warning expiry, and the appeal
// decision. Each keeps the engine's refusal in its own words and stays open.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { DateRow, NoteRow, PlainFormDialog, SelectRow, SwitchRow, TextRow } from "@/kit";
import { db } from "@/engine/client";
import { useDialogSave } from "@/kit/form/dialog-save";
import { PickedFile, storePeopleFile, usePickedFile } from "../people-file";
import { usePeopleFormat } from "../people-format";
import { directoryQuery } from "../people-reads";
import { APPEAL_RESULTS, appealDecisionInput, decisionInput, isWarning, neverShownToEmployee, OUTCOMES, stepInput, stepKindsFor, type StepForm } from "./case-rules";
import type { AppealResult, CaseKind, CaseOutcome, HrCase } from "./case-types";
import { CASE_WORDS as W } from "./case-words";

const KINDS: readonly CaseKind[] = ["discipline", "grievance", "note"];
const STEP_FILES = ".pdf,image/jpeg,image/png,image/webp";

export function OpenCaseDialog({ onClose, onOpened }: { onClose: () => void; onOpened: (id: string) => void }) {
  const format = usePeopleFormat();
  const people = useQuery(directoryQuery("active", "")).data ?? [];
  const [employeeId, setEmployeeId] = useState("");
  const [kind, setKind] = useState<CaseKind>("discipline");
  const [category, setCategory] = useState("");
  const [openedOn, setOpenedOn] = useState(format.today);
  const [missing, setMissing] = useState<string | undefined>();
  const { saving, refusal, save } = useDialogSave(onClose);
  const submit = () => {
    if (!employeeId) return setMissing(W.choosePerson);
    void save(async () => {
      const opened = (await db.openHrCase({ employeeId, kind, category, openedOn })) as HrCase;
      onOpened(opened.id);
      return W.opened(people.find((person) => person.id === employeeId)?.name ?? "");
    });
  };
  return (
    <PlainFormDialog title={W.openCase} submitLabel={W.openCase} savingLabel={W.opening} saving={saving} refusal={refusal} onSave={submit} onClose={onClose}>
      <SelectRow label={W.person} error={missing} value={employeeId} placeholder={W.choosePerson} onChange={(id) => (setEmployeeId(id), setMissing(undefined))} items={people.map((person) => ({ value: person.id, label: person.name }))} />
      <SelectRow label={W.kind} value={kind} onChange={(next) => setKind(next as CaseKind)} items={KINDS.map((value) => ({ value, label: W.kinds[value] }))} />
      <TextRow label={W.category} hint={W.categoryHint} value={category} maxLength={120} onChange={setCategory} />
      <DateRow label={W.openedOnLabel} value={openedOn} max={format.today} format={format.day} onChange={setOpenedOn} />
    </PlainFormDialog>
  );
}

export function StepDialog({ hrCase, onClose }: { hrCase: HrCase; onClose: () => void }) {
  const format = usePeopleFormat();
  const kinds = stepKindsFor(hrCase);
  const [form, setForm] = useState<StepForm>({ kind: kinds[0] ?? "note", onDate: format.today, title: "", text: "", employeeVisible: false });
  const set = (patch: Partial<StepForm>) => setForm((current) => ({ ...current, ...patch }));
  const picked = usePickedFile(STEP_FILES);
  const { saving, refusal, save } = useDialogSave(onClose);
  const submit = () =>
    void save(async () => {
      const file = picked.chosen.current;
      const attachmentId = file ? await storePeopleFile(file) : null;
      await db.addHrCaseStep(stepInput(hrCase.id, form, attachmentId));
      return W.stepAdded(W.steps[form.kind]);
    });
  return (
    <PlainFormDialog title={W.addStep} submitLabel={W.addStep} savingLabel={W.adding} saving={saving} refusal={refusal} onSave={submit} onClose={onClose}>
      <SelectRow label={W.stepKind} value={form.kind} onChange={(kind) => set({ kind: kind as StepForm["kind"] })} items={kinds.map((value) => ({ value, label: W.steps[value] }))} />
      <DateRow label={W.onDate} value={form.onDate} format={format.day} onChange={(onDate) => set({ onDate })} />
      <TextRow label={W.stepTitle} hint={W.stepTitleHint} value={form.title} maxLength={200} onChange={(title) => set({ title })} />
      <NoteRow label={W.stepText} value={form.text} maxLength={10_000} onChange={(text) => set({ text })} />
      {neverShownToEmployee(form.kind) ? (
        <p className="text-sm text-muted-foreground">{W.neverVisible}</p>
      ) : (
        <SwitchRow label={W.employeeVisible} hint={W.employeeVisibleHint} checked={form.employeeVisible} onChange={(employeeVisible) => set({ employeeVisible })} />
      )}
      <PickedFile file={picked.file} choose={picked.choose} label={W.attachFile} againLabel={W.attachOtherFile} />
    </PlainFormDialog>
  );
}

/** The outcome and, for a warning, the day it lapses: shared by the decision and a varied appeal. */
function OutcomeRows({ label, outcome, expiresOn, min, onOutcome, onExpires }: { label: string; outcome: CaseOutcome | ""; expiresOn: string; min: string; onOutcome: (next: CaseOutcome) => void; onExpires: (next: string) => void }) {
  const format = usePeopleFormat();
  return (
    <>
      <SelectRow label={label} value={outcome} placeholder={W.chooseOutcome} onChange={(next) => onOutcome(next as CaseOutcome)} items={OUTCOMES.map((value) => ({ value, label: W.outcomes[value] }))} />
      {isWarning(outcome) && <DateRow label={W.warningExpires} hint={W.warningExpiresHint} value={expiresOn} min={min} format={format.day} onChange={onExpires} />}
    </>
  );
}

export function DecideDialog({ hrCase, onClose }: { hrCase: HrCase; onClose: () => void }) {
  const [outcome, setOutcome] = useState<CaseOutcome | "">(hrCase.outcome ?? "");
  const [expiresOn, setExpiresOn] = useState(hrCase.warningExpiresOn ?? "");
  const [reasons, setReasons] = useState("");
  const { saving, refusal, save } = useDialogSave(onClose);
  const submit = () =>
    void save(async () => {
      await db.decideHrCase(decisionInput(hrCase.id, outcome as CaseOutcome, reasons, expiresOn));
      return W.decided;
    });
  return (
    <PlainFormDialog title={W.decideTitle} submitLabel={W.decide} savingLabel={W.deciding} saving={saving} refusal={refusal} onSave={submit} onClose={onClose}>
      <OutcomeRows label={W.outcome} outcome={outcome} expiresOn={expiresOn} min={hrCase.input.openedOn} onOutcome={setOutcome} onExpires={setExpiresOn} />
      <NoteRow label={W.reasons} hint={W.reasonsHint} value={reasons} maxLength={2000} onChange={setReasons} />
    </PlainFormDialog>
  );
}

export function AppealDecisionDialog({ hrCase, onClose }: { hrCase: HrCase; onClose: () => void }) {
  const [result, setResult] = useState<AppealResult>("upheld");
  const [outcome, setOutcome] = useState<CaseOutcome | "">("");
  const [expiresOn, setExpiresOn] = useState("");
  const [reasons, setReasons] = useState("");
  const { saving, refusal, save } = useDialogSave(onClose);
  const submit = () =>
    void save(async () => {
      await db.decideHrCaseAppeal(appealDecisionInput(hrCase.id, result, reasons, outcome, expiresOn));
      return W.appealDecided;
    });
  return (
    <PlainFormDialog title={W.appealTitle} submitLabel={W.decideAppeal} savingLabel={W.deciding} saving={saving} refusal={refusal} onSave={submit} onClose={onClose}>
      <SelectRow label={W.result} value={result} onChange={(next) => setResult(next as AppealResult)} items={APPEAL_RESULTS.map((value) => ({ value, label: W.results[value] }))} />
      {result === "varied" && <OutcomeRows label={W.newOutcome} outcome={outcome} expiresOn={expiresOn} min={hrCase.input.openedOn} onOutcome={setOutcome} onExpires={setExpiresOn} />}
      <NoteRow label={W.appealReasons} hint={W.reasonsHint} value={reasons} maxLength={2000} onChange={setReasons} />
    </PlainFormDialog>
  );
}
