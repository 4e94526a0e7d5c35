// The team page's rules, apart from its screens: who may change whose role,
// the order of members and roles, how an invitation's time left and a role's
// grants read and the sign-in rule choices; the cloud error table lives with
// the cloud calls (online/cloud-errors).
import { BUILT_IN_ROLES, PERMISSIONS } from "@/engine/catalogue";
import type { DateRange, RangePreset } from "@/kit/pickers/date-picker";
export { CLOUD_ERRORS, cloudCode, cloudMessage } from "@/online/cloud-errors";

export interface Member {
  _id: string;
  userId: string;
  name: string;
  email: string;
  role: string;
  status: "active" | "removed";
  branchIds: string[] | null;
}

export interface Invitation {
  _id: string;
  email: string;
  role: string;
  status: string;
  expiresAt: number;
  createdAt: number;
  branchIds: string[] | null;
}

export interface Role {
  name: string;
  permissions: string[];
  builtin: boolean;
}

export const OWNER = "Owner";
export const BUILT_IN_ORDER = [
  "Owner",
  "Admin",
  "Accountant",
  "Approver",
  "HR and payroll",
  "Sales",
  "Purchasing",
  "Store",
  "HR",
  "Employee",
  "Viewer",
];

const text = (value: unknown) => (typeof value === "string" ? value : "");
const ids = (value: unknown) => (Array.isArray(value) ? value.filter((id): id is string => typeof id === "string") : null);
const record = (value: unknown): Record<string, unknown> =>
  typeof value === "object" && value !== null ? (value as Record<string, unknown>) : {};
const instant = (value: unknown) => (typeof value === "number" ? value : Date.parse(text(value)) || 0);

export function readMember(raw: unknown): Member {
  const r = record(raw);
  return {
    _id: text(r._id) || text(r.userId),
    userId: text(r.userId),
    name: text(r.name),
    email: text(r.email),
    role: text(r.role),
    status: r.status === "removed" ? "removed" : "active",
    branchIds: ids(r.branchIds),
  };
}

export function readInvitation(raw: unknown): Invitation {
  const r = record(raw);
  return {
    _id: text(r._id) || text(r.id),
    email: text(r.email),
    role: text(r.role),
    status: text(r.status) || "pending",
    expiresAt: instant(r.expiresAt),
    createdAt: instant(r._creationTime),
    branchIds: ids(r.branchIds),
  };
}

export function readRole(raw: unknown): Role {
  const r = record(raw);
  return { name: text(r.name), permissions: ids(r.permissions) ?? [], builtin: r.builtin === true };
}

const sameName = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();
export const isBuiltInName = (name: string) =>
  [...BUILT_IN_ORDER, ...Object.keys(BUILT_IN_ROLES)].some((builtIn) => sameName(builtIn, name.trim()));

/** Built-ins in their order, other built-ins after them, then custom roles by name. */
export function sortRoles(roles: Role[]): Role[] {
  const rank = (role: Role) => {
    const at = BUILT_IN_ORDER.indexOf(role.name);
    return role.builtin ? (at >= 0 ? at : BUILT_IN_ORDER.length) : BUILT_IN_ORDER.length + 1;
  };
  return [...roles].sort((a, b) => rank(a) - rank(b) || a.name.localeCompare(b.name));
}

/** The grants of a role: the service's list, else the catalogue's for a built-in. */
export function grantsOf(role: string, roles: Role[]): string[] {
  return roles.find((each) => each.name === role)?.permissions ?? [...(BUILT_IN_ROLES[role] ?? [])];
}

export interface Branch {
  id: string;
  name: string;
}

/** Which branches a member works in: every branch, one or two by name, or how many. */
export function branchText(branchIds: string[] | null, branches: Branch[]): string {
  const chosen = (branchIds ?? []).filter((id) => branches.some((branch) => branch.id === id));
  if (chosen.length === 0 || chosen.length === branches.length) return "Every branch";
  if (chosen.length <= 2) return chosen.map((id) => branches.find((branch) => branch.id === id)!.name).join(", ");
  return `${chosen.length} branches`;
}

/** What the branches dialog sends: null when every branch is ticked. */
export function branchChoice(ticked: string[], branches: Branch[]): string[] | null {
  return branches.every((branch) => ticked.includes(branch.id)) ? null : ticked;
}

export const isActiveOwner = (member: Member) => member.status === "active" && member.role === OWNER;

/** Owners first, then active others, removed last; then by name or e-mail. */
export function sortMembers(members: Member[]): Member[] {
  const rank = (m: Member) => (m.status === "removed" ? 2 : m.role === OWNER ? 0 : 1);
  const label = (m: Member) => (m.name || m.email).toLowerCase();
  return [...members].sort((a, b) => rank(a) - rank(b) || label(a).localeCompare(label(b)));
}

