// What the Features page works out from the engine's module list: the places in
// their order, each module's requirement line, and the question a change asks when
// it switches more than the one module.

export interface ModuleState {
  id: string;
  name: string;
  place: string;
  depends: string[];
  defaultOn: boolean;
  enabled: boolean;
  requestedEnabled: boolean;
  changedAt: string | null;
  changedBy: string | null;
}

export interface ModuleChange {
  enable: string[];
  disable: string[];
}

export const PLACE_ORDER = ["Home", "Sales", "Purchases", "Money", "Stock", "People", "Reports", "Settings"] as const;

export interface PlaceGroup {
  place: string;
  modules: ModuleState[];
}

/** The modules under their places, in the page's place order and the engine's order within each. */
export function groupByPlace(modules: readonly ModuleState[]): PlaceGroup[] {
  const rank = (place: string) => {
    const index = (PLACE_ORDER as readonly string[]).indexOf(place);
    return index < 0 ? PLACE_ORDER.length : index;
  };
  const places = [...new Set(modules.map((module) => module.place))].sort((a, b) => rank(a) - rank(b));
  return places.map((place) => ({ place, modules: modules.filter((module) => module.place === place) }));
}

function joinNames(names: readonly string[]): string {
  if (names.length <= 1) return names.join("");
  return `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`;
}

const nameOf = (modules: readonly ModuleState[], id: string) => modules.find((module) => module.id === id)?.name ?? id;

/** "Needs People and Approvals" under a module that requires others; null for one that needs none. */
export function needsLine(module: ModuleState, modules: readonly ModuleState[]): string | null {
  if (module.depends.length === 0) return null;
  return `Needs ${joinNames(module.depends.map((id) => nameOf(modules, id)))}`;
}

/**
 * A module switched on whose requirement is off shows as waiting, since the engine
 * counts it off until what it needs is on.
 */
export function waitingLine(module: ModuleState, modules: readonly ModuleState[]): string | null {
  if (!module.requestedEnabled || module.enabled) return null;
  const off = module.depends.filter((id) => !modules.find((other) => other.id === id)?.enabled);
  return off.length ? `Waits for ${joinNames(off.map((id) => nameOf(modules, id)))}` : null;
}

/** The question asked before a switch that turns on other modules too; null when it turns on only the one. */
export function changeQuestion(change: ModuleChange, asked: string, modules: readonly ModuleState[]): string | null {
  const others = change.enable.filter((id) => id !== asked);
  if (others.length === 0) return null;
  return `Switching on ${nameOf(modules, asked)} also switches on ${joinNames(others.map((id) => nameOf(modules, id)))}.`;
}
