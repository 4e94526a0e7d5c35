// What the Shield makes of a month: the purchases its entries hold with the evidence
// stored for them, each purchase's stage, the suppliers they group under, the
// month's summary and the tasks the screen lists. The pack's rules (the evidence
// check and the buyer-initiated invoice window) come in as functions, so these
// rules stay plain and testable.
import { counted } from "@/kit/counted";
import { normalizePin } from "@/packs/kra-pin";
import type { BiiDates, BiiStatus, EvidenceBasis, EvidenceCheck } from "./pack";

/** A journal entry as `listEntries` answers it; other members are ignored. */
export interface ShieldEntry {
  id: string;
  date: string;
  memo?: string | null;
  source: string;
  lines: { accountId: string; amount: number }[];
  reversesId?: string | null;
}

/** A chart row as `listAccounts` answers it; other members are ignored. */
export interface ShieldAccount {
  id: string;
  code: string;
  name: string;
  type: string;
  taxTag?: string | null;
}

/** An entry's stored evidence as `listPurchaseEvidence` answers it. */
export interface Evidence {
  entryId: string;
  supplierName?: string | null;
  supplierTaxId?: string | null;
  invoiceRef?: string | null;
  invoiceDate?: string | null;
  supplierPhone?: string | null;
  chaseRequestedAt?: string | null;
  informalSeller?: boolean | null;
  biiRaisedOn?: string | null;
  biiApprovedOn?: string | null;
  biiRejectedOn?: string | null;
}

export type Stage = "missing" | "requested" | "received" | "checked" | "exempt" | "lost";

export const AT_RISK_STAGES: ReadonlySet<Stage> = new Set(["missing", "requested", "received", "lost"]);

export const CHECK_TEXTS: Record<EvidenceCheck, string> = {
  ok: "Checked",
  exempt: "Not needed",
  "missing-invoice": "Needs an eTIMS invoice",
  "missing-pin": "Add the supplier's KRA PIN",
  "invalid-pin": "PIN looks wrong (like P051234567X)",
  "invalid-invoice": "Invoice number looks wrong",
};

export interface ShieldPurchase {
  entryId: string;
  date: string;
  memo: string;
  accountId: string;
  accountName: string;
  accountCode: string;
  amount: number;
  inputVat?: number;
  supplierName?: string;
  supplierPin?: string;
  supplierPhone?: string;
  invoiceRef?: string;
  chaseRequestedAt?: string;
  informal: boolean;
  biiRaisedOn?: string;
  biiApprovedOn?: string;
  biiRejectedOn?: string;
  check: EvidenceCheck;
  stage: Stage;
  bii?: BiiStatus;
}

export interface PackRules {
  check(purchase: EvidenceBasis): EvidenceCheck;
  bii(dates: BiiDates): BiiStatus;
}

export const INPUT_VAT_TAG = "ke.vat.input";
const SKIPPED_SOURCES = new Set(["stock", "invoice"]);

/** A stored text trimmed, or undefined when blank. */
function present(text: string | null | undefined): string | undefined {
  const trimmed = text?.trim();
  return trimmed ? trimmed : undefined;
}

export function purchaseStage(purchase: Pick<ShieldPurchase, "check" | "informal" | "bii" | "invoiceRef" | "chaseRequestedAt">): Stage {
  if (purchase.check === "exempt") return "exempt";
  if (purchase.informal) {
    switch (purchase.bii?.status) {
      case "approved":
        return "checked";
      case "rejected":
      case "expired":
        return "lost";
      case "pending":
      case "remind":
        return "requested";
      default:
        return "missing";
    }
  }
  if (purchase.check === "ok") return "checked";
  if (purchase.invoiceRef) return "received";
  return purchase.chaseRequestedAt ? "requested" : "missing";
}

/**
 * The purchases among `entries`, newest first and the larger first on one day:
 * reversals and what they reverse, and stock and sales postings, are left out; an
 * entry's positive expense lines make one purchase on the first line's account.
 */