/** Why the member's role can't be changed by `me`, or null when it can. */
export function roleLockReason(member: Member, me: Member | undefined, owners: number): string | null {
  if (member.status !== "active") return "No longer on the team.";
  if (member.role !== OWNER) return null;
  if (owners < 2) return "Every team needs an Owner. Make someone else an Owner first.";
  if (me?.role !== OWNER) return "Only an Owner can change another Owner.";
  if (me.userId === member.userId) return "Another Owner changes your role.";
  return null;
}

/** The roles `me` may give: the Owner role only to Owners. */
export function givableRoles(roles: Role[], me: Member | undefined): Role[] {
  return sortRoles(roles).filter((role) => role.name !== OWNER || me?.role === OWNER);
}

const MINUTE_MS = 60_000;
const HOUR_MS = 60 * MINUTE_MS;
const DAY_MS = 24 * HOUR_MS;

/** "Expires in …": the band is chosen by the time left, then rounded up within it; null once it has passed. */
export function expiresIn(expiresAt: number, now: number): string | null {
  const left = expiresAt - now;
  if (left <= 0) return null;
  if (left < HOUR_MS) return `${Math.ceil(left / MINUTE_MS)} min`;
  if (left < 48 * HOUR_MS) return `${Math.ceil(left / HOUR_MS)} h`;
  return `${Math.ceil(left / DAY_MS)} days`;
}

/** The newest invitation per e-mail, pending or expired, for people not already on the team. */
export function visibleInvitations(invitations: Invitation[], members: Member[]): Invitation[] {
  const active = new Set(members.filter((m) => m.status === "active").map((m) => m.email.toLowerCase()));
  const newest = new Map<string, Invitation>();
  for (const invite of invitations) {
    if (invite.status !== "pending" && invite.status !== "expired") continue;
    const email = invite.email.toLowerCase();
    if (active.has(email)) continue;
    const kept = newest.get(email);
    if (!kept || invite.createdAt > kept.createdAt) newest.set(email, invite);
  }
  return [...newest.values()];
}

export const isExpired = (invite: Invitation, now: number) => invite.status === "expired" || invite.expiresAt <= now;
const isPending = (invite: Invitation, now: number) => invite.status === "pending" && invite.expiresAt > now;

export interface InviteRequest {
  email: string;
  role: string;
  branchIds?: string[];
}

/** An invitation as sent: branches only when limited, and never for the Owner role. */
export function inviteRequest(email: string, role: string, branchIds: string[] | null): InviteRequest {
  return { email, role, ...(branchIds && role !== OWNER ? { branchIds } : {}) };
}

/**
 * "Send again": a new invitation with the same role and branches. Only one still
 * pending is withdrawn; an expired one can't be used anyway, and the service
 * refuses to withdraw it.
 */
export function resendPlan(invite: Invitation, now: number): { request: InviteRequest; withdraw: string | null } {
  return {
    request: inviteRequest(invite.email, invite.role, invite.branchIds),
    withdraw: isPending(invite, now) ? invite._id : null,
  };
}

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
export const EMAIL_MAX = 254;

/** The invitation's e-mail as sent, or the reason it can't be. */
export function checkInviteEmail(
  typed: string,
  members: Member[],
  invitations: Invitation[],
  now: number,
): { email: string } | { error: string } {
  const email = typed.trim().toLowerCase();
  if (email.length > EMAIL_MAX || !EMAIL.test(email)) return { error: "Enter an email address" };
  if (members.some((m) => m.status === "active" && m.email.toLowerCase() === email)) return { error: "Already on the team" };
  // Withdrawn, used and expired invitations don't stand in the way of a new one.
  if (invitations.some((i) => i.email.toLowerCase() === email && isPending(i, now))) {
    return { error: "Already invited. Send it again from Pending invitations." };
  }
  return { email };
}

// The grant areas in the order the role editor shows them, with their labels.
export const AREAS: readonly [string, string][] = [
  ["sales", "Sales"],
  ["purchases", "Purchases"],
  ["money", "Money"],
  ["stock", "Stock"],
  ["people", "Customers & suppliers"],
  ["payroll", "Payroll"],
  ["assets", "Fixed assets"],
  ["budgets", "Budgets"],
  ["reports", "Reports"],
  ["tax", "Tax"],
  ["approvals", "Approvals"],
  ["requests", "Requests"],
  ["books", "Closing the books"],
  ["settings", "Settings"],
  ["team", "Team"],
];

export const grantLabel = (grant: string) => (PERMISSIONS as Record<string, string>)[grant] ?? grant;

/** Every grant a role can hold: the Owner's (a device's station grant belongs to no role). */
export const ROLE_GRANTS: readonly string[] = BUILT_IN_ROLES.Owner ?? Object.keys(PERMISSIONS);

