// The journal as the accountant's screen lists it (each entry's owner, total, lines and
// state), the texts of its sources and reversal failures, and the rules of the new
// entry form: its line problems, its checks on submit and the draft `postEntry` is sent.
import { isIsoDay, type MoneyFormatter, type PickerGroup } from "@/kit";
import { formMessage } from "@/notify/errors";
import type { ApprovalState } from "@/approval-common/approval-records";
import { ACCOUNT_GROUP_LABELS, ACCOUNT_TYPES } from "../account-labels";
import type { ChartAccount } from "../accounts/chart-rules";

export type EntrySource =
  | "manual"
  | "invoice"
  | "bill"
  | "import"
  | "opening"
  | "reversal"
  | "payment"
  | "quick"
  | "stock"
  | "transfer"
  | "payroll"
  | "conflict";

export const SOURCE_LABELS: Record<EntrySource, string> = {
  manual: "Manual",
  invoice: "Invoice",
  bill: "Bill",
  import: "Statement",
  opening: "Opening balance",
  reversal: "Reversal",
  payment: "Payment",
  quick: "Quick entry",
  stock: "Stock",
  transfer: "Transfer",
  payroll: "Payroll",
  conflict: "Undone by another device",
};

export function sourceLabel(source: string): string {
  return Object.hasOwn(SOURCE_LABELS, source) ? SOURCE_LABELS[source as EntrySource] : source;
}

export interface EntryLine {
  accountId: string;
  amount: number;
  memo?: string | null;
}

/** A posted entry as `listEntries` answers it; other members are ignored. */
export interface PostedEntry {
  id: string;
  seq: number;
  date: string;
  memo: string;
  source: string;
  lines: EntryLine[];
  reversesId?: string | null;
}

/** One page of a period's entries, newest first, and how many the period holds. */
export interface EntryPage {
  entries: PostedEntry[];
  total: number;
}

/** The purchase document an entry belongs to: a bill, an order, or neither when unknown. */
export interface PurchaseOwner {
  billId?: string;
  poId?: string;
}

export interface PurchaseDocuments {
  bills: readonly { id: string; entryId?: string | null; reversalEntryId?: string | null }[];
  payments: readonly { entryId?: string | null; reversalEntryId?: string | null; allocations?: readonly { billId: string }[] }[];
  receipts: readonly { poId: string; entryId?: string | null; reversalEntryId?: string | null }[];
}

/** Entry id → owner, from bills, then supplier payments, then goods receipts: a later source wins. */
export function purchaseEntryMap(documents: PurchaseDocuments): Map<string, PurchaseOwner> {
  const map = new Map<string, PurchaseOwner>();
  const put = (ids: readonly (string | null | undefined)[], owner: PurchaseOwner) => {
    for (const id of ids) if (id) map.set(id, owner);
  };
  for (const bill of documents.bills) put([bill.entryId, bill.reversalEntryId], { billId: bill.id });
  for (const payment of documents.payments) {
    const billId = payment.allocations?.[0]?.billId;
    put([payment.entryId, payment.reversalEntryId], billId ? { billId } : {});
  }
  for (const receipt of documents.receipts) put([receipt.entryId, receipt.reversalEntryId], { poId: receipt.poId });
  return map;
}

export type EntryState = "reversal" | "reversed" | "payroll" | "purchase" | "invoice" | "open";

export interface JournalRow extends PostedEntry {
  owner: PurchaseOwner | null;
  total: number;
  linesLabel: string;
  state: EntryState;
}

export function linesLabel(lines: readonly EntryLine[], accounts: ReadonlyMap<string, ChartAccount>, money: MoneyFormatter): string {
  return lines
    .map((line) => {
      const account = accounts.get(line.accountId);
      const side = line.amount > 0 ? "Dr" : "Cr";
      return `${account ? `${account.code} ${account.name}` : "?"} ${side} ${money.digits(line.amount, true)}`;
    })
    .join(" · ");
}

