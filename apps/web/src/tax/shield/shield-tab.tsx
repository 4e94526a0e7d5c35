// The purchase invoice check tab of the tax screen: how much of a month's spending lacks the
// eTIMS invoice KRA needs, the suppliers to follow up with their actions, the
// buyer-initiated invoices waiting for their sellers, and the checked ones.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useMemo, useState, type MouseEvent, type ReactNode } from "react";
import { businessProfileQuery, companyQuery } from "@/books";
import { methodServed } from "@/engine/client";
import { KraPurchasesSection } from "@/tax/etims/kra-purchases-section";
import { openLink } from "@/host/desktop";
import {
  Button,
  ButtonLink,
  Card,
  CardContent,
  formatLongDate,
  formatMonth,
  localeForPack,
  makeMoney,
  PRODUCT_NAME,
  RetryAlert,
  Select,
  Skeleton,
  type MoneyFormatter,
} from "@/kit";
import { reportError, toast } from "@/notify/notify";
import { KRA_PIN, normalizePin } from "@/packs/kra-pin";
import { whatsAppUrl } from "@/page/support";
import { normalisePhone } from "@/packs/phone";
import { EvidenceDialog, writeEvidence, type ShieldKra } from "./evidence-dialog";
import { useShieldKra } from "./shield-kra";
import { chosenMonth, monthOptions, type PeriodOption } from "@/workings/periods";
import { shieldPack, type ShieldPack } from "@/shield/pack";
import { useDisallowedTax, useShieldMonth, type ShieldMonth } from "@/shield/shield-data";
import {
  biiProgress,
  daysLeftText,
  exemptNote,
  meterText,
  otherPurchases,
  taskDetail,
  taskReason,
  type ShieldPurchase,
  type ShieldTask,
} from "@/shield/shield-rules";

// The tax screen's "At risk" and "Missing eTIMS" cards and the tab's badge read these.
export { useShieldNumbers, type ShieldNumbers } from "@/shield/shield-data";
export { followUpText } from "@/shield/shield-rules";

export interface ShieldTabProps {
  /** The book's today. */
  today: string;
  packId: string;
  /** The month shown (any day of it); this month when absent or not offered. */
  month?: string;
  onMonthChange?: (month: string) => void;
  /** What the KRA gateway offers; the gateway's saved status decides when absent. */
  kra?: ShieldKra;
  /** Turnover tax applies to the business, so the income tax sentence reads as an alternative. */
  turnoverTax?: boolean;
  /** eTIMS is active for the book. */
  etimsActive?: boolean;
  pack?: ShieldPack;
}

const WHATSAPP_PREFIX = "https://wa.me/";

/**
 * Follows a prepared WhatsApp link: any other address is refused, whatever a name in
 * it says. The desktop's own link handling may have opened it already.
 */
export function followWhatsApp(url: string, event: MouseEvent<HTMLAnchorElement>): boolean {
  const handled = event.defaultPrevented;
  event.preventDefault();
  if (!url.startsWith(WHATSAPP_PREFIX)) return false;
  if (!handled) void openLink(url).catch((error: unknown) => reportError(error, { source: "operation", operation: "open_link" }));
  return true;
}

interface Words {
  money: MoneyFormatter;
  day: (date: string) => string;
  longMonth: (month: string) => string;
}

interface Actions {
  busy: boolean;
  canWrite: boolean;
  ask(task: ShieldTask, event: MouseEvent<HTMLAnchorElement>): void;
  askUrl(task: ShieldTask): string;
  raised(task: ShieldTask): void;
  openForm(purchase: ShieldPurchase): void;
  remindUrl(purchase: ShieldPurchase): string;
  remind(purchase: ShieldPurchase, event: MouseEvent<HTMLAnchorElement>): void;
  decide(purchase: ShieldPurchase, decision: "biiApprovedOn" | "biiRejectedOn"): void;
}

const gross = (purchase: ShieldPurchase) => purchase.amount + (purchase.inputVat ?? 0);

function Section({ title, children, slot }: { title: string; children: ReactNode; slot: string }) {
  return (
    <section className="flex flex-col gap-3" data-slot={slot} aria-label={title}>
      <h2 className="text-base font-semibold">{title}</h2>
      {children}
    </section>
  );
}

