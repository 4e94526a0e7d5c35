// One bank match: the statement balance against the books, the items ticked and not,
// the difference and how to book it, and the sign-off steps with the record as signed.
// Every change goes to the engine, which answers the match afresh or refuses in its
// own words, shown where the change was asked for.
import { useQuery } from "@tanstack/react-query";
import { useMemo, useState } from "react";
import { categoryOptions, groupedOptions, type Account } from "@/books";
import { db } from "@/engine/client";
import { useFrame } from "@/page/frame-context";
import {
  Alert,
  AlertDescription,
  Badge,
  Button,
  Checkbox,
  ComboboxPicker,
  createGridColumnHelper,
  DataGrid,
  DirectionAmount,
  fieldMoney,
  formatDay,
  formatLongDate,
  FormDialog,
  Input,
  NoteDialog,
  selectColumn,
  StatCard,
  Textarea,
  ToggleGroup,
  useDataGrid,
  type MoneyFormatter,
} from "@/kit";
import { accountName, quietly, Refusal, useWrite } from "./common";
import { MatchGroupDialog } from "./match-group-dialog";
import { PAGE_SIZE } from "./lines";
import { shortId } from "@/page/sync-conflicts";
import { nextStep, signNoteProblem, STATUS_LABELS, ticksFor, unmatchTarget, type ReconItem, type Reconciliation, type ReconSettings, type SignStep } from "./reconcile-rules";
import { UnmatchDialog } from "./unmatch-dialog";

interface ViewProps {
  recon: Reconciliation;
  money: MoneyFormatter;
  byId: ReadonlyMap<string, Account>;
  today: string;
}

type Opened = "balance" | "difference" | "group" | "sign" | "return" | "reopen" | null;

// Four figures in a row, or two on a phone, keep a six-figure amount on one line.
const FIGURE = "text-lg sm:text-xl";

const SIDE_LABELS: Record<ReconItem["side"], string> = { statement: "Statement", book: "Books" };

