// Adding a committee member or changing their term, and recording a meeting with who of
// the committee attended, its agenda and minutes.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Checkbox, DateRow, FieldRow, NoteRow, PlainFormDialog, SelectRow } from "@/kit";
import { db } from "@/engine/client";
import { useCheckedSave } from "../checked-save";
import type { PeopleFormat } from "../people-format";
import { directoryQuery } from "../people-reads";
import { checkMeeting, checkMember, meetingDraft, meetingInput, memberDraft, memberInput } from "./safety-rules";
import type { CommitteeRole, Represents, SafetyMeeting, SafetyMember } from "./safety-types";
import { SAFETY_WORDS as W } from "./safety-words";

const ROLES = (Object.keys(W.roles) as CommitteeRole[]).map((value) => ({ value, label: W.roles[value] }));
const SIDES = (Object.keys(W.sides) as Represents[]).map((value) => ({ value, label: W.sides[value] }));

export function MemberDialog({ member, format, onClose }: { member?: SafetyMember; format: PeopleFormat; onClose: () => void }) {
  const people = useQuery(directoryQuery("active", ""));
  const [draft, setDraft] = useState(() => memberDraft(member, format.today));
  const { saving, refusal, errors, save } = useCheckedSave(draft, checkMember, onClose);
  const persons = member ? [{ value: member.input.employeeId, label: member.name }] : (people.data ?? []).map((person) => ({ value: person.id, label: person.name }));
  const write = () =>
    save(async () => {
      await db.saveSafetyMember(memberInput(draft, member?.id ?? null));
      return W.memberSaved;
    });
  return (
    <PlainFormDialog title={member ? W.editMember(member.name) : W.addMember} submitLabel={W.save} savingLabel={W.saving} saving={saving} refusal={refusal} onSave={() => void write()} onClose={onClose}>
      <SelectRow label={W.memberPerson} placeholder={W.chooseEmployee} items={persons} value={draft.employeeId} error={errors.employeeId} onChange={(employeeId) => !member && setDraft({ ...draft, employeeId })} />
      <FieldRow>
        <SelectRow label={W.role} items={ROLES} value={draft.role} onChange={(role) => setDraft({ ...draft, role: role as CommitteeRole })} />
        <SelectRow label={W.represents} items={SIDES} value={draft.represents} onChange={(represents) => setDraft({ ...draft, represents: represents as Represents })} />
      </FieldRow>
      <FieldRow>
        <DateRow label={W.fromOn} value={draft.fromOn} format={format.day} onChange={(fromOn) => setDraft({ ...draft, fromOn })} />
        <DateRow label={W.untilOn} hint={W.untilHint} value={draft.untilOn} min={draft.fromOn} format={format.day} error={errors.untilOn} onChange={(untilOn) => setDraft({ ...draft, untilOn })} />
      </FieldRow>
    </PlainFormDialog>
  );
}

export function MeetingDialog({ meeting, members, format, onClose }: { meeting?: SafetyMeeting; members: SafetyMember[]; format: PeopleFormat; onClose: () => void }) {
  const [draft, setDraft] = useState(() => meetingDraft(meeting, format.today));
  const { saving, refusal, errors, save } = useCheckedSave(draft, (value) => checkMeeting(value, format.today), onClose);
  // Those who sat then: current members, and any past one the meeting already names.
  const offered = members.filter((one) => one.current || draft.attendeeIds.includes(one.id));
  const toggle = (id: string, on: boolean) => setDraft({ ...draft, attendeeIds: on ? [...draft.attendeeIds, id] : draft.attendeeIds.filter((one) => one !== id) });
  const write = () =>
    save(async () => {
      await db.saveSafetyMeeting(meetingInput(draft, meeting?.id ?? null));
      return W.meetingSaved;
    });
  return (
    <PlainFormDialog title={meeting ? W.editMeeting : W.recordMeeting} submitLabel={W.save} savingLabel={W.saving} saving={saving} refusal={refusal} onSave={() => void write()} onClose={onClose}>
      <DateRow label={W.heldOn} value={draft.heldOn} max={format.today} format={format.day} error={errors.heldOn} onChange={(heldOn) => setDraft({ ...draft, heldOn })} />
      <fieldset className="flex flex-col gap-2 text-sm">
        <legend className="mb-1 font-medium">{W.attendees}</legend>
        {offered.map((one) => (
          <label key={one.id} className="flex items-center gap-2">
            <Checkbox checked={draft.attendeeIds.includes(one.id)} onCheckedChange={(on) => toggle(one.id, on)} />
            <span>{one.name}</span>
            <span className="text-muted-foreground">· {W.roles[one.input.role]}</span>
          </label>
        ))}
        {errors.attendeeIds && <p className="text-destructive">{errors.attendeeIds}</p>}
      </fieldset>
      <NoteRow label={W.agenda} value={draft.agenda} maxLength={4000} onChange={(agenda) => setDraft({ ...draft, agenda })} />
      <NoteRow label={W.minutes} value={draft.minutes} maxLength={20000} onChange={(minutes) => setDraft({ ...draft, minutes })} />
    </PlainFormDialog>
  );
}