function Meter({ value, label }: { value: number; label: string }) {
  return (
    <div className="flex flex-col gap-1">
      <div className="h-2 overflow-hidden rounded-full bg-muted" role="progressbar" aria-label={label} aria-valuemin={0} aria-valuemax={100} aria-valuenow={Math.round(value * 100)}>
        <div className="h-full bg-emerald-600 transition-all" style={{ width: `${Math.round(value * 100)}%` }} />
      </div>
      <p className="text-sm text-muted-foreground">{label}</p>
    </div>
  );
}

function Header({ data, month, words, estimate, turnoverTax }: { data: ShieldMonth; month: PeriodOption; words: Words; estimate: number | null; turnoverTax: boolean }) {
  const { summary } = data;
  const counted = data.purchases.length - summary.count.exempt;
  const about = estimate !== null && estimate > 0 ? words.money(Math.round(estimate / 100) * 100) : null;
  let text: string | null = null;
  if (data.purchases.length === 0) text = "No purchases recorded this month.";
  else if (summary.atRisk === 0) text = "All purchases checked.";
  else if (about)
    text = turnoverTax
      ? `Turnover tax is on sales, so it doesn't change. If you pay income tax on profit instead, it could go up by about ${about} this year.`
      : `If KRA disallows them, your income tax for the year could go up by about ${about}.`;
  return (
    <Card size="sm" data-slot="shield-header">
      <CardContent className="flex flex-col gap-3 px-4">
        <div>
          <p className="text-sm text-muted-foreground">{month.current ? "At risk this month" : `At risk in ${words.longMonth(month.id)}`}</p>
          <p className="text-3xl font-semibold tabular-nums" data-slot="shield-at-risk">
            {words.money(summary.atRisk)}
          </p>
        </div>
        <Meter value={counted > 0 ? summary.count.checked / counted : 0} label={meterText(summary)} />
        {text && <p className="text-sm">{text}</p>}
      </CardContent>
    </Card>
  );
}

function formLabel(purchase: ShieldPurchase) {
  return purchase.informal ? "Seller details" : "Add eTIMS details";
}

function TaskActions({ task, actions }: { task: ShieldTask; actions: Actions }) {
  const disabled = actions.busy || !actions.canWrite;
  const form = (
    <Button variant="outline" size="sm" disabled={disabled} onClick={() => actions.openForm(task.focus)}>
      {formLabel(task.focus)}
    </Button>
  );
  const askLink = (label: string) => (
    <ButtonLink size="sm" href={actions.askUrl(task)} target="_blank" rel="noopener noreferrer" onClick={(event) => actions.ask(task, event)}>
      {label}
    </ButtonLink>
  );
  switch (task.kind) {
    case "ask":
      return (
        <>
          {askLink("Ask on WhatsApp")}
          {form}
        </>
      );
    case "raise":
      return (
        <>
          <Button size="sm" disabled={disabled} onClick={() => actions.raised(task)}>
            I&apos;ve raised it on KRA
          </Button>
          {form}
        </>
      );
    case "waiting":
      return (
        <>
          {task.group.toRequest.length > 0 && askLink("Ask again")}
          {form}
        </>
      );
    case "fix":
    case "lost":
      return form;
    case "done":
      return null;
  }
}

function TaskRow({ task, words, actions }: { task: ShieldTask; words: Words; actions: Actions }) {
  return (
    <li className="flex flex-col gap-3 border-b p-4 last:border-b-0 md:flex-row md:items-center" data-slot="shield-task" data-kind={task.kind}>
      <div className="min-w-0 flex-1">
        <p className="font-medium break-words">{task.group.name}</p>
        <p className="text-sm text-muted-foreground">{taskDetail(task, words.day)}</p>
        <p className={task.kind === "done" ? "text-sm text-emerald-700 dark:text-emerald-400" : "text-sm text-amber-700 dark:text-amber-400"}>{taskReason(task, words.day)}</p>
      </div>
      {task.kind !== "done" && <p className="font-medium tabular-nums md:w-32 md:text-right">{words.money(task.group.atRisk)}</p>}
      <div className="flex flex-wrap gap-2 md:justify-end">
        <TaskActions task={task} actions={actions} />
      </div>
    </li>
  );
}

function TaskList({ tasks, words, actions }: { tasks: ShieldTask[]; words: Words; actions: Actions }) {
  return (
    <Card size="sm" className="gap-0 py-0">
      <ul>
        {tasks.map((task) => (
          <TaskRow key={task.group.key} task={task} words={words} actions={actions} />
        ))}
      </ul>
    </Card>
  );
}

