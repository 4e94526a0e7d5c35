// The catalogue against the registry's counts and its own cross-references.
// @vitest-environment node
import {
  BATCH_METHODS,
  BRANCH_SCOPED_METHODS,
  BUILT_IN_ROLES,
  EXPORT_KINDS,
  METHOD_POLICIES,
  PERMISSIONS,
  READ_METHODS,
  SYNC_TABLES,
} from "./catalogue";

const MODULES = new Set([
  ...["ai", "approvals", "assets", "attendance", "budgets", "consolidation", "dimensions"],
  ...["discipline", "etims", "extensions", "final_dues", "hr", "leave", "locations"],
  ...["payment_runs", "payroll", "performance", "purchase_orders", "purchases", "quotes"],
  ...["reconciliation", "recruitment", "recurring", "requests", "safety", "sales"],
  ...["self_service", "stock", "training", "withholding"],
]);

describe("the method catalogue", () => {
  it("holds the registry's rows and kinds", () => {
    const kinds: Record<string, number> = {};
    for (const policy of Object.values(METHOD_POLICIES)) kinds[policy.kind] = (kinds[policy.kind] ?? 0) + 1;
    expect(Object.keys(METHOD_POLICIES)).toHaveLength(799);
    expect(kinds).toEqual({ Read: 419, Write: 347, Admin: 23, LocalOnly: 10 });
    expect(READ_METHODS.size).toBe(419);
  });

  it("names only known modules and grants", () => {
    const grants = new Set(Object.keys(PERMISSIONS));
    const unknown = [
      ...Object.values(METHOD_POLICIES).flatMap((p) => [
        p.module === "" || MODULES.has(p.module) ? [] : [p.module],
        p.permission === "" || grants.has(p.permission) ? [] : [p.permission],
      ]),
      ...Object.values(BUILT_IN_ROLES).map((role) => role.filter((g) => !grants.has(g))),
      ...Object.values(EXPORT_KINDS).map((kind) => (grants.has(kind.permission) ? [] : [kind.permission])),
    ].flat();
    expect(unknown).toEqual([]);
  });

  it("keeps its lists to methods of the registry", () => {
    expect(Object.keys(PERMISSIONS)).toHaveLength(33);
    expect(Object.keys(BUILT_IN_ROLES)).toHaveLength(12);
    expect(new Set(BATCH_METHODS).size).toBe(82);
    expect(new Set(BRANCH_SCOPED_METHODS).size).toBe(117);
    expect(BATCH_METHODS).not.toContain("batch");
    expect([...BATCH_METHODS, ...BRANCH_SCOPED_METHODS].filter((name) => !Object.hasOwn(METHOD_POLICIES, name))).toEqual([]);
    expect(Object.keys(EXPORT_KINDS)).toHaveLength(65);
    expect(Object.keys(SYNC_TABLES)).toHaveLength(32);
  });

  it("gives the owner every grant but station signing", () => {
    const all = Object.keys(PERMISSIONS);
    expect(new Set(BUILT_IN_ROLES.Owner)).toEqual(new Set(all.filter((g) => g !== "etims.sign")));
    expect(new Set(BUILT_IN_ROLES.Admin)).toEqual(new Set(all.filter((g) => g !== "etims.sign" && g !== "api.manage")));
  });
});
