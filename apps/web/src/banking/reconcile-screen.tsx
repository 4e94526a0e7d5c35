// Match with bank: one money account reconciled as at one date. The account and date
// are the route's; a date without a bank match yet asks for the statement balance,
// one with a match shows it (reconcile-view), and under both stand the account's
// earlier matches and the check of the record of matching work.
import { useQueries, useQuery } from "@tanstack/react-query";
import { Link, useNavigate, useSearch } from "@tanstack/react-router";
import { useMemo, useState } from "react";
import { useBookToday } from "@/page/book-today";
import { db } from "@/engine/client";
import { PageHeader } from "@/page/page-header";
import { useFrame } from "@/page/frame-context";
import {
  Badge,
  Button,
  buttonClass,
  Card,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
  Checkbox,
  DatePicker,
  EmptyState,
  fieldMoney,
  formatLongDate,
  FormDialog,
  Input,
  NoteDialog,
  Select,
  Skeleton,
  ToggleGroup,
} from "@/kit";
import { categoryOptions } from "@/books";
import { companyQuery } from "@/books/book-reads";
import { accountName, Labelled, MoneyAccountSelect, quietly, Refusal, useBookMoney, useChart, useWrite } from "./common";
import { ReconciliationView } from "./reconcile-view";
import {
  chainFindings,
  chainProblems,
  eventNote,
  eventsNaming,
  eventWords,
  latestStatementEnd,
  newestFirst,
  readSettingsText,
  settingsText,
  startingAccount,
  startingDate,
  STATUS_LABELS,
  type ChainReport,
  type Reconciliation,
  type ReconEvent,
  type ReconSettings,
  type ReconSummary,
  type SettingsErrors,
  type SettingsText,
  type StatementBalanceAt,
} from "./reconcile-rules";
import { StatementsCard } from "./statements-card";

interface ReconcileSearch {
  account?: string;
  asAt?: string;
}

