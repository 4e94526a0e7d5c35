// Which engine methods the engine actually answers today. The catalogue lists every
// method the registry names; only the served ones may be offered or called by the
// frame and the home screen.
const SERVED: ReadonlySet<string> = new Set([
  "status",
  "counts",
  "listModules",
  "getMeta",
  "setMeta",
  "searchAll",
  "listAccounts",
  "balances",
  "monthlyTotals",
  "receivablesSummary",
  "agedPayables",
  "closeChecklist",
  "listEntries",
  "auditLog",
  "moneyHistory",
  "setLockDate",
]);

export function isServed(method: string): boolean {
  return SERVED.has(method);
}