export function shieldPurchases(entries: readonly ShieldEntry[], accounts: readonly ShieldAccount[], evidence: readonly Evidence[], rules: PackRules): ShieldPurchase[] {
  const byId = new Map(accounts.map((account) => [account.id, account]));
  const evidenceOf = new Map(evidence.map((row) => [row.entryId, row]));
  const reversed = new Set(entries.flatMap((entry) => (entry.reversesId ? [entry.reversesId] : [])));
  const purchases: ShieldPurchase[] = [];
  for (const entry of entries) {
    if (entry.reversesId || reversed.has(entry.id) || SKIPPED_SOURCES.has(entry.source)) continue;
    const expenseLines = entry.lines.filter((line) => line.amount > 0 && byId.get(line.accountId)?.type === "expense");
    if (expenseLines.length === 0) continue;
    const account = byId.get(expenseLines[0]!.accountId)!;
    const inputVat = entry.lines.filter((line) => line.amount > 0 && byId.get(line.accountId)?.taxTag === INPUT_VAT_TAG).reduce((sum, line) => sum + line.amount, 0);
    const stored = evidenceOf.get(entry.id);
    const informal = stored?.informalSeller === true;
    const purchase: Omit<ShieldPurchase, "check" | "stage"> = {
      entryId: entry.id,
      date: entry.date,
      memo: entry.memo?.trim() ?? "",
      accountId: account.id,
      accountName: account.name,
      accountCode: account.code,
      amount: expenseLines.reduce((sum, line) => sum + line.amount, 0),
      ...(inputVat !== 0 ? { inputVat } : {}),
      supplierName: present(stored?.supplierName),
      supplierPin: present(stored?.supplierTaxId),
      supplierPhone: present(stored?.supplierPhone),
      invoiceRef: present(stored?.invoiceRef),
      chaseRequestedAt: present(stored?.chaseRequestedAt),
      informal,
      biiRaisedOn: present(stored?.biiRaisedOn),
      biiApprovedOn: present(stored?.biiApprovedOn),
      biiRejectedOn: present(stored?.biiRejectedOn),
    };
    const check = rules.check({ accountCode: account.code, supplierPin: purchase.supplierPin ?? null, invoiceRef: purchase.invoiceRef ?? null, informal });
    const bii = informal && purchase.biiRaisedOn ? rules.bii({ raisedOn: purchase.biiRaisedOn, approvedOn: purchase.biiApprovedOn ?? null, rejectedOn: purchase.biiRejectedOn ?? null }) : undefined;
    const withBii = { ...purchase, check, ...(bii ? { bii } : {}) };
    purchases.push({ ...withBii, stage: purchaseStage(withBii) });
  }
  return purchases.sort((a, b) => (a.date === b.date ? b.amount - a.amount : a.date < b.date ? 1 : -1));
}

export const atRisk = (purchase: Pick<ShieldPurchase, "stage">) => AT_RISK_STAGES.has(purchase.stage);

export interface SupplierGroup {
  key: string;
  name: string;
  /** Some purchase names the supplier. */
  named: boolean;
  phone?: string;
  pin?: string;
  /** Newest first, as the month lists them. */
  purchases: ShieldPurchase[];
  total: number;
  atRisk: number;
  toRequest: ShieldPurchase[];
  lastRequestedAt?: string;
  informal: boolean;
  done: boolean;
}

const collapse = (text: string) => text.trim().toLowerCase().replace(/\s+/g, " ");

export function groupKey(purchase: Pick<ShieldPurchase, "supplierName" | "supplierPin" | "memo">): string {
  if (purchase.supplierName) return `name:${collapse(purchase.supplierName)}`;
  if (purchase.supplierPin) return `pin:${normalizePin(purchase.supplierPin)}`;
  return `memo:${collapse(purchase.memo)}`;
}

function firstOf<T>(oldestFirst: readonly ShieldPurchase[], pick: (purchase: ShieldPurchase) => T | undefined): T | undefined {
  for (const purchase of oldestFirst) {
    const value = pick(purchase);
    if (value !== undefined) return value;
  }
  return undefined;
}

function supplierGroup(key: string, purchases: ShieldPurchase[]): SupplierGroup {
  const oldestFirst = [...purchases].reverse();
  const open = purchases.filter(atRisk);
  const asked = purchases.flatMap((purchase) => (purchase.chaseRequestedAt ? [purchase.chaseRequestedAt] : [])).sort();
  const supplierName = firstOf(oldestFirst, (purchase) => purchase.supplierName);
  return {
    key,
    name: supplierName ?? firstOf(oldestFirst, (purchase) => purchase.supplierPin) ?? firstOf(oldestFirst, (purchase) => purchase.memo || undefined) ?? "",
    named: supplierName !== undefined,
    phone: firstOf(oldestFirst, (purchase) => purchase.supplierPhone),
    pin: firstOf(oldestFirst, (purchase) => purchase.supplierPin),
    purchases,
    total: purchases.reduce((sum, purchase) => sum + purchase.amount, 0),
    atRisk: open.reduce((sum, purchase) => sum + purchase.amount, 0),
    toRequest: purchases.filter((purchase) => !purchase.informal && (purchase.stage === "missing" || purchase.stage === "requested")),
    lastRequestedAt: asked.at(-1),
    informal: purchases.every((purchase) => purchase.informal),
    done: open.length === 0,
  };
}

