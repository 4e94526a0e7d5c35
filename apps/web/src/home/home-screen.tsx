// The home screen of an open business ("/"): the greeting, the lens's cards from the
// reads the gate allows, laid out in the lens's main column and rail.
import { lazy, Suspense, useEffect, useMemo, useState, type ReactNode } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { BACKUP_LAST_AT_META, MONEY_ACCOUNT_ROLES } from "@/base/constants";
import { activeBusiness, activeBusinessId } from "@/device/businesses";
import { cloudApi } from "@/online/cloud-api";
import { readAuditReply } from "@/page/audit/rows";
import { formatLongDate, formatMonth, makeMoney } from "@/kit/format";
import { Select } from "@/kit/pickers/select";
import { BREAKPOINTS, useMinWidth } from "@/kit/use-min-width";
import { toast } from "@/notify/notify";
import { PageHeader } from "@/page/page-header";
import { useBackupNudge } from "@/page/backup-state";
import { useHasEmployeeHome } from "@/page/employee-home";
import { useEntryPoint } from "@/page/entry-points";
import { approvalInboxQuery, balancesQuery, monthlyQuery, myLeaveQuery, myPayslipsQuery } from "@/page/shared-reads";
import { conflictReason, recordOf, winnerDeviceName, type SyncConflictRow } from "@/page/sync-conflicts";
import { isDbError } from "@/base/db-error";
import { FULFIL_GRANT, requestsQuery, type StaffRequest } from "@/approval-common/staff-requests";
import type { InboxRow } from "@/approval-common/approval-records";
import { useFrame } from "@/page/frame-context";
import { moduleOn } from "@/page/gate";
import { friendlyName } from "@/books/record/categories";
import { metaQuery } from "@/books/book-reads";
import { parseJsonObject, useMetaValues } from "@/page/meta";
import { gatedCall, logTileFailure } from "@/page/reads";
import { engineSentence } from "@/notify/engine-sentence";
import { core } from "@/wasm/core";
import { developerAttentionText, useDeveloperAttention } from "@/developers/attention";
import {
  CloseCard,
  ComingUpCard,
  GetStartedCard,
  MoneyNowCard,
  NeedsCard,
  OwedOweCard,
  QuickActionsRow,
  RecentCard,
  SalesCard,
  type CashChip,
  type MonthRow,
  type Owed,
  type RecentRow,
  type SalesSummary,
} from "./cards";
import { checklist, checklistShows, stepAvailable, stepOrder, type StepDone, type StepView } from "./get-started";
import { branchKey, branchTable, type BalanceByBranch, type BranchDimension, type MonthByBranch, type ReceivablesByBranch } from "./across";
import {
  branchPickerShown,
  chosenBranch,
  closeCardShows,
  closeRowShows,
  comingUp,
  COMING_UP_DAYS,
  decideLens,
  greeting,
  isSimpleLayout,
  mergedOrder,
  monthToClose,
  planSections,
  VIEWS,
  type AcrossTab,
  type ComingItem,
  type QueueItem,
  type SectionId,
} from "./home-model";
import { useEtimsVisible } from "@/etims/etims-visible";
import { planQuickActions } from "./quick-actions";
import {
  RUN_TO_CONFIRM,
  servedComingUp,
  servedQueue,
  type BillsDueOn,
  type BudgetLineRow,
  type PaymentRun,
  type PayrollDueRow,
  type PayrollNext,
  type PayrollRunRow,
  type PurchaseOrder,
  type Quote,
  type Recurring,
  type RequestRow,
  type ServedReads,
} from "./queue";
import type { PeopleFigures } from "./across-card";
import { approvedBudgetToday, budgetYear, useAcrossTab, type BudgetVersion } from "./across-tabs";
import { toFileRows } from "@/books/withholding/certificate-lists";
import type { WithholdingCertificate } from "@/books/withholding/records";
import { GLANCE_ITEMS, StockGlanceCard, type StockAlerts } from "./stock-card";
import { PeopleCard, type HomePeople } from "./people-card";
import type { DirectoryPerson, HrTaskRow } from "./people-rows";
import { TileBoundary, useSharedTileQuery, useTileQuery } from "./tile";
import type { MyLeaveReply, MyPayslipRow } from "./self-space";
import { AskAboutBusiness } from "./ask-field";
import { moneyNowReads, readStoredBranch } from "./first-card";
import { useBookClock } from "@/page/book-today";

const HOME_META = ["setup.moneyRoles", "setup.profile", "checklist.backup", "checklist.dismissed", BACKUP_LAST_AT_META];

interface Account {
  id: string;
  name: string;
  role?: string;
  archived?: boolean;
}
interface Balance {
  accountId: string;
  signed: number;
}
interface Checklist {
  locked: boolean;
  checks: { kind: string; done: boolean }[];
}
interface Receivables extends Owed {
  overdueCount: number;
  due: { date: string; count: number; amount: number }[];
}

function parseList(text: string | null | undefined): string[] {
  try {
    const value: unknown = text ? JSON.parse(text) : null;
    return Array.isArray(value) ? value.filter((item): item is string => typeof item === "string") : [];
  } catch {
    return [];
  }
}