/** The period's entries newest first, each with its owner, total, lines and state. */
export function journalRows(
  entries: readonly PostedEntry[],
  accounts: readonly ChartAccount[],
  purchases: ReadonlyMap<string, PurchaseOwner>,
  money: MoneyFormatter,
): JournalRow[] {
  const byId = new Map(accounts.map((account) => [account.id, account]));
  // Only a reversal inside the loaded period marks its entry: one outside it is not known here.
  const reversed = new Set(entries.flatMap((entry) => (entry.reversesId ? [entry.reversesId] : [])));
  return entries
    .map((entry): JournalRow => {
      const owner = purchases.get(entry.id) ?? null;
      let state: EntryState = "open";
      if (entry.reversesId) state = "reversal";
      else if (reversed.has(entry.id)) state = "reversed";
      else if (entry.source === "payroll") state = "payroll";
      else if (entry.source === "bill" || owner) state = "purchase";
      else if (entry.source === "invoice" || entry.source === "payment") state = "invoice";
      // Drawn for the rows on screen only: a busy month holds thousands of entries, and
      // every amount of every line goes through the core's formatter.
      let label: string | undefined;
      return {
        ...entry,
        owner,
        total: entry.lines.reduce((sum, line) => (line.amount > 0 ? sum + line.amount : sum), 0),
        get linesLabel() {
          label ??= linesLabel(entry.lines, byId, money);
          return label;
        },
        state,
      };
    })
    .reverse();
}

export const BELONGS_TO_PURCHASE = "This entry belongs to a bill, supplier payment or goods receipt. Change it there instead.";
export const BELONGS_TO_INVOICE = "This entry belongs to an invoice. Cancel the invoice from its page instead.";

/** What a failed reversal (other than a closed period) says. */
export function reversalErrorText(error: unknown): string {
  const message = typeof error === "object" && error !== null && typeof (error as { message?: unknown }).message === "string"
    ? (error as { message: string }).message.toLowerCase()
    : "";
  if (message.includes("goods receipt") || message.includes("bill")) return BELONGS_TO_PURCHASE;
  if (message.includes("invoice")) return BELONGS_TO_INVOICE;
  return formMessage(error);
}

export interface FormLine {
  accountId: string;
  debit: number | null;
  credit: number | null;
  memo: string;
}

export interface EntryFormValues {
  date: string;
  memo: string;
  lines: FormLine[];
}

export const emptyLine = (): FormLine => ({ accountId: "", debit: null, credit: null, memo: "" });

export function newEntryValues(today: string): EntryFormValues {
  return { date: today, memo: "", lines: [emptyLine(), emptyLine()] };
}

const positive = (value: number | null) => (value !== null && value > 0 ? value : 0);

export interface EntryTotals {
  debit: number;
  credit: number;
  difference: number;
  balanced: boolean;
}

export function entryTotals(lines: readonly FormLine[]): EntryTotals {
  const debit = lines.reduce((sum, line) => sum + positive(line.debit), 0);
  const credit = lines.reduce((sum, line) => sum + positive(line.credit), 0);
  return { debit, credit, difference: debit - credit, balanced: debit === credit && debit > 0 };
}

const hasAmount = (line: FormLine) => positive(line.debit) > 0 || positive(line.credit) > 0;

export const NEEDS_TWO_LINES = "An entry needs at least two lines with an account and an amount.";
export const NOT_EQUAL = "Debits and credits must be equal.";
export const ENTER_AMOUNTS = "Enter the amounts.";
export const DESCRIBE_ENTRY = "Describe the entry.";
export const CHOOSE_DATE = "Choose a date.";

/** Every problem of the lines, each once: line by line first, then the whole entry. */
export function lineProblems(lines: readonly FormLine[]): string[] {
  const problems: string[] = [];
  lines.forEach((line, index) => {
    const n = index + 1;
    if (positive(line.debit) > 0 && positive(line.credit) > 0) problems.push(`Line ${n} has both a debit and a credit. Use one per line.`);
    if (hasAmount(line) && !line.accountId) problems.push(`Choose an account for line ${n}.`);
  });
  const totals = entryTotals(lines);
  if (lines.filter((line) => line.accountId && hasAmount(line)).length < 2) problems.push(NEEDS_TWO_LINES);
  if (totals.debit !== totals.credit) problems.push(NOT_EQUAL);
  if (totals.debit === 0 && totals.credit === 0) problems.push(ENTER_AMOUNTS);
  return problems;
}

/** The problems are listed once some amount has been typed. */
export function showsLineProblems(lines: readonly FormLine[]): boolean {
  return lines.some((line) => line.debit !== null || line.credit !== null);
}

