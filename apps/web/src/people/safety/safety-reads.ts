// The engine reads of health and safety, under `db` keys: every write marks them stale.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";
import type { MyIncident, SafetyAction, SafetyCommittee, SafetyIncident, SafetyInspections, SafetyOverview } from "./safety-types";

const read = <T>(name: string, call: () => Promise<unknown>, empty?: T) =>
  queryOptions({
    queryKey: ["db", "people", "safety", name],
    queryFn: async () => ((await call()) ?? empty) as T,
    meta: { inlineError: true },
  });

export const overviewQuery = read<SafetyOverview>("overview", () => db.safetyOverview());
export const incidentsQuery = read<SafetyIncident[]>("incidents", () => db.safetyIncidents(), []);
export const actionsQuery = read<SafetyAction[]>("actions", () => db.safetyActions(), []);
export const committeeQuery = read<SafetyCommittee>("committee", () => db.safetyCommittee());
export const inspectionsQuery = read<SafetyInspections>("inspections", () => db.safetyInspections());
export const incidentQuery = (id: string) => read<SafetyIncident>(`incident:${id}`, () => db.getSafetyIncident(id));

export const myIncidentsQuery = queryOptions({
  queryKey: ["db", "me", "incidents"],
  queryFn: async () => ((await db.myIncidents()) ?? []) as MyIncident[],
  meta: { inlineError: true },
});
