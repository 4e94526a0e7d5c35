// The add sheet's rules: reading a package file, the inspection's notice, its automatic
// tasks in sentences, who may use the feature, and the set-up form's values as `extBind`
// takes them.
import type { Manifest, ParamDef, SlotDef } from "@/ext-common/manifest";
import type { Diagram } from "./diagram";
import { GRANT_ROLES, humanizeKey, OWNER } from "@/ext-common/words";

export interface ExtFinding {
  code: string;
  error: boolean;
  pointer: string;
  message: string;
  hint: string;
}

export interface WorkflowPreview {
  id: string;
  label: string;
  when: string;
  onlyIf?: string;
  steps: string[];
  cloudOnly: boolean;
}

export interface Preview {
  title: string;
  summary: string;
  adds: string[];
  canDo: string[];
  stores: string[];
  needs: string[];
  who: { role: string; can: string[] }[];
  setUp: string[];
  settings: string[];
  workflows: WorkflowPreview[];
  diagram?: Diagram;
}

export interface ExtInspect {
  id: string | null;
  version: string | null;
  name: string | null;
  signedBy: string | null;
  refusal: string | null;
  findings: ExtFinding[];
  installedVersion: string | null;
  change: string | null;
  preview: Preview | null;
  expectedRunsPerDay: number;
  runsPerDayCap: number;
}

export const NOT_A_PACKAGE = "This isn't a Tavoro block file (.tblock).";

/** The package a chosen file holds: a block package of format 1 whose manifest names its id. */
export function readPackageFile(text: string): { ok: true; text: string; manifest: { id: string; name?: unknown } } | { ok: false; error: string } {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { ok: false, error: NOT_A_PACKAGE };
  }
  const pkg = value as { format?: unknown; manifest?: unknown } | null;
  const manifest = typeof pkg === "object" && pkg !== null ? (pkg.manifest as { id?: unknown } | null) : null;
  if (pkg?.format !== 1 || typeof manifest !== "object" || manifest === null || Array.isArray(manifest) || typeof manifest.id !== "string")
    return { ok: false, error: NOT_A_PACKAGE };
  return { ok: true, text, manifest: manifest as { id: string; name?: unknown } };
}

// The inspection names a refusal by its code only; the provenance refusals read as the
// engine words them, a finding's code as that finding's own message.
const REFUSAL_TEXTS: Record<string, string> = {
  PACKAGE_UNSIGNED: "This package is not signed by the maker or by the factory for this business.",
  PACKAGE_INVALID: "This package could not be read.",
  PACKAGE_EXPIRED: "This factory package has expired.",
};

/** What stops the package: the refusal, else the first finding that is an error. */
export function inspectionProblem(reply: ExtInspect): string | null {
  const firstError = reply.findings.find((finding) => finding.error);
  if (reply.refusal === null) return firstError?.message ?? null;
  const finding = reply.findings.find((each) => each.error && each.code === reply.refusal);
  return REFUSAL_TEXTS[reply.refusal] ?? finding?.message ?? firstError?.message ?? reply.refusal;
}

const lowerFirst = (text: string) => text.charAt(0).toLowerCase() + text.slice(1);

/** A task in sentences: when it starts, only if what, its first step; then each further step. */
export function workflowLines(workflow: WorkflowPreview): string[] {
  const [first, ...rest] = workflow.steps;
  const onlyIf = workflow.onlyIf ? `, only if ${workflow.onlyIf}` : "";
  const opening = `${workflow.when}${onlyIf}${first !== undefined ? `, ${lowerFirst(first)}` : ""}.`;
  return [opening, ...rest.map((step) => `then ${lowerFirst(step)}`)];
}

const thousands = (count: number) => count.toLocaleString("en-KE");

export function oftenLine(expected: number, cap: number): string {
  return expected === 0
    ? `Only when someone uses it. Your plan allows ${thousands(cap)} a day`
    : `About ${thousands(expected)} times a day. Your plan allows ${thousands(cap)}`;
}

export type Grants = Record<string, string[]>;

const isOwner = (role: string) => role.toLowerCase() === OWNER.toLowerCase();

/** The roles shown: Owner first, then every role the package names. */
export function shownRoles(manifest: Manifest): string[] {
  const named = Object.keys(manifest.roleDefaults ?? {}).filter((role) => !isOwner(role));
  return [OWNER, ...named];
}

/** The package's own grants: "*" as every declared permission, anything else it does not declare dropped. */
export function initialGrants(manifest: Manifest): Grants {
  const declared = (manifest.permissions ?? []).map((permission) => permission.id);
  const grants: Grants = {};
  for (const [role, listed] of Object.entries(manifest.roleDefaults ?? {})) {
    const kept = listed.includes("*") ? declared : declared.filter((id) => listed.includes(id));
    if (kept.length) grants[role] = [...new Set(kept)].sort();
  }
  return grants;
}

