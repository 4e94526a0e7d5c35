// Recording a certificate someone holds, or correcting one: the person (fixed once
// recorded), the course it comes from if any, its title, the days it was issued and
// expires, and its file, kept with the person's documents.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { DateRow, FieldRow, PlainFormDialog, SelectRow, TextRow } from "@/kit";
import { db } from "@/engine/client";
import { useCheckedSave } from "../checked-save";
import { PickedFile, storePeopleFile, usePickedFile } from "../people-file";
import type { PeopleFormat } from "../people-format";
import { directoryQuery } from "../people-reads";
import { coursesQuery } from "./training-reads";
import { certificateDraft, certificateInput, checkCertificate, withCourse } from "./training-rules";
import type { TrainingCertificate } from "./training-types";
import { TRAINING_WORDS as W } from "./training-words";

const FILES = ".pdf,image/jpeg,image/png,image/webp";
const NO_COURSE = "";

export function CertificateDialog({ certificate, format, onClose }: { certificate?: TrainingCertificate; format: PeopleFormat; onClose: () => void }) {
  const people = useQuery(directoryQuery("all", ""));
  const courses = useQuery(coursesQuery);
  const [draft, setDraft] = useState(() => certificateDraft(certificate, format.today));
  const picked = usePickedFile(FILES);
  const { saving, refusal, errors, save: run } = useCheckedSave(draft, (value) => checkCertificate(value, format.today), onClose);
  const personItems = certificate ? [{ value: certificate.employeeId, label: certificate.employeeName }] : (people.data ?? []).map((person) => ({ value: person.id, label: person.name }));
  const courseItems = [{ value: NO_COURSE, label: "—" }, ...(courses.data ?? []).map((course) => ({ value: course.id, label: course.title }))];
  const save = async () => {
    await run(async () => {
      const file = picked.chosen.current;
      const attachmentId = file ? await storePeopleFile(file) : null;
      await db.saveTrainingCertificate(certificateInput(draft, certificate?.id ?? null, attachmentId));
      return W.certificateSaved;
    });
  };
  return (
    <PlainFormDialog title={certificate ? W.editCertificate : W.recordCertificate} submitLabel={W.save} savingLabel={W.saving} saving={saving} refusal={refusal} onSave={() => void save()} onClose={onClose}>
      <SelectRow label={W.person} placeholder={W.choosePerson} items={personItems} value={draft.employeeId} error={errors.employeeId} onChange={(employeeId) => !certificate && setDraft({ ...draft, employeeId })} />
      <SelectRow label={W.course} items={courseItems} value={draft.courseId} onChange={(courseId) => setDraft(withCourse(draft, courses.data?.find((course) => course.id === courseId)))} />
      <TextRow label={W.certificateTitle} value={draft.title} maxLength={120} error={errors.title} onChange={(title) => setDraft({ ...draft, title })} />
      <FieldRow>
        <DateRow label={W.issuedOn} value={draft.issuedOn} max={format.today} format={format.day} error={errors.issuedOn} onChange={(issuedOn) => setDraft({ ...draft, issuedOn })} />
        <DateRow label={W.expiresOn} hint={W.expiresHint} value={draft.expiresOn} min={draft.issuedOn} format={format.day} error={errors.expiresOn} onChange={(expiresOn) => setDraft({ ...draft, expiresOn })} />
      </FieldRow>
      <PickedFile file={picked.file} choose={picked.choose} label={W.chooseFile} againLabel={W.chooseFile} />
    </PlainFormDialog>
  );
}
