// The policy shelf as HR reads it: each row a draft, the current issued version or one
// a later issued version has replaced; the form a draft or a new version starts from,
// and the record the engine saves from it.
export type PolicyKind = "harassment" | "disciplinary" | "handbook" | "safety" | "privacy_notice" | "other";

export interface HrPolicyInput {
  id: string | null;
  kind: PolicyKind;
  title: string;
  version: number;
  supersedesId: string | null;
  bodyMd: string | null;
  attachmentId: string | null;
}

export interface HrPolicy {
  id: string;
  input: HrPolicyInput;
  issuedOn: string | null;
  archived: boolean;
  acknowledgedAt: string | null;
}

export interface PolicyAck {
  input: { policyId: string; version: number; employeeId: string; method: "self" | "recorded_by_hr"; evidenceAttachmentId: string | null };
  acknowledgedAt: string;
  userId: string | null;
  recordedBy: string | null;
}

export type PolicyStanding = "draft" | "current" | "replaced";

/** A row is replaced once an issued row names it as the version it supersedes. */
export function policyStanding(policy: HrPolicy, all: readonly HrPolicy[]): PolicyStanding {
  if (!policy.issuedOn) return "draft";
  return all.some((other) => other.issuedOn && other.input.supersedesId === policy.id) ? "replaced" : "current";
}

export interface PolicyForm {
  id: string | null;
  kind: PolicyKind;
  title: string;
  version: string;
  supersedesId: string | null;
  bodyMd: string;
  attachmentId: string | null;
}

export const blankPolicyForm = (): PolicyForm => ({ id: null, kind: "handbook", title: "", version: "1", supersedesId: null, bodyMd: "", attachmentId: null });

/** A draft is edited in place; an issued policy changes only as a new version that names it. */
export function policyFormOf(policy: HrPolicy): PolicyForm {
  const { input } = policy;
  const form = { id: policy.id, kind: input.kind, title: input.title, version: String(input.version), supersedesId: input.supersedesId, bodyMd: input.bodyMd ?? "", attachmentId: input.attachmentId };
  return policy.issuedOn ? { ...form, id: null, version: String(input.version + 1), supersedesId: policy.id } : form;
}

export interface PolicyFormWords {
  titleRequired: string;
  versionWhole: string;
  bodyOrFile: string;
}

/** What the form can tell before the engine does; the engine's checks stay the rule. */
export function checkPolicyForm(form: PolicyForm, words: PolicyFormWords): Partial<Record<keyof PolicyForm, string>> {
  const errors: Partial<Record<keyof PolicyForm, string>> = {};
  if (!form.title.trim()) errors.title = words.titleRequired;
  if (!/^[1-9][0-9]{0,8}$/.test(form.version.trim())) errors.version = words.versionWhole;
  if (!form.bodyMd.trim() && !form.attachmentId) errors.bodyMd = words.bodyOrFile;
  return errors;
}

/** The saved record: members left out rather than sent empty. */
export function policyInput(form: PolicyForm): Partial<HrPolicyInput> {
  const input: Partial<HrPolicyInput> = { kind: form.kind, title: form.title.trim(), version: Number(form.version.trim()) };
  if (form.id) input.id = form.id;
  if (form.supersedesId) input.supersedesId = form.supersedesId;
  if (form.bodyMd.trim()) input.bodyMd = form.bodyMd;
  if (form.attachmentId) input.attachmentId = form.attachmentId;
  return input;
}