export interface GrantArea {
  area: string;
  label: string;
  grants: string[];
}

/** Every grant by area: the known areas in order, others after them; view, edit, then the rest. */
export function grantAreas(grants: readonly string[] = ROLE_GRANTS): GrantArea[] {
  const byArea = new Map<string, string[]>();
  for (const grant of grants) {
    const area = grant.split(".")[0] ?? grant;
    byArea.set(area, [...(byArea.get(area) ?? []), grant]);
  }
  const verbRank = (grant: string) => (grant.endsWith(".view") ? 0 : grant.endsWith(".edit") ? 1 : 2);
  const known = AREAS.map(([area]) => area);
  const order = [...known.filter((area) => byArea.has(area)), ...[...byArea.keys()].filter((area) => !known.includes(area))];
  return order.map((area) => {
    const own = [...(byArea.get(area) ?? [])].sort((a, b) => verbRank(a) - verbRank(b));
    // An area without a label of its own is named by its first grant, without the verb.
    const named = grantLabel(own[0] ?? area).replace(/^(View|Edit) /, "");
    const label = AREAS.find(([key]) => key === area)?.[1] ?? named.charAt(0).toUpperCase() + named.slice(1);
    return { area, label, grants: own };
  });
}

function joinList(parts: string[]): string {
  if (parts.length < 2) return parts.join("");
  return `${parts.slice(0, -1).join(", ")} and ${parts.at(-1)}`;
}

/** A role's grants in a line: everything, nothing, or what it edits, views and may otherwise do. */
export function roleSummary(permissions: readonly string[], all: readonly string[] = ROLE_GRANTS): string {
  const held = new Set(permissions);
  if (held.size === 0) return "No access";
  if (all.every((grant) => held.has(grant))) return "Everything, including the team";
  const edits: string[] = [];
  const views: string[] = [];
  const others: string[] = [];
  for (const { area, label, grants } of grantAreas(all)) {
    const name = label.toLowerCase();
    if (held.has(`${area}.edit`)) edits.push(name);
    else if (held.has(`${area}.view`)) views.push(name);
    for (const grant of grants) {
      if (held.has(grant) && !grant.endsWith(".view") && !grant.endsWith(".edit")) others.push(grantLabel(grant));
    }
  }
  const parts = [
    ...(edits.length ? [`Edit ${joinList(edits)}`] : []),
    ...(views.length ? [`view ${joinList(views)}`] : []),
    ...(others.length ? [joinList(others)] : []),
  ].slice(0, 3);
  const line = parts.join(" · ");
  return line.charAt(0).toUpperCase() + line.slice(1);
}

/** Ticking an edit grant ticks its view; unticking view unticks edit. */
export function toggleGrant(held: readonly string[], grant: string, on: boolean): string[] {
  const next = new Set(held);
  const [area] = grant.split(".");
  if (on) {
    next.add(grant);
    if (grant.endsWith(".edit")) next.add(`${area}.view`);
  } else {
    next.delete(grant);
    if (grant.endsWith(".view")) next.delete(`${area}.edit`);
  }
  return [...next];
}

/** "<name> (copy)", then "(copy 2)", "(copy 3)"… until unused, compared without case. */
export function copyName(name: string, roles: Role[]): string {
  const taken = new Set(roles.map((role) => role.name.toLowerCase()));
  for (let n = 1; ; n += 1) {
    const candidate = n === 1 ? `${name} (copy)` : `${name} (copy ${n})`;
    if (!taken.has(candidate.toLowerCase())) return candidate;
  }
}

export const ROLE_NAME_MAX = 60;

export function checkRoleName(typed: string, roles: Role[]): string | null {
  const name = typed.trim();
  if (name === "") return "Enter a role name";
  if (isBuiltInName(name)) return "Choose a name that isn't a built-in role";
  if (roles.some((role) => sameName(role.name, name))) return "A role with this name exists";
  return null;
}

// Sign-in rules: the offered choices, a stored value outside them added in order.
export const SESSION_HOURS = [12, 24, 72, 168, 336, 720];
export const IDLE_MINUTES = [0, 5, 15, 30, 60, 120, 240, 480];

export function withCurrent(choices: readonly number[], current: number | undefined): number[] {
  if (current === undefined || !Number.isFinite(current) || choices.includes(current)) return [...choices];
  return [...choices, current].sort((a, b) => a - b);
}

export function hoursLabel(hours: number): string {
  if (hours % 24 === 0) return hours === 24 ? "1 day" : `${hours / 24} days`;
  return `${hours} hours`;
}

export function minutesLabel(minutes: number): string {
  if (minutes === 0) return "Never";
  if (minutes % 60 === 0) return minutes === 60 ? "1 hour" : `${minutes / 60} hours`;
  return `${minutes} minutes`;
}

