// The rules the training screens follow before asking the engine: which attendance marks
// and steps a session offers on a day, where a certificate stands, and the drafts of the
// course, session and certificate forms with the checks the engine would refuse.
import type { AttendanceStatus, TrainingAttendee, TrainingCertificate, TrainingCourse, TrainingSession } from "./training-types";
import { TRAINING_WORDS as W } from "./training-words";

/** How many days ahead a certificate counts as expiring soon. */
export const EXPIRING_DAYS = 60;

function addDays(day: string, days: number): string {
  const at = new Date(`${day}T00:00:00Z`);
  at.setUTCDate(at.getUTCDate() + days);
  return at.toISOString().slice(0, 10);
}

export const expiringBy = (today: string) => addDays(today, EXPIRING_DAYS);

/** The marks a session takes on `today`: none once cancelled, no invitation once over, presence only once begun. */
export function sessionMarks(session: Pick<TrainingSession, "status" | "startsOn">, today: string): AttendanceStatus[] {
  if (session.status === "cancelled") return [];
  if (session.status === "completed") return ["attended", "absent", "removed"];
  return session.startsOn <= today ? ["attended", "absent", "removed"] : ["removed"];
}

/** Whether people may still be added (invited) to the session. */
export const canInvite = (session: Pick<TrainingSession, "status">) => session.status === "planned";

/** Why a planned session cannot be completed yet, or null when it can (on its last day or after). */
export function completeBlocker(session: Pick<TrainingSession, "status" | "endsOn">, today: string): string | null {
  if (session.status !== "planned") return null;
  return session.endsOn <= today ? null : W.runsUntil(session.endsOn);
}

export function attendanceCounts(attendees: readonly TrainingAttendee[]) {
  const count = (status: AttendanceStatus) => attendees.filter((person) => person.status === status).length;
  return { attended: count("attended"), absent: count("absent"), invited: count("invited") };
}

export type CertificateState = keyof typeof W.state;

export function certificateState(certificate: Pick<TrainingCertificate, "archived" | "superseded" | "expiresOn">, today: string): CertificateState {
  if (certificate.archived) return "archived";
  if (certificate.superseded) return "superseded";
  if (certificate.expiresOn === null) return "current";
  if (certificate.expiresOn < today) return "expired";
  return certificate.expiresOn <= expiringBy(today) ? "expiring" : "current";
}

type Errors = Record<string, string>;

export interface CourseDraft {
  title: string;
  provider: string;
  detail: string;
  validityMonths: string;
  archived: boolean;
}

export const courseDraft = (course?: TrainingCourse): CourseDraft => ({
  title: course?.title ?? "",
  provider: course?.provider ?? "",
  detail: course?.detail ?? "",
  validityMonths: course?.validityMonths == null ? "" : String(course.validityMonths),
  archived: course?.archived ?? false,
});

export function checkCourse(draft: CourseDraft): Errors {
  const errors: Errors = {};
  if (!draft.title.trim()) errors.title = W.nameCourse;
  const months = draft.validityMonths.trim();
  if (months && !(/^\d+$/.test(months) && Number(months) >= 1 && Number(months) <= 240)) errors.validityMonths = W.validityRange;
  return errors;
}

export const courseInput = (draft: CourseDraft, id: string | null) => ({
  id,
  title: draft.title.trim(),
  provider: draft.provider.trim(),
  detail: draft.detail.trim(),
  validityMonths: draft.validityMonths.trim() ? Number(draft.validityMonths.trim()) : null,
  archived: draft.archived,
});

export interface SessionDraft {
  courseId: string;
  startsOn: string;
  endsOn: string;
  place: string;
  trainer: string;
  cost: string;
  note: string;
}

export const sessionDraft = (session: TrainingSession | undefined, today: string, formatCost: (minor: number) => string): SessionDraft => ({
  courseId: session?.courseId ?? "",
  startsOn: session?.startsOn ?? today,
  endsOn: session?.endsOn ?? today,
  place: session?.place ?? "",
  trainer: session?.trainer ?? "",
  cost: session ? formatCost(session.cost) : "",
  note: session?.note ?? "",
});

/** The checks of the session form; `parseCost` reads the typed cost (null when unreadable). */
export function checkSession(draft: SessionDraft, parseCost: (text: string) => number | null): Errors {
  const errors: Errors = {};
  if (!draft.courseId) errors.courseId = W.chooseCourse;
  if (draft.startsOn && draft.endsOn && draft.endsOn < draft.startsOn) errors.endsOn = W.endBeforeStart;
  if (draft.cost.trim() && parseCost(draft.cost) === null) errors.cost = W.enterCost;
  return errors;
}

export const sessionInput = (draft: SessionDraft, id: string | null, parseCost: (text: string) => number | null) => ({
  id,
  courseId: draft.courseId,
  startsOn: draft.startsOn,
  endsOn: draft.endsOn,
  place: draft.place.trim(),
  trainer: draft.trainer.trim(),
  cost: draft.cost.trim() ? (parseCost(draft.cost) ?? 0) : 0,
  note: draft.note.trim(),
});

export interface CertificateDraft {
  employeeId: string;
  courseId: string;
  title: string;
  issuedOn: string;
  expiresOn: string;
}

export const certificateDraft = (certificate: TrainingCertificate | undefined, today: string): CertificateDraft => ({
  employeeId: certificate?.employeeId ?? "",
  courseId: certificate?.courseId ?? "",
  title: certificate?.title ?? "",
  issuedOn: certificate?.issuedOn ?? today,
  expiresOn: certificate?.expiresOn ?? "",
});

export function checkCertificate(draft: CertificateDraft, today: string): Errors {
  const errors: Errors = {};
  if (!draft.employeeId) errors.employeeId = W.choosePerson;
  if (!draft.title.trim()) errors.title = W.nameCertificate;
  if (draft.issuedOn > today) errors.issuedOn = W.issuedAhead;
  if (draft.expiresOn && draft.expiresOn < draft.issuedOn) errors.expiresOn = W.expiresBeforeIssue;
  return errors;
}

export const certificateInput = (draft: CertificateDraft, id: string | null, attachmentId: string | null) => ({
  id,
  employeeId: draft.employeeId,
  courseId: draft.courseId || null,
  title: draft.title.trim(),
  issuedOn: draft.issuedOn,
  expiresOn: draft.expiresOn || null,
  attachmentId,
});

/** A chosen course names the certificate after it when no title has been typed. */
export function withCourse(draft: CertificateDraft, course: TrainingCourse | undefined): CertificateDraft {
  return { ...draft, courseId: course?.id ?? "", title: draft.title.trim() || !course ? draft.title : course.title };
}

/** The cost report's default period: the year so far. */
export const defaultPeriod = (today: string) => ({ startDate: `${today.slice(0, 4)}-01-01`, endDate: today });
