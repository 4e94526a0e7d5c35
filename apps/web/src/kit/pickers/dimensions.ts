// The branches, departments and projects documents are tagged with, as the interface
// holds them: the value a document carries, the active dimensions grouped by kind (as a
// branch-restricted member may see them), the remembered last choice, and the report
// scope (a filter and a split into columns) with its conversions.

export type DimensionKind = "branch" | "department" | "project";
export const DIMENSION_KINDS: readonly DimensionKind[] = ["branch", "department", "project"];

export interface Dimension {
  id: string;
  kind: DimensionKind;
  code: string;
  name: string;
  archived: boolean;
  isDefault: boolean;
}

export type DimensionValue = Record<DimensionKind, string | null>;

export const EMPTY_DIMENSIONS: DimensionValue = { branch: null, department: null, project: null };

/** The set keys only, or nothing when no key is set (the shape records send as `dims`). */
export function normalizeDimensions(value: Partial<DimensionValue> | null | undefined): Partial<Record<DimensionKind, string>> | undefined {
  const out: Partial<Record<DimensionKind, string>> = {};
  for (const kind of DIMENSION_KINDS) {
    const id = value?.[kind];
    if (id) out[kind] = id;
  }
  return Object.keys(out).length > 0 ? out : undefined;
}

export function sameDimensions(a: Partial<DimensionValue> | null | undefined, b: Partial<DimensionValue> | null | undefined): boolean {
  return DIMENSION_KINDS.every((kind) => (a?.[kind] ?? null) === (b?.[kind] ?? null));
}

export interface DimensionFilter {
  branchId: string | null;
  departmentId: string | null;
  projectId: string | null;
}

/** The engine's filter shape; nothing at all when no key is set. */
export function toDimensionFilter(value: Partial<DimensionValue> | null | undefined): DimensionFilter | undefined {
  if (!normalizeDimensions(value)) return undefined;
  return { branchId: value?.branch ?? null, departmentId: value?.department ?? null, projectId: value?.project ?? null };
}

export function fromDimensionFilter(filter: Partial<DimensionFilter> | null | undefined): DimensionValue {
  return { branch: filter?.branchId ?? null, department: filter?.departmentId ?? null, project: filter?.projectId ?? null };
}

export type ActiveDimensions = Record<DimensionKind, Dimension[]>;

/** Code order (locale text comparison), then id. */
export const compareDimensions = (a: Dimension, b: Dimension) => a.code.localeCompare(b.code) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);

/** The unarchived dimensions by kind in code order; a restricted member keeps only their branches. */
export function activeDimensions(all: readonly Dimension[], allowedBranches: readonly string[] | null): ActiveDimensions {
  const allowed = allowedBranches ? new Set(allowedBranches) : null;
  const active = { branch: [], department: [], project: [] } as ActiveDimensions;
  for (const dimension of all) {
    if (dimension.archived) continue;
    if (dimension.kind === "branch" && allowed && !allowed.has(dimension.id)) continue;
    active[dimension.kind]?.push(dimension);
  }
  for (const kind of DIMENSION_KINDS) active[kind].sort(compareDimensions);
  return active;
}

/** A stored last choice: anything unreadable or not a text reads as null. */
export function readLastChoice(stored: string | null): DimensionValue {
  if (!stored) return { ...EMPTY_DIMENSIONS };
  let parsed: unknown;
  try {
    parsed = JSON.parse(stored);
  } catch {
    return { ...EMPTY_DIMENSIONS };
  }
  const record = parsed && typeof parsed === "object" ? (parsed as Record<string, unknown>) : {};
  const text = (value: unknown) => (typeof value === "string" && value ? value : null);
  return { branch: text(record.branch), department: text(record.department), project: text(record.project) };
}

/**
 * The first guess of a new document: each empty offered kind takes the last choice
 * while that is still active; else a branch takes the default branch, or the only one.
 */
