// The home screen's cards, each drawn from reads the home screen has already gated.
import { useState, type ReactNode } from "react";
import { Link, useNavigate } from "@tanstack/react-router";
import { cn } from "@/kit/cn";
import { formatDay, formatMonth, type MoneyFormatter } from "@/kit/format";
import { useLinkShown } from "@/kit/overlays/gate";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "@/kit/overlays/menu";
import { Button } from "@/kit/ui/button";
import { trend } from "@/kit/trend";
import { useEntryPoint, type MoneyDirection } from "@/page/entry-points";
import type { StepView } from "./get-started";
import { cutQueue, groupQueue, plural, type ComingItem, type QueueGroup, type QueueItem, type QueueRow } from "./home-model";
import type { QuickAction, QuickActionPlan } from "./quick-actions";
import { HomeCard } from "./tile";

export function QuickActionsRow({
  plan,
  openRecord,
  openQuickAdd,
}: {
  plan: QuickActionPlan;
  openRecord?: (direction: MoneyDirection) => void;
  openQuickAdd?: () => void;
}) {
  const navigate = useNavigate();
  const run = (action: QuickAction) => {
    const target = action.target;
    if ("record" in target) openRecord?.(target.record);
    else if ("quickAdd" in target) openQuickAdd?.();
    else void navigate({ to: target.to, search: target.search as never });
  };
  if (plan.buttons.length === 0 && plan.more.length === 0) return null;
  return (
    <div data-slot="quick-actions" className="mb-4 flex flex-wrap gap-2">
      {plan.buttons.map((action, at) => (
        <Button key={action.id} size="sm" variant={at === 0 ? "default" : "outline"} onClick={() => run(action)}>
          {action.label}
        </Button>
      ))}
      {plan.more.length > 0 && (
        <DropdownMenu placement="bottom-start">
          <DropdownMenuTrigger>
            <Button size="sm" variant="ghost">
              More
            </Button>
          </DropdownMenuTrigger>
          <DropdownMenuContent aria-label="More actions">
            {plan.more.map((action) => (
              <DropdownMenuItem key={action.id} onSelect={() => run(action)}>
                {action.label}
              </DropdownMenuItem>
            ))}
          </DropdownMenuContent>
        </DropdownMenu>
      )}
    </div>
  );
}

const ROW = "flex items-center gap-2 rounded-md px-2 py-1.5 text-sm";

// A row of the queue or of what is coming up opens its screen once that screen is
// built; until then it only tells.
function RowLink({ to, search, children }: { to: string; search?: Record<string, string | boolean>; children: ReactNode }) {
  const shown = useLinkShown();
  if (!shown(to)) return <div className={ROW}>{children}</div>;
  return (
    <Link to={to} search={search as never} className={cn(ROW, "hover:bg-stone-100 dark:hover:bg-stone-800")}>
      {children}
    </Link>
  );
}

// An item's own rows (the first documents waiting, each clashed change) under it; a row
// that can be dismissed has its button, which is disabled while that one is going.
function QueueRows({ rows, money, onDismiss, dismissing }: { rows: QueueRow[]; money: MoneyFormatter; onDismiss?: (id: string) => void; dismissing?: string | null }) {
  return (
    <ul className="ml-4 flex flex-col border-l border-stone-200 pl-2 dark:border-stone-700">
      {rows.map((row, at) => {
        const body = (
          <>
            <span className="min-w-0 flex-1">{row.title}</span>
            {row.amount !== undefined && <span className="tabular-nums">{money(row.amount)}</span>}
            {row.detail && <span className="text-xs text-stone-500">{row.detail}</span>}
          </>
        );
        return (
          <li key={row.dismiss ?? `${row.title}:${at}`} className="flex items-center gap-2 text-stone-600 dark:text-stone-300">
            {row.to ? (
              <div className="min-w-0 flex-1">
                <RowLink to={row.to}>{body}</RowLink>
              </div>
            ) : (
              <div className={cn(ROW, "min-w-0 flex-1")}>{body}</div>
            )}
            {row.dismiss && onDismiss && (
              <Button size="xs" variant="outline" disabled={dismissing === row.dismiss} onClick={() => onDismiss(row.dismiss!)}>
                Dismiss
              </Button>
            )}
          </li>
        );
      })}
    </ul>
  );
}

