// The engine's own tables as the fake service needs them, read from the
// interface's method catalogue (generated from the engine's registry, and
// checked against it by the generator's test): each method's kind and grant,
// and the built-in roles with their grants in the engine's order. The service
// answers the roles the engine knows; none is written out here a second time.
import { readFileSync } from "node:fs";
import path from "node:path";
import { REPO_ROOT } from "../../../tools/web-harness/paths.mjs";

export const CATALOGUE = path.join(REPO_ROOT, "apps", "web", "src", "engine", "catalogue.generated.ts");

// The first part of a method's permission names the area whose screens it changes.
const AREA_OF_GRANT = {
  sales: "sales", purchases: "purchases", money: "money", stock: "stock", people: "people", hr: "people",
  attendance: "people", payroll: "payroll", assets: "assets", budgets: "budgets", reports: "books", tax: "tax",
  etims: "tax", approvals: "approvals", requests: "requests", books: "books", settings: "settings",
  team: "team", ext: "ext", api: "settings",
};

/** {policies: Map of method → {kind, permission, area}, builtInRoles: [{name, permissions}] in the engine's order}. */
export function readCatalogue(text) {
  const policies = new Map();
  const row = /"(\w+)": \{ kind: "(\w+)", module: "[\w.]*", permission: "([\w.]*)"(?:, served: \w+)? \}/g;
  for (const [, method, kind, permission] of text.matchAll(row)) {
    policies.set(method, { kind, permission, area: AREA_OF_GRANT[permission.split(".")[0]] ?? "books" });
  }
  const roles = /export const BUILT_IN_ROLES[^{]*\{([^}]*)\}/.exec(text)?.[1] ?? "";
  const builtInRoles = [...roles.matchAll(/^\s*"([^"]+)": \[([^\]]*)\]/gm)].map(([, name, grants]) => ({
    name,
    permissions: [...grants.matchAll(/"([^"]+)"/g)].map(([, grant]) => grant),
  }));
  // A catalogue whose rows this reader no longer knows would let every grant
  // pass, or leave every role short of what the engine grants it.
  if (policies.size === 0) throw new Error(`No method rows read from ${CATALOGUE}: its row form changed.`);
  if (builtInRoles.length === 0 || builtInRoles.some((role) => role.permissions.length === 0)) {
    throw new Error(`No built-in roles read from ${CATALOGUE}: their form changed.`);
  }
  return { policies, builtInRoles };
}

export const ENGINE_CATALOGUE = readCatalogue(readFileSync(CATALOGUE, "utf8"));
