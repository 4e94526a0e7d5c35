// The employer's compliance records, the duties the workforce's size brings, and the
// HR reminders, as the engine replies with them.

export type ComplianceKind = "wiba" | "doshs_registration" | "other";

export interface ComplianceRecord {
  id: string | null;
  kind: ComplianceKind;
  provider: string | null;
  number: string | null;
  startsOn: string | null;
  expiresOn: string | null;
  attachmentId: string | null;
  archived: boolean;
}

/** A reminder or prompt: never stored, worked out on each read. */
export interface HrReminder {
  code: string;
  employeeId: string | null;
  dueOn: string;
  text: string;
  law: string | null;
}

export interface HrCompliance {
  headcount: number;
  prompts: HrReminder[];
  outstandingAcknowledgements: number;
}