/** The suppliers of the non-exempt purchases: open ones first, then the most at risk, then by name. */
export function supplierGroups(purchases: readonly ShieldPurchase[]): SupplierGroup[] {
  const byKey = new Map<string, ShieldPurchase[]>();
  for (const purchase of purchases) {
    if (purchase.stage === "exempt") continue;
    const key = groupKey(purchase);
    const list = byKey.get(key);
    if (list) list.push(purchase);
    else byKey.set(key, [purchase]);
  }
  return [...byKey].map(([key, list]) => supplierGroup(key, list)).sort((a, b) => Number(a.done) - Number(b.done) || b.atRisk - a.atRisk || a.name.localeCompare(b.name));
}

export interface ShieldSummary {
  count: Record<Stage, number>;
  amount: Record<Stage, number>;
  total: number;
  supported: number;
  exempt: number;
  atRisk: number;
  atRiskCount: number;
}

const STAGES: readonly Stage[] = ["missing", "requested", "received", "checked", "exempt", "lost"];

export function shieldSummary(purchases: readonly ShieldPurchase[]): ShieldSummary {
  const count = Object.fromEntries(STAGES.map((stage) => [stage, 0])) as Record<Stage, number>;
  const amount = { ...count };
  let total = 0;
  for (const purchase of purchases) {
    count[purchase.stage] += 1;
    amount[purchase.stage] += purchase.amount;
    total += purchase.amount;
  }
  const risky = STAGES.filter((stage) => AT_RISK_STAGES.has(stage));
  return {
    count,
    amount,
    total,
    supported: amount.checked,
    exempt: amount.exempt,
    atRisk: risky.reduce((sum, stage) => sum + amount[stage], 0),
    atRiskCount: risky.reduce((sum, stage) => sum + count[stage], 0),
  };
}

export type TaskKind = "ask" | "fix" | "raise" | "lost" | "waiting" | "done";

export function purchaseTaskKind(purchase: Pick<ShieldPurchase, "stage" | "informal">): TaskKind {
  if (!atRisk(purchase)) return "done";
  if (purchase.informal) return purchase.stage === "missing" ? "raise" : purchase.stage === "lost" ? "lost" : "waiting";
  return purchase.stage === "missing" ? "ask" : purchase.stage === "received" ? "fix" : "waiting";
}

export interface ShieldTask {
  group: SupplierGroup;
  kind: TaskKind;
  /** The purchase that gave the group its kind. */
  focus: ShieldPurchase;
  /** The group's purchases at risk. */
  open: ShieldPurchase[];
  biiOnly: boolean;
}

// Fixing what a supplier sent comes before waiting on what was asked.
const KIND_ORDER: readonly TaskKind[] = ["ask", "fix", "raise", "lost", "waiting"];

export function groupTask(group: SupplierGroup): ShieldTask {
  const kinds = group.purchases.map((purchase) => purchaseTaskKind(purchase));
  const kind = KIND_ORDER.find((candidate) => kinds.includes(candidate)) ?? "done";
  const focus = group.purchases[kind === "done" ? 0 : kinds.indexOf(kind)]!;
  const open = group.purchases.filter(atRisk);
  return { group, kind, focus, open, biiOnly: kind === "waiting" && open.every((purchase) => purchase.informal) };
}

export interface ShieldLists {
  /** Every supplier's task, in the groups' order. */
  tasks: ShieldTask[];
  toDo: ShieldTask[];
  waiting: ShieldTask[];
  checked: ShieldTask[];
  /** The exempt purchases, and the names of their accounts in first-seen order. */
  exempt: { count: number; accountNames: string[] };
}

export function shieldLists(purchases: readonly ShieldPurchase[]): ShieldLists {
  const tasks = supplierGroups(purchases).map(groupTask);
  const exempt = purchases.filter((purchase) => purchase.stage === "exempt");
  return {
    tasks,
    toDo: tasks.filter((task) => task.kind !== "waiting" && task.kind !== "done"),
    waiting: tasks.filter((task) => task.kind === "waiting" && !task.biiOnly),
    checked: tasks.filter((task) => task.kind === "done"),
    exempt: { count: exempt.length, accountNames: [...new Set(exempt.map((purchase) => purchase.accountName))] },
  };
}

const plural = (count: number, one: string, many: string) => (count === 1 ? one : many);

export function exemptNote({ count, accountNames }: ShieldLists["exempt"]): string | null {
  if (count === 0) return null;
  return `${count} ${plural(count, "purchase", "purchases")} ${plural(count, "doesn't", "don't")} need one (${accountNames.join(", ")}).`;
}

/** Why a task row is listed, with `day` writing a date. */
export function taskReason(task: ShieldTask, day: (date: string) => string): string {
  switch (task.kind) {
    case "ask":
      return CHECK_TEXTS["missing-invoice"];
    case "fix":
      return CHECK_TEXTS[task.focus.check];
    case "raise":
      return "Raise a buyer-initiated invoice on eCitizen or *222#";
    case "lost":
      return task.focus.bii?.status === "rejected" ? "Seller rejected the invoice" : "Lapsed after 30 days: not deductible";
    case "waiting":
      return task.focus.informal || !task.group.lastRequestedAt ? "Waiting for the seller to approve" : `Asked ${day(task.group.lastRequestedAt)}`;
    case "done":
      return "Checked";
  }
}

