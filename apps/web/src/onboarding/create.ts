// Creating the books from the wizard's choice, step by step in a fixed order.
// Each step either checks what the book already holds or is guarded by a meta
// key, so a run that failed half way can simply be run again: it never makes a
// second company, a second opening entry or a second set of branches.
import { setupInputFor, type CountryPack, type SetupInput } from "@/packs/packs";
import { appliedBlocks, CHOSEN_MODULES, switchPlan, type Blocks } from "./modules";
import {
  branchCountOf,
  businessTypeOf,
  packPlaces,
  profileInputOf,
  setupProfileOf,
  startDateOf,
  usesBranches,
  type Branch,
  type DateTools,
  type MoneyPlace,
  type ProfileInput,
  type WizardValues,
} from "./wizard";

export const TERMS_FIRST = "Agree to the Terms of use and the Privacy policy first.";
export const OPENING_POSTED_META = "cloud.openingPosted";
export const BRANCHES_LABEL = "Branches";
export const OPENING_LABEL = "Opening balances";

type Call = (...args: unknown[]) => Promise<unknown>;
type CreationMethod =
  | "status"
  | "setupCompany"
  | "listModules"
  | "setModuleEnabled"
  | "batch"
  | "listAccounts"
  | "getMeta"
  | "setMeta"
  | "setBusinessProfile"
  | "listEntries";
/** The engine methods creation uses; the engine client is one. */
export type CreationClient = Record<CreationMethod, Call>;

export interface OpeningPlan {
  /** The day before the books start. */
  date: string;
  amounts: Partial<Record<MoneyPlace, number>>;
}

export interface CreationPlan {
  setup: SetupInput;
  blocks: Blocks;
  branches: Branch[];
  opening: OpeningPlan;
  profile: ProfileInput | null;
  meta: [string, string][];
  remote: boolean;
}

export interface PlanContext {
  pack: CountryPack;
  dates: DateTools;
  /** Milliseconds since the epoch, for the acceptance time. */
  now: number;
  /** False while the engine does not serve `saveDimension`: branches are then left for later. */
  saveBranches?: boolean;
  /** Cloud books: the calls come from a member, whom the engine lets write only some meta keys. */
  remote?: boolean;
  /** Whether a path leads to a screen of its own, as the features step was shown. */
  built?: (path: string) => boolean;
}

export function creationPlan(values: WizardValues, ctx: PlanContext): CreationPlan {
  if (!values.termsAccepted) throw new Error(TERMS_FIRST);
  const { pack, dates } = ctx;
  const start = startDateOf(values, pack, dates);
  const count = branchCountOf(values);
  const blocks = appliedBlocks(
    { kind: values.kind, size: values.size, branchCount: count, packId: pack.id, cloud: values.where === "cloud", built: ctx.built },
    values.blocks ?? {},
    values.touched,
  );
  const places = packPlaces(pack).filter((p) => values.moneyPlaces.includes(p));
  const amounts: Partial<Record<MoneyPlace, number>> = {};
  for (const place of places) {
    const skipped = place === "mobileMoney" && values.importMpesa && pack.id === "ke";
    const amount = values.balances[place];
    if (!skipped && amount !== undefined && amount !== 0) amounts[place] = amount;
  }
  const meta: [string, string][] = [
    ["setup.moneyRoles", JSON.stringify(places)],
    ["terms.accepted", JSON.stringify({ at: new Date(ctx.now).toISOString() })],
    ["business.type", businessTypeOf(values.kind)],
  ];
  if (pack.id === "ke" && values.kraObligations) {
    meta.push([
      "kra.obligations",
      JSON.stringify({ pin: values.taxId.replace(/\s+/g, "").toUpperCase(), fetchedAt: new Date(ctx.now).toISOString(), obligations: values.kraObligations }),
    ]);
  }
  const profile = setupProfileOf(values);
  if (profile) meta.push(["setup.profile", JSON.stringify(profile)]);
  return {
    setup: setupInputFor(pack, values.name, start),
    blocks,
    branches: ctx.saveBranches !== false && usesBranches(count, blocks) ? values.branches.slice(0, count) : [],
    opening: { date: dates.addDays(start, -1), amounts },
    profile: profileInputOf(values),
    meta: ctx.remote ? meta.filter(([key]) => remoteWritable(key)) : meta,
    remote: ctx.remote === true,
  };
}

