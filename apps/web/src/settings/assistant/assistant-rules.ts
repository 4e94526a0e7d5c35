// The assistant's settings as the engine keeps them (the owner's policy, a person's
// preferences and mode), the draft the policy editor holds, and the plain sentence
// that tells what a mode lets the assistant do by itself.

export const AI_MODES = ["ask", "auto", "autonomous"] as const;
export type AiMode = (typeof AI_MODES)[number];

export const ACTION_CLASSES = ["Look", "Draft", "Post", "Setup", "MoneyOut", "Send", "Critical", "Irreversible"] as const;

export interface AiModePolicy {
  mode: AiMode;
  autoClasses: string[];
  amountThreshold: number;
  neverAutomaticBlocks: string[];
}

export interface AiRolePolicy {
  role: string;
  allowedModes: AiMode[];
  modes: AiModePolicy[];
}

export interface AiOwnerPolicy {
  defaultRole: AiRolePolicy;
  roles: AiRolePolicy[];
}

export interface AiPrefs {
  autoApply: string[];
  mode: AiMode;
  noticeSeen: boolean;
  shareNames: boolean;
}

export interface AiModeState {
  selected: AiMode;
  effective: AiMode;
  allowedModes: AiMode[];
  policy: AiRolePolicy;
}

export const MODE_NAMES: Record<AiMode, string> = { ask: "Ask", auto: "Auto", autonomous: "Autonomous" };

// The classes in the words a person reads, lower case to sit inside a sentence.
export const CLASS_WORDS: Record<string, string> = {
  Look: "looking things up",
  Draft: "drafts",
  Post: "postings",
  Setup: "set-up changes",
  MoneyOut: "money-out",
  Send: "sending",
  Critical: "critical",
  Irreversible: "irreversible changes",
};

export const BLOCK_WORDS: Record<string, string> = { payroll: "payroll", payment_runs: "payment runs", etims: "eTIMS" };

// The kinds a person may let apply without asking: only those whose changes draft or post.
export const AUTO_APPLY_KINDS = [
  "asset",
  "payment_run",
  "stock",
  "journal",
  "bill",
  "payment",
  "purchase_order",
  "request",
  "categorise",
  "transaction",
  "invoice",
  "quote",
  "contact",
] as const;

export function kindLabel(kind: string): string {
  const words = kind.replace(/_/g, " ");
  return words.charAt(0).toUpperCase() + words.slice(1);
}

function listed(words: string[]): string {
  if (words.length <= 1) return words.join("");
  return `${words.slice(0, -1).join(", ")} and ${words[words.length - 1]}`;
}

/** What one mode lets the assistant apply without a tap, in one plain sentence. */
export function modeSummary(policy: AiModePolicy | undefined, formatAmount: (minor: number) => string): string {
  if (!policy || policy.mode === "ask" || policy.autoClasses.length === 0) {
    return "The assistant proposes every change and waits for your tap.";
  }
  const classes = listed(ACTION_CLASSES.filter((name) => policy.autoClasses.includes(name)).map((name) => CLASS_WORDS[name]!));
  const blocks = policy.neverAutomaticBlocks.map((block) => BLOCK_WORDS[block] ?? kindLabel(block));
  const outside = blocks.length > 0 ? `, outside ${listed(blocks)}` : "";
  return `Below ${formatAmount(policy.amountThreshold)}${outside}, the assistant applies ${classes} by itself. Everything else waits for your tap.`;
}

export function modeOf(role: AiRolePolicy, mode: AiMode): AiModePolicy | undefined {
  return role.modes.find((entry) => entry.mode === mode);
}

// The editor keeps each threshold as the text in its field until the policy is saved.
export interface ModeDraft extends Omit<AiModePolicy, "amountThreshold"> {
  amountText: string;
}

export interface RoleDraft {
  role: string;
  allowedModes: AiMode[];
  modes: ModeDraft[];
}

export interface PolicyDraft {
  defaultRole: RoleDraft;
  roles: RoleDraft[];
}

function roleDraft(role: AiRolePolicy, format: (minor: number) => string): RoleDraft {
  return {
    role: role.role,
    allowedModes: [...role.allowedModes],
    modes: role.modes.map(({ amountThreshold, ...rest }) => ({ ...rest, amountText: format(amountThreshold) })),
  };
}

export function policyDraft(policy: AiOwnerPolicy, format: (minor: number) => string): PolicyDraft {
  return { defaultRole: roleDraft(policy.defaultRole, format), roles: policy.roles.map((role) => roleDraft(role, format)) };
}

/** A new role's entry starts as the limits every other role has. */
export function newRoleDraft(role: string, from: RoleDraft): RoleDraft {
  return { ...structuredClone(from), role };
}

export type PolicyReading = { policy: AiOwnerPolicy } | { error: string };

/** The policy to send, or the first threshold that cannot be read as an amount. */
export function readPolicyDraft(draft: PolicyDraft, parse: (text: string) => number | null, roleLabel: (role: string) => string): PolicyReading {
  const read = (role: RoleDraft): AiRolePolicy | string => {
    const modes: AiModePolicy[] = [];
    for (const { amountText, ...rest } of role.modes) {
      const amount = parse(amountText);
      if (amount === null) return `Enter the ${MODE_NAMES[rest.mode]} limit for ${roleLabel(role.role)} as an amount, like 50,000.`;
      modes.push({ ...rest, amountThreshold: amount });
    }
    // The engine counts a repeated mode as allowed once; the screen never sends one.
    const allowedModes = AI_MODES.filter((mode) => mode === "ask" || role.allowedModes.includes(mode));
    return { role: role.role, allowedModes, modes };
  };
  const defaultRole = read(draft.defaultRole);
  if (typeof defaultRole === "string") return { error: defaultRole };
  const roles: AiRolePolicy[] = [];
  for (const role of draft.roles) {
    const entry = read(role);
    if (typeof entry === "string") return { error: entry };
    roles.push(entry);
  }
  return { policy: { defaultRole, roles } };
}

/** A name the assistant sees in place of a contact's or an employee's own. */
export interface AiAlias {
  kind: string;
  realId: string;
  alias: string;
}

export const ALIAS_KINDS = [
  { kind: "contact", label: "Contact" },
  { kind: "employee", label: "Employee" },
] as const;
export type AliasKind = (typeof ALIAS_KINDS)[number]["kind"];

export const MOST_ALIAS_BYTES = 100;

/**
 * Why a new name cannot be added, or null: someone must be chosen and named, within
 * the engine's length, and by a name no other record of the kind already goes by
 * (the engine would refuse it only as a failed write).
 */
export function aliasProblem(aliases: readonly AiAlias[], entry: { kind: string; realId: string | null; alias: string }): string | null {
  const alias = entry.alias.trim();
  if (entry.realId === null) return entry.kind === "employee" ? "Choose the employee to name." : "Choose the contact to name.";
  if (alias === "") return "Enter the name the assistant should see.";
  if (new TextEncoder().encode(entry.alias).length > MOST_ALIAS_BYTES) return "Use a name of at most 100 characters.";
  if (aliases.some((each) => each.kind === entry.kind && each.alias === alias && each.realId !== entry.realId)) return `Someone else already goes by ${alias}. Choose another name.`;
  return null;
}