/** Money accounts with a balance, plus the first of each role set up as a money role. */
export function cashChips(accounts: readonly Account[], balances: readonly Balance[], moneyRoles: readonly string[]): CashChip[] {
  const byAccount = new Map(balances.map((row) => [row.accountId, row.signed]));
  const money = accounts.filter((account) => !account.archived && (MONEY_ACCOUNT_ROLES as readonly string[]).includes(account.role ?? ""));
  const chips: CashChip[] = [];
  for (const account of money) {
    const balance = byAccount.get(account.id) ?? 0;
    const firstOfRole = moneyRoles.includes(account.role ?? "") && money.find((other) => other.role === account.role) === account;
    if (balance !== 0 || firstOfRole) chips.push({ id: account.id, name: friendlyName(account.name), balance });
  }
  return chips;
}

const AcrossCard = lazy(() => import("./across-card"));
const TeamActivityCard = lazy(() => import("./activity-card"));
const MyRequestsCard = lazy(() => import("./self-cards").then((cards) => ({ default: cards.MyRequestsCard })));
const MyPayCard = lazy(() => import("./self-cards").then((cards) => ({ default: cards.MyPayCard })));
const MyLeaveCard = lazy(() => import("./self-cards").then((cards) => ({ default: cards.MyLeaveCard })));

// A member linked to no employee has no pay or leave of their own: the card is left out.
const notLinked = (error: unknown) => isDbError(error) && error.code === "NOT_LINKED";

function moneyAccountIds(accounts: readonly Account[]): Set<string> {
  return new Set(accounts.filter((account) => (MONEY_ACCOUNT_ROLES as readonly string[]).includes(account.role ?? "")).map((account) => account.id));
}

// The chosen branch lives on this device, per business; a branch no longer there is ignored where it is read.
function useStoredBranch(): [string | null, (branch: string | null) => void] {
  const businessId = activeBusinessId();
  const key = branchKey(businessId);
  const [stored, setStored] = useState<string | null>(() => readStoredBranch(businessId));
  const store = (branch: string | null) => {
    setStored(branch);
    try {
      if (branch) localStorage.setItem(key, branch);
      else localStorage.removeItem(key);
    } catch {
      // A browser that keeps nothing still narrows the page it shows.
    }
  };
  return [stored, store];
}