export function autoDefaultValue(
  value: DimensionValue,
  kinds: readonly DimensionKind[],
  active: ActiveDimensions,
  last: DimensionValue,
): DimensionValue {
  const next = { ...value };
  for (const kind of kinds) {
    if (next[kind]) continue;
    const offered = active[kind];
    if (last[kind] && offered.some((dimension) => dimension.id === last[kind])) {
      next[kind] = last[kind];
    } else if (kind === "branch") {
      next.branch = offered.find((dimension) => dimension.isDefault)?.id ?? (offered.length === 1 ? offered[0]!.id : null);
    }
  }
  return next;
}

export const NONE_VALUE = "__none__";
export const ALL_VALUE = "__all__";
export const UNASSIGNED_KEY = "__unassigned__";

export const KIND_LABELS: Record<DimensionKind, string> = { branch: "Branch", department: "Department", project: "Project" };
export const KIND_PLURALS: Record<DimensionKind, string> = { branch: "Branches", department: "Departments", project: "Projects" };

export function kindLabel(kind: DimensionKind, locations = false): string {
  return kind === "branch" && locations ? "Location" : KIND_LABELS[kind];
}

export function kindPlural(kind: DimensionKind, locations = false): string {
  return kind === "branch" && locations ? "Locations" : KIND_PLURALS[kind];
}

export const archivedLabel = (name: string) => `${name} (archived)`;

export interface SelectChoice {
  value: string;
  label: string;
}

/** A select's choices: the empty one, a current value no longer active, then the active ones. */
export function dimensionChoices(
  kind: DimensionKind,
  current: string | null,
  active: ActiveDimensions,
  all: readonly Dimension[],
  emptyLabel: string,
): SelectChoice[] {
  const choices: SelectChoice[] = [{ value: NONE_VALUE, label: emptyLabel }];
  if (current && !active[kind].some((dimension) => dimension.id === current)) {
    const gone = all.find((dimension) => dimension.id === current);
    if (gone) choices.push({ value: gone.id, label: archivedLabel(gone.name) });
  }
  for (const dimension of active[kind]) choices.push({ value: dimension.id, label: dimension.name });
  return choices;
}

// ---- report scope ----

export interface ReportScope {
  filter: { kind: DimensionKind; id: string } | null;
  split: DimensionKind | null;
}

export const EMPTY_SCOPE: ReportScope = { filter: null, split: null };

/** What a branch-restricted member may see: their branches only, never all or by branch. */
export function restrictScope(scope: ReportScope, branches: readonly string[] | null): ReportScope {
  if (!branches) return scope;
  const filterStays = scope.filter?.kind === "branch" && branches.includes(scope.filter.id);
  const first = branches[0];
  return {
    filter: filterStays ? scope.filter : first ? { kind: "branch", id: first } : null,
    split: scope.split === "branch" ? null : scope.split,
  };
}

export interface DimensionReportOptions {
  filter?: { branchId?: string; departmentId?: string; projectId?: string };
  byDimension?: DimensionKind;
}

const FILTER_KEYS: Record<DimensionKind, "branchId" | "departmentId" | "projectId"> = {
  branch: "branchId",
  department: "departmentId",
  project: "projectId",
};

export function scopeToReportOptions(scope: ReportScope): DimensionReportOptions | undefined {
  if (!scope.filter && !scope.split) return undefined;
  const options: DimensionReportOptions = {};
  if (scope.filter) options.filter = { [FILTER_KEYS[scope.filter.kind]]: scope.filter.id };
  if (scope.split) options.byDimension = scope.split;
  return options;
}

export function scopeToFilter(scope: ReportScope): DimensionFilter | undefined {
  if (!scope.filter) return undefined;
  return toDimensionFilter({ [scope.filter.kind]: scope.filter.id });
}

export const byLabel = (kind: DimensionKind) => `By ${kind}`;

export function scopeSummary(scope: ReportScope, all: readonly Dimension[], locations = false): string {
  const parts: string[] = [];
  if (scope.filter) {
    const dimension = all.find((entry) => entry.id === scope.filter!.id);
    parts.push(`${kindLabel(scope.filter.kind, locations)}: ${dimension?.name ?? scope.filter.id}`);
  }
  if (scope.split) parts.push(byLabel(scope.split));
  return parts.join(" · ");
}