export function NeedsCard({
  items,
  groups,
  small,
  money,
  onDismiss,
  dismissing,
}: {
  items: QueueItem[];
  groups: QueueGroup[];
  small: boolean;
  money: MoneyFormatter;
  /** Dismisses a row that carries an id to dismiss (a clashed change). */
  onDismiss?: (id: string) => void;
  dismissing?: string | null;
}) {
  const [all, setAll] = useState(false);
  const cut = cutQueue(items, small, all);
  return (
    <HomeCard tile="needs" title="Needs you today">
      {cut.total === 0 ? (
        <p className="text-sm text-stone-500">All clear. Nothing needs you today.</p>
      ) : (
        <div className="flex flex-col gap-3">
          {groupQueue(cut.shown, groups).map(({ group, items: rows }) => (
            <div key={group}>
              <div className="pb-1 text-xs font-medium uppercase tracking-wide text-stone-500">{group}</div>
              <ul className="flex flex-col gap-1">
                {rows.map((item) => (
                  <li key={item.kind}>
                    <RowLink to={item.to} search={item.search}>
                      {item.urgency === 0 && (
                        <span className="flex items-center gap-1 text-xs font-medium text-rose-700">
                          <span aria-hidden="true" className="size-2 rounded-full bg-rose-600" />
                          Late
                        </span>
                      )}
                      <span className="flex-1">{item.text}</span>
                      {item.amount !== undefined && <span className="tabular-nums">{money(item.amount)}</span>}
                    </RowLink>
                    {item.rows && item.rows.length > 0 && <QueueRows rows={item.rows} money={money} onDismiss={onDismiss} dismissing={dismissing} />}
                  </li>
                ))}
              </ul>
            </div>
          ))}
          {(cut.more || all) && (
            <Button variant="link" size="sm" className="self-start px-0" onClick={() => setAll(!all)}>
              {all ? "Show less" : cut.more}
            </Button>
          )}
        </div>
      )}
    </HomeCard>
  );
}

export interface CashChip {
  id: string;
  name: string;
  balance: number;
}

export interface MonthRow {
  month: string;
  moneyIn: number;
  moneyOut: number;
  income: number;
  expenses: number;
}

function TrendLine({ current, previous, goodWhenDown, money }: { current: number; previous: number; goodWhenDown?: boolean; money: MoneyFormatter }) {
  const t = trend(current, previous, goodWhenDown);
  const arrow = t.direction === "up" ? "↑" : t.direction === "down" ? "↓" : "→";
  const tone = t.good === null ? "text-stone-500" : t.good ? "text-emerald-700" : "text-rose-700";
  const words = t.percent === null ? money(Math.abs(t.change)) : `${Math.abs(t.percent)}%`;
  return (
    <span className={cn("text-xs", tone)}>
      {arrow} {t.direction === "flat" ? "No change" : words}
    </span>
  );
}

