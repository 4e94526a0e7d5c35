// The features step's module catalogue and the choice it makes: what is
// recommended for a business, what a toggle drags along with it, and the
// order the switches are thrown in so the engine never sees a module on
// without what it requires.

export type Place = "Home" | "Sales" | "Purchases" | "Money" | "Stock" | "People" | "Reports" | "Settings";

export const PLACES: readonly Place[] = ["Home", "Sales", "Purchases", "Money", "Stock", "People", "Reports", "Settings"];

export interface ModuleInfo {
  id: string;
  name: string;
  place: Place;
  requires: readonly string[];
  value?: string;
  /** The screen the module's work is done on, for a module set-up offers. */
  opens?: string;
}

const row = (id: string, name: string, place: Place, requires: string[] = [], value?: string): ModuleInfo => ({
  id,
  name,
  place,
  requires,
  value,
});

// Where each module set-up offers leads: a choice whose screen still shows only its
// title is neither offered nor recommended, so set-up never sends a user there.
const OPENS: Readonly<Record<string, string>> = {
  hr: "/people",
  self_service: "/me",
  leave: "/people/leave",
  attendance: "/people/attendance",
  quotes: "/invoices/quotes/new",
  recurring: "/invoices/repeating/new",
  purchase_orders: "/bills/orders/new",
  payment_runs: "/bills/runs",
  withholding: "/bills/withholding",
  stock: "/stock",
  locations: "/settings/locations",
  dimensions: "/settings/dimensions",
  payroll: "/payroll",
  assets: "/assets",
  budgets: "/budgets",
  approvals: "/approvals",
  requests: "/requests",
  etims: "/settings/etims",
};

export const MODULES: readonly ModuleInfo[] = [
  row("hr", "People", "People", [], "Staff records, contracts and documents"),
  row("self_service", "Self-service", "People", ["hr"], "Staff see their payslips and ask for leave"),
  row("leave", "Leave", "People", ["hr", "approvals"], "Leave balances, requests and the team calendar"),
  row("attendance", "Attendance and shifts", "People", ["hr"], "Days worked, casual staff and overtime"),
  row("final_dues", "Final dues", "People", ["hr"]),
  row("discipline", "Discipline and notes", "People", ["hr"]),
  row("performance", "Performance", "People", ["hr"]),
  row("training", "Training", "People", ["hr"]),
  row("recruitment", "Recruitment", "People", ["hr"]),
  row("safety", "Safety", "People", ["hr"]),
  row("sales", "Sales", "Sales"),
  row("quotes", "Quotes", "Sales", ["sales"], "Quotes that become invoices in one step"),
  row("recurring", "Recurring invoices", "Sales", ["sales"], "Invoices that make themselves on schedule"),
  row("purchases", "Bills", "Purchases"),
  row("purchase_orders", "Purchase orders", "Purchases", ["purchases"], "Orders to suppliers, matched to their bills"),
  row("payment_runs", "Payment runs", "Purchases", ["purchases"], "Pay many suppliers in one go"),
  row("withholding", "Withholding tax", "Purchases", ["purchases"], "Withholding tax on supplier payments"),
  row("stock", "Stock", "Stock", [], "Items, quantities and what your stock is worth"),
  row("locations", "Stock locations", "Stock", ["stock"], "Stock kept in more than one shop or store"),
  row("dimensions", "Branches and projects", "Settings", [], "Track money by branch, department or project"),
  row("payroll", "Payroll", "People", ["hr"], "Payslips with the statutory deductions worked out"),
  row("assets", "Fixed assets", "Money", [], "Equipment and vehicles, with depreciation"),
  row("budgets", "Budgets", "Reports", [], "Plans for the year against what happened"),
  row("approvals", "Approvals", "Home", [], "A second pair of eyes before money moves"),
  row("requests", "Requests", "Home", ["approvals"], "Staff ask for spending, managers approve"),
  row("etims", "eTIMS", "Sales", [], "Invoices signed by KRA eTIMS"),
  row("reconciliation", "Bank matching", "Money"),
  row("ai", "AI", "Home"),
  row("consolidation", "Group reports", "Reports"),
  row("extensions", "Your own lists and tasks", "Settings", ["approvals"]),
].map((m) => (OPENS[m.id] ? { ...m, opens: OPENS[m.id] } : m));

const BY_ID = new Map(MODULES.map((m) => [m.id, m]));

export function moduleInfo(id: string): ModuleInfo | undefined {
  return BY_ID.get(id);
}

const NOT_OFFERED = new Set(["final_dues", "discipline", "performance", "training", "recruitment", "safety", "consolidation", "extensions"]);
/** On in every new book and not shown in set-up. */
export const ALWAYS_ON: readonly string[] = ["sales", "purchases", "reconciliation", "ai"];
const KENYA_ONLY = ["etims", "payroll"];
const CLOUD_ONLY = ["approvals", "requests", "self_service", "leave", "attendance"];

/** The modules set-up decides about: the offered ones and the four always on. */
export const CHOSEN_MODULES: readonly string[] = MODULES.filter((m) => !NOT_OFFERED.has(m.id)).map((m) => m.id);

