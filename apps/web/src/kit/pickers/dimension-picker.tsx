// The "Track under" selects of document forms and the report scope bar, over the one
// dimensions read every screen shares. Nothing shows while the module is off or no
// active dimension of an offered kind exists.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useRef, useState } from "react";
import { activeBusinessId } from "@/device/businesses";
import { readLocal, scopedKey, writeLocal } from "@/device/storage";
import { db } from "@/engine/client";
import { cn } from "../cn";
import { useMethodsGranted } from "../overlays/gate";
import { Button } from "../ui/button";
import {
  activeDimensions,
  ALL_VALUE,
  autoDefaultValue,
  byLabel,
  DIMENSION_KINDS,
  dimensionChoices,
  EMPTY_DIMENSIONS,
  EMPTY_SCOPE,
  kindLabel,
  kindPlural,
  NONE_VALUE,
  readLastChoice,
  restrictScope,
  sameDimensions,
  type ActiveDimensions,
  type Dimension,
  type DimensionKind,
  type DimensionValue,
  type ReportScope,
} from "./dimensions";
import { Select, type SelectItem } from "./select";

export interface DimensionsData {
  /** The module is on and the session may read the dimensions. */
  on: boolean;
  locations: boolean;
  ready: boolean;
  all: Dimension[];
  active: ActiveDimensions;
  /** The member's allowed branches, or null when not restricted. */
  branches: string[] | null;
  /** Why the dimensions could not be read (already reported), or null. */
  error: unknown;
  /** Reads the dimensions again after a failure. */
  retry: () => void;
}

interface ModuleRow {
  id: string;
  enabled?: boolean;
}

async function readOrNull<T>(method: string): Promise<T | null> {
  try {
    return ((await db[method]!()) ?? null) as T | null;
  } catch {
    // An engine without the method yet, or a member it is refused to: nothing to offer.
    return null;
  }
}

const EMPTY_ACTIVE: ActiveDimensions = { branch: [], department: [], project: [] };

/** The book's dimensions as forms and reports read them. */
export function useDimensions(): DimensionsData {
  // Reading needs the grant only: offline, a device book still has its dimensions.
  const allowed = useMethodsGranted("listDimensions");
  const modules = useQuery({ queryKey: ["db", "modules"], queryFn: () => readOrNull<ModuleRow[]>("listModules") });
  const enabled = (id: string) => modules.data?.find((row) => row.id === id)?.enabled === true;
  const on = allowed && enabled("dimensions");
  // A failed read is the cache's to report, like any other read; it does not switch the module off.
  const dimensions = useQuery({
    queryKey: ["db", "dimensions", "list"],
    queryFn: async () => ((await db.listDimensions({})) ?? []) as Dimension[],
    enabled: on,
    retry: false,
  });
  const scope = useQuery({ queryKey: ["db", "branchScope"], queryFn: () => readOrNull<string[]>("branchScope"), enabled: on });
  const all = dimensions.data ?? [];
  const branches = scope.data ?? null;
  const ready = !modules.isPending && (!on || (!dimensions.isPending && !scope.isPending));
  return {
    on,
    locations: enabled("locations"),
    ready,
    all,
    active: on ? activeDimensions(all, branches) : EMPTY_ACTIVE,
    branches,
    error: on ? dimensions.error : null,
    retry: () => void dimensions.refetch(),
  };
}

const LAST_CHOICE_KEY = "tavoro.dimensions.last";

function lastChoiceKey(): string | null {
  try {
    return scopedKey(LAST_CHOICE_KEY, activeBusinessId());
  } catch {
    return null;
  }
}

export function readLastDimensions(): DimensionValue {
  const key = lastChoiceKey();
  return readLastChoice(key ? readLocal(key) : null);
}

function rememberDimensions(value: DimensionValue): void {
  const key = lastChoiceKey();
  if (key) writeLocal(key, JSON.stringify({ ...readLastDimensions(), ...value }));
}

export interface DimensionPickerProps {
  value: DimensionValue | null;
  onChange: (value: DimensionValue) => void;
  kinds?: readonly DimensionKind[];
  /** The empty choice stands for the document's own tags and is not remembered. */
  inherit?: boolean;
  inheritLabel?: string;
  /** Fill the empty kinds once, from the last choice or the default branch. */
  autoDefault?: boolean;
  disabled?: boolean;
  className?: string;
}