export function MoneyNowCard({
  cash,
  months,
  money,
  small,
}: {
  cash?: CashChip[];
  months?: MonthRow[];
  money: MoneyFormatter;
  small: boolean;
}) {
  const [chart, setChart] = useState(!small);
  const last = months?.at(-1);
  const previous = months && months.length > 1 ? months.at(-2) : undefined;
  const empty = !!months && months.every((row) => row.moneyIn === 0 && row.moneyOut === 0 && row.income === 0 && row.expenses === 0);
  const top = months ? Math.max(1, ...months.map((row) => Math.max(row.moneyIn, row.moneyOut))) : 1;
  return (
    <HomeCard tile="moneyNow" title="Cash and this month">
      <div className="flex flex-col gap-4">
        {cash && (
          <div>
            <div className="text-xs uppercase tracking-wide text-stone-500">Cash now</div>
            {cash.length === 0 ? (
              <p className="text-sm text-stone-500">No balances yet.</p>
            ) : (
              <>
                <div className="text-2xl font-semibold tabular-nums">{money(cash.reduce((sum, chip) => sum + chip.balance, 0))}</div>
                <div className="mt-2 flex flex-wrap gap-2">
                  {cash.map((chip) => (
                    <Link
                      key={chip.id}
                      to="/money"
                      search={{ account: chip.id } as never}
                      className="rounded-full border border-stone-200 px-2.5 py-1 text-xs hover:bg-stone-100 dark:border-stone-700 dark:hover:bg-stone-800"
                    >
                      {chip.name} · <span className="tabular-nums">{money(chip.balance)}</span>
                    </Link>
                  ))}
                </div>
              </>
            )}
          </div>
        )}
        {months && last && (
          <div>
            <div className="text-xs uppercase tracking-wide text-stone-500">This month</div>
            {empty ? (
              <p className="text-sm text-stone-500">Nothing recorded this month yet.</p>
            ) : (
              <>
                <dl className="mt-1 grid grid-cols-3 gap-2">
                  <Figure label="Money in" to="/money" search={{ dir: "in", period: "this-month" }}>
                    <span className="tabular-nums">{money(last.moneyIn)}</span>
                    {previous && <TrendLine current={last.moneyIn} previous={previous.moneyIn} money={money} />}
                  </Figure>
                  <Figure label="Money out" to="/money" search={{ dir: "out", period: "this-month" }}>
                    <span className="tabular-nums">{money(last.moneyOut)}</span>
                    {previous && <TrendLine current={last.moneyOut} previous={previous.moneyOut} goodWhenDown money={money} />}
                  </Figure>
                  <Figure label="Profit" to="/reports">
                    <span className="tabular-nums">{money(last.income - last.expenses)}</span>
                    {previous && (
                      <TrendLine current={last.income - last.expenses} previous={previous.income - previous.expenses} money={money} />
                    )}
                  </Figure>
                </dl>
                {small && !chart && (
                  <Button variant="link" size="sm" className="px-0" onClick={() => setChart(true)}>
                    Show chart
                  </Button>
                )}
                {chart && (
                  <div className="mt-3 flex h-28 items-end gap-3" role="img" aria-label="Money in and out over six months">
                    {months.map((row) => (
                      <div key={row.month} className="flex flex-1 flex-col items-center gap-1">
                        <div className="flex h-24 w-full items-end justify-center gap-0.5">
                          <div className="w-2.5 rounded-t bg-emerald-600" style={{ height: `${(row.moneyIn / top) * 100}%` }} />
                          <div className="w-2.5 rounded-t bg-amber-500" style={{ height: `${(row.moneyOut / top) * 100}%` }} />
                        </div>
                        <span className="text-[10px] text-stone-500">{formatMonth(row.month, undefined, true)}</span>
                      </div>
                    ))}
                  </div>
                )}
              </>
            )}
          </div>
        )}
      </div>
    </HomeCard>
  );
}

function Figure({ label, to, search, children }: { label: string; to: string; search?: Record<string, string>; children: ReactNode }) {
  return (
    <Link to={to} search={search as never} className="flex flex-col rounded-md p-1 hover:bg-stone-100 dark:hover:bg-stone-800">
      <dt className="text-xs text-stone-500">{label}</dt>
      <dd className="flex flex-col text-sm font-medium">{children}</dd>
    </Link>
  );
}

export interface SalesSummary {
  invoiced: number;
  collected: number;
  quotesOpen: number;
  quotesOpenValue: number;
}