export function HomeScreen() {
  const frame = useFrame();
  const navigate = useNavigate();
  const small = !useMinWidth(BREAKPOINTS.md);
  const large = useMinWidth(BREAKPOINTS.lg);
  const clock = useBookClock();
  const { today, gate, offers, status, isCloud } = frame;
  const company = status?.company ?? null;
  const money = useMemo(() => makeMoney(company?.currency ?? null), [company?.currency]);
  const lens = decideLens(gate.grants, !isCloud);
  const simple = isSimpleLayout(!isCloud, gate.modules);
  const viewName = simple ? "simple" : lens;
  const view = VIEWS[viewName];
  // Until the module switches answer, every module reads as on: the reads of a module
  // wait for them, so none is sent for a module that is off and the switches are not
  // queued behind the slow reads they gate (the engine answers one call at a time).
  const on = (module: string) => frame.modulesReady && moduleOn(gate, module);
  const wholeBook = !gate.branchRestricted;
  const counts = frame.counts;
  const { nudge } = useBackupNudge(frame);
  const meta = useMetaValues(HOME_META, !!company && offers("getMeta"));
  const openOpening = useEntryPoint("openingBalances");
  // Plugged in only while the book's assistant is switched on.
  const askAssistant = useEntryPoint("askAssistant");
  // An employee of cloud books has their own space: "Your space" is /me.
  const toOwnSpace = useHasEmployeeHome(frame) && isCloud && lens === "self";
  useEffect(() => {
    if (toOwnSpace) void navigate({ to: "/me", replace: true });
  }, [toOwnSpace, navigate]);

  // Gates of the reads, each only where the engine offers the method.
  const gates = {
    cash: wholeBook && offers("balances") && offers("listAccounts"),
    month: wholeBook && offers("monthlyTotals"),
    receivables: on("sales") && offers("receivablesSummary"),
    payables: on("purchases") && offers("agedPayables"),
    close: offers("closeChecklist") && offers("counts"),
    closeRow: offers("closeChecklist") && offers("counts") && offers("setLockDate"),
    history: offers("moneyHistory"),
    audit: offers("auditLog"),
    review: offers("counts") && (offers("postStatementLines") || offers("recategorize")),
    billsDue: on("purchases") && offers("billsDue"),
    quotes: on("quotes") && offers("listQuotes"),
    etims: frame.packId === "ke" && on("etims") && offers("etimsDocs"),
    wht: on("withholding") && offers("withholdingCertificates"),
    shield: frame.packId === "ke" && offers("listPurchaseEvidence") && offers("listEntries"),
    paymentRuns: on("payment_runs") && offers("listPaymentRuns"),
    orders: on("purchase_orders") && offers("listPurchaseOrders"),
    recurring: on("recurring") && offers("listRecurring"),
    payroll: on("payroll") && gate.grants.has("payroll.view"),
    people: on("hr") && gate.grants.has("hr.view") && offers("homePeople"),
    peopleAlerts: on("hr") && gate.grants.has("hr.view") && offers("homePeople") && offers("employeeDirectory"),
    leavers: on("hr") && gate.grants.has("team.manage") && offers("hrTasks"),
    leaveWaiting: on("hr") && on("leave") && gate.grants.has("hr.view") && offers("leaveRequests"),
    branches: on("dimensions") && offers("listDimensions"),
    getStarted: gate.grants.has("settings.edit") && !["self", "store", "sales", "purchasing"].includes(lens),
    myRequests: on("requests") && offers("listRequests"),
    myPayslips: on("payroll") && offers("myPayslips"),
    myLeave: on("leave") && offers("myLeave"),
    approvals: on("approvals") && offers("approvalInboxRows"),
    syncClash: lens === "owner" && offers("syncConflicts"),
    tax: wholeBook && offers("statutoryToRemit") && offers("balances"),
    stock: on("stock") && offers("stockAlerts"),
    transfers: on("locations") && offers("stockTransfers"),
    requests: on("requests") && offers("listRequests"),
    budgets: on("budgets") && offers("budgets") && offers("budgetVsActual"),
    salesSummary: wholeBook && on("sales") && offers("salesSummary"),
  };
  const close = monthToClose(today);
  const bookStart = company?.startDate ?? null;
  const wantCash = view.cash && gates.cash;
  const wantMonth = view.main.includes("moneyNow") && gates.month;
  const wantOwed = (view.owed || view.main.includes("needs")) && gates.receivables;
  const wantOwe = view.owe && gates.payables;
  const hasEntries = (counts?.entries ?? 0) > 0;
  const recentLimit = small ? 3 : 5;

  // The branch picker, and the branch every card that takes one is narrowed to.
  const stockGlanceOn = viewName === "store" && gates.stock;
  const stockAlerts = useTileQuery<StockAlerts>("stockGlance", "stockAlerts", [{ limit: GLANCE_ITEMS }], gates.stock);
  const branchList = useTileQuery<BranchDimension[]>("across", "listDimensions", [{ kind: "branch", archived: false }], gates.branches);
  const branches = branchList.data ?? [];
  const pickerShown = branchPickerShown({ dimensionsOn: on("dimensions"), lens, simple, branches: branches.length });
  const [storedBranch, storeBranch] = useStoredBranch();
  const branch = pickerShown ? chosenBranch(storedBranch, branches.map((row) => row.id)) : null;
  const narrowed = branch ? [{ filter: { branchId: branch } }] : [];
  const dims = branch ? { dims: { branchId: branch } } : {};
  const acrossShown = view.tabs.includes("branches") && gates.branches && gates.month && branches.length >= 2;
  // Until the branch list answers, a stored branch may or may not narrow the cards: a read
  // sent before it would be sent again narrowed, so the reads that take a branch wait.
  const branchesKnown = frame.modulesReady && (!gates.branches || branchList.isFetched);
  const branchSettled = storedBranch === null || branchesKnown;

  // The chart under the key every screen reads it by: the Shield's count asks for it too.
  const moneyNow = moneyNowReads(today, narrowed[0]);
  const accounts = useSharedTileQuery<Account[]>("moneyNow", moneyNow.accounts, wantCash || acrossShown);
  const balances = useSharedTileQuery<Balance[]>("moneyNow", moneyNow.balances, wantCash && branchSettled);
  const months = useSharedTileQuery<MonthRow[]>("moneyNow", moneyNow.months, wantMonth && branchSettled);
  const byBranch = { byDimension: "branch" };
  // Split by branch, what customers owe carries the whole book's figures too: with no
  // branch chosen one read serves the owed card and the branches card.
  const owedRead = [{ asAt: today, dueWithinDays: COMING_UP_DAYS }, byBranch];
  const receivables = useTileQuery<Receivables>(
    "owedOwe",
    "receivablesSummary",
    branch ? [owedRead[0], ...narrowed] : acrossShown ? owedRead : [owedRead[0]],
    wantOwed && branchesKnown,
  );
  const payables = useTileQuery<{ netPayable: number; suppliers: unknown[] }>("owedOwe", "agedPayables", [{ asAt: today, ...dims }], wantOwe && branchSettled);
  const monthsByBranch = useSharedTileQuery<MonthByBranch[]>("across", monthlyQuery(today, 2, byBranch), acrossShown);
  const cashByBranch = useSharedTileQuery<BalanceByBranch[]>("across", balancesQuery({ to: today }, byBranch), acrossShown && gates.cash);
  const owedByBranch = useTileQuery<ReceivablesByBranch>("across", "receivablesSummary", owedRead, acrossShown && gates.receivables);
  const checklistRead = useTileQuery<Checklist>("close", "closeChecklist", [close.to], gates.close && hasEntries);
  const developers = useDeveloperAttention(isCloud && lens === "owner" && gate.grants.has("api.manage"));
  const queryClient = useQueryClient();
  // The queue and "Coming up" only count and sum the bills, so they are asked for by due date.
  const billsDue = useTileQuery<BillsDueOn[]>("needs", "billsDue", [{ asAt: core.addDays(today, COMING_UP_DAYS), ...dims }, { byDueDate: true }], gates.billsDue && branchSettled);
  const quotes = useTileQuery<Quote[]>("needs", "listQuotes", [{ today }], gates.quotes);
  const unsigned = useTileQuery<{ kind: string }[]>("needs", "etimsDocs", [{ open: true }], gates.etims);
  const certificates = useTileQuery<WithholdingCertificate[]>("needs", "withholdingCertificates", [], gates.wht);
  const paymentRuns = useTileQuery<PaymentRun[]>("needs", "listPaymentRuns", [{ status: RUN_TO_CONFIRM }], gates.paymentRuns);
  const orders = useTileQuery<PurchaseOrder[]>("needs", "listPurchaseOrders", [], gates.orders);
  const recurring = useTileQuery<Recurring[]>("comingUp", "listRecurring", [{ today }], gates.recurring);
  const payrollDue = useTileQuery<PayrollDueRow[]>("needs", "payrollDue", [], gates.payroll && offers("payrollDue"));
  const toRemit = useTileQuery<{ period: string; amount: number }[]>("needs", "statutoryToRemit", [], gates.payroll && offers("statutoryToRemit"));
  const peopleTabOn = view.tabs.includes("people") && (gates.payroll || gates.people);
  const advances = useTileQuery<{ balance: number }[]>("needs", "salaryAdvanceBalances", [], gates.payroll && (lens === "hr" || peopleTabOn) && offers("salaryAdvanceBalances"));
  const payrollRuns = useTileQuery<PayrollRunRow[]>("comingUp", "payrollRuns", [], gates.payroll && offers("payrollRuns"));
  const mayStartPayroll = offers("createPayrollRun");
  const mayApprovePayroll = offers("approvePayrollRun");
  const payrollNext = useTileQuery<PayrollNext>("needs", "payrollNext", [{ today }], gates.payroll && offers("payrollNext") && (mayStartPayroll || mayApprovePayroll || peopleTabOn));
  // What waits for the user: documents to approve, clashed changes of sharing, requests, transfers.
  const inbox = useSharedTileQuery<InboxRow[]>("needs", approvalInboxQuery, gates.approvals);
  const clashes = useTileQuery<SyncConflictRow[]>("needs", "syncConflicts", [10], gates.syncClash);
  const requests = useSharedTileQuery<RequestRow[]>("needs", requestsQuery, gates.requests && !(viewName === "self"));
  const transfers = useTileQuery<{ status: string }[]>("needs", "stockTransfers", [], gates.transfers);
  const salesSummary = useTileQuery<SalesSummary>("salesGlance", "salesSummary", [{ from: `${today.slice(0, 8)}01`, to: today }, ...narrowed], gates.salesSummary && view.main.includes("salesGlance") && !wantMonth && branchSettled);
  // Tax returns due soon, from the tax screens' workings where they are plugged in.
  const taxDeadlines = useEntryPoint("taxDeadlines");
  const deadlines = useQuery({
    queryKey: ["db", "home", "taxDeadlines", today],
    queryFn: async () => {
      try {
        return await taxDeadlines!(today, COMING_UP_DAYS);
      } catch (error) {
        logTileFailure("comingUp", error);
        throw error;
      }
    },
    enabled: gates.tax && !!taxDeadlines && (view.main.includes("needs") || view.rail.includes("comingUp")),
    meta: { inlineError: true },
  });
  // The budget step is done once the book holds a budget.
  const budgetList = useTileQuery<BudgetVersion[]>("getStarted", "budgets", [], (gates.getStarted && on("budgets") && offers("budgets")) || gates.budgets);
  const budgetToday = gates.budgets && budgetList.data ? approvedBudgetToday(budgetList.data, today) : null;
  const budgetLines = useTileQuery<BudgetLineRow[]>(
    "across",
    "budgetVsActual",
    [{ id: budgetToday?.id, from: budgetToday ? budgetYear(budgetToday).from : today, to: today, branch }],
    !!budgetToday && branchSettled,
  );
  // The fixed-assets step is done once the register holds an asset.
  const assetsStep = useTileQuery<unknown[]>("getStarted", "assetRegister", [{ asAt: today }], gates.getStarted && offers("createAsset"));
  // The bring-across step is done once a run has brought books across; read only for a business that said it is switching.
  const setupProfile = parseJsonObject(meta["setup.profile"]);
  const saysSwitching = setupProfile?.switching === true || typeof setupProfile?.switchingFrom === "string";
  const switchStep = useTileQuery<{ runs: unknown[] }>("getStarted", "switchStatus", [], gates.getStarted && saysSwitching && offers("switchStatus"));
  // The Shield's rules come with the Kenyan pack's module, loaded only for a book that asks.
  const shield = useSharedTileQuery<{ count: number; amount: number }>(
    "needs",
    { queryKey: ["db", "home", "shield", today], queryFn: async () => (await import("@/shield/shield-data")).readMissingEtims(queryClient, today) },
    gates.shield,
  );
  // The people card and the queue's people rows share the one reply.
  const people = useTileQuery<HomePeople>("people", "homePeople", [today], gates.people);
  const directory = useTileQuery<DirectoryPerson[]>("needs", "employeeDirectory", [{}], gates.peopleAlerts);
  const hrTasks = useTileQuery<HrTaskRow[]>("needs", "hrTasks", [{ status: "open" }], gates.leavers);
  const leaveWaiting = useTileQuery<unknown[]>("needs", "leaveRequests", [{ status: "submitted" }], gates.leaveWaiting);
  // "Your space": the member's own requests, pay and leave, under the keys /requests and /me read them by.
  const ownSpace = viewName === "self" && !toOwnSpace;
  const userId = frame.userId ?? null;
  const myRequests = useSharedTileQuery<StaffRequest[]>("myRequests", requestsQuery, ownSpace && gates.myRequests);
  const myPayslips = useSharedTileQuery<MyPayslipRow[]>("myPay", myPayslipsQuery<MyPayslipRow[]>(), ownSpace && gates.myPayslips, notLinked);
  const myLeave = useSharedTileQuery<MyLeaveReply>("myLeave", myLeaveQuery<MyLeaveReply>(), ownSpace && gates.myLeave, notLinked);
  // "Team activity" in cloud books with more than one active member, for whoever manages the team.
  const cloudBookId = isCloud ? (activeBusiness().bookId ?? null) : null;
  const teamWanted = !!cloudBookId && gate.grants.has("team.manage") && gates.audit && view.rail.includes("activity");
  const activeMembers = useQuery({
    queryKey: ["cloud", "team", cloudBookId, "home", "active"],
    queryFn: async () => (await cloudApi.members(cloudBookId!)).items.filter((member) => (member as { status?: unknown }).status !== "removed").length,
    enabled: teamWanted,
    retry: false,
    meta: { inlineError: true },
  });
  const teamShown = teamWanted && (activeMembers.data ?? 0) > 1;
  const audit = useTileQuery<unknown>("activity", "auditLog", [{ limit: small ? 3 : 6 }], teamShown);
  const recent = useTileQuery<{ rows: { entryId: string; memo?: string; date: string; amount: number }[] }>(
    "recent",
    "moneyHistory",
    [{ limit: recentLimit }, ...narrowed],
    gates.history && (view.main.includes("recent") || (view.rail.includes("activity") && !teamShown)) && branchSettled,
  );

  // Linking eTIMS is offered where its settings page shows: inside the desktop,
  // only once the eTIMS agent answers for the book.
  const etimsShown = useEtimsVisible(frame.packId) === true;
  const moneyRoles = parseList(meta["setup.moneyRoles"]);
  const cash = accounts.data && balances.data ? cashChips(accounts.data, balances.data, moneyRoles) : undefined;
  const closeSteps = checklistRead.data ? checklistRead.data.checks.filter((check) => !check.done).length : 0;
  const closeLocked = checklistRead.data?.locked ?? false;
  const closeMonthName = formatMonth(close.month).split(" ")[0] ?? close.month;

  // "Get started": what the engine can offer, with the state of each step.
  const profile = setupProfile;
  // A rule switched on sets the approval step done.
  const policies = useTileQuery<{ active: boolean }[]>("getStarted", "listApprovalPolicies", [], gates.getStarted && offers("listApprovalPolicies"));
  const steps: StepView[] = checklist({
    order: stepOrder({
      isCloud,
      profileSize: typeof profile?.size === "string" ? profile.size : null,
      switching: saysSwitching,
    }),
    // "Record" and "Enter" open sheets of their own: offered once those are plugged in.
    available: (step) =>
      (step !== "sale" || !!frame.quick.openRecord) &&
      (step !== "opening" || !!openOpening) &&
      (STEP_TARGETS[step] === undefined || frame.shows(STEP_TARGETS[step])) &&
      stepAvailable(step, {
        offers,
        grants: gate.grants,
        moduleOn: on,
        packId: frame.packId,
        isCloud,
        etimsVisible: etimsShown && frame.shows("/settings/etims"),
      }),
    done: {
      backup: meta["checklist.backup"] === undefined ? undefined : !!meta["checklist.backup"] || !!meta[BACKUP_LAST_AT_META],
      budget: budgetList.data === undefined ? undefined : budgetList.data.length > 0,
      assets: assetsStep.data === undefined ? undefined : assetsStep.data.length > 0,
      switch: switchStep.data === undefined ? undefined : switchStep.data.runs.length > 0,
      approval: policies.data === undefined ? undefined : policies.data.some((policy) => policy.active),
    } satisfies StepDone,
    statementImported: false,
    mpesa: frame.packId === "ke" && moneyRoles.includes("mobileMoney"),
  });
  const [hiddenNow, setHiddenNow] = useState<boolean | null>(null);
  const hidden = hiddenNow ?? !!meta["checklist.dismissed"];
  const showGetStarted = gates.getStarted && checklistShows(steps, hidden);
  const mayEditSettings = gate.grants.has("settings.edit") && offers("setMeta");
  const writeMeta = async (key: string, value: string) => {
    await gatedCall("setMeta", key, value);
    await queryClient.invalidateQueries({ queryKey: metaQuery(key).queryKey });
  };
  // A backup found done without its checklist flag sets the flag, once.
  const lastBackup = meta[BACKUP_LAST_AT_META];
  const backupFlag = meta["checklist.backup"];
  useEffect(() => {
    if (!mayEditSettings || !lastBackup || backupFlag !== null) return;
    void gatedCall("setMeta", "checklist.backup", lastBackup).catch(() => {});
  }, [mayEditSettings, lastBackup, backupFlag]);

  // The work queue from what the engine answers today.
  const queue: QueueItem[] = [];
  const backupRowInChecklist = showGetStarted && steps.some((step) => step.id === "backup" && !step.done);
  if (nudge && (nudge.kind === "first" || nudge.kind === "stale") && !backupRowInChecklist) {
    queue.push({ kind: "backup", group: "Books", urgency: 2, text: "Your books aren't backed up off this device", to: "/settings/backups", search: { protect: true } });
  }
  const overdueCount = receivables.data?.overdueCount ?? 0;
  if (overdueCount > 0) {
    queue.push({
      kind: "overdue",
      group: "Collect",
      urgency: 0,
      text: `${overdueCount} ${overdueCount === 1 ? "invoice" : "invoices"} overdue`,
      amount: receivables.data?.overdue,
      to: "/invoices",
      search: { tab: "overdue" },
    });
  }
  if (gates.closeRow && checklistRead.data && !closeLocked && closeSteps > 0 && closeRowShows(today, viewName, bookStart)) {
    queue.push({
      kind: "close",
      group: "Books",
      urgency: 2,
      text: `Close ${closeMonthName} · ${closeSteps} ${closeSteps === 1 ? "step" : "steps"} left`,
      to: "/accountant",
    });
  }

  // A clashed change dismissed here leaves the devices page's list and its count too.
  const [dismissing, setDismissing] = useState<string | null>(null);
  const dismissClash = async (id: string) => {
    setDismissing(id);
    try {
      await gatedCall("syncConflictDismiss", id);
      toast.success("Dismissed");
    } catch (error) {
      toast.error(engineSentence(error));
    } finally {
      setDismissing(null);
      await Promise.all([queryClient.invalidateQueries({ queryKey: ["db", "syncConflicts"] }), queryClient.invalidateQueries({ queryKey: ["sync"] })]);
    }
  };

  const developersText = developers.data ? developerAttentionText(developers.data) : null;
  if (developersText) {
    queue.push({ kind: "developers", group: "Books", urgency: 1, text: developersText, to: "/settings/developers" });
  }

  const served: ServedReads = {
    today,
    pendingLines: gates.review ? counts?.pendingStatementLines : undefined,
    billsDue: billsDue.data,
    quotes: quotes.data,
    unsigned: unsigned.data,
    certificatesToFile: certificates.data ? toFileRows(certificates.data).length : undefined,
    shield: shield.data,
    paymentRuns: paymentRuns.data,
    orders: orders.data,
    recurring: recurring.data,
    payrollDue: payrollDue.data,
    toRemit: toRemit.data,
    advances: lens === "hr" ? advances.data : undefined,
    payrollRuns: payrollRuns.data,
    payrollNext: payrollNext.data,
    people: people.data,
    directory: directory.data,
    hrTasks: hrTasks.data,
    leaveWaiting: leaveWaiting.data?.length,
    branch,
    mayStartPayroll,
    mayApprovePayroll,
    clashes: clashes.data?.map((clash) => ({ id: clash.id, text: `${recordOf(clash.doc).word}: ${conflictReason(clash.kind, clash.detail, clash.doc, winnerDeviceName(clash.winnerDevice))}` })),
    approvals: inbox.data,
    requests: requests.data,
    requestSteps: {
      userId: frame.userId ?? null,
      claims: offers("payRequestClaim") || offers("setRequestReimbursement"),
      toOrder: on("purchase_orders") && offers("createPurchaseOrder"),
      fulfils: new Set(
        Object.entries(FULFIL_GRANT)
          .filter(([, grant]) => offers("fulfilRequest") && gate.grants.has(grant))
          .map(([kind]) => kind),
      ),
    },
    transfers: transfers.data,
    stock: stockAlerts.data,
    budgetLines: budgetLines.data,
    taxDeadlines: deadlines.data,
  };
  queue.push(...servedQueue(served));

  const coming: ComingItem[] = (receivables.data?.due ?? [])
    .filter((row) => row.date >= today && row.date <= core.addDays(today, COMING_UP_DAYS))
    .map((row): ComingItem => ({ kind: "customers", date: row.date, text: `Customers due to pay · ${row.count}`, amount: row.amount, to: "/invoices" }))
    .concat(servedComingUp(served));

  // "Across the business": each tab once its reads have answered.
  const peopleFigures: PeopleFigures | undefined =
    peopleTabOn && (payrollNext.data || people.data)
      ? {
          staff: payrollNext.data?.headcount ?? people.data?.headcount ?? 0,
          payday: payrollNext.data && payrollNext.data.status !== "paid" ? payrollNext.data.payDate : null,
          lastNet: payrollNext.data?.lastNet ?? null,
          advancesOut: (advances.data ?? []).reduce((sum, row) => sum + Math.max(0, row.balance), 0),
          ...(people.data ? { outToday: people.data.outToday } : {}),
        }
      : undefined;
  const tabReady: Record<AcrossTab, boolean> = {
    branches: acrossShown && !!monthsByBranch.data,
    people: !!peopleFigures,
    budget: view.tabs.includes("budget") && !!budgetToday && !!budgetLines.data,
  };
  const acrossTabs = view.tabs.filter((tab) => tabReady[tab]);
  const [acrossTab, chooseAcrossTab] = useAcrossTab(acrossTabs);

  const visible = (section: SectionId): boolean => {
    switch (section) {
      case "getStarted":
        return showGetStarted;
      case "needs":
        return true;
      case "moneyNow":
        return wantCash || wantMonth;
      case "owedOwe":
        return (view.owed && gates.receivables) || wantOwe;
      case "comingUp":
        return viewName === "store" ? gates.orders : gates.receivables || gates.billsDue || gates.recurring || gates.orders || gates.peopleAlerts || gates.payroll || (gates.tax && !!taxDeadlines);
      case "close":
        return gates.close && hasEntries && closeCardShows(today, viewName, bookStart) && !!checklistRead.data;
      case "activity":
        return gates.history || teamShown;
      case "recent":
        return gates.history;
      case "stockGlance":
        return stockGlanceOn && !stockAlerts.isError;
      case "across":
        return acrossTabs.length > 0;
      case "people":
        return gates.people && !people.isError;
      case "salesGlance":
        return !!salesSummary.data;
      case "myRequests":
        return ownSpace && gates.myRequests && !myRequests.isError;
      case "myPay":
        return ownSpace && gates.myPayslips && !myPayslips.isError;
      case "myLeave":
        return ownSpace && gates.myLeave && !myLeave.isError;
      default:
        return false;
    }
  };
  const plan = planSections(view, visible, { noEntries: !hasEntries, emptyQueue: queue.length === 0 });
  const twoColumns = large && plan.rail.length > 0;

  const runStep = (step: StepView) => {
    switch (step.id) {
      case "backup":
        return void navigate({ to: "/settings/backups", search: { protect: true } as never });
      case "approval":
        return void navigate({ to: "/settings/approvals", search: { add: true } as never });
      case "opening":
        return openOpening ? openOpening() : undefined;
      case "sale":
        return frame.quick.openRecord?.("in");
      default:
        return void navigate({ to: STEP_TARGETS[step.id] ?? "/" });
    }
  };
  // Device books keep the choice in the book, so every device of the business hides it.
  const hideChecklist = () => {
    setHiddenNow(true);
    if (mayEditSettings) void writeMeta("checklist.dismissed", new Date().toISOString()).catch(() => {});
    toast.success("Get started hidden", {
      action: {
        label: "Undo",
        onClick: () => {
          setHiddenNow(false);
          if (mayEditSettings) void writeMeta("checklist.dismissed", "").catch(() => {});
        },
      },
    });
  };
  const actionPlan = planQuickActions(
    view.actions,
    { offers, moduleOn: on, shows: frame.shows, canRecord: !!frame.quick.openRecord, canQuickAdd: !!frame.quick.openQuickAdd },
    small,
  );

  const cards: Record<SectionId, () => ReactNode> = {
    getStarted: () => (
      <GetStartedCard steps={steps} onRun={runStep} onHide={hideChecklist} compact={twoColumns && plan.rail.includes("getStarted")} />
    ),
    needs: () => <NeedsCard items={queue} groups={view.groups} small={small} money={money} onDismiss={offers("syncConflictDismiss") ? (id) => void dismissClash(id) : undefined} dismissing={dismissing} />,
    moneyNow: () => (
      <MoneyNowCard cash={wantCash ? cash : undefined} months={wantMonth ? months.data : undefined} money={money} small={small} />
    ),
    owedOwe: () => (
      <OwedOweCard
        owed={view.owed ? receivables.data : undefined}
        owe={wantOwe && payables.data ? { netPayable: payables.data.netPayable, suppliers: payables.data.suppliers.length } : undefined}
        money={money}
        paymentRuns={frame.shows("/bills/runs") && offers("createPaymentRun")}
      />
    ),
    comingUp: () => <ComingUpCard items={comingUp(coming, small)} money={money} today={today} />,
    close: () => <CloseCard periodEnd={close.to} month={close.month} stepsLeft={closeSteps} locked={closeLocked} />,
    activity: () =>
      teamShown ? (
        <Suspense fallback={null}>
          <TeamActivityCard rows={readAuditReply(audit.data).rows} money={money} clock={clock} today={today} />
        </Suspense>
      ) : (
        <RecentCard rows={recentRows(recent.data?.rows)} money={money} today={today} />
      ),
    recent: () => <RecentCard rows={recentRows(recent.data?.rows)} money={money} today={today} />,
    across: () => (
      <Suspense fallback={null}>
        <AcrossCard
          tabs={acrossTabs}
          tab={acrossTab ?? acrossTabs[0]!}
          onTab={chooseAcrossTab}
          money={money}
          branches={
            tabReady.branches
              ? {
                  table: branchTable(monthsByBranch.data ?? [], {
                    balances: cashByBranch.data,
                    moneyAccounts: accounts.data ? moneyAccountIds(accounts.data) : undefined,
                    receivables: owedByBranch.data,
                  }),
                  chosen: branch,
                  onChoose: storeBranch,
                }
              : undefined
          }
          people={peopleFigures}
          budget={budgetToday && budgetLines.data ? { id: budgetToday.id, lines: budgetLines.data } : undefined}
        />
      </Suspense>
    ),
    install: () => null,
    people: () => <PeopleCard home={people.isError ? undefined : people.data} today={today} />,
    stockGlance: () => <StockGlanceCard alerts={stockAlerts.isError ? undefined : stockAlerts.data} money={money} />,
    salesGlance: () => (salesSummary.data ? <SalesCard summary={salesSummary.data} money={money} /> : null),
    myRequests: () => (
      <Suspense fallback={null}>
        <MyRequestsCard requests={myRequests.data} userId={userId} money={money} />
      </Suspense>
    ),
    myPay: () => (
      <Suspense fallback={null}>
        <MyPayCard payslips={myPayslips.data} money={money} today={today} />
      </Suspense>
    ),
    myLeave: () => (
      <Suspense fallback={null}>
        <MyLeaveCard leave={myLeave.data} />
      </Suspense>
    ),
  };
  const render = (section: SectionId) => (
    <TileBoundary key={section} tile={section}>
      {cards[section]()}
    </TileBoundary>
  );

  if (!frame.modulesReady || toOwnSpace) return null;
  const hour = Number(clock.time(new Date().toISOString()).slice(0, 2));
  const title = lens === "self" ? "Your space" : greeting(hour);
  const line = [company?.name, formatLongDate(today)].filter(Boolean).join(" · ");
  return (
    <section data-lens={viewName}>
      <PageHeader
        title={title}
        description={lens === "self" ? `${greeting(hour)} · ${line}` : line}
        actions={
          pickerShown && (
            <Select
              aria-label="Branch"
              className="w-52"
              items={[{ value: "", label: "All branches" }, ...branches.map((row) => ({ value: row.id, label: row.name }))]}
              value={branch ?? ""}
              onValueChange={(value) => storeBranch(value || null)}
            />
          )
        }
      />
      {askAssistant && !small && on("ai") && lens !== "self" && !simple && <AskAboutBusiness onAsk={(question) => askAssistant(question, true)} />}
      <QuickActionsRow plan={actionPlan} openRecord={frame.quick.openRecord} openQuickAdd={frame.quick.openQuickAdd} />
      {twoColumns ? (
        <div className="grid grid-cols-12 gap-4">
          <div className="col-span-8 flex flex-col gap-4">{plan.main.map(render)}</div>
          <div className="col-span-4 flex flex-col gap-4">{plan.rail.map(render)}</div>
        </div>
      ) : simple && large ? (
        <SimpleLayout order={plan.main} render={render} />
      ) : (
        <div className="flex flex-col gap-4">{mergedOrder(plan).map(render)}</div>
      )}
    </section>
  );
}