export function ReconcileScreen() {
  const frame = useFrame();
  const today = useBookToday();
  const navigate = useNavigate();
  const route = useSearch({ strict: false }) as ReconcileSearch;
  const money = useBookMoney();
  const { byId, places, loaded } = useChart();
  const [setting, setSetting] = useState(false);
  // Opened without a choice, the match starts where there is something to match, within the books,
  // on the day the account's statement ends.
  const statements = useQuery({
    queryKey: ["db", "listStatements", null],
    queryFn: async () => ((await db.listStatements()) ?? []) as { moneyAccountId: string; periodEnd?: string | null; lastLineDate?: string | null }[],
    enabled: frame.offers("listStatements"),
  });
  const company = useQuery(companyQuery).data;
  const booksStart = (frame.status?.company?.startDate as string | null | undefined) ?? company?.startDate ?? null;
  const account = route.account ?? (statements.isPending && statements.fetchStatus !== "idle" ? undefined : startingAccount(places, statements.data ?? []));
  const asAt = route.asAt ?? startingDate(today, booksStart, latestStatementEnd(statements.data ?? [], account));
  const go = (next: ReconcileSearch) => void navigate({ to: "/money/reconcile" as never, search: { account, asAt, ...next } as never, replace: true });

  const summaries = useQuery({
    queryKey: ["db", "reconciliationSummaries", account ?? null],
    queryFn: async () => ((await db.reconciliationSummaries(account)) ?? []) as ReconSummary[],
    enabled: !!account,
  });
  const current = summaries.data?.find((summary) => summary.asAt === asAt);
  const recon = useQuery({
    queryKey: ["db", "getReconciliation", current?.id ?? null],
    queryFn: async () => (await db.getReconciliation(current!.id)) as Reconciliation,
    enabled: !!current,
  });

  // A summary keeps the difference as last saved; the match on screen is worked out
  // now (a match group or a posting since changes it), so it speaks for itself.
  const shownDifference = (summary: ReconSummary) => (recon.data && summary.id === recon.data.id ? recon.data.difference : summary.difference);
  const header = <PageHeader title="Match with bank" description="Check your books against the bank's statement, as at one date." />;
  if (loaded && places.length === 0) {
    return (
      <section className="mx-auto flex max-w-6xl flex-col gap-4">
        {header}
        <EmptyState title="No money accounts yet" description="Add a bank, cash or M-PESA account, or import a statement, to match it with the bank." />
      </section>
    );
  }

  return (
    <section className="mx-auto flex max-w-6xl flex-col gap-4">
      {header}
      <div role="search" aria-label="Bank match" className="flex flex-wrap items-end gap-3">
        <Labelled id="reconcile-account" label="Account">
          <MoneyAccountSelect id="reconcile-account" places={places} value={account} onChange={(next) => go({ account: next })} />
        </Labelled>
        <Labelled id="reconcile-date" label="As at">
          <DatePicker aria-labelledby="reconcile-date" value={asAt} onValueChange={(next) => next && go({ asAt: next })} formatDate={(date) => formatLongDate(date, money.locale)} />
        </Labelled>
        {frame.shows("/money/review") && (
          <Link to={"/money/review" as never} search={(account ? { account } : {}) as never} className={buttonClass("ghost", "sm")}>
            Review statement lines
          </Link>
        )}
        {frame.offers("setReconSettings") && (
          <Button size="sm" variant="ghost" onClick={() => setSetting(true)}>
            Matching settings
          </Button>
        )}
      </div>
      {setting && <SettingsDialog onClose={() => setSetting(false)} />}
      {!account || summaries.isPending || (current && recon.isPending) ? (
        <Skeleton className="h-48 w-full" />
      ) : summaries.isError || recon.isError ? null : current && recon.data ? (
        <ReconciliationView recon={recon.data} money={money} byId={byId} today={today} />
      ) : (
        <NewReconciliation key={`${account}:${asAt}`} accountId={account} asAt={asAt} accountLabel={accountName(byId, account)} />
      )}
      {account && <StatementsCard accountId={account} money={money} />}
      {account && summaries.data && summaries.data.length > 0 && (
        <Card size="sm" data-slot="recon-history">
          <CardHeader>
            <CardTitle>Bank matches of {accountName(byId, account)}</CardTitle>
          </CardHeader>
          <CardContent>
            <ul className="flex flex-col gap-1 text-sm">
              {summaries.data.map((summary) => (
                <li key={summary.id} className="flex flex-wrap items-center gap-2">
                  <Link to={"/money/reconcile" as never} search={{ account, asAt: summary.asAt } as never} className="underline-offset-4 hover:underline" aria-current={summary.asAt === asAt ? "page" : undefined}>
                    {formatLongDate(summary.asAt, money.locale)}
                  </Link>
                  <Badge variant={summary.status === "locked" ? "success" : "outline"}>{STATUS_LABELS[summary.status]}</Badge>
                  {shownDifference(summary) !== 0 && <span className="text-muted-foreground">difference {money.exact(shownDifference(summary))}</span>}
                </li>
              ))}
            </ul>
          </CardContent>
        </Card>
      )}
      {frame.offers("verifyReconChain") && <ChainCheck accountId={account} summaries={summaries.data ?? []} />}
    </section>
  );
}

