// Match with bank: one money account reconciled as at one date. The account and date
// are the route's; a date without a bank match yet asks for the statement balance,
// one with a match shows it (reconcile-view), and under both stand the account's
// earlier matches and the check of the record of matching work.
import { useQuery } from "@tanstack/react-query";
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
  Skeleton,
} from "@/kit";
import { accountName, Labelled, MoneyAccountSelect, quietly, Refusal, useBookMoney, useChart, useWrite } from "./common";
import { ReconciliationView } from "./reconcile-view";
import { chainFindings, monthEndBefore, STATUS_LABELS, type ChainReport, type Reconciliation, type ReconSettings, type ReconSummary, type StatementBalanceAt } from "./reconcile-rules";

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
  const account = route.account ?? places[0]?.id;
  const asAt = route.asAt ?? monthEndBefore(today);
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
            Sign-off settings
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
                  {summary.difference !== 0 && <span className="text-muted-foreground">difference {money.exact(summary.difference)}</span>}
                </li>
              ))}
            </ul>
          </CardContent>
        </Card>
      )}
      {frame.offers("verifyReconChain") && <ChainCheck />}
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

function SettingsDialog({ onClose }: { onClose: () => void }) {
  const saved = useQuery({ queryKey: ["db", "getReconSettings"], queryFn: async () => (await db.getReconSettings()) as ReconSettings & Record<string, unknown> });
  const [changed, setChanged] = useState<Partial<ReconSettings>>({});
  const write = useWrite();
  if (!saved.data) return null;
  const settings = { ...saved.data, ...changed };
  const submit = () => quietly(write.run(() => db.setReconSettings(settings)).then(onClose));
  return (
    <FormDialog title="Sign-off settings" submitLabel="Save" savingLabel="Saving…" saving={write.busy} onSubmit={(event) => (event?.preventDefault(), submit())} onClose={onClose}>
      <label className="flex items-center gap-2 text-sm">
        <Checkbox checked={settings.signOff} onCheckedChange={(signOff) => setChanged((c) => ({ ...c, signOff }))} />
        Prepare, review, then sign off each bank match
      </label>
      <label className="flex items-center gap-2 text-sm">
        <Checkbox checked={settings.requireSeparateReviewer} onCheckedChange={(requireSeparateReviewer) => setChanged((c) => ({ ...c, requireSeparateReviewer }))} />
        Ask a second person to review
      </label>
      <Refusal message={write.problem} />
    </FormDialog>
  );
}

function ChainCheck() {
  const frame = useFrame();
  const report = useQuery({ queryKey: ["db", "verifyReconChain"], queryFn: async () => (await db.verifyReconChain()) as ChainReport });
  const [acknowledging, setAcknowledging] = useState(false);
  const write = useWrite();
  if (!report.data) return null;
  const findings = chainFindings(report.data);
  return (
    <Card size="sm" data-slot="recon-chain">
      <CardHeader>
        <CardTitle>Record of matching work</CardTitle>
        <CardDescription>
          {report.data.ok ? "Checked: every step of bank matching on this book is whole." : "Checked: the record has changed outside the app."}
          {report.data.acknowledged > 0 && ` ${report.data.acknowledged} earlier ${report.data.acknowledged === 1 ? "finding was" : "findings were"} explained.`}
        </CardDescription>
      </CardHeader>
      {findings.length > 0 && (
        <CardContent className="flex flex-col gap-2">
          <ul className="ml-4 list-disc text-sm">
            {findings.map((finding) => (
              <li key={finding}>{finding}</li>
            ))}
          </ul>
          {frame.offers("acknowledgeReconEvidence") && (
            <Button size="sm" variant="outline" className="w-fit" onClick={() => setAcknowledging(true)}>
              Explain and accept
            </Button>
          )}
        </CardContent>
      )}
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