/** The first reason the entry cannot be posted, or null. */
export function submitProblem(values: EntryFormValues): string | null {
  const lines = lineProblems(values.lines);
  if (lines[0]) return lines[0];
  if (values.memo.trim() === "") return DESCRIBE_ENTRY;
  if (!isIsoDay(values.date)) return CHOOSE_DATE;
  return null;
}

export interface EntryDraft {
  date: string;
  memo: string;
  source: "manual";
  lines: EntryLine[];
}

/** The draft of the form: only lines with an account and an amount, debit minus credit. */
export function entryDraft(values: EntryFormValues): EntryDraft {
  return {
    date: values.date,
    memo: values.memo.trim(),
    source: "manual",
    lines: values.lines
      .filter((line) => line.accountId && hasAmount(line))
      .map((line) => {
        const memo = line.memo.trim();
        return { accountId: line.accountId, amount: positive(line.debit) - positive(line.credit), ...(memo ? { memo } : {}) };
      }),
  };
}

/** The account picker: unarchived accounts by type, each group in code order. */
export function accountPickerGroups(accounts: readonly ChartAccount[]): PickerGroup[] {
  return ACCOUNT_TYPES.map((type) => ({
    label: ACCOUNT_GROUP_LABELS[type],
    options: accounts
      .filter((account) => account.type === type && !account.archived)
      .sort((a, b) => a.code.localeCompare(b.code))
      .map((account) => ({
        value: account.id,
        label: `${account.code} ${account.name}`,
        keywords: [account.code, ...(account.taxTag ? [account.taxTag] : [])],
      })),
  })).filter((group) => group.options.length > 0);
}

/** A journal an approval rule held, as `listApprovalJournals` and `approvalJournal` answer. */
export interface HeldJournal {
  id: string;
  draft: { date: string; memo: string; lines: EntryLine[] };
  approval: ApprovalState;
  /** Set once the approved journal was recorded. */
  entryId: string | null;
  /** From the user's inbox: why approving it needs a note from them, when it does. */
  noteNeeded?: string | null;
}

/** A held entry read back into the form: a positive amount is a debit, a negative one a credit. */
export function heldFormValues(draft: HeldJournal["draft"]): EntryFormValues {
  const lines = draft.lines.map((line): FormLine => ({
    accountId: line.accountId,
    debit: line.amount > 0 ? line.amount : null,
    credit: line.amount < 0 ? -line.amount : null,
    memo: line.memo ?? "",
  }));
  while (lines.length < 2) lines.push(emptyLine());
  return { date: draft.date, memo: draft.memo, lines };
}

/**
 * The journals still waiting to be recorded: the business's own, then those in the user's
 * inbox, each once; what was recorded or approved has left the card. `own` marks the
 * business's own (which may be edited or discarded), `inInbox` those the user may review.
 */
export function waitingJournals(own: readonly HeldJournal[], inbox: readonly HeldJournal[]): (HeldJournal & { own: boolean; inInbox: boolean })[] {
  const inboxIds = new Set(inbox.map((journal) => journal.id));
  const seen = new Set<string>();
  const rows: (HeldJournal & { own: boolean; inInbox: boolean })[] = [];
  const ownIds = new Set(own.map((journal) => journal.id));
  for (const journal of [...own, ...inbox]) {
    if (seen.has(journal.id) || journal.entryId || journal.approval.status === "approved") continue;
    seen.add(journal.id);
    rows.push({ ...journal, own: ownIds.has(journal.id), inInbox: inboxIds.has(journal.id) });
  }
  return rows;
}

/** Who the waiting step is for, in words. */
export function waitingFor(state: Pick<ApprovalState, "status" | "step" | "policy">): string | null {
  if (state.status !== "pending_approval") return null;
  const step = state.policy?.steps[state.step];
  if (!step) return null;
  switch (step.kind) {
    case "role":
      return `Waiting for the ${step.id ?? "approver"}`;
    case "person":
      return "Waiting for the person named in the rule";
    case "manager":
      return "Waiting for the requester's manager";
    case "hr_group":
      return "Waiting for HR";
  }
}

/** Whether `postEntry` answered with an approval state (the entry was held) rather than the entry. */
export function heldForApproval(reply: unknown): boolean {
  return typeof reply === "object" && reply !== null && "docKind" in reply && "status" in reply;
}