// The sales lens's month, without the money figures it may not see.
export function SalesCard({ summary, money }: { summary: SalesSummary; money: MoneyFormatter }) {
  return (
    <HomeCard tile="salesGlance" title="Sales">
      <dl className="grid grid-cols-3 gap-2">
        <Figure label="Invoiced" to="/invoices">
          <span className="tabular-nums">{money(summary.invoiced)}</span>
        </Figure>
        <Figure label="Collected" to="/invoices">
          <span className="tabular-nums">{money(summary.collected)}</span>
        </Figure>
        <Figure label={`${summary.quotesOpen} open ${plural(summary.quotesOpen, "quote", "quotes")}`} to="/invoices" search={{ tab: "quotes" }}>
          <span className="tabular-nums">{money(summary.quotesOpenValue)}</span>
        </Figure>
      </dl>
      <p className="mt-1 text-xs text-stone-500">This month</p>
    </HomeCard>
  );
}

export interface Owed {
  outstanding: number;
  customers: number;
  overdue: number;
}

export function OwedOweCard({
  owed,
  owe,
  money,
  paymentRuns,
}: {
  owed?: Owed;
  owe?: { netPayable: number; suppliers: number };
  money: MoneyFormatter;
  /** Payment runs are available: "Plan payments" starts one. */
  paymentRuns: boolean;
}) {
  const shown = useLinkShown();
  const plan = paymentRuns ? "/bills/runs/new" : "/bills";
  return (
    <HomeCard tile="owedOwe" title="Owed and owing">
      <div className="grid gap-4 sm:grid-cols-2">
        {owed && (
          <div>
            <div className="text-xs uppercase tracking-wide text-stone-500">Owed to you</div>
            {owed.outstanding <= 0 ? (
              <p className="text-sm text-stone-500">Nobody owes you right now.</p>
            ) : (
              <>
                <div className="text-xl font-semibold tabular-nums">{money(owed.outstanding)}</div>
                <p className="text-sm text-stone-600">
                  {owed.customers} {owed.customers === 1 ? "customer" : "customers"}
                  {owed.overdue > 0 && ` · ${money(owed.overdue)} overdue`}
                </p>
              </>
            )}
            {shown("/contacts") && (
              <Link to="/contacts" className="text-sm text-emerald-800 underline-offset-4 hover:underline dark:text-emerald-400">
                See who owes you
              </Link>
            )}
          </div>
        )}
        {owe && (
          <div>
            <div className="text-xs uppercase tracking-wide text-stone-500">You owe</div>
            {owe.netPayable <= 0 ? (
              <p className="text-sm text-stone-500">You owe no suppliers.</p>
            ) : (
              <>
                <div className="text-xl font-semibold tabular-nums">{money(owe.netPayable)}</div>
                <p className="text-sm text-stone-600">
                  to {owe.suppliers} {owe.suppliers === 1 ? "supplier" : "suppliers"}
                </p>
              </>
            )}
            {shown(plan) && (
              <Link to={plan} className="text-sm text-emerald-800 underline-offset-4 hover:underline dark:text-emerald-400">
                Plan payments
              </Link>
            )}
          </div>
        )}
      </div>
    </HomeCard>
  );
}

export function ComingUpCard({ items, money, today }: { items: ComingItem[]; money: MoneyFormatter; today: string }) {
  return (
    <HomeCard tile="comingUp" title="Coming up · 14 days">
      {items.length === 0 ? (
        <p className="text-sm text-stone-500">Nothing due in the next two weeks.</p>
      ) : (
        <ul className="flex flex-col gap-1">
          {items.map((item) => (
            <li key={`${item.kind}${item.date}${item.text}`}>
              <RowLink to={item.to} search={item.search}>
                <span className="w-16 text-xs text-stone-500">{formatDay(item.date, today)}</span>
                <span className="flex-1">{item.text}</span>
                {item.amount !== undefined && <span className="tabular-nums">{item.approx ? `≈ ${money(item.amount)}` : money(item.amount)}</span>}
              </RowLink>
            </li>
          ))}
        </ul>
      )}
    </HomeCard>
  );
}