export function ReconciliationView({ recon, money, byId, today }: ViewProps) {
  const frame = useFrame();
  const settings = useQuery({ queryKey: ["db", "getReconSettings"], queryFn: async () => (await db.getReconSettings()) as ReconSettings });
  const [opened, setOpened] = useState<Opened>(null);
  const [unmatching, setUnmatching] = useState<ReconItem | null>(null);
  const [show, setShow] = useState<"open" | "all">("all");
  // A page at a time: a year's match holds thousands of lines, and the grid builds a
  // row for each one it is given.
  const [shownCount, setShownCount] = useState(PAGE_SIZE);
  const write = useWrite();
  const draft = recon.status === "draft";
  const step = nextStep(recon.status, settings.data);
  const close = () => {
    setOpened(null);
    write.setProblem(null);
  };

  const tick = (ticks: { side: ReconItem["side"]; itemId: string; cleared: boolean }[]) =>
    quietly(write.run(() => (ticks.length === 1 ? db.clearReconItem({ reconciliationId: recon.id, ...ticks[0]! }) : db.clearReconItems({ reconciliationId: recon.id, items: ticks }))));

  const items = useMemo(() => (show === "open" ? recon.items.filter((item) => !item.cleared) : recon.items), [recon.items, show]);
  const columns = useMemo(() => {
    const column = createGridColumnHelper<ReconItem>();
    const selectable = draft && frame.offers("createMatchGroup") ? [selectColumn<ReconItem>()] : [];
    return [
      ...selectable,
      column.display({
        id: "cleared",
        header: "Ticked",
        meta: { width: 70 },
        cell: (info) => {
          const item = info.row.original;
          return <Checkbox aria-label={`Tick ${item.description || item.date}`} checked={item.cleared} disabled={write.busy} onCheckedChange={(cleared) => tick([{ side: item.side, itemId: item.id, cleared }])} />;
        },
      }),
      column.accessor("date", { header: "Date", enableSorting: false, meta: { width: 100 }, cell: (info) => formatDay(info.getValue(), today, money.locale) }),
      column.accessor("side", { header: "From", enableSorting: false, meta: { width: 100 }, cell: (info) => <Badge variant="outline">{SIDE_LABELS[info.getValue()]}</Badge> }),
      column.accessor("description", {
        header: "What",
        enableSorting: false,
        meta: { truncate: true, mobile: "title" },
        cell: (info) => (
          <span className="truncate">
            {info.getValue() || "—"}
            {info.row.original.linked && <span className="text-xs text-muted-foreground"> · matched</span>}
          </span>
        ),
      }),
      column.accessor("amount", { header: "Amount", enableSorting: false, meta: { width: 140, align: "right", mobile: "amount" }, cell: (info) => <DirectionAmount value={info.getValue()} format={(amount) => money.exact(amount)} /> }),
      column.display({
        id: "unmatch",
        header: () => <span className="sr-only">Match</span>,
        meta: { width: 100, align: "right", label: "Match" },
        cell: (info) => {
          const item = info.row.original;
          const target = item.linked ? unmatchTarget(item) : null;
          const method = target?.kind === "book" ? "unmatchBookLine" : "unmatchStatementLine";
          if (!target || !frame.offers(method)) return null;
          return (
            <Button size="sm" variant="ghost" aria-label={`Unmatch ${item.description || item.date}`} disabled={write.busy} onClick={() => setUnmatching(item)}>
              Unmatch
            </Button>
          );
        },
      }),
    ];
    // `tick` writes through this render's `write`, whose busy flag the inputs cover.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [money, today, write.busy, recon.id, draft, frame]);
  const paged = useMemo(() => items.slice(0, shownCount), [items, shownCount]);
  // Only what is not matched yet can join a match group.
  const table = useDataGrid({ data: paged, columns, getRowId: (item) => `${item.side}:${item.id}`, enableRowSelection: (row) => draft && !row.original.linked });
  const chosen = table.getSelectedRowModel().rows.map((row) => row.original);
  const untickedCount = recon.items.filter((item) => !item.cleared).length;

  return (
    <div className="flex flex-col gap-4" data-slot="recon-view">
      <div className="flex flex-wrap items-center gap-2">
        <h2 className="text-lg font-semibold">
          {accountName(byId, recon.moneyAccountId)} as at {formatLongDate(recon.asAt, money.locale)}
        </h2>
        <Badge variant={recon.status === "locked" ? "success" : recon.status === "draft" ? "outline" : "info"} data-slot="recon-status">
          {STATUS_LABELS[recon.status]}
        </Badge>
      </div>
      <div className="grid grid-cols-2 gap-3 lg:grid-cols-4" data-slot="recon-figures">
        <StatCard label="Statement balance" valueStyle={FIGURE} value={money.exact(recon.statementBalance)} footer={draft && <Button size="sm" variant="link" className="h-auto p-0" onClick={() => setOpened("balance")}>Change</Button>} />
        <StatCard label="In your books" valueStyle={FIGURE} value={money.exact(recon.bookBalance)} />
        <StatCard label="Ticked" valueStyle={FIGURE} value={money.exact(recon.clearedTotal)} />
        <StatCard label="Difference" valueStyle={FIGURE} value={money.exact(recon.difference)} description={recon.difference === 0 ? "Matched" : "Not matched yet"} />
      </div>
      {recon.notes && (
        <p className="text-sm" data-slot="recon-notes">
          <span className="text-muted-foreground">Balance note: </span>
          {recon.notes}
        </p>
      )}
      {recon.broughtForwardItems > 0 && (
        <p className="text-sm text-muted-foreground" data-slot="brought-forward">
          {`${recon.broughtForwardItems.toLocaleString(money.locale)} ${recon.broughtForwardItems === 1 ? "item" : "items"} ticked in an earlier sign-off, ${money.exact(recon.broughtForward)}, ${recon.broughtForwardItems === 1 ? "counts" : "count"} here without being listed.`}
        </p>
      )}
      {recon.changedSinceSignOff && (
        <Alert variant="warning">
          <AlertDescription>The books have changed since this bank match was signed.</AlertDescription>
        </Alert>
      )}
      {recon.warnings.length > 0 && (
        <Alert variant="warning" data-slot="recon-warnings">
          <AlertDescription>
            <ul className="ml-4 list-disc">
              {recon.warnings.map((warning) => (
                <li key={warning}>{warning}</li>
              ))}
            </ul>
          </AlertDescription>
        </Alert>
      )}
      <div className="flex flex-wrap gap-2" data-slot="recon-actions">
        {draft && recon.difference !== 0 && frame.offers("bookReconDifference") && (
          <Button variant="outline" onClick={() => setOpened("difference")}>
            Book the difference
          </Button>
        )}
        {step && frame.offers("signReconciliation") && <Button onClick={() => setOpened("sign")}>{step.label}</Button>}
        {(recon.status === "prepared" || recon.status === "reviewed") && frame.offers("returnReconciliation") && (
          <Button variant="outline" onClick={() => setOpened("return")}>
            Return to the preparer
          </Button>
        )}
        {recon.status === "locked" && frame.offers("unreconcile") && (
          <Button variant="outline" onClick={() => setOpened("reopen")}>
            Reopen
          </Button>
        )}
      </div>
      {!opened && <Refusal message={write.problem} slot="recon-error" />}
      <SignedRecord recon={recon} money={money} />
      {recon.rollForward && (
        <p className="text-sm text-muted-foreground" data-slot="roll-forward">
          Roll-forward: {money.exact(recon.rollForward.opening)}
          {recon.rollForward.openingDate ? ` ${recon.rollForward.openingBeforeDate ? "before" : "on"} ${formatLongDate(recon.rollForward.openingDate, money.locale)}` : ""} and {money.exact(recon.rollForward.movements)} of movements make {money.exact(recon.rollForward.expected)}
          {recon.rollForward.difference !== 0 && `, ${money.exact(recon.rollForward.difference)} away from this statement`}.
        </p>
      )}
      <div className="flex flex-wrap items-center justify-between gap-2">
        <ToggleGroup
          aria-label="Items shown"
          variant="segmented"
          items={[
            { value: "all", label: `All (${recon.items.length})` },
            { value: "open", label: `Not ticked (${untickedCount})` },
          ]}
          value={[show]}
          onValueChange={(next) => {
            if (!next[0]) return;
            setShow(next[0] as "open" | "all");
            setShownCount(PAGE_SIZE);
          }}
        />
        <span className="flex flex-wrap items-center gap-2">
          {chosen.length > 0 && (
            <>
              <span className="text-sm text-muted-foreground" data-slot="recon-chosen">
                {chosen.length} selected
              </span>
              <Button size="sm" onClick={() => setOpened("group")}>
                Match selected
              </Button>
            </>
          )}
          {draft && untickedCount > 0 && (
            <Button size="sm" variant="outline" disabled={write.busy} onClick={() => tick(ticksFor(recon.items, null, true))}>
              Tick all
            </Button>
          )}
        </span>
      </div>
      <DataGrid
        table={table}
        label="Bank match items"
        height={560}
        search={false}
        viewOptions={false}
        empty={<p className="p-4 text-sm text-muted-foreground">{show === "open" ? "Everything is ticked." : "Nothing to match on this date."}</p>}
        footer={
          items.length > paged.length && (
            <Button variant="outline" className="self-center" onClick={() => setShownCount((count) => count + PAGE_SIZE)}>
              Show {Math.min(PAGE_SIZE, items.length - paged.length).toLocaleString(money.locale)} more
            </Button>
          )
        }
      />
      {recon.ignored.length > 0 && (
        <p className="text-sm text-muted-foreground">
          {recon.ignored.length} ignored statement {recon.ignored.length === 1 ? "line is" : "lines are"} left out of this match.
        </p>
      )}
      {opened === "balance" && <BalanceDialog recon={recon} money={money} onClose={close} />}
      {opened === "difference" && <DifferenceDialog recon={recon} money={money} accounts={[...byId.values()]} onClose={close} />}
      {opened === "group" && (
        <MatchGroupDialog
          items={chosen}
          moneyAccountId={recon.moneyAccountId}
          tolerance={settings.data?.transferMaxDifference}
          accounts={[...byId.values()]}
          money={money}
          onClose={close}
          onMatched={() => {
            table.resetRowSelection();
            close();
          }}
        />
      )}
      {opened === "sign" && step && <SignDialog recon={recon} step={step} nameNeeded={settings.data?.signOff === true} dayOpen={step.status === "locked" && recon.asAt >= today} onClose={close} />}
      {opened === "return" && (
        <NoteDialog
          open
          onOpenChange={(open) => !open && close()}
          method="returnReconciliation"
          title="Return to the preparer?"
          description="The bank match goes back to in progress, so its balance and ticks can change."
          label="Note"
          noteOptional
          confirmLabel="Return"
          onConfirm={(note) => write.run(() => db.returnReconciliation(recon.id, note || null)).then(close)}
        >
          <Refusal message={write.problem} />
        </NoteDialog>
      )}
      {opened === "reopen" && <ReopenDialog recon={recon} money={money} onClose={close} />}
      {unmatching && <UnmatchDialog item={unmatching} money={money} onClose={() => setUnmatching(null)} />}
    </div>
  );
}

function SignedRecord({ recon, money }: { recon: Reconciliation; money: MoneyFormatter }) {
  const steps = [
    { label: "Prepared", by: recon.preparedBy, at: recon.preparedAt, device: recon.preparedDevice, note: recon.preparedNote },
    { label: "Reviewed", by: recon.reviewedBy, at: recon.reviewedAt, device: recon.reviewedDevice, note: recon.reviewedNote },
    { label: "Signed off", by: recon.lockedBy, at: recon.lockedAt, device: recon.lockedDevice, note: recon.lockedNote },
  ].filter((step) => step.at);
  if (steps.length === 0) return null;
  return (
    <div className="rounded-lg border p-3 text-sm" data-slot="recon-signed">
      <p className="font-medium">As signed</p>
      <ul className="flex flex-col gap-1">
        {steps.map((step) => (
          <li key={step.label}>
            {step.label}
            {step.by ? ` by ${step.by}` : ""} on {formatLongDate(step.at!.slice(0, 10), money.locale)}
            {step.device && (
              <span className="text-muted-foreground" title={step.device}>
                {" "}
                · device {shortId(step.device)}
              </span>
            )}
            {step.note && <span className="text-muted-foreground"> · {step.note}</span>}
          </li>
        ))}
      </ul>
    </div>
  );
}

interface DialogProps {
  recon: Reconciliation;
  money: MoneyFormatter;
  onClose: () => void;
}

function useAmountField(money: MoneyFormatter) {
  const codec = useMemo(() => fieldMoney(money.currency.code, money.locale), [money]);
  const [text, setText] = useState("");
  const [error, setError] = useState<string | null>(null);
  // An empty field is no amount; text that cannot be read is told at the field.
  const read = (): number | null | undefined => {
    try {
      const value = codec.parseStrict(text, { allowNegative: true });
      setError(null);
      return value;
    } catch (failure) {
      setError((failure as Error).message);
      return undefined;
    }
  };
  return { codec, text, setText, error, read };
}

function BalanceDialog({ recon, money, onClose }: DialogProps) {
  const amount = useAmountField(money);
  const [started, setStarted] = useState(false);
  const [note, setNote] = useState(recon.notes ?? "");
  const write = useWrite();
  const shown = started ? amount.text : amount.codec.format(recon.statementBalance);
  const submit = () => {
    if (!started) amount.setText(shown);
    const balance = started ? amount.read() : recon.statementBalance;
    if (balance === undefined) return;
    quietly(write.run(() => db.saveReconciliation({ moneyAccountId: recon.moneyAccountId, asAt: recon.asAt, ...(balance !== null ? { statementBalance: balance } : {}), note: note.trim() })).then(onClose));
  };
  return (
    <FormDialog title="Change the statement balance" submitLabel="Save" savingLabel="Saving…" saving={write.busy} onSubmit={(event) => (event?.preventDefault(), submit())} onClose={onClose}>
      <label className="flex flex-col gap-1 text-sm">
        Statement balance
        <Input
          inputMode="decimal"
          value={shown}
          aria-invalid={amount.error ? true : undefined}
          onChange={(event) => {
            setStarted(true);
            amount.setText(event.target.value);
          }}
        />
        {amount.error && <span className="text-destructive">{amount.error}</span>}
      </label>
      <label className="flex flex-col gap-1 text-sm">
        Balance note
        <Input value={note} onChange={(event) => setNote(event.target.value)} />
      </label>
      <Refusal message={write.problem} />
    </FormDialog>
  );
}

function DifferenceDialog({ recon, money, accounts, onClose }: DialogProps & { accounts: readonly Account[] }) {
  const direction = recon.difference < 0 ? "out" : "in";
  const options = useMemo(() => groupedOptions(categoryOptions(accounts, direction, { moneyAccountId: recon.moneyAccountId }), direction), [accounts, direction, recon.moneyAccountId]);
  const [accountId, setAccountId] = useState<string | null>(null);
  const [note, setNote] = useState("");
  const amount = useAmountField(money);
  const write = useWrite();
  const submit = () => {
    if (!accountId) {
      write.setProblem("Choose the account to book the difference to.");
      return;
    }
    const value = amount.read();
    if (value === undefined) return;
    quietly(
      write
        .run(() => db.bookReconDifference({ reconciliationId: recon.id, accountId, ...(value !== null ? { amount: value } : {}), ...(note.trim() ? { note: note.trim() } : {}) }))
        .then(onClose),
    );
  };
  return (
    <FormDialog title="Book the difference" submitLabel="Book" savingLabel="Booking…" saving={write.busy} onSubmit={(event) => (event?.preventDefault(), submit())} onClose={onClose}>
      <p className="text-sm">The statement and the ticked items are {money.exact(Math.abs(recon.difference))} apart. Booking it posts an entry on {formatLongDate(recon.asAt, money.locale)} and ticks it.</p>
      <div className="flex flex-col gap-1 text-sm">
        <span id="difference-account">Book it to</span>
        <ComboboxPicker aria-labelledby="difference-account" options={options} value={accountId} onValueChange={setAccountId} placeholder="Choose an account" searchPlaceholder="Search accounts" emptyText="No account matches." className="w-full" />
      </div>
      <label className="flex flex-col gap-1 text-sm">
        Amount
        <Input inputMode="decimal" value={amount.text} placeholder={money.plain(recon.difference)} aria-invalid={amount.error ? true : undefined} onChange={(event) => amount.setText(event.target.value)} />
        <span className="text-xs text-muted-foreground">Leave it empty to book the whole difference.</span>
        {amount.error && <span className="text-destructive">{amount.error}</span>}
      </label>
      <label className="flex flex-col gap-1 text-sm">
        Note
        <Input value={note} onChange={(event) => setNote(event.target.value)} />
      </label>
      <Refusal message={write.problem} />
    </FormDialog>
  );
}

// Signed off while its day is still going, the match refuses every later payment into
// the account dated that day, at the till too: that is asked before it is done.
function SignDialog({ recon, step, nameNeeded, dayOpen, onClose }: { recon: Reconciliation; step: SignStep; nameNeeded: boolean; dayOpen: boolean; onClose: () => void }) {
  const [name, setName] = useState("");
  const [note, setNote] = useState("");
  const write = useWrite();
  const [noteProblem, setNoteProblem] = useState<string | null>(null);
  const submit = () => {
    const problem = signNoteProblem(recon, note);
    setNoteProblem(problem);
    if (problem) return;
    quietly(write.run(() => db.signReconciliation({ reconciliationId: recon.id, status: step.status, name, ...(note.trim() ? { note: note.trim() } : {}) })).then(onClose));
  };
  return (
    <FormDialog title={`${step.label} this bank match`} submitLabel={dayOpen ? `${step.label} anyway` : step.label} savingLabel="Signing…" saving={write.busy} onSubmit={(event) => (event?.preventDefault(), submit())} onClose={onClose}>
      {dayOpen && (
        <p data-slot="recon-day-open" className="rounded-md border border-warning/40 bg-warning/10 p-2 text-sm">
          This day isn't over yet. Once signed off, nothing more can be paid into or out of this account dated up to it, till sales included, until the match is reopened.
        </p>
      )}
      <label className="flex flex-col gap-1 text-sm">
        Your name
        <Input value={name} autoComplete="name" onChange={(event) => setName(event.target.value)} />
        {!nameNeeded && <span className="text-xs text-muted-foreground">Left empty, it is signed by this device's owner.</span>}
      </label>
      <label className="flex flex-col gap-1 text-sm">
        {recon.changedSinceSignOff ? "Note (needed)" : "Note"}
        <Textarea value={note} rows={3} required={recon.changedSinceSignOff} aria-invalid={noteProblem ? true : undefined} onChange={(event) => setNote(event.target.value)} />
        {recon.changedSinceSignOff && <span className="text-xs text-muted-foreground">The books have changed since this bank match was signed: say what changed.</span>}
        {recon.difference !== 0 && step.status === "locked" && <span className="text-xs text-muted-foreground">Explain the difference of the bank match here.</span>}
        {noteProblem && <span className="text-destructive" data-slot="sign-note-problem">{noteProblem}</span>}
      </label>
      <Refusal message={write.problem} />
    </FormDialog>
  );
}

function ReopenDialog({ recon, money, onClose }: DialogProps) {
  const preview = useQuery({ queryKey: ["db", "unreconcilePreview", recon.id], queryFn: async () => ((await db.unreconcilePreview(recon.id)) ?? []) as Reconciliation[] });
  const write = useWrite();
  const dates = (preview.data ?? []).map((item) => formatLongDate(item.asAt, money.locale));
  return (
    <NoteDialog
      open
      onOpenChange={(open) => !open && onClose()}
      method="unreconcile"
      title="Reopen this bank match?"
      description={dates.length > 1 ? `These bank matches go back to in progress: ${dates.join(", ")}.` : "It goes back to in progress, and what it covers can change again."}
      label="Reason"
      needNote="Say why it is reopened."
      confirmLabel="Reopen"
      destructive
      onConfirm={(note) => write.run(() => db.unreconcile(recon.id, note)).then(onClose)}
    >
      <Refusal message={write.problem} />
    </NoteDialog>
  );
}