/** The purchases a row describes: its open ones, or all of a group with none open. */
export function taskPurchases(task: ShieldTask): ShieldPurchase[] {
  return task.open.length > 0 ? task.open : task.group.purchases;
}

/** The row's memo and date, or how many purchases and on which days (oldest first). */
export function taskDetail(task: ShieldTask, day: (date: string) => string): string {
  const shown = taskPurchases(task);
  const detail =
    shown.length === 1
      ? [shown[0]!.memo, day(shown[0]!.date)].filter(Boolean).join(" · ")
      : `${shown.length} purchases · ${[...new Set(shown.map((purchase) => purchase.date))].sort().map(day).join(", ")}`;
  return task.group.named ? detail : `${detail} · Supplier not added yet`;
}

/** The Shield's tab badge: tasks to do and buyer-initiated invoices due a reminder. */
export function badgeCount(lists: Pick<ShieldLists, "toDo">, biiDue: readonly ShieldPurchase[]): number {
  return lists.toDo.length + biiDue.filter((purchase) => purchase.bii?.status === "remind").length;
}

export interface MissingEtims {
  count: number;
  suppliers: number;
  /** What they cost, in minor units. */
  amount: number;
}

/** The month's purchases still without an invoice (missing or asked for), how many suppliers they come from and what they cost. */
export function missingEtims(purchases: readonly ShieldPurchase[]): MissingEtims {
  const open = purchases.filter((purchase) => purchase.stage === "missing" || purchase.stage === "requested");
  return { count: open.length, suppliers: new Set(open.map(groupKey)).size, amount: open.reduce((sum, purchase) => sum + purchase.amount, 0) };
}

export function followUpText({ suppliers }: MissingEtims): string {
  return suppliers === 0 ? "Nobody to follow up" : `${suppliers} ${plural(suppliers, "supplier", "suppliers")} to follow up`;
}

// Buyer-initiated invoices: the seller has 30 days to approve one.
export const BII_WINDOW_DAYS = 30;
const BII_RECENT_DAYS = 31;
const BII_LOOKBACK_DAYS = 60;

/**
 * The first day to read entries from for the buyer-initiated invoice list: the
 * earliest purchase date (or 60 days before the raise) of evidence raised in the
 * last 31 days and not yet decided; null when there is none.
 */
export function biiReadFrom(evidence: readonly Evidence[], today: string, addDays: (date: string, days: number) => string): string | null {
  const recent = addDays(today, -BII_RECENT_DAYS);
  let from: string | null = null;
  for (const row of evidence) {
    const raised = present(row.biiRaisedOn);
    if (!raised || raised < recent || present(row.biiApprovedOn) || present(row.biiRejectedOn)) continue;
    const start = present(row.invoiceDate) ?? addDays(raised, -BII_LOOKBACK_DAYS);
    if (from === null || start < from) from = start;
  }
  return from;
}

/** The informal purchases still waiting for the seller, fewest days left first. */
export function biiWaiting(purchases: readonly ShieldPurchase[]): ShieldPurchase[] {
  return purchases
    .filter((purchase) => purchase.informal && (purchase.bii?.status === "pending" || purchase.bii?.status === "remind"))
    .sort((a, b) => a.bii!.daysLeft - b.bii!.daysLeft || (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
}

export function daysLeftText(daysLeft: number): string {
  return daysLeft <= 0 ? "Last day" : `${daysLeft} ${plural(daysLeft, "day", "days")} left`;
}

/** How far through the seller's window the invoice is, from 0 to 1. */
export function biiProgress(daysLeft: number): number {
  return Math.min(1, Math.max(0, (BII_WINDOW_DAYS - daysLeft) / BII_WINDOW_DAYS));
}

export function meterText(summary: ShieldSummary): string {
  const count = STAGES.filter((stage) => stage !== "exempt").reduce((sum, stage) => sum + summary.count[stage], 0);
  return `${summary.count.checked} of ${counted(count, "purchase", "purchases")} checked`;
}

/** The month's other purchases from the supplier of `purchase`. */
export function otherPurchases(lists: Pick<ShieldLists, "tasks">, purchase: Pick<ShieldPurchase, "entryId">): ShieldPurchase[] {
  const task = lists.tasks.find((candidate) => candidate.group.purchases.some((one) => one.entryId === purchase.entryId));
  return task ? task.group.purchases.filter((one) => one.entryId !== purchase.entryId) : [];
}