function NewReconciliation({ accountId, asAt, accountLabel }: { accountId: string; asAt: string; accountLabel: string }) {
  const frame = useFrame();
  const money = useBookMoney();
  const codec = useMemo(() => fieldMoney(money.currency.code, money.locale), [money]);
  const known = useQuery({
    queryKey: ["db", "statementBalanceAt", accountId, asAt],
    queryFn: async () => (await db.statementBalanceAt(accountId, asAt)) as StatementBalanceAt,
  });
  const [text, setText] = useState<string | null>(null);
  const [note, setNote] = useState("");
  const [fieldError, setFieldError] = useState<string | null>(null);
  const write = useWrite();
  const knownBalance = known.data?.balance ?? null;
  // The known balance fills the field until the user types their own.
  const shown = text ?? (knownBalance !== null ? codec.format(knownBalance) : "");

  const save = () => {
    let balance: number | null;
    try {
      balance = codec.parseStrict(shown, { allowNegative: true });
    } catch (error) {
      setFieldError((error as Error).message);
      return;
    }
    setFieldError(null);
    quietly(write.run(() => db.saveReconciliation({ moneyAccountId: accountId, asAt, ...(balance !== null ? { statementBalance: balance } : {}), ...(note.trim() ? { note: note.trim() } : {}) })));
  };

  return (
    <Card data-slot="recon-new">
      <CardHeader>
        <CardTitle>
          Start the bank match of {accountLabel} as at {formatLongDate(asAt, money.locale)}
        </CardTitle>
        <CardDescription>
          {known.data?.balance != null
            ? `The imported statement says ${money.exact(known.data.balance)}${known.data.date ? ` on ${formatLongDate(known.data.date, money.locale)}` : ""}.`
            : "Enter the balance your bank statement shows on this date."}
        </CardDescription>
      </CardHeader>
      <CardContent>
        <form
          aria-label="Start the bank match"
          noValidate
          className="flex flex-col gap-3 sm:max-w-md"
          onSubmit={(event) => {
            event.preventDefault();
            save();
          }}
        >
          <label className="flex flex-col gap-1 text-sm">
            Statement balance
            <Input inputMode="decimal" value={shown} aria-invalid={fieldError ? true : undefined} onChange={(event) => setText(event.target.value)} />
            {fieldError && <span className="text-destructive">{fieldError}</span>}
          </label>
          <label className="flex flex-col gap-1 text-sm">
            Note
            <Input value={note} onChange={(event) => setNote(event.target.value)} />
          </label>
          <Refusal message={write.problem} />
          <Button type="submit" className="w-fit" disabled={write.busy || !frame.offers("saveReconciliation")}>
            {write.busy ? "Saving…" : "Save"}
          </Button>
        </form>
      </CardContent>
    </Card>
  );
}

const DEFAULT_FEE_ACCOUNT = "default";

function SettingsDialog({ onClose }: { onClose: () => void }) {
  const saved = useQuery({ queryKey: ["db", "getReconSettings"], queryFn: async () => (await db.getReconSettings()) as ReconSettings });
  return saved.data ? <SettingsForm saved={saved.data} onClose={onClose} /> : null;
}

function SettingsForm({ saved, onClose }: { saved: ReconSettings; onClose: () => void }) {
  const frame = useFrame();
  const money = useBookMoney();
  const { accounts } = useChart();
  const codec = useMemo(() => fieldMoney(money.currency.code, money.locale), [money]);
  const [flags, setFlags] = useState({ signOff: saved.signOff, requireSeparateReviewer: saved.requireSeparateReviewer, feeAccountId: saved.feeAccountId });
  const [text, setText] = useState<SettingsText>(() => settingsText(saved, codec.format));
  const [errors, setErrors] = useState<SettingsErrors>({});
  const write = useWrite();
  const feeAccounts = useMemo(
    () => [{ value: DEFAULT_FEE_ACCOUNT, label: "Transaction fees (default)" }, ...categoryOptions(accounts, "out").map((option) => ({ value: option.accountId, label: option.label }))],
    [accounts],
  );
  const useDefaults = () =>
    quietly(
      write.run(() => db.defaultReconSettings() as Promise<ReconSettings>).then((defaults) => {
        setFlags({ signOff: defaults.signOff, requireSeparateReviewer: defaults.requireSeparateReviewer, feeAccountId: defaults.feeAccountId });
        setText(settingsText(defaults, codec.format));
        setErrors({});
      }),
    );
  const submit = () => {
    const read = readSettingsText(text, (typed) => codec.parseStrict(typed, { allowNegative: true }));
    if ("errors" in read) {
      setErrors(read.errors);
      return;
    }
    setErrors({});
    quietly(write.run(() => db.setReconSettings({ ...flags, ...read.values })).then(onClose));
  };
  const number = (key: keyof SettingsText, label: string, hint?: string) => (
    <label className="flex flex-col gap-1 text-sm">
      {label}
      <Input inputMode="decimal" value={text[key]} aria-invalid={errors[key] ? true : undefined} onChange={(event) => setText((was) => ({ ...was, [key]: event.target.value }))} />
      {hint && <span className="text-xs text-muted-foreground">{hint}</span>}
      {errors[key] && <span className="text-destructive">{errors[key]}</span>}
    </label>
  );
  return (
    <FormDialog title="Matching settings" submitLabel="Save" savingLabel="Saving…" saving={write.busy} onSubmit={(event) => (event?.preventDefault(), submit())} onClose={onClose}>
      <label className="flex items-center gap-2 text-sm">
        <Checkbox checked={flags.signOff} onCheckedChange={(signOff) => setFlags((was) => ({ ...was, signOff }))} />
        Preparer and reviewer sign-off
      </label>
      <label className="flex items-center gap-2 text-sm">
        <Checkbox checked={flags.requireSeparateReviewer} onCheckedChange={(requireSeparateReviewer) => setFlags((was) => ({ ...was, requireSeparateReviewer }))} />
        Request a separate reviewer
      </label>
      {number("transferMaxDifference", "Fee and difference tolerance", "The largest transfer fee, and the largest difference a match may book without a note.")}
      {number("transferMaxFeeBps", "Largest transfer fee (% of amount)")}
      <div className="flex flex-col gap-1 text-sm">
        <span id="settings-fee-account">Fee account</span>
        <Select
          aria-labelledby="settings-fee-account"
          items={feeAccounts}
          value={flags.feeAccountId ?? DEFAULT_FEE_ACCOUNT}
          onValueChange={(next) => setFlags((was) => ({ ...was, feeAccountId: next === DEFAULT_FEE_ACCOUNT ? null : next }))}
        />
      </div>
      <div className="grid grid-cols-2 gap-3">
        {number("transferWindowDays", "Transfer date window (± days)")}
        {number("entryMatchWindowDays", "Already-booked match window (± days)")}
      </div>
      {frame.offers("defaultReconSettings") && (
        <Button type="button" size="sm" variant="ghost" className="w-fit" disabled={write.busy} onClick={useDefaults}>
          Fill in the defaults
        </Button>
      )}
      <Refusal message={write.problem} />
    </FormDialog>
  );
}