function BiiList({ purchases, words, actions }: { purchases: ShieldPurchase[]; words: Words; actions: Actions }) {
  const disabled = actions.busy || !actions.canWrite;
  return (
    <Section title="Buyer-initiated invoices" slot="shield-bii">
      <Card size="sm" className="gap-0 py-0">
        <ul>
          {purchases.map((purchase) => {
            const bii = purchase.bii!;
            return (
              <li key={purchase.entryId} className="flex flex-col gap-3 border-b p-4 last:border-b-0" data-slot="shield-bii-row">
                <div className="flex flex-col gap-1 md:flex-row md:items-start md:justify-between">
                  <div className="min-w-0">
                    <p className="font-medium break-words">{purchase.supplierName ?? purchase.memo}</p>
                    <p className="text-sm text-muted-foreground">
                      Bought {words.day(purchase.date)} · raised {words.day(purchase.biiRaisedOn!)}
                    </p>
                  </div>
                  <p className="font-medium tabular-nums">{words.money(gross(purchase))}</p>
                </div>
                <Meter value={biiProgress(bii.daysLeft)} label={daysLeftText(bii.daysLeft)} />
                {bii.status === "remind" && <p className="text-sm font-medium text-amber-700 dark:text-amber-400">Day 20: remind the seller</p>}
                <div className="flex flex-wrap gap-2">
                  <ButtonLink size="sm" variant="outline" href={actions.remindUrl(purchase)} target="_blank" rel="noopener noreferrer" onClick={(event) => actions.remind(purchase, event)}>
                    Remind on WhatsApp
                  </ButtonLink>
                  <Button size="sm" variant="outline" disabled={disabled} onClick={() => actions.decide(purchase, "biiApprovedOn")}>
                    Approved
                  </Button>
                  <Button size="sm" variant="outline" disabled={disabled} onClick={() => actions.decide(purchase, "biiRejectedOn")}>
                    Rejected
                  </Button>
                </div>
              </li>
            );
          })}
        </ul>
      </Card>
    </Section>
  );
}

export function shieldFootnote(etimsActive: boolean): string {
  const lead = `From the 2026 year of income, KRA only counts expenses backed by an eTIMS invoice that carries your KRA PIN. ${PRODUCT_NAME} checks each purchase and helps you ask suppliers`;
  return etimsActive ? `${lead}. Sales invoices you issue through eTIMS here are signed by KRA eTIMS.` : `${lead}; it doesn't issue eTIMS invoices.`;
}

