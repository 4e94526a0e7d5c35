// Starting an exit, or changing a draft: who leaves and why, the last day and notice, and
// the procedure evidence the reason calls for. What is missing is not refused here: the
// engine lists it as warnings on the exit, to be reviewed before submitting.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Button, DateRow, NoteRow, PlainFormDialog, SelectRow, SwitchRow, TextRow } from "@/kit";
import { db } from "@/engine/client";
import { pickFile } from "@/files/open";
import { useDialogSave } from "@/kit/form/dialog-save";
import { PickedFile, storePeopleFile, usePickedFile } from "../people-file";
import { usePeopleFormat } from "../people-format";
import { directoryQuery } from "../people-reads";
import { WarningList } from "../warning-list";
import { exitDefaultsQuery } from "./exit-reads";
import { blankForm, exitInput, factsFor, formFromInput, NOTICE_MODES, REASONS, type ExitForm, type Fact } from "./exit-rules";
import type { Exit, ExitReason, NoticeMode } from "./exit-types";
import { EXIT_WORDS as W } from "./exit-words";

type Flag = "reasonGiven" | "representativeAllowed" | "medicalReportOnFile";
type Day = "hearingOn" | "labourOfficerNotifiedOn" | "unionNotifiedOn" | "employeeNotifiedOn" | "performanceWarningOn" | "showCauseOn";
const FLAGS: ReadonlySet<Fact> = new Set<Fact>(["reasonGiven", "representativeAllowed", "medicalReportOnFile"]);
const DAYS: ReadonlySet<Fact> = new Set<Fact>(["hearingOn", "labourOfficerNotifiedOn", "unionNotifiedOn", "employeeNotifiedOn", "performanceWarningOn", "showCauseOn"]);
const DOCUMENT_FILES = ".pdf,image/jpeg,image/png,image/webp";
const HINTS: Partial<Record<Fact, string>> = { selectionBasis: W.selectionHint, contactAttempts: W.contactAttemptsHint };

function FactRow({ fact, form, set, max }: { fact: Fact; form: ExitForm; set: (patch: Partial<ExitForm>) => void; max: string }) {
  const format = usePeopleFormat();
  const label = W.facts[fact];
  if (FLAGS.has(fact)) return <SwitchRow label={label} checked={form[fact as Flag]} onChange={(checked) => set({ [fact]: checked })} />;
  if (DAYS.has(fact)) return <DateRow label={label} value={form[fact as Day]} max={max} format={format.day} onChange={(day) => set({ [fact]: day })} />;
  if (fact === "contactAttempts" || fact === "selectionBasis" || fact === "alternativesConsidered" || fact === "improvementPeriod")
    return <NoteRow label={label} hint={HINTS[fact]} value={form[fact]} maxLength={2000} onChange={(value) => set({ [fact]: value })} />;
  return <TextRow label={label} value={form[fact as "language"]} maxLength={120} onChange={(value) => set({ [fact]: value })} />;
}

