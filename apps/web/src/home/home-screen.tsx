// The home screen of an open business ("/"): the greeting, the lens's cards from the
// reads the gate allows, laid out in the lens's main column and rail.
import { useEffect, useMemo, useState, type ReactNode } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { BACKUP_LAST_AT_META, MONEY_ACCOUNT_ROLES } from "@/base/constants";
import { BREAKPOINTS, formatLongDate, formatMonth, makeMoney, useMinWidth } from "@/kit";
import { toast } from "@/notify/notify";
import { PageHeader } from "@/frame/app-shell";
import { useBackupNudge } from "@/frame/app-frame";
import { useEntryPoint } from "@/frame/entry-points";
import { balancesQuery, monthlyQuery } from "@/app/shared-reads";
import { useFrame } from "@/frame/frame-context";
import { moduleOn } from "@/frame/gate";
import { metaQuery } from "@/books";
import { parseJsonObject, useMetaValues } from "@/frame/meta";
import { gatedCall } from "@/frame/reads";
import { core } from "@/wasm/core";
import { developerAttentionText, useDeveloperAttention } from "@/settings/developers/attention";
import {
  CloseCard,
  ComingUpCard,
  GetStartedCard,
  MoneyNowCard,
  NeedsCard,
  OwedOweCard,
  QuickActionsRow,
  RecentCard,
  type CashChip,
  type MonthRow,
  type Owed,
  type RecentRow,
} from "./cards";
import { checklist, checklistShows, stepAvailable, stepOrder, type StepDone, type StepView } from "./get-started";
import {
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
  type ComingItem,
  type QueueItem,
  type SectionId,
} from "./home-model";
import { useEtimsVisible } from "@/settings/etims/etims-visible";
import { planQuickActions } from "./quick-actions";
import { TileBoundary, useSharedTileQuery, useTileQuery } from "./tile";

const MONTHS_SHOWN = 6;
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
    if (balance !== 0 || firstOfRole) chips.push({ id: account.id, name: account.name, balance });
  }
  return chips;
}

export function HomeScreen() {
  const frame = useFrame();
  const navigate = useNavigate();
  const small = !useMinWidth(BREAKPOINTS.md);
  const large = useMinWidth(BREAKPOINTS.lg);
  const { today, gate, offers, status, isCloud } = frame;
  const company = status?.company ?? null;
  const money = useMemo(() => makeMoney(company?.currency ?? null), [company?.currency]);
  const lens = decideLens(gate.grants, !isCloud);
  const simple = isSimpleLayout(!isCloud, gate.modules);
  const viewName = simple ? "simple" : lens;
  const view = VIEWS[viewName];
  const on = (module: string) => moduleOn(gate, module);
  const wholeBook = !gate.branchRestricted;
  const counts = frame.counts;
  const { nudge } = useBackupNudge(frame);
  const meta = useMetaValues(HOME_META, !!company && offers("getMeta"));
  const openOpening = useEntryPoint("openingBalances");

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
    getStarted: gate.grants.has("settings.edit") && !["self", "store", "sales", "purchasing"].includes(lens),
  };
  const close = monthToClose(today);
  const bookStart = company?.startDate ?? null;
  const wantCash = view.cash && gates.cash;
  const wantMonth = view.main.includes("moneyNow") && gates.month;
  const wantOwed = (view.owed || view.main.includes("needs")) && gates.receivables;
  const wantOwe = view.owe && gates.payables;
  const hasEntries = (counts?.entries ?? 0) > 0;
  const recentLimit = small ? 3 : 5;

  const accounts = useTileQuery<Account[]>("moneyNow", "listAccounts", [], wantCash);
  const balances = useSharedTileQuery<Balance[]>("moneyNow", balancesQuery({ to: today }), wantCash);
  const months = useSharedTileQuery<MonthRow[]>("moneyNow", monthlyQuery(today, MONTHS_SHOWN), wantMonth);
  const receivables = useTileQuery<Receivables>(
    "owedOwe",
    "receivablesSummary",
    [{ asAt: today, dueWithinDays: COMING_UP_DAYS }],
    wantOwed,
  );
  const payables = useTileQuery<{ netPayable: number; suppliers: unknown[] }>("owedOwe", "agedPayables", [{ asAt: today }], wantOwe);
  const checklistRead = useTileQuery<Checklist>("close", "closeChecklist", [close.to], gates.close && hasEntries);
  const developers = useDeveloperAttention(isCloud && lens === "owner" && gate.grants.has("api.manage"));
  const recent = useTileQuery<{ rows: { entryId: string; memo?: string; date: string; amount: number }[] }>(
    "recent",
    "moneyHistory",
    [{ limit: recentLimit }],
    gates.history && (view.main.includes("recent") || view.rail.includes("activity")),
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
  const profile = parseJsonObject(meta["setup.profile"]);
  const steps: StepView[] = checklist({
    order: stepOrder({
      isCloud,
      profileSize: typeof profile?.size === "string" ? profile.size : null,
      switching: profile?.switching === true || typeof profile?.switchingFrom === "string",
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
    } satisfies StepDone,
    statementImported: false,
    mpesa: frame.packId === "ke" && moneyRoles.includes("mobileMoney"),
  });
  const [hiddenNow, setHiddenNow] = useState<boolean | null>(null);
  const hidden = hiddenNow ?? !!meta["checklist.dismissed"];
  const showGetStarted = gates.getStarted && checklistShows(steps, hidden);
  const queryClient = useQueryClient();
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

  const developersText = developers.data ? developerAttentionText(developers.data) : null;
  if (developersText) {
    queue.push({ kind: "developers", group: "Books", urgency: 1, text: developersText, to: "/settings/developers" });
  }

  const coming: ComingItem[] = (receivables.data?.due ?? [])
    .filter((row) => row.date >= today && row.date <= core.addDays(today, COMING_UP_DAYS))
    .map((row) => ({ kind: "customers", date: row.date, text: `Customers due to pay · ${row.count}`, amount: row.amount, to: "/invoices" }));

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
        return gates.receivables;
      case "close":
        return gates.close && hasEntries && closeCardShows(today, viewName, bookStart) && !!checklistRead.data;
      case "activity":
      case "recent":
        return gates.history;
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
    needs: () => <NeedsCard items={queue} groups={view.groups} small={small} />,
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
    activity: () => <RecentCard rows={recentRows(recent.data?.rows)} money={money} today={today} />,
    recent: () => <RecentCard rows={recentRows(recent.data?.rows)} money={money} today={today} />,
    across: () => null,
    install: () => null,
    stockGlance: () => null,
    salesGlance: () => null,
    myRequests: () => null,
    myPay: () => null,
    myLeave: () => null,
  };
  const render = (section: SectionId) => (
    <TileBoundary key={section} tile={section}>
      {cards[section]()}
    </TileBoundary>
  );

  if (!frame.modulesReady) return null;
  const hour = new Date().getHours();
  const title = lens === "self" ? "Your space" : greeting(hour);
  const line = [company?.name, formatLongDate(today)].filter(Boolean).join(" · ");
  return (
    <section data-lens={viewName}>
      <PageHeader title={title} description={lens === "self" ? `${greeting(hour)} · ${line}` : line} />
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
