// What the exit screens decide before they ask the engine: which procedure facts a reason
// calls for, what the start and edit form sends (facts the reason does not call for are
// left out, so switching the reason carries no hidden evidence), the figure overrides a
// person may set, which actions an exit's standing offers, and the exit a person is
// already leaving by.
import type { DuesLine, Exit, ExitInput, ExitReason, ExitStatus, FinalDues, NoticeMode, Override, Payee, ProcedureRecord } from "./exit-types";

export const REASONS: readonly ExitReason[] = [
  "resignation",
  "termination",
  "summary_dismissal",
  "redundancy",
  "contract_end",
  "probation_end",
  "poor_performance",
  "incapacity",
  "retirement",
  "death",
  "abandonment",
  "mutual",
];
export const NOTICE_MODES: readonly NoticeMode[] = ["worked", "paid_in_lieu", "waived", "recovered_from_employee", "none"];
export const STATUS_FILTERS = ["all", "draft", "submitted", "approved", "settled", "cancelled"] as const;
export type StatusFilter = (typeof STATUS_FILTERS)[number];

/** A procedure fact the form can ask for. */
export type Fact =
  | "reasonGiven"
  | "language"
  | "hearingOn"
  | "representativeAllowed"
  | "labourOfficerNotifiedOn"
  | "unionNotifiedOn"
  | "employeeNotifiedOn"
  | "selectionBasis"
  | "performanceWarningOn"
  | "improvementPeriod"
  | "medicalReportOnFile"
  | "alternativesConsidered"
  | "contactAttempts"
  | "showCauseOn";

const HEARING: readonly Fact[] = ["reasonGiven", "language", "hearingOn", "representativeAllowed"];

/** The facts the law asks of a reason; the rest of the procedure is not asked for it. */
export function factsFor(reason: ExitReason): readonly Fact[] {
  switch (reason) {
    case "termination":
    case "summary_dismissal":
      return HEARING;
    case "redundancy":
      return [...HEARING, "labourOfficerNotifiedOn", "unionNotifiedOn", "employeeNotifiedOn", "selectionBasis"];
    case "poor_performance":
      return [...HEARING, "performanceWarningOn", "improvementPeriod"];
    case "incapacity":
      return [...HEARING, "medicalReportOnFile", "alternativesConsidered"];
    case "probation_end":
      return ["reasonGiven", "hearingOn"];
    case "abandonment":
      return ["contactAttempts", "showCauseOn"];
    default:
      return [];
  }
}

export interface ExitForm {
  employeeId: string;
  reason: ExitReason;
  lastDay: string;
  noticeGivenOn: string;
  noticeMode: NoticeMode;
  reasonGiven: boolean;
  language: string;
  hearingOn: string;
  representativeAllowed: boolean;
  labourOfficerNotifiedOn: string;
  unionNotifiedOn: string;
  employeeNotifiedOn: string;
  selectionBasis: string;
  performanceWarningOn: string;
  improvementPeriod: string;
  medicalReportOnFile: boolean;
  alternativesConsidered: string;
  /** One attempt a line. */
  contactAttempts: string;
  showCauseOn: string;
  recoveryContractClause: string;
  /** The estate's representative, asked only when the leaver died. */
  representative: string;
}

export function blankForm(lastDay: string): ExitForm {
  return {
    employeeId: "",
    reason: "resignation",
    lastDay,
    noticeGivenOn: "",
    noticeMode: "worked",
    reasonGiven: false,
    language: "",
    hearingOn: "",
    representativeAllowed: false,
    labourOfficerNotifiedOn: "",
    unionNotifiedOn: "",
    employeeNotifiedOn: "",
    selectionBasis: "",
    performanceWarningOn: "",
    improvementPeriod: "",
    medicalReportOnFile: false,
    alternativesConsidered: "",
    contactAttempts: "",
    showCauseOn: "",
    recoveryContractClause: "",
    representative: "",
  };
}

export function formFromInput(input: ExitInput): ExitForm {
  const p = input.procedure;
  return {
    employeeId: input.employeeId,
    reason: input.reason,
    lastDay: input.lastDay,
    noticeGivenOn: input.noticeGivenOn ?? "",
    noticeMode: input.noticeMode,
    reasonGiven: p.reasonGiven,
    language: p.language ?? "",
    hearingOn: p.hearingOn ?? "",
    representativeAllowed: p.representativeAllowed,
    labourOfficerNotifiedOn: p.labourOfficerNotifiedOn ?? "",
    unionNotifiedOn: p.unionNotifiedOn ?? "",
    employeeNotifiedOn: p.employeeNotifiedOn ?? "",
    selectionBasis: p.selectionBasis ?? "",
    performanceWarningOn: p.performanceWarningOn ?? "",
    improvementPeriod: p.improvementPeriod ?? "",
    medicalReportOnFile: p.medicalReportOnFile,
    alternativesConsidered: p.alternativesConsidered ?? "",
    contactAttempts: p.contactAttempts.join("\n"),
    showCauseOn: p.showCauseOn ?? "",
    recoveryContractClause: p.recoveryContractClause ?? "",
    representative: input.payee?.kind === "estate" ? input.payee.representative : "",
  };
}