export function CloseCard({ periodEnd, month, stepsLeft, locked }: { periodEnd: string; month: string; stepsLeft: number; locked: boolean }) {
  const openClose = useEntryPoint("closeDialog");
  const navigate = useNavigate();
  const label = formatMonth(month).split(" ")[0] ?? month;
  return (
    <HomeCard tile="close" title={`Close ${label}`}>
      {locked ? (
        <p className="text-sm text-stone-600">{label} is closed and locked.</p>
      ) : (
        <div className="flex items-center justify-between gap-3">
          <p className="text-sm text-stone-600">
            {stepsLeft} {stepsLeft === 1 ? "step" : "steps"} left
          </p>
          <Button size="sm" variant="outline" onClick={() => (openClose ? openClose(periodEnd) : void navigate({ to: "/accountant" }))}>
            {openClose ? "Start close" : "Open checklist"}
          </Button>
        </div>
      )}
    </HomeCard>
  );
}

export interface RecentRow {
  id: string;
  memo: string;
  date: string;
  amount: number;
}

export function RecentCard({ rows, money, today }: { rows: RecentRow[]; money: MoneyFormatter; today: string }) {
  return (
    <HomeCard
      tile="recent"
      title="Recent"
      action={
        <Link to="/money" className="text-sm text-emerald-800 hover:underline dark:text-emerald-400">
          See all
        </Link>
      }
    >
      {rows.length === 0 ? (
        <p className="text-sm text-stone-500">No money recorded yet.</p>
      ) : (
        <ul className="flex flex-col divide-y divide-stone-100 dark:divide-stone-800">
          {rows.map((row, at) => (
            // One entry moving several money accounts (the opening balances) gives a row each.
            <li key={`${row.id}:${at}`} className="flex items-center gap-3 py-2 text-sm">
              <span className="min-w-0 flex-1 truncate">{row.memo || "—"}</span>
              <span className="text-xs text-stone-500">{formatDay(row.date, today)}</span>
              <span className={cn("tabular-nums", row.amount >= 0 ? "text-emerald-700" : "text-stone-800 dark:text-stone-200")}>
                {money(row.amount)}
              </span>
            </li>
          ))}
        </ul>
      )}
    </HomeCard>
  );
}

export function GetStartedCard({
  steps,
  onRun,
  onHide,
  compact = false,
}: {
  steps: StepView[];
  onRun: (step: StepView) => void;
  onHide?: () => void;
  /** The rail's form: only the next step, with "Show all steps". */
  compact?: boolean;
}) {
  const [all, setAll] = useState(false);
  const done = steps.filter((step) => step.done).length;
  const open = steps.filter((step) => !step.done);
  const shown = all ? open : open.slice(0, compact ? 1 : 5);
  const moreLabel = compact ? "Show all steps" : `Show all ${open.length}`;
  return (
    <HomeCard
      tile="getStarted"
      title="Get started"
      className="border-emerald-200 dark:border-emerald-900"
      action={
        onHide && (
          <Button variant="ghost" size="xs" onClick={onHide}>
            Hide
          </Button>
        )
      }
    >
      <p className="text-sm text-stone-600">
        {done} of {steps.length} done
      </p>
      <div className="mt-2 h-1.5 overflow-hidden rounded-full bg-stone-200 dark:bg-stone-800" role="progressbar" aria-valuemin={0} aria-valuemax={steps.length} aria-valuenow={done}>
        <div className="h-full bg-emerald-600" style={{ width: `${(done / Math.max(1, steps.length)) * 100}%` }} />
      </div>
      <ul className="mt-3 flex flex-col gap-1">
        {shown.map((step, at) => (
          <li
            key={step.id}
            className={cn("flex items-center gap-3 rounded-md px-2 py-1.5 text-sm", at === 0 && "bg-emerald-50 dark:bg-emerald-950")}
          >
            <span className="flex-1">{step.label}</span>
            <Button size="xs" variant={at === 0 ? "default" : "outline"} onClick={() => onRun(step)}>
              {step.action}
            </Button>
          </li>
        ))}
      </ul>
      {open.length > shown.length && !all && (
        <Button variant="link" size="sm" className="px-0" onClick={() => setAll(true)}>
          {moreLabel}
        </Button>
      )}
    </HomeCard>
  );
}
