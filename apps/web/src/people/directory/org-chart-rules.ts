// The org chart as the engine orders it: each manager, then the people reporting to them,
// the tree carried only by `managerId` and the order. A person's depth is one below their
// manager's when the manager came before them in the chart; anyone else starts a tree.
import type { DirectoryEmployee } from "../people-types";

export interface ChartRow {
  person: DirectoryEmployee;
  depth: number;
  reports: number;
}

export function chartRows(chart: readonly DirectoryEmployee[]): ChartRow[] {
  const depths = new Map<string, number>();
  const reports = new Map<string, number>();
  for (const person of chart) {
    const manager = person.managerId ?? null;
    const depth = manager !== null && depths.has(manager) ? depths.get(manager)! + 1 : 0;
    depths.set(person.id, depth);
    if (depth > 0) reports.set(manager!, (reports.get(manager!) ?? 0) + 1);
  }
  return chart.map((person) => ({ person, depth: depths.get(person.id) ?? 0, reports: reports.get(person.id) ?? 0 }));
}