function ChainCheck({ accountId, summaries }: { accountId: string | undefined; summaries: readonly ReconSummary[] }) {
  const frame = useFrame();
  const money = useBookMoney();
  const report = useQuery({ queryKey: ["db", "verifyReconChain"], queryFn: async () => (await db.verifyReconChain()) as ChainReport });
  const [acknowledging, setAcknowledging] = useState(false);
  const [showing, setShowing] = useState(false);
  const write = useWrite();
  if (!report.data) return null;
  const findings = chainFindings(report.data);
  const asAtOf = (id: string) => {
    const found = summaries.find((summary) => summary.id === id);
    return found ? formatLongDate(found.asAt, money.locale) : undefined;
  };
  const problems = chainProblems(report.data, asAtOf);
  return (
    <Card size="sm" data-slot="recon-chain">
      <CardHeader>
        <CardTitle>Record of matching work</CardTitle>
        <CardDescription>
          {report.data.ok ? "Checked: every step of bank matching on this book is whole." : `Checked: the record has changed outside the app (${findings.join(", ")}).`}
          {report.data.acknowledged > 0 && ` ${report.data.acknowledged} earlier ${report.data.acknowledged === 1 ? "finding was" : "findings were"} explained.`}
        </CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        {problems.length > 0 && (
          <>
            <ul className="ml-4 list-disc text-sm" aria-label="Findings">
              {problems.map((problem) => (
                <li key={problem}>{problem}</li>
              ))}
            </ul>
            {frame.offers("acknowledgeReconEvidence") && (
              <Button size="sm" variant="outline" className="w-fit" onClick={() => setAcknowledging(true)}>
                Explain and accept
              </Button>
            )}
          </>
        )}
        {frame.offers("reconEvents") && (
          <Button size="sm" variant="ghost" className="w-fit" aria-expanded={showing} onClick={() => setShowing((was) => !was)}>
            {showing ? "Hide the steps" : "Show the steps"}
          </Button>
        )}
        {showing && <ChainEvents accountId={accountId} summaries={summaries} brokenLinks={report.data.brokenLinks} />}
      </CardContent>
      {acknowledging && (
        <NoteDialog
          open
          onOpenChange={(open) => !open && setAcknowledging(false)}
          method="acknowledgeReconEvidence"
          title="Accept these findings?"
          description="Say what happened. The note is kept with the record."
          label="What happened"
          confirmLabel="Accept"
          onConfirm={(note) => write.run(() => db.acknowledgeReconEvidence(note)).then(() => setAcknowledging(false))}
        >
          <Refusal message={write.problem} />
        </NoteDialog>
      )}
    </Card>
  );
}

