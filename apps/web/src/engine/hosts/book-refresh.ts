// Which open screens a change to a cloud book makes stale: each area of the book
// maps to query families, and refreshes are batched so a burst of changes by
// other people costs one refetch, never while the page is hidden.
import type { Query } from "@tanstack/react-query";

const BASE_FAMILIES = [
  "entries",
  "balances",
  "monthly",
  "counts",
  "accounts",
  "vat",
  "tax",
  "close",
  "shield",
  "statement",
  "statements",
  "reconciliation",
  "money",
  "evidence",
];

const EXT_FAMILIES = ["ext", "xr"];

export const AREA_FAMILIES: Readonly<Record<string, readonly string[]>> = {
  sales: [...BASE_FAMILIES, "invoices", "quotes", "recurring", "contacts", "etims", "stock"],
  purchases: [...BASE_FAMILIES, "contacts", "etims", "stock"],
  money: BASE_FAMILIES,
  assets: BASE_FAMILIES,
  books: BASE_FAMILIES,
  stock: [...BASE_FAMILIES, "stock"],
  people: ["contacts"],
  payroll: [...BASE_FAMILIES, "payroll"],
  tax: [...BASE_FAMILIES, "etims"],
  approvals: [...BASE_FAMILIES, "invoices", "quotes", "stock", "contacts", "payroll", "ext", "xr"],
  requests: [...BASE_FAMILIES, "stock", "contacts", "payroll"],
  settings: ["profile", "meta", "assistant", "accounts", "etims", "counts"],
  budgets: ["budgets"],
  team: [],
  ext: EXT_FAMILIES,
};

const KNOWN_FAMILIES: ReadonlySet<string> = new Set(Object.values(AREA_FAMILIES).flat());

const FIRST_DELAY_MS = 150;
const MIN_GAP_MS = 1_000;

/** What one flush marks stale. */
export interface StaleSet {
  all: boolean;
  families: ReadonlySet<string>;
  status: boolean;
}

/** The families of the queued areas; "all", or an area nobody knows, reaches every family. */
export function staleSetOf(areas: Iterable<string>): StaleSet {
  const families = new Set<string>();
  let all = false;
  let status = false;
  for (const area of areas) {
    if (area === "all") {
      all = true;
      status = true;
    } else if (area === "ext" || area.startsWith("x.")) {
      for (const family of EXT_FAMILIES) families.add(family);
    } else if (Object.hasOwn(AREA_FAMILIES, area)) {
      for (const family of AREA_FAMILIES[area]!) families.add(family);
      if (area === "settings") status = true;
    } else {
      all = true;
    }
  }
  return { all, families, status };
}

/** Whether a query of the cache is stale under the set. */
export function isStaleQuery(queryKey: readonly unknown[], stale: StaleSet): boolean {
  if (queryKey[0] === "status") return stale.status;
  if (queryKey[0] !== "db") return false;
  if (stale.all) return true;
  const family = queryKey[1];
  if (typeof family !== "string") return true;
  return stale.families.has(family) || !KNOWN_FAMILIES.has(family);
}

export interface BookRefresher {
  queue(areas: Iterable<string>): void;
  stop(): void;
}

/** Batches queued areas and hands each batch to `invalidate`. */
export function createBookRefresher(
  invalidate: (predicate: (query: Pick<Query, "queryKey">) => boolean) => void,
  now: () => number = Date.now,
): BookRefresher {
  const queued = new Set<string>();
  let firstQueuedAt = 0;
  let lastFlushAt = Number.NEGATIVE_INFINITY;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let waitingForVisible = false;

  const hidden = () => typeof document !== "undefined" && document.visibilityState === "hidden";

  const flush = () => {
    timer = null;
    if (hidden()) {
      waitingForVisible = true;
      return;
    }
    const stale = staleSetOf(queued);
    queued.clear();
    lastFlushAt = now();
    invalidate((query) => isStaleQuery(query.queryKey, stale));
  };

  const schedule = () => {
    if (timer !== null || queued.size === 0) return;
    const due = Math.max(firstQueuedAt + FIRST_DELAY_MS, lastFlushAt + MIN_GAP_MS);
    timer = setTimeout(flush, Math.max(0, due - now()));
  };

  const onVisibility = () => {
    if (!waitingForVisible || hidden()) return;
    waitingForVisible = false;
    schedule();
  };
  if (typeof document !== "undefined") document.addEventListener("visibilitychange", onVisibility);

  return {
    queue(areas) {
      if (queued.size === 0 && timer === null && !waitingForVisible) firstQueuedAt = now();
      for (const area of areas) queued.add(area);
      if (!waitingForVisible) schedule();
    },
    stop() {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      queued.clear();
      if (typeof document !== "undefined") document.removeEventListener("visibilitychange", onVisibility);
    },
  };
}
