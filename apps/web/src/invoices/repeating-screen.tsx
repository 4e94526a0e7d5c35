// A repeating invoice: the template (customer, lines, notes) and its schedule (how
// often, from when, until when or how many, payment terms, issued at once or kept as
// drafts), paused and resumed, and run now for the dates that have come.
import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate, useParams, useSearch } from "@tanstack/react-router";
import { useId, useMemo, useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { PageHeader } from "@/page/page-header";
import { Alert, AlertDescription, Badge, Button, Checkbox, DatePicker, EMPTY_DIMENSIONS, FieldError, FieldRow, Input, Select, useMethodsAllowed } from "@/kit";
import { reportError, toast } from "@/notify/notify";
import { tellRun } from "./sales-services";
import { ActionDialog, DialogField } from "./action-dialog";
import { DocumentForm, type DocumentAction } from "./document-form";
import { invoiceQuery, recurringQuery } from "./sales-queries";
import { blankLine, documentValues, frequencyWord, recurringBadge, type DocumentInput, type DocumentValues, type FormProblem } from "./sales-rules";
import { useSalesSetup, type SalesSetup } from "./sales-setup";
import type { Frequency, Invoice, RecurringInvoice, RecurringRunResult } from "./sales-types";
import { Facts, ScreenWaiting } from "./screen-parts";

const FREQUENCIES: Frequency[] = ["weekly", "monthly", "quarterly", "yearly"];

interface Schedule {
  name: string;
  frequency: Frequency;
  startDate: string;
  endDate: string;
  maxCount: string;
  dueDays: string;
  autoIssue: boolean;
}

/** /invoices/repeating/new: blank, for `contactId`, or repeating the invoice `from`. */
export function NewRepeatingScreen() {
  const search = useSearch({ strict: false }) as { from?: string; contactId?: string };
  const { setup, error, pending } = useSalesSetup();
  const source = useQuery({ ...invoiceQuery(search.from ?? ""), enabled: !!search.from });
  if (!setup || (search.from && source.isPending)) return <ScreenWaiting title="New repeating invoice" error={pending ? null : (error ?? source.error)} />;
  return <RepeatingEditor setup={setup} schedule={null} from={source.data ?? null} contactId={search.contactId} />;
}

export function RepeatingScreen() {
  const { id } = useParams({ strict: false }) as { id: string };
  const { setup, error, pending } = useSalesSetup();
  const schedules = useQuery(recurringQuery);
  if (!setup || schedules.isPending) return <ScreenWaiting title="Repeating invoice" error={pending ? null : (error ?? schedules.error)} onRetry={() => void schedules.refetch()} />;
  const schedule = schedules.data?.find((row) => row.id === id);
  if (!schedule) {
    return (
      <section className="mx-auto flex max-w-4xl flex-col gap-4">
        <PageHeader title="Repeating invoice" />
        <Alert variant="warning">
          <AlertDescription>This repeating invoice was not found. It may have been deleted.</AlertDescription>
        </Alert>
      </section>
    );
  }
  return <RepeatingEditor key={schedule.id} setup={setup} schedule={schedule} from={null} />;
}

/** Makes every repeating invoice whose dates have come, and says what was made. */
async function runDue(today: string, always = false): Promise<void> {
  tellRun((await db.runRecurring(today)) as RecurringRunResult, always);
}

const SAVE: DocumentAction[] = [{ id: "save", label: "Save repeating invoice", pendingLabel: "Saving…" }];

function RepeatingEditor({ setup, schedule, from, contactId }: { setup: SalesSetup; schedule: RecurringInvoice | null; from: Invoice | null; contactId?: string }) {
  const id = useId();
  const navigate = useNavigate();
  const canWrite = useMethodsAllowed("saveRecurring");
  const canRun = useMethodsAllowed("runRecurring");
  const [plan, setPlan] = useState<Schedule>(() => ({
    name: schedule?.name ?? "",
    frequency: schedule?.frequency ?? "monthly",
    startDate: schedule?.startDate ?? setup.today,
    endDate: schedule?.endDate ?? "",
    maxCount: schedule?.maxCount ? String(schedule.maxCount) : "",
    dueDays: String(schedule?.dueDays ?? 14),
    autoIssue: schedule?.autoIssue ?? true,
  }));
  const [problems, setProblems] = useState<Record<string, string>>({});
  const [busy, setBusy] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const initial = useMemo((): DocumentValues => {
    const source = schedule ?? from;
    if (source) return documentValues({ ...source, issueDate: setup.today, dueDate: "" });
    return { contactId: contactId ?? "", customerName: "", issueDate: setup.today, dueDate: "", lines: [blankLine(setup.vat)], notes: "", dims: { ...EMPTY_DIMENSIONS } };
  }, [schedule, from, contactId, setup]);

  const change = (next: Partial<Schedule>) => {
    setPlan((old) => ({ ...old, ...next }));
    setProblems({});
  };
  const ownProblem = (problem: FormProblem) => {
    if (!problem.field || !["name", "endDate", "maxCount", "dueDays"].includes(problem.field)) return false;
    setProblems({ [problem.field]: problem.message });
    return true;
  };
  // A count is sent as typed digits; anything else is asked again before the engine sees it.
  const count = (text: string): number | undefined | null => (text.trim() === "" ? undefined : /^\d+$/.test(text.trim()) ? Number(text.trim()) : null);

  const onAction = async (_action: string, { issueDate: _issue, dueDate: _due, ...input }: DocumentInput & { dueDate: string }) => {
    setProblems({});
    const maxCount = count(plan.maxCount);
    const dueDays = count(plan.dueDays);
    if (maxCount === null || dueDays === null) {
      setProblems({ [maxCount === null ? "maxCount" : "dueDays"]: "Enter a whole number, like 12" });
      return;
    }
    const saved = (await db.saveRecurring({
      ...(schedule ? { id: schedule.id } : {}),
      ...input,
      name: plan.name,
      frequency: plan.frequency,
      startDate: plan.startDate,
      ...(plan.endDate ? { endDate: plan.endDate } : {}),
      ...(maxCount !== undefined ? { maxCount } : {}),
      dueDays: dueDays ?? 0,
      autoIssue: plan.autoIssue,
    })) as RecurringInvoice;
    toast.success(`${saved.name} saved`);
    // A saved schedule makes the invoices whose dates have come straight away.
    await runDue(setup.today);
    await invalidateBooks();
    if (!schedule) void navigate({ to: "/invoices/repeating/$id" as never, params: { id: saved.id } as never, replace: true });
  };

  const act = async (work: () => Promise<void>) => {
    setBusy(true);
    try {
      await work();
      await invalidateBooks();
    } catch (error) {
      reportError(error, { source: "operation", operation: "save" });
    } finally {
      setBusy(false);
    }
  };
  const pause = () =>
    act(async () => {
      const resuming = schedule!.paused;
      await db.setRecurringPaused(schedule!.id, !resuming, setup.today);
      if (resuming) await runDue(setup.today);
    });
  const runNow = () => act(() => runDue(setup.today, true));
  const remove = async () => {
    await db.deleteRecurring(schedule!.id);
    await invalidateBooks();
    void navigate({ to: "/invoices" as never, search: { tab: "repeating" } as never, replace: true });
  };

  const badge = schedule ? recurringBadge(schedule.state) : null;
  const title = schedule ? schedule.name : "New repeating invoice";
  const field = (name: keyof Schedule) => `${id}-${name}`;
  const errorOf = (name: string) => (problems[name] ? <FieldError messages={[problems[name]!]} /> : null);
  const extra = (
    <fieldset className="flex flex-col gap-4" aria-label="Schedule" disabled={!canWrite}>
      <DialogField label="Name" htmlFor={field("name")}>
        <Input id={field("name")} value={plan.name} placeholder="Rent, Unit 4" aria-invalid={!!problems.name || undefined} onChange={(event) => change({ name: event.target.value })} />
        {errorOf("name")}
      </DialogField>
      <FieldRow>
        <DialogField label="How often" htmlFor={field("frequency")}>
          <Select id={field("frequency")} items={FREQUENCIES.map((value) => ({ value, label: frequencyWord(value) }))} value={plan.frequency} onValueChange={(value) => change({ frequency: value as Frequency })} />
        </DialogField>
        <DialogField label="First invoice" htmlFor={field("startDate")}>
          <DatePicker id={field("startDate")} value={plan.startDate} onValueChange={(value) => change({ startDate: value ?? "" })} />
        </DialogField>
      </FieldRow>
      <FieldRow>
        <DialogField label="Last date (optional)" htmlFor={field("endDate")}>
          <DatePicker id={field("endDate")} value={plan.endDate} placeholder="No end date" onValueChange={(value) => change({ endDate: value ?? "" })} />
          {errorOf("endDate")}
        </DialogField>
        <DialogField label="How many invoices (optional)" htmlFor={field("maxCount")}>
          <Input id={field("maxCount")} inputMode="numeric" value={plan.maxCount} aria-invalid={!!problems.maxCount || undefined} onChange={(event) => change({ maxCount: event.target.value })} />
          {errorOf("maxCount")}
        </DialogField>
      </FieldRow>
      <FieldRow>
        <DialogField label="Days to pay" htmlFor={field("dueDays")}>
          <Input id={field("dueDays")} inputMode="numeric" value={plan.dueDays} aria-invalid={!!problems.dueDays || undefined} onChange={(event) => change({ dueDays: event.target.value })} />
          {errorOf("dueDays")}
        </DialogField>
        <label className="flex items-center gap-2 self-end pb-2 text-sm" htmlFor={field("autoIssue")}>
          <Checkbox id={field("autoIssue")} checked={plan.autoIssue} onCheckedChange={(checked) => change({ autoIssue: checked })} />
          Issue each invoice at once (otherwise it waits as a draft)
        </label>
      </FieldRow>
    </fieldset>
  );

  return (
    <section className="mx-auto flex max-w-4xl flex-col gap-4">
      <PageHeader
        title={
          <span className="flex flex-wrap items-center gap-3">
            {title}
            {badge && <Badge variant={badge.variant}>{badge.label}</Badge>}
          </span>
        }
        breadcrumb={
          <Link to={"/invoices" as never} search={{ tab: "repeating" } as never} className="hover:underline">
            Repeating invoices
          </Link>
        }
        actions={
          schedule && canWrite ? (
            <>
              <Button variant="outline" size="sm" disabled={busy} onClick={() => setDeleting(true)}>
                Delete
              </Button>
              {schedule.state !== "ended" && (
                <Button variant="outline" size="sm" disabled={busy} onClick={() => void pause()}>
                  {schedule.paused ? "Resume" : "Pause"}
                </Button>
              )}
              {canRun && (
                <Button size="sm" disabled={busy} onClick={() => void runNow()}>
                  Run now
                </Button>
              )}
            </>
          ) : undefined
        }
      />
      {schedule && (
        <Facts
          items={[
            ["Next invoice", schedule.nextDate ? setup.formatDate(schedule.nextDate) : "None"],
            ["Made so far", String(schedule.createdCount)],
            ["Last made", schedule.lastDate ? setup.formatDate(schedule.lastDate) : "—"],
            ["Each time", setup.money.exact(schedule.total)],
          ]}
        />
      )}
      <DocumentForm
        label={title}
        initial={initial}
        dates="none"
        vat={setup.vat}
        money={setup.money}
        saved={schedule}
        actions={canWrite ? SAVE : []}
        onAction={onAction}
        dueFor={setup.dueFor}
        extra={extra}
        onOwnProblem={ownProblem}
        readOnly={!canWrite}
      />
      {deleting && schedule && (
        <ActionDialog
          title={`Delete ${schedule.name}?`}
          description="No more invoices are made from it. The invoices it already made stay as they are."
          confirmLabel="Delete repeating invoice"
          pendingLabel="Deleting…"
          destructive
          onConfirm={remove}
          onClose={() => setDeleting(false)}
        />
      )}
    </section>
  );
}