/** The modules the features step shows. */
export const SHOWN_MODULES: readonly string[] = CHOSEN_MODULES.filter((id) => !ALWAYS_ON.includes(id));

export type Kind =
  | "shop"
  | "wholesale"
  | "manufacturing"
  | "hospitality"
  | "services"
  | "construction"
  | "salon"
  | "property"
  | "nonprofit"
  | "other";

export type Size = "solo" | "small" | "mid" | "large";

export type Blocks = Record<string, boolean>;

export interface ChoiceContext {
  kind: Kind | "";
  size: Size | "";
  branchCount: number;
  packId: string;
  cloud: boolean;
  /** Whether a path leads to a screen of its own; absent, every screen counts as built. */
  built?: (path: string) => boolean;
}

/** Whether set-up may offer the module: its screen, if it has one, is built. */
function screenBuilt(id: string, ctx: Pick<ChoiceContext, "built">): boolean {
  const opens = moduleInfo(id)?.opens;
  return opens === undefined || (ctx.built?.(opens) ?? true);
}

/** The modules the features step shows: those set-up decides about, less what is excluded or not built yet. */
export function offeredModules(ctx: Pick<ChoiceContext, "packId" | "cloud" | "built">): string[] {
  const excluded = excludedModules(ctx);
  return SHOWN_MODULES.filter((id) => !excluded.has(id) && screenBuilt(id, ctx));
}

export function excludedModules(ctx: Pick<ChoiceContext, "packId" | "cloud">): Set<string> {
  const out = new Set<string>();
  if (ctx.packId !== "ke") for (const id of KENYA_ONLY) out.add(id);
  if (!ctx.cloud) for (const id of CLOUD_ONLY) out.add(id);
  return out;
}

const among = (kind: string, kinds: string[]) => kinds.includes(kind);

/** The recommended switches before requirements are added. */
function recommendedRaw(ctx: ChoiceContext): Blocks {
  const team = ctx.size !== "" && ctx.size !== "solo";
  const big = ctx.size === "mid" || ctx.size === "large";
  const multi = ctx.branchCount >= 2;
  const ke = ctx.packId === "ke";
  const { cloud, kind } = ctx;
  const stock = among(kind, ["shop", "wholesale", "manufacturing", "hospitality", "salon", "other"]);
  return {
    hr: team,
    self_service: team && cloud,
    leave: team && cloud,
    attendance: cloud && big,
    sales: true,
    purchases: true,
    reconciliation: true,
    ai: true,
    quotes: among(kind, ["wholesale", "manufacturing", "services", "construction", "other"]) || big,
    recurring: among(kind, ["services", "property", "nonprofit"]),
    purchase_orders: among(kind, ["shop", "wholesale", "manufacturing", "hospitality", "construction"]) && (big || multi),
    payment_runs: big,
    budgets: big,
    withholding: ke && big,
    stock,
    locations: stock && multi,
    dimensions: multi || big,
    payroll: ke && team,
    assets: big && among(kind, ["wholesale", "manufacturing", "hospitality", "construction"]),
    approvals: cloud && team,
    requests: cloud && big,
    etims: ke,
  };
}

/** Everything an on module needs, switched on too (transitively). */
export function withRequirements(blocks: Blocks, excluded: Set<string> = new Set()): Blocks {
  const out = { ...blocks };
  let changed = true;
  while (changed) {
    changed = false;
    for (const [id, on] of Object.entries(out)) {
      if (!on) continue;
      for (const need of moduleInfo(id)?.requires ?? []) {
        if (!out[need] && !excluded.has(need)) {
          out[need] = true;
          changed = true;
        }
      }
    }
  }
  return out;
}

// A module whose requirement stays off cannot be on either.
function withoutOrphans(blocks: Blocks): Blocks {
  const out = { ...blocks };
  let changed = true;
  while (changed) {
    changed = false;
    for (const [id, on] of Object.entries(out)) {
      if (on && (moduleInfo(id)?.requires ?? []).some((need) => out[need] === false)) {
        out[id] = false;
        changed = true;
      }
    }
  }
  return out;
}

function forceOff(blocks: Blocks, excluded: Set<string>): Blocks {
  const out = { ...blocks };
  for (const id of excluded) out[id] = false;
  return out;
}

export function recommendedBlocks(ctx: ChoiceContext): Blocks {
  const raw = recommendedRaw(ctx);
  // A module without a screen yet comes on only as what another needs (People for Payroll).
  for (const id of Object.keys(raw)) if (!screenBuilt(id, ctx)) raw[id] = false;
  return withRequirements(raw);
}

/**
 * The switches the book gets: the recommendation, the user's toggles over it,
 * their requirements, and nothing the pack or the place of the books excludes.
 */
export function appliedBlocks(ctx: ChoiceContext, blocks: Blocks, touched: readonly string[]): Blocks {
  const excluded = excludedModules(ctx);
  const start = recommendedBlocks(ctx);
  for (const id of touched) if (id in blocks) start[id] = blocks[id] === true;
  const required = withRequirements(start);
  return withoutOrphans(withRequirements(forceOff(required, excluded), excluded));
}