export function ShieldTab({ today, packId, month, onMonthChange, kra: givenKra, turnoverTax, etimsActive = false, pack = shieldPack }: ShieldTabProps) {
  const queryClient = useQueryClient();
  const gatewayKra = useShieldKra();
  const kra = givenKra ?? gatewayKra;
  const company = useQuery(companyQuery);
  const profile = useQuery(businessProfileQuery);
  const booksStart = company.data?.startDate ?? null;
  const options = useMemo(() => monthOptions(today, booksStart), [today, booksStart]);
  const [picked, setPicked] = useState<string | undefined>(month);
  const shown = chosenMonth(options, onMonthChange ? month : picked);
  const reads = useShieldMonth(today, shown.full, pack);
  const estimate = useDisallowedTax(today, reads.month?.summary.atRisk ?? 0, pack);
  const [busy, setBusy] = useState(false);
  const [editing, setEditing] = useState<ShieldPurchase | null>(null);

  const locale = localeForPack(packId);
  const words: Words = useMemo(
    () => ({ money: makeMoney(company.data?.currency, locale), day: (date: string) => formatLongDate(date, locale), longMonth: (id: string) => formatMonth(id, locale) }),
    [company.data?.currency, locale],
  );
  const pin = normalizePin(profile.data?.taxId ?? "");
  const businessPin = KRA_PIN.test(pin) ? pin : null;
  const business = company.data?.name ?? "";

  const save = async (writes: { entryId: string; patch: object }[], done?: () => void) => {
    setBusy(true);
    try {
      await writeEvidence(writes);
      done?.();
    } catch (error) {
      reportError(error, { source: "operation", operation: "save" });
    } finally {
      setBusy(false);
      await queryClient.invalidateQueries({ predicate: (query) => query.queryKey[0] === "db" && ["evidence", "shield"].includes(String(query.queryKey[1])) });
    }
  };
  const stamp = (purchases: readonly ShieldPurchase[], key: string) => purchases.map((purchase) => ({ entryId: purchase.entryId, patch: { [key]: today, invoiceDate: purchase.date } }));

  const actions: Actions = {
    busy,
    canWrite: methodServed("patchPurchaseEvidence"),
    askUrl: (task) => {
      const focus = task.group.toRequest[0] ?? task.focus;
      const text = pack.supplierAskMessage({ supplier: task.group.named ? task.group.name : "", business, amount: gross(focus), date: focus.date, ...(businessPin ? { businessPin } : {}) });
      return whatsAppUrl(text, normalisePhone(task.group.phone ?? ""));
    },
    ask: (task, event) => {
      // Without the right to write, the chat still opens; only the ask is not noted.
      if (followWhatsApp(actions.askUrl(task), event) && actions.canWrite && !busy) void save(stamp(task.group.toRequest, "chaseRequestedAt"));
    },
    raised: (task) => void save(stamp(task.open, "biiRaisedOn"), () => toast.success("Buyer-initiated invoice tracked. We'll remind you on day 20.")),
    openForm: setEditing,
    remindUrl: (purchase) => whatsAppUrl(pack.sellerReminderMessage({ seller: purchase.supplierName ?? "", business, amount: gross(purchase), date: purchase.date }), normalisePhone(purchase.supplierPhone ?? "")),
    remind: (purchase, event) => void followWhatsApp(actions.remindUrl(purchase), event),
    decide: (purchase, decision) => void save(stamp([purchase], decision)),
  };

  const chooseMonth = (id: string) => {
    if (onMonthChange) onMonthChange(id);
    else setPicked(id);
  };
  const data = reads.month;
  const others = editing && data ? otherPurchases(data.lists, editing) : [];

  return (
    <section className="flex flex-col gap-6" data-slot="shield" aria-label="Purchase invoice check">
      <div className="flex flex-col gap-3 md:flex-row md:items-center md:justify-between">
        <p className="text-sm text-muted-foreground">Checks each purchase has the eTIMS invoice KRA needs.</p>
        <Select
          aria-label="Month"
          className="md:w-72"
          items={options.map((option) => ({ value: option.id, label: option.label }))}
          value={shown.id}
          onValueChange={chooseMonth}
        />
      </div>
      {reads.error ? (
        <RetryAlert title="Couldn't read this month's purchases." onRetry={reads.refetch} error={reads.error} />
      ) : !data ? (
        <Skeleton className="h-40 w-full" />
      ) : (
        <>
          <Header data={data} month={shown} words={words} estimate={estimate} turnoverTax={turnoverTax ?? profile.data?.vatRegistered === false} />
          <Section title="To do" slot="shield-todo">
            {data.lists.toDo.length === 0 ? <p className="text-sm text-muted-foreground">Nothing to follow up this month.</p> : <TaskList tasks={data.lists.toDo} words={words} actions={actions} />}
          </Section>
          {reads.biiDue && reads.biiDue.length > 0 && <BiiList purchases={reads.biiDue} words={words} actions={actions} />}
          {data.lists.waiting.length > 0 && (
            <Section title={`Waiting on suppliers (${data.lists.waiting.length})`} slot="shield-waiting">
              <TaskList tasks={data.lists.waiting} words={words} actions={actions} />
            </Section>
          )}
          {(data.lists.checked.length > 0 || data.lists.exempt.count > 0) && (
            <Section title={`Checked (${data.lists.checked.length})`} slot="shield-checked">
              {data.lists.checked.length > 0 && <TaskList tasks={data.lists.checked} words={words} actions={actions} />}
              {exemptNote(data.lists.exempt) && <p className="text-sm text-muted-foreground">{exemptNote(data.lists.exempt)}</p>}
            </Section>
          )}
        </>
      )}
      <p className="text-xs text-muted-foreground">{shieldFootnote(etimsActive)}</p>
      {etimsActive && <KraPurchasesSection today={today} money={words.money} day={words.day} />}
      {editing && (
        <EvidenceDialog purchase={editing} others={others} money={words.money} day={words.day} businessPin={businessPin} kra={kra} onClose={() => setEditing(null)} />
      )}
    </section>
  );
}