export function toggleGrant(grants: Grants, role: string, permission: string, on: boolean): Grants {
  const now = new Set(grants[role] ?? []);
  if (on) now.add(permission);
  else now.delete(permission);
  const next = { ...grants };
  if (now.size) next[role] = [...now].sort();
  else delete next[role];
  return next;
}

export function rolesToAdd(shown: readonly string[]): string[] {
  const have = new Set(shown.map((role) => role.toLowerCase()));
  return GRANT_ROLES.filter((role) => !have.has(role.toLowerCase()));
}

export function ownerRole(role: string): boolean {
  return isOwner(role);
}

export function slotLabel(slot: SlotDef): string {
  return slot.label ? `${slot.label}?` : `Which ${humanizeKey(slot.id).toLowerCase()}?`;
}

/** The kind of record a slot names ("ref<money.account>" names "money.account"). */
export function slotTarget(slot: SlotDef): string {
  const match = /^ref<(.+)>$/.exec(slot.kind);
  return match ? match[1]! : slot.kind;
}

export function paramLabel(param: ParamDef): string {
  return param.label || humanizeKey(param.id);
}

/** The words a tax class chooser offers: the catalogue's own. */
export const TAX_CLASSES = ["standard", "zero_rated", "exempt", "non_vat"] as const;
export const PRICE_BASES = ["inclusive", "exclusive"] as const;

export type ParamInput = { kind: "switch" } | { kind: "choice"; options: { value: string; label: string }[] } | { kind: "decimal" };

export function paramInput(param: ParamDef): ParamInput {
  const words = (values: readonly string[]) => values.map((value) => ({ value, label: value }));
  switch (param.type) {
    case "boolean":
      return { kind: "switch" };
    case "taxClass":
      return { kind: "choice", options: words(TAX_CLASSES) };
    case "priceBasis":
      return { kind: "choice", options: words(PRICE_BASES) };
    case "choice":
      return { kind: "choice", options: param.options ?? [] };
    default:
      return { kind: "decimal" };
  }
}

export type SetupValues = Record<string, string | boolean>;

/** Each param starts at its default, as text (a switch as on or off). */
export function initialSetup(manifest: Manifest): SetupValues {
  const values: SetupValues = {};
  for (const param of manifest.params ?? []) {
    const fallback = param.default;
    values[param.id] = param.type === "boolean" ? fallback === true : fallback === undefined || fallback === null ? "" : typeof fallback === "string" ? fallback : JSON.stringify(fallback);
  }
  for (const slot of manifest.slots ?? []) values[slot.id] = "";
  return values;
}

export function setupComplete(manifest: Manifest, values: SetupValues): boolean {
  return (manifest.slots ?? []).every((slot) => !slot.required || (typeof values[slot.id] === "string" && (values[slot.id] as string).trim() !== ""));
}

function moneyText(text: string): string {
  const match = /^(-?)(\d+)(?:\.(\d{1,2}))?$/.exec(text.replace(/[\s,]/g, ""));
  return match ? `${match[1]}${match[2]}.${(match[3] ?? "").padEnd(2, "0")}` : text;
}

/**
 * The settings `extBind` takes: every param (money with two decimals when it reads as an
 * amount, a switch as true or false, a count as a whole number since the engine takes
 * counts as numbers, others as their text) and every slot that has a value.
 */
export function settingsObject(manifest: Manifest, values: SetupValues): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const param of manifest.params ?? []) {
    const value = values[param.id];
    if (param.type === "boolean") out[param.id] = value === true;
    else if (typeof value !== "string") out[param.id] = "";
    else if (param.type === "money") out[param.id] = moneyText(value);
    else if (param.type === "count" && /^\d{1,15}$/.test(value.trim())) out[param.id] = Number(value.trim());
    else out[param.id] = value;
  }
  for (const slot of manifest.slots ?? []) {
    const value = values[slot.id];
    if (typeof value === "string" && value.trim() !== "") out[slot.id] = value;
  }
  return out;
}

// How far an update reaches, by the size the comparison of the two versions gives.
const CHANGE_SIZES: Record<string, string> = {
  none: "Nothing it does or keeps changes.",
  compatible: "A small change: names, labels and how its lists look. What it keeps and may do stay as they are.",
  reactivation: "It changes what it may do or keep, so it is switched on again after the update.",
  breaking: "A change its records no longer fit. It can't be updated over the version you have.",
};

/** The update's size in words; none for a package not installed yet. */
export function changeSizeLine(reply: Pick<ExtInspect, "installedVersion" | "change" | "version">): string | null {
  if (reply.installedVersion == null || reply.change == null) return null;
  const size = CHANGE_SIZES[reply.change];
  if (!size) return null;
  return `From ${reply.installedVersion} to ${reply.version ?? "the new version"}. ${size}`;
}