// The meta keys a member may write to cloud books; the engine refuses the rest
// (the set-up profile and every "cloud." key among them) from a remote caller.
const REMOTE_META_KEYS = ["setup.moneyRoles", "terms.accepted", "business.type"];

export function remoteWritable(key: string): boolean {
  return REMOTE_META_KEYS.includes(key) || key.startsWith("kra.");
}

interface ModuleRow {
  id: string;
  depends?: string[];
  enabled?: boolean;
  requestedEnabled?: boolean;
}

interface AccountRow {
  id: string;
  role?: string | null;
  archived?: boolean;
}

function rows<T>(value: unknown): T[] {
  return Array.isArray(value) ? (value as T[]) : [];
}

/** The creation's engine calls, in order. Every step is safe to repeat after a failure. */
export async function createBooks(db: CreationClient, plan: CreationPlan): Promise<void> {
  const status = (await db.status()) as { company?: unknown } | null;
  if (!status?.company) await db.setupCompany(plan.setup);

  const modules = rows<ModuleRow>(await db.listModules());
  const book = modules.map((m) => ({
    id: m.id,
    requested: m.requestedEnabled ?? m.enabled ?? false,
    depends: Array.isArray(m.depends) ? m.depends : undefined,
  }));
  const choice = Object.fromEntries(Object.entries(plan.blocks).filter(([id]) => CHOSEN_MODULES.includes(id)));
  const switches = switchPlan(choice, book);
  for (const id of switches.off) await db.setModuleEnabled(id, false);
  for (const id of switches.on) await db.setModuleEnabled(id, true);
  if (switches.off.length + switches.on.length > 0) await db.listModules();

  if (plan.branches.length >= 2) {
    const steps = plan.branches.map((b, index) => ({
      method: "saveDimension",
      args: [{ id: b.id, kind: "branch", code: b.code, name: b.name.trim(), isDefault: index === 0 }],
    }));
    await db.batch(steps, BRANCHES_LABEL);
  }

  await postOpening(db, plan.opening, plan.remote);

  if (plan.profile) await db.setBusinessProfile(plan.profile);
  for (const [key, value] of plan.meta) await db.setMeta(key, value);
}

async function openingPosted(db: CreationClient, remote: boolean): Promise<boolean> {
  if (!remote) return (await db.getMeta(OPENING_POSTED_META)) === "1";
  // A member cannot read or write the guard key: the entry itself is the guard.
  const entries = rows<{ source?: string; memo?: string }>(await db.listEntries({}));
  return entries.some((e) => e.source === "opening" && e.memo === "Opening balances");
}

async function postOpening(db: CreationClient, opening: OpeningPlan, remote: boolean): Promise<void> {
  const places = Object.entries(opening.amounts).filter(([, amount]) => amount !== undefined && amount !== 0);
  if (places.length === 0) return;
  const accounts = rows<AccountRow>(await db.listAccounts());
  const roleAccount = (role: string) => accounts.find((a) => a.role === role && !a.archived);
  const equity = roleAccount("openingBalances");
  if (!equity) return;
  if (await openingPosted(db, remote)) return;
  const lines: { accountId: string; amount: number }[] = [];
  for (const [place, amount] of places) {
    const account = roleAccount(place);
    if (account) lines.push({ accountId: account.id, amount: amount as number });
  }
  if (lines.length === 0) return;
  const total = lines.reduce((sum, line) => sum + line.amount, 0);
  lines.push({ accountId: equity.id, amount: -total });
  const entry = { method: "postEntry", args: [{ date: opening.date, memo: "Opening balances", source: "opening", lines }] };
  const guard = { method: "setMeta", args: [OPENING_POSTED_META, "1"] };
  await db.batch(remote ? [entry] : [entry, guard], OPENING_LABEL);
}