function dependentsOf(id: string): string[] {
  return MODULES.filter((m) => m.requires.includes(id)).map((m) => m.id);
}

export interface Toggled {
  blocks: Blocks;
  /** The other modules the toggle switched, in catalogue order. */
  also: string[];
}

/** One module switched by the user: on takes its requirements along, off its dependents. */
export function toggleModule(blocks: Blocks, id: string, on: boolean, excluded: Set<string> = new Set()): Toggled {
  const next = { ...blocks, [id]: on };
  const changed = new Set<string>();
  if (on) {
    const stack = [...(moduleInfo(id)?.requires ?? [])];
    while (stack.length > 0) {
      const need = stack.pop() as string;
      if (next[need] || excluded.has(need)) continue;
      next[need] = true;
      changed.add(need);
      stack.push(...(moduleInfo(need)?.requires ?? []));
    }
  } else {
    const stack = dependentsOf(id);
    while (stack.length > 0) {
      const dependent = stack.pop() as string;
      if (!next[dependent]) continue;
      next[dependent] = false;
      changed.add(dependent);
      stack.push(...dependentsOf(dependent));
    }
  }
  return { blocks: next, also: MODULES.filter((m) => changed.has(m.id)).map((m) => m.id) };
}

/** "A", "A and B", "A, B and C". */
export function joinNames(names: readonly string[]): string {
  if (names.length <= 1) return names.join("");
  return `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`;
}

export function toggleNote(toggled: Toggled, on: boolean): string | null {
  if (toggled.also.length === 0) return null;
  const names = toggled.also.map((id) => moduleInfo(id)?.name ?? id);
  return `Also switched ${on ? "on" : "off"} ${joinNames(names)}`;
}

export interface BookModule {
  id: string;
  /** The state last asked for. */
  requested: boolean;
  /** The modules it requires, as the book knows them. */
  depends?: readonly string[];
}

export interface SwitchPlan {
  /** Dependents before what they require. */
  off: string[];
  /** Requirements before what needs them. */
  on: string[];
}

/**
 * The switches to throw to bring the book from its requested states to the
 * choice. A module set-up does not offer still goes off with what it requires,
 * since the engine refuses to switch off a module something on depends on.
 */
export function switchPlan(choice: Blocks, book: readonly BookModule[]): SwitchPlan {
  const requires = (id: string): readonly string[] =>
    book.find((m) => m.id === id)?.depends ?? moduleInfo(id)?.requires ?? [];
  const depth = (id: string, seen: Set<string> = new Set()): number => {
    if (seen.has(id)) return 0;
    seen.add(id);
    const needs = requires(id);
    return needs.length === 0 ? 0 : 1 + Math.max(...needs.map((need) => depth(need, new Set(seen))));
  };
  const requested = new Map(book.map((m) => [m.id, m.requested]));
  const off = new Set<string>();
  const on: string[] = [];
  for (const [id, want] of Object.entries(choice)) {
    const has = requested.get(id);
    if (has === undefined || has === want) continue;
    if (want) on.push(id);
    else off.add(id);
  }
  let grew = true;
  while (grew) {
    grew = false;
    for (const m of book) {
      if (m.requested && !off.has(m.id) && requires(m.id).some((need) => off.has(need))) {
        off.add(m.id);
        grew = true;
      }
    }
  }
  const byDepth = (ids: Iterable<string>) =>
    [...ids].sort((a, b) => depth(a) - depth(b) || a.localeCompare(b));
  return { off: byDepth(off).reverse(), on: byDepth(on) };
}

export const KIND_LABELS: Record<Kind, string> = {
  shop: "Shop or retail",
  wholesale: "Wholesale or distribution",
  manufacturing: "Manufacturing",
  hospitality: "Restaurant or hotel",
  services: "Professional services",
  construction: "Construction or trades",
  salon: "Salon or beauty",
  property: "Property and rentals",
  nonprofit: "School, clinic or non-profit",
  other: "Something else",
};

const KIND_NOUNS: Record<Kind, string> = {
  shop: "shop",
  wholesale: "wholesaler",
  manufacturing: "manufacturer",
  hospitality: "restaurant or hotel",
  services: "professional firm",
  construction: "contractor",
  salon: "salon",
  property: "property business",
  nonprofit: "organisation",
  other: "business",
};

const SIZE_PEOPLE: Record<Size, string> = {
  solo: "run by one person",
  small: "with 2–19 people",
  mid: "with 20–100 people",
  large: "with more than 100 people",
};

export function pickedFor(kind: Kind | "", size: Size | "", branchCount: number): string {
  const noun = kind === "" ? "business" : KIND_NOUNS[kind];
  const article = /^[aeiou]/.test(noun) ? "an" : "a";
  const people = size === "" ? "" : ` ${SIZE_PEOPLE[size]}`;
  const branches = branchCount >= 2 ? ` and ${branchCount} branches` : "";
  return `Picked for ${article} ${noun}${people}${branches}.`;
}
