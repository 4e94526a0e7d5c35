// What `extList` answers of each installed extension and what the record methods
// answer of a record.

export interface ExtTypeSummary {
  type: string;
  one: string;
  many: string;
  canView: boolean;
  canEdit: boolean;
}

export interface ExtSummary {
  id: string;
  version: string;
  name: string;
  summary: string;
  place: string;
  enabled: boolean;
  uninstalled: boolean;
  bindingHash: string | null;
  activatedHash: string | null;
  bindingChanged: boolean;
  /** The activation submission still waiting, if any: its state, or the submission itself. */
  activation: unknown;
  records: ExtTypeSummary[];
  roles: Record<string, string[]>;
  quarantined: number;
}

const PENDING = "pending_approval";

/** Whether a second person's OK is still awaited for switching the extension on. */
export function activationWaiting(summary: Pick<ExtSummary, "activation">): boolean {
  const activation = summary.activation;
  if (activation === PENDING) return true;
  if (typeof activation !== "object" || activation === null) return false;
  const { state, status } = activation as { state?: unknown; status?: unknown };
  return state === PENDING || status === PENDING;
}

export interface XrRecord {
  id: string;
  type: string;
  number: string | null;
  state: string | null;
  fields: Record<string, unknown>;
  dims: { branch?: string; department?: string; project?: string };
  createdById: string;
  createdByName: string;
  createdAt: string;
  discarded: boolean;
  autoApproved: boolean;
}

export interface XrPage {
  rows: XrRecord[];
  nextCursor: string | null;
}