const text = (value: string) => value.trim() || null;

/** Files stored from the form: a consent to recoveries, succession documents added. */
export interface FormFiles {
  consentId?: string | null;
  documentIds?: readonly string[];
}

/**
 * The input the form sends. `kept` is the exit as stored when it is edited: its figure
 * overrides and procedure departures are not on the form and ride along unchanged, as do
 * its consent attachment and succession documents unless `files` replaces or adds to them.
 */
export function exitInput(form: ExitForm, kept?: ExitInput, files: FormFiles = {}): ExitInput {
  const asked = new Set(factsFor(form.reason));
  const fact = <T>(name: Fact, value: T, none: T): T => (asked.has(name) ? value : none);
  const procedure: ProcedureRecord = {
    reasonGiven: fact("reasonGiven", form.reasonGiven, false),
    language: fact("language", text(form.language), null),
    hearingOn: fact("hearingOn", form.hearingOn || null, null),
    representativeAllowed: fact("representativeAllowed", form.representativeAllowed, false),
    unionNotifiedOn: fact("unionNotifiedOn", form.unionNotifiedOn || null, null),
    labourOfficerNotifiedOn: fact("labourOfficerNotifiedOn", form.labourOfficerNotifiedOn || null, null),
    employeeNotifiedOn: fact("employeeNotifiedOn", form.employeeNotifiedOn || null, null),
    selectionBasis: fact("selectionBasis", text(form.selectionBasis), null),
    contactAttempts: fact(
      "contactAttempts",
      form.contactAttempts
        .split("\n")
        .map((line) => line.trim())
        .filter(Boolean),
      [],
    ),
    showCauseOn: fact("showCauseOn", form.showCauseOn || null, null),
    performanceWarningOn: fact("performanceWarningOn", form.performanceWarningOn || null, null),
    improvementPeriod: fact("improvementPeriod", text(form.improvementPeriod), null),
    medicalReportOnFile: fact("medicalReportOnFile", form.medicalReportOnFile, false),
    alternativesConsidered: fact("alternativesConsidered", text(form.alternativesConsidered), null),
    recoveryContractClause: text(form.recoveryContractClause),
    writtenConsentAttachmentId: files.consentId ?? kept?.procedure.writtenConsentAttachmentId ?? null,
    overrides: kept?.procedure.overrides ?? [],
  };
  const keptDocuments = kept?.payee?.kind === "estate" ? kept.payee.documents : [];
  const documents = [...keptDocuments, ...(files.documentIds ?? [])];
  const payee: Payee | null = form.reason === "death" ? { kind: "estate", representative: form.representative.trim(), documents } : null;
  return {
    employeeId: form.employeeId,
    reason: form.reason,
    noticeGivenOn: form.noticeGivenOn || null,
    lastDay: form.lastDay,
    noticeMode: form.noticeMode,
    procedure,
    payee,
    overrides: kept?.overrides ?? [],
  };
}

/** The figures a person may set by hand, in the order the dues list them. */
export const FIGURES = ["salary", "leave_pay", "notice_pay", "severance", "service_pay", "overtime", "reimbursements", "recovery:advance"] as const;
export type Figure = (typeof FIGURES)[number];

/** The input with one figure set (or replaced: one override a figure) or, with no value, cleared. */
export function withFigure(input: ExitInput, field: string, change: { value: number; note: string } | null): ExitInput {
  const rest = input.overrides.filter((override) => override.field !== field);
  const overrides: Override[] = change ? [...rest, { field, value: change.value, note: change.note.trim() }] : rest;
  return { ...input, overrides };
}

export interface ExitActions {
  edit: boolean;
  submit: boolean;
  settle: boolean;
  cancel: boolean;
  issue: boolean;
}

/** What an exit's standing offers: editing and submitting a draft, settling an approved one, cancelling before its pay is prepared. */
export function actionsFor(exit: Pick<Exit, "status" | "payrollRunId" | "certificateIssuedOn">): ExitActions {
  const status: ExitStatus = exit.status;
  return {
    edit: status === "draft",
    submit: status === "draft",
    settle: status === "approved" && !exit.payrollRunId,
    cancel: status === "draft" || status === "submitted" || (status === "approved" && !exit.payrollRunId),
    issue: !exit.certificateIssuedOn && (status === "submitted" || status === "approved" || status === "settled"),
  };
}

/** The seven dues lines in the order they are paid and listed everywhere. */
export const duesLines = (dues: FinalDues): DuesLine[] => [dues.salaryToLastDay, dues.leavePay, dues.noticePay, dues.severance, dues.servicePay, dues.overtimeDue, dues.reimbursementsDue];

// The standings the engine refuses a second exit beside; a draft or a cancelled exit holds no one.
const UNDER_WAY: ReadonlySet<ExitStatus> = new Set(["submitted", "approved", "settled"]);

/** The exit a person is leaving by in her present spell of service; an exit of a spell before a rehire is history. */
export function exitUnderWay<E extends Pick<Exit, "status" | "input">>(exits: readonly E[], spellStart: string): E | undefined {
  return exits.find((exit) => UNDER_WAY.has(exit.status) && exit.input.lastDay >= spellStart);
}