export function DimensionPicker({
  value,
  onChange,
  kinds = DIMENSION_KINDS,
  inherit = false,
  inheritLabel = "Same as document",
  autoDefault = false,
  disabled,
  className,
}: DimensionPickerProps) {
  const data = useDimensions();
  const current = value ?? EMPTY_DIMENSIONS;
  const offered = data.on ? kinds.filter((kind) => data.active[kind].length > 0) : [];
  const defaulted = useRef(false);

  useEffect(() => {
    if (!autoDefault || defaulted.current || !data.ready || !data.on || data.error) return;
    defaulted.current = true;
    const filled = autoDefaultValue(current, offered, data.active, readLastDimensions());
    if (!sameDimensions(filled, current)) onChange(filled);
  });

  if (offered.length === 0) return null;
  const choose = (kind: DimensionKind, choice: string) => {
    const next = { ...current, [kind]: choice === NONE_VALUE ? null : choice };
    if (!inherit) rememberDimensions(next);
    onChange(next);
  };
  return (
    <fieldset data-slot="dimension-picker" className={cn("flex flex-col gap-2", className)}>
      <legend className="mb-2 text-sm font-medium">Track under</legend>
      <div className={cn("grid grid-cols-1 gap-3", offered.length === 2 ? "sm:grid-cols-2" : "sm:grid-cols-3")}>
        {offered.map((kind) => (
          <DimensionSelect
            key={kind}
            kind={kind}
            label={kindLabel(kind, data.locations)}
            items={dimensionChoices(kind, current[kind], data.active, data.all, inherit ? inheritLabel : "None")}
            value={current[kind] ?? NONE_VALUE}
            disabled={disabled}
            onChange={(choice) => choose(kind, choice)}
          />
        ))}
      </div>
    </fieldset>
  );
}

function DimensionSelect({
  kind,
  label,
  items,
  value,
  disabled,
  onChange,
}: {
  kind: DimensionKind;
  label: string;
  items: SelectItem[];
  value: string;
  disabled?: boolean;
  onChange: (value: string) => void;
}) {
  const id = `dimension-${kind}`;
  return (
    <div className="flex flex-col gap-1.5">
      <span id={`${id}-label`} className="text-sm text-muted-foreground">
        {label}
      </span>
      <Select aria-labelledby={`${id}-label`} items={items} value={value} onValueChange={onChange} disabled={disabled} />
    </div>
  );
}

/** The report scope, forced to a restricted member's branches on every read. */
export function useReportScope(initial: ReportScope = EMPTY_SCOPE): [ReportScope, (scope: ReportScope) => void] {
  const data = useDimensions();
  const [scope, setScope] = useState(initial);
  return [restrictScope(scope, data.branches), setScope];
}

export interface ReportScopeBarProps {
  value: ReportScope;
  onChange: (scope: ReportScope) => void;
  split?: boolean;
  className?: string;
}

const filterValue = (filter: ReportScope["filter"]) => (filter ? `${filter.kind}:${filter.id}` : ALL_VALUE);

export function ReportScopeBar({ value, onChange, split = true, className }: ReportScopeBarProps) {
  const data = useDimensions();
  if (!data.on) return null;
  const restricted = data.branches !== null;
  const kinds = DIMENSION_KINDS.filter((kind) => data.active[kind].length > 0 && (!restricted || kind === "branch"));
  if (kinds.length === 0) return null;
  const showItems: SelectItem[] = restricted ? [] : [{ value: ALL_VALUE, label: "Everything" }];
  for (const kind of kinds) {
    for (const dimension of data.active[kind]) {
      showItems.push({
        value: `${kind}:${dimension.id}`,
        label: dimension.name,
        group: kindPlural(kind, data.locations),
        selectedLabel: `${kindLabel(kind, data.locations)}: ${dimension.name}`,
      });
    }
  }
  if (value.filter && !showItems.some((item) => item.value === filterValue(value.filter))) {
    const gone = data.all.find((dimension) => dimension.id === value.filter!.id);
    const name = gone?.name ?? value.filter.id;
    showItems.push({
      value: filterValue(value.filter),
      label: name,
      group: kindPlural(value.filter.kind, data.locations),
      selectedLabel: `${kindLabel(value.filter.kind, data.locations)}: ${name}`,
    });
  }
  const splitKinds = kinds.filter((kind) => !(restricted && kind === "branch"));
  const splitItems: SelectItem[] = [{ value: NONE_VALUE, label: "No columns" }, ...splitKinds.map((kind) => ({ value: kind, label: byLabel(kind) }))];
  const showClear = value.split !== null || (value.filter !== null && !restricted);
  const chooseFilter = (choice: string) => {
    if (choice === ALL_VALUE) return onChange({ ...value, filter: null });
    const [kind, ...rest] = choice.split(":");
    onChange({ ...value, filter: { kind: kind as DimensionKind, id: rest.join(":") } });
  };
  return (
    // Not <label>s: a click on an option bubbles through the popover's portal to the
    // label, which would open the select again.
    <div data-slot="report-scope" className={cn("flex flex-wrap items-end gap-3", className)}>
      <div className="flex flex-col gap-1 text-sm">
        <span className="text-muted-foreground">Show</span>
        <Select aria-label="Show" items={showItems} value={filterValue(value.filter)} onValueChange={chooseFilter} className="min-w-48" />
      </div>
      {split && splitKinds.length > 0 && (
        <div className="flex flex-col gap-1 text-sm">
          <span className="text-muted-foreground">Columns</span>
          <Select
            aria-label="Columns"
            items={splitItems}
            value={value.split ?? NONE_VALUE}
            onValueChange={(choice) => onChange({ ...value, split: choice === NONE_VALUE ? null : (choice as DimensionKind) })}
            className="min-w-40"
          />
        </div>
      )}
      {showClear && (
        <Button variant="ghost" size="sm" onClick={() => onChange(EMPTY_SCOPE)}>
          Clear
        </Button>
      )}
    </div>
  );
}