const EVENTS_SHOWN = 30;
const LINE_STATES = ["new", "posted", "ignored"] as const;

/** The steps of the record, newest first: those naming this account's statements, lines and bank matches, or the whole book's. */
function ChainEvents({ accountId, summaries, brokenLinks }: { accountId: string | undefined; summaries: readonly ReconSummary[]; brokenLinks: readonly unknown[] }) {
  const money = useBookMoney();
  const [whole, setWhole] = useState(!accountId);
  const [shown, setShown] = useState(EVENTS_SHOWN);
  const events = useQuery({ queryKey: ["db", "reconEvents"], queryFn: async () => ((await db.reconEvents()) ?? []) as ReconEvent[] });
  const statements = useQuery({
    queryKey: ["db", "listStatements", accountId ?? null],
    queryFn: async () => ((await db.listStatements(accountId)) ?? []) as { id: string }[],
    enabled: !!accountId && !whole,
  });
  const lines = useQueries({
    queries: LINE_STATES.map((state) => ({
      queryKey: ["db", "listStatementLines", state],
      queryFn: async () => ((await db.listStatementLines(state)) ?? []) as { id: string; moneyAccountId: string }[],
      enabled: !!accountId && !whole,
    })),
  });
  const broken = useMemo(() => new Set(brokenLinks.map((p) => `${(p as { deviceId?: string }).deviceId}:${(p as { seq?: number }).seq}`)), [brokenLinks]);
  const [waiting, done, ignored] = lines.map((read) => read.data);
  const list = useMemo(() => {
    const all = events.data ?? [];
    if (whole || !accountId) return newestFirst(all);
    const ids = new Set<string>([accountId, ...summaries.map((summary) => summary.id), ...(statements.data ?? []).map((statement) => statement.id)]);
    for (const read of [waiting, done, ignored]) for (const line of read ?? []) if (line.moneyAccountId === accountId) ids.add(line.id);
    return eventsNaming(all, ids);
  }, [events.data, whole, accountId, summaries, statements.data, waiting, done, ignored]);
  if (!events.data) return <Skeleton className="h-24 w-full" />;
  return (
    <div className="flex flex-col gap-2" data-slot="recon-events">
      {accountId && (
        <ToggleGroup
          aria-label="Steps shown"
          variant="segmented"
          items={[
            { value: "account", label: "This account" },
            { value: "book", label: "Whole book" },
          ]}
          value={[whole ? "book" : "account"]}
          onValueChange={(next) => next[0] && (setWhole(next[0] === "book"), setShown(EVENTS_SHOWN))}
        />
      )}
      {list.length === 0 ? (
        <p className="text-sm text-muted-foreground">No steps recorded yet.</p>
      ) : (
        <ol className="flex flex-col text-sm" aria-label="Steps">
          {list.slice(0, shown).map((event) => {
            const note = eventNote(event);
            return (
              <li key={event.id} className="flex flex-wrap items-baseline justify-between gap-x-3 border-b py-1.5 last:border-b-0">
                <span className="min-w-0">
                  <span className="font-medium">{eventWords(event.action)}</span>
                  {note && <span className="break-words text-muted-foreground"> · {note}</span>}
                  {broken.has(`${event.deviceId}:${event.seq}`) && (
                    <Badge variant="destructive" className="ml-2">
                      Changed outside the app
                    </Badge>
                  )}
                </span>
                <span className="text-xs text-muted-foreground">
                  {formatLongDate(event.at.slice(0, 10), money.locale)} {event.at.slice(11, 16)} · step {event.seq}
                </span>
              </li>
            );
          })}
        </ol>
      )}
      {list.length > shown && (
        <Button size="sm" variant="outline" className="self-center" onClick={() => setShown((n) => n + EVENTS_SHOWN)}>
          Show {Math.min(EVENTS_SHOWN, list.length - shown)} more
        </Button>
      )}
    </div>
  );
}