// Only the activity download has these two.
export const EXPORT_ERRORS: Record<string, string> = {
  RATE_LIMITED: "That's five downloads today. Try again tomorrow.",
  TOO_MANY_ENTRIES: "Too many entries for one file. Choose fewer days.",
};

// The activity download's ranges; the service keeps a year, so nothing starts earlier.
export const ALL_OF_THE_YEAR = "All of the past year";
export const DOWNLOAD_RANGES = [
  { id: "year", label: ALL_OF_THE_YEAR, days: null },
  { id: "30d", label: "Last 30 days", days: 30 },
  { id: "3m", label: "Last 3 months", months: 3 },
  { id: "12m", label: "Last 12 months", months: 12 },
] as const;

export type DownloadRange = (typeof DOWNLOAD_RANGES)[number]["id"];

// Calendar days are counted on UTC midnights, so no zone of this device shifts them.
const isoDay = (date: Date) => date.toISOString().slice(0, 10);
const midnight = (day: string) => new Date(`${day}T00:00:00Z`);

/** The first day the service still keeps, for a download on `today` (the book's day). */
export function downloadEarliest(today: string): string {
  const earliest = midnight(today);
  earliest.setUTCDate(earliest.getUTCDate() - 365);
  return isoDay(earliest);
}

/** The days sent for a range ending today (the book's day); none for the whole year. */
export function downloadDays(range: DownloadRange, today: string): { from?: string; to?: string } {
  const chosen = DOWNLOAD_RANGES.find((each) => each.id === range);
  if (!chosen || range === "year") return {};
  const start = midnight(today);
  if ("months" in chosen) start.setUTCMonth(start.getUTCMonth() - chosen.months);
  else start.setUTCDate(start.getUTCDate() - (chosen.days ?? 0) + 1);
  const earliest = downloadEarliest(today);
  const from = isoDay(start);
  return { from: from < earliest ? earliest : from, to: today };
}

/** The date picker's presets; "All of the past year" is the picker left empty. */
export function downloadPresets(today: string): RangePreset[] {
  return DOWNLOAD_RANGES.flatMap((each) => {
    const { from, to } = downloadDays(each.id, today);
    return from && to ? [{ label: each.label, from, to }] : [];
  });
}

/** The days sent for picked dates: none when empty, one day for a lone start, nothing before the kept year or after today. */
export function downloadSpan(picked: DateRange, today: string): { from?: string; to?: string } {
  if (!picked.from) return {};
  const earliest = downloadEarliest(today);
  const from = picked.from < earliest ? earliest : picked.from > today ? today : picked.from;
  const end = picked.to ?? picked.from;
  const to = end > today ? today : end < from ? from : end;
  return { from, to };
}

const ACTIONS: Record<string, string> = {
  "book.created": "Created the cloud books",
  "book.activated": "Set up the cloud books",
  "book.imported": "Moved books to the cloud",
  "book.deleted": "Deleted cloud books",
  "book.delete_refused": "Couldn't delete cloud books",
  "member.removed": "Removed a member",
  "member.role_changed": "Changed a role",
  "member.branches_changed": "Changed branches",
  "member.account_deleted": "Deleted their account",
  "member.ai_daily_cap": "Changed a daily credit limit",
  "owner.transferred": "Handed over ownership",
  "owner.second_skipped": "Went on with one Owner",
  "role.saved": "Saved a role",
  "role.deleted": "Deleted a role",
  "invite.created": "Invited someone",
  "invite.revoked": "Withdrew an invitation",
  "invite.accepted": "Joined the team",
  "support.granted": "Allowed support access",
  "support.revoked": "Switched off support access",
  "support.ticket": "Opened the books",
  "org.security_changed": "Changed sign-in rules",
  "activity.exported": "Downloaded the activity",
  "account.two_step_on": "Switched on two-step sign-in",
  "account.two_step_off": "Switched off two-step sign-in",
  "account.recovery_codes_new": "Made new recovery codes",
  "account.recovery_code_used": "Used a recovery code",
  "account.deleted": "Deleted their account",
  "sign_in.new_device": "Signed in on a new device",
  "sign_in.failed": "Sign-in failed",
  "two_step.removed_takeover": "Two-step sign-in reset after a sign-in change",
  "two_step.reset_by_staff": "Two-step sign-in reset by support",
  "owner.rehomed_by_staff": "Ownership moved by support",
  "ext.key.suspended": "Paused a developer key",
};

export const actionText = (action: string) => ACTIONS[action] ?? action;

// Account, sign-in and two-step actions name nobody else.
export function activityTarget(action: string, target: unknown): string | null {
  if (/^(account|sign_in|two_step)\./.test(action)) return null;
  return typeof target === "string" && target !== "" ? target : null;
}