/** Starts an exit (for `employeeId` when one is named), or with `exit` edits that draft. */
export function ExitDialog({ exit, employeeId, onClose, onSaved }: { exit?: Exit; employeeId?: string; onClose: () => void; onSaved?: (exit: Exit) => void }) {
  const format = usePeopleFormat();
  const people = useQuery(directoryQuery("active", "")).data ?? [];
  const rulesWarnings = useQuery(exitDefaultsQuery).data?.warnings ?? [];
  const [form, setForm] = useState<ExitForm>(() => (exit ? formFromInput(exit.input) : { ...blankForm(format.today), employeeId: employeeId ?? "" }));
  const [missing, setMissing] = useState<{ person?: string; lastDay?: string }>({});
  const set = (patch: Partial<ExitForm>) => setForm((current) => ({ ...current, ...patch }));
  const consent = usePickedFile(DOCUMENT_FILES);
  const [documents, setDocuments] = useState<File[]>([]);
  const keptDocuments = exit?.input.payee?.kind === "estate" ? exit.input.payee.documents.length : 0;
  const addDocument = async () => {
    const picked = await pickFile(DOCUMENT_FILES);
    if (picked) setDocuments((current) => [...current, picked]);
  };
  const { saving, refusal, save } = useDialogSave(onClose);
  const submit = () => {
    const gaps = { person: form.employeeId ? undefined : W.choosePersonFirst, lastDay: form.lastDay ? undefined : W.chooseLastDay };
    setMissing(gaps);
    if (gaps.person || gaps.lastDay) return;
    void save(async () => {
      const consentId = consent.chosen.current ? await storePeopleFile(consent.chosen.current) : null;
      const documentIds = form.reason === "death" ? await Promise.all(documents.map(storePeopleFile)) : [];
      const input = exitInput(form, exit?.input, { consentId, documentIds });
      const saved = (exit ? await db.updateExit({ id: exit.id, input }) : await db.startExit(input)) as Exit;
      onSaved?.(saved);
      return exit ? W.saved : W.started(people.find((person) => person.id === form.employeeId)?.name ?? "");
    });
  };
  const facts = factsFor(form.reason);
  return (
    <PlainFormDialog title={exit ? W.editExit : W.startExit} submitLabel={exit ? W.save : W.startExit} savingLabel={exit ? W.saving : W.starting} saving={saving} refusal={refusal} onSave={submit} onClose={onClose}>
      <WarningList warnings={rulesWarnings} />
      {!exit && (
        <SelectRow
          label={W.person}
          error={missing.person}
          value={form.employeeId}
          placeholder={W.choosePerson}
          onChange={(employeeId) => (set({ employeeId }), setMissing((gaps) => ({ ...gaps, person: undefined })))}
          items={people.map((person) => ({ value: person.id, label: person.name }))}
        />
      )}
      <SelectRow label={W.reason} value={form.reason} onChange={(reason) => set({ reason: reason as ExitReason })} items={REASONS.map((value) => ({ value, label: W.reasons[value] }))} />
      <DateRow label={W.lastDay} error={missing.lastDay} value={form.lastDay} format={format.day} onChange={(lastDay) => set({ lastDay })} />
      <DateRow label={W.noticeGivenOn} hint={W.noticeGivenHint} value={form.noticeGivenOn} max={form.lastDay || undefined} format={format.day} onChange={(noticeGivenOn) => set({ noticeGivenOn })} />
      <SelectRow label={W.noticeMode} value={form.noticeMode} onChange={(mode) => set({ noticeMode: mode as NoticeMode })} items={NOTICE_MODES.map((value) => ({ value, label: W.noticeModes[value] }))} />
      <fieldset className="flex flex-col gap-4 rounded-md border p-3" aria-label={W.evidence}>
        <legend className="px-1 text-sm font-medium">{W.evidence}</legend>
        <p className="text-sm text-muted-foreground">{facts.length > 0 ? W.evidenceHint : W.noEvidence}</p>
        {facts.map((fact) => (
          <FactRow key={fact} fact={fact} form={form} set={set} max={form.lastDay || format.today} />
        ))}
      </fieldset>
      {form.reason === "death" && (
        <fieldset className="flex flex-col gap-3 rounded-md border p-3" aria-label={W.estate}>
          <legend className="px-1 text-sm font-medium">{W.estate}</legend>
          <TextRow label={W.representative} hint={W.representativeHint} value={form.representative} maxLength={256} onChange={(representative) => set({ representative })} />
          <div className="flex flex-col gap-2 text-sm">
            <span>{W.successionDocuments(keptDocuments + documents.length)}</span>
            {documents.length > 0 && (
              <ul className="ml-4 list-disc">
                {documents.map((file, index) => (
                  <li key={`${file.name}-${index}`}>{file.name}</li>
                ))}
              </ul>
            )}
            <Button size="sm" variant="outline" className="self-start" onClick={() => void addDocument()}>
              {W.addDocument}
            </Button>
          </div>
        </fieldset>
      )}
      <fieldset className="flex flex-col gap-3 rounded-md border p-3" aria-label={W.recoveryTerms}>
        <legend className="px-1 text-sm font-medium">{W.recoveryTerms}</legend>
        <TextRow label={W.recoveryClause} hint={W.recoveryClauseHint} value={form.recoveryContractClause} maxLength={500} onChange={(recoveryContractClause) => set({ recoveryContractClause })} />
        {exit?.input.procedure.writtenConsentAttachmentId && !consent.file && <p className="text-sm text-muted-foreground">{W.consentOnFile}</p>}
        <PickedFile file={consent.file} choose={consent.choose} label={W.chooseConsent} againLabel={W.chooseConsentAgain} />
      </fieldset>
    </PlainFormDialog>
  );
}