// The simple view stacks "Get started" and money, then the queue and recent money side by side.
function SimpleLayout({ order, render }: { order: SectionId[]; render: (section: SectionId) => ReactNode }) {
  const pair: SectionId[] = order.filter((section) => section === "needs" || section === "recent");
  const before: SectionId[] = order.filter((section) => section === "getStarted" || section === "moneyNow");
  const after = order.filter((section) => !pair.includes(section) && !before.includes(section));
  return (
    <div className="flex flex-col gap-4">
      {before.map(render)}
      {pair.length > 0 && <div className="grid grid-cols-2 gap-4">{pair.map(render)}</div>}
      {after.map(render)}
    </div>
  );
}

const STEP_TARGETS: Partial<Record<string, string>> = {
  switch: "/money/bring-across",
  sheet: "/money/spreadsheet",
  team: "/settings/team",
  etims: "/settings/etims",
  employees: "/payroll",
  customers: "/contacts",
  suppliers: "/contacts",
  items: "/stock",
  statement: "/money/import",
  approval: "/settings/approvals",
  budget: "/budgets",
  assets: "/assets",
  invoice: "/invoices/new",
  bill: "/bills/new",
};

function recentRows(rows: { entryId: string; memo?: string; date: string; amount: number }[] | undefined): RecentRow[] {
  return (rows ?? []).map((row) => ({ id: row.entryId, memo: row.memo ?? "", date: row.date, amount: row.amount }));
}

export default HomeScreen;
