// Payment runs: the list of runs; a new run from the bills due by a date, previewed with
// every warning before it is kept; and one run carried from draft to the bank: submitted,
// its bulk file made in the bank's layout and saved byte for byte as the engine wrote it,
// then confirmed with what the bank paid; cancelled before it is paid, or its payments
// undone after.
import { useQuery } from "@tanstack/react-query";
import { counted } from "@/kit/counted";
import { Link, Navigate, useNavigate, useParams, useSearch } from "@tanstack/react-router";
import { useMemo, useState } from "react";
import { useBookToday } from "@/page/book-today";
import { friendlyName, moneyAccounts } from "@/books";
import { accountsQuery } from "@/books/book-reads";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { saveFile } from "@/files/save";
import { PageHeader } from "@/page/page-header";
import { useFrame } from "@/page/frame-context";
import {
  Alert,
  AlertDescription,
  Amount,
  Button,
  buttonClass,
  Checkbox,
  EmptyState,
  formatLongDate,
  Input,
  RetryAlert,
  Select,
  Spinner,
  Table,
  TableCell,
  TableHead,
  TableRow,
  DatePicker,
} from "@/kit";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { addDays, RUN_STATUS, runAccountOf, runEnding, sumOf, WEEK_DAYS } from "./bill-rules";
import { runQuery, runsQuery, type BulkFile, type BulkLayout, type DueBill, type PaymentRun, type RunPreview } from "./records";
import { BillsCrumb, Labelled, Refusal, RefusalDialog, StatusBadge, useBookMoney } from "./shared";
import { useSupplierNames } from "./supplier-field";

// The banks publish no format these layouts could be checked against.
const UNCONFIRMED_LAYOUT = "No published format confirms this layout: check it with your bank before you upload the file.";

function Crumb() {
  return (
    <Link to={"/bills/runs" as never} className="hover:underline">
      Payment runs
    </Link>
  );
}

export function RunsScreen() {
  const runs = useQuery(runsQuery);
  const { money, locale } = useBookMoney();
  const frame = useFrame();
  const route = useSearch({ strict: false }) as { tab?: string };
  const navigate = useNavigate();
  const done = route.tab === "done";
  const shown = (runs.data ?? []).filter((run) => ["paid", "cancelled", "reversed", "partially_reversed"].includes(run.status) === done);
  return (
    <section className="mx-auto flex max-w-5xl flex-col gap-4">
      <PageHeader
        title="Payment runs"
        breadcrumb={<BillsCrumb />}
        actions={
          frame.offers("createPaymentRun") && (
            <Link to={"/bills/runs/new" as never} className={buttonClass("default", "sm")}>
              New payment run
            </Link>
          )
        }
      />
      <div className="flex gap-2">
        <Button size="sm" variant={done ? "outline" : "default"} aria-pressed={!done} onClick={() => void navigate({ to: "/bills/runs" as never, search: {} as never, replace: true })}>
          Active
        </Button>
        <Button size="sm" variant={done ? "default" : "outline"} aria-pressed={done} onClick={() => void navigate({ to: "/bills/runs" as never, search: { tab: "done" } as never, replace: true })}>
          Finished
        </Button>
      </div>
      {runs.isError && <RetryAlert title="Couldn't read the payment runs" onRetry={() => void runs.refetch()} error={runs.error} />}
      {runs.isPending && <Spinner />}
      {runs.isSuccess && shown.length === 0 && <EmptyState size="sm" title="No payment runs here" description="A run pays many suppliers' bills through one bulk file for your bank." />}
      {shown.length > 0 && (
        <Table aria-label="Payment runs">
          <thead>
            <TableRow>
              <TableHead>Payment date</TableHead>
              <TableHead>Bills</TableHead>
              <TableHead>Status</TableHead>
              <TableHead className="text-right">Total</TableHead>
            </TableRow>
          </thead>
          <tbody>
            {shown.map((run) => (
              <TableRow key={run.id}>
                <TableCell>
                  <Link to={"/bills/runs/$id" as never} params={{ id: run.id } as never} className="font-medium underline-offset-4 hover:underline">
                    {formatLongDate(run.input.paymentDate, locale)}
                  </Link>
                </TableCell>
                <TableCell>{run.lines.length}</TableCell>
                <TableCell>
                  <StatusBadge status={run.status} table={RUN_STATUS} />
                </TableCell>
                <TableCell className="text-right">
                  <Amount value={sumOf(run.lines)} money={money} />
                </TableCell>
              </TableRow>
            ))}
          </tbody>
        </Table>
      )}
    </section>
  );
}

function PreviewTable({ preview }: { preview: RunPreview }) {
  const { money } = useBookMoney();
  return (
    <div className="flex flex-col gap-2" data-slot="run-preview">
      {preview.warnings.length > 0 && (
        <Alert variant="warning">
          <AlertDescription>
            <ul className="ml-4 list-disc">
              {preview.warnings.map((warning) => (
                <li key={warning}>{warning}</li>
              ))}
            </ul>
          </AlertDescription>
        </Alert>
      )}
      <div className="overflow-x-auto">
        <Table aria-label="Suppliers paid">
          <thead>
            <TableRow>
              <TableHead>Supplier</TableHead>
              <TableHead>Paid by</TableHead>
              <TableHead className="text-right">Bills</TableHead>
              <TableHead className="text-right">Withheld</TableHead>
              <TableHead className="text-right">To send</TableHead>
            </TableRow>
          </thead>
          <tbody>
            {preview.suppliers.map((supplier) => (
              <TableRow key={supplier.contactId}>
                <TableCell>{supplier.name}</TableCell>
                <TableCell>{supplier.details?.method?.replace(/_/g, " ") ?? "No payment details"}</TableCell>
                <TableCell className="text-right">
                  <Amount value={supplier.gross} money={money} />
                </TableCell>
                <TableCell className="text-right">
                  <Amount value={supplier.withheld} money={money} />
                </TableCell>
                <TableCell className="text-right">
                  <Amount value={supplier.cash} money={money} />
                </TableCell>
              </TableRow>
            ))}
          </tbody>
        </Table>
      </div>
    </div>
  );
}

export function NewRunScreen() {
  const route = useSearch({ strict: false }) as { dueBy?: string; draft?: string };
  if (route.draft) return <Navigate to={"/bills/runs/$id" as never} params={{ id: route.draft } as never} replace />;
  return <NewRun dueBy={route.dueBy} />;
}

function NewRun(route: { dueBy?: string }) {
  const today = useBookToday();
  const navigate = useNavigate();
  const { money, locale } = useBookMoney();
  const names = useSupplierNames();
  const dueBy = route.dueBy ?? addDays(today, WEEK_DAYS);
  const [paymentDate, setPaymentDate] = useState(today);
  const [accountId, setAccountId] = useState("");
  const [left, setLeft] = useState<ReadonlySet<string>>(new Set());
  const [preview, setPreview] = useState<RunPreview | null>(null);
  const [refusal, setRefusal] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const chart = useQuery(accountsQuery);
  const places = moneyAccounts(chart.data ?? []);
  const account = accountId || runAccountOf(places);
  const due = useQuery({
    queryKey: ["db", "paymentRunDueBills", dueBy],
    queryFn: async () => ((await db.paymentRunDueBills({ dueBy })) ?? []) as DueBill[],
  });
  const lines = useMemo(() => (due.data ?? []).filter((bill) => !left.has(bill.id)).map((bill) => ({ billId: bill.id, amount: bill.outstanding })), [due.data, left]);
  const input = { moneyAccountId: account, paymentDate, lines };
  const act = async (work: () => Promise<void>) => {
    setBusy(true);
    setRefusal(null);
    try {
      await work();
    } catch (error) {
      setRefusal(formMessage(error));
      setPreview(null);
    } finally {
      setBusy(false);
    }
  };
  const check = () => act(async () => setPreview((await db.previewPaymentRun(input)) as RunPreview));
  const create = () =>
    act(async () => {
      const run = (await db.createPaymentRun(input)) as PaymentRun;
      await invalidateBooks();
      toast.success("Payment run saved");
      void navigate({ to: "/bills/runs/$id" as never, params: { id: run.id } as never });
    });
  const toggle = (id: string, on: boolean) => {
    const next = new Set(left);
    if (on) next.delete(id);
    else next.add(id);
    setLeft(next);
    setPreview(null);
  };
  return (
    <section className="mx-auto flex max-w-5xl flex-col gap-4">
      <PageHeader title="New payment run" breadcrumb={<Crumb />} />
      <div className="grid gap-4 sm:grid-cols-3">
        <Labelled id="run-due-by" label="Bills due by">
          <DatePicker id="run-due-by" value={dueBy} onValueChange={(next) => next && void navigate({ to: "/bills/runs/new" as never, search: { dueBy: next } as never, replace: true })} />
        </Labelled>
        <Labelled id="run-date" label="Payment date">
          <DatePicker id="run-date" value={paymentDate} onValueChange={(next) => next && (setPaymentDate(next), setPreview(null))} />
        </Labelled>
        <Labelled id="run-account" label="Paid from">
          <Select id="run-account" aria-label="Paid from" items={places.map((each) => ({ value: each.id, label: friendlyName(each.name) }))} value={account} onValueChange={(next) => (setAccountId(next), setPreview(null))} />
        </Labelled>
      </div>
      {due.isSuccess && due.data.length === 0 && <EmptyState size="sm" title="No bills due by then" description="Choose a later date to include more bills." />}
      {(due.data ?? []).length > 0 && (
        <div className="overflow-x-auto">
          <Table aria-label="Bills due">
            <thead>
              <TableRow>
                <TableHead>Bill</TableHead>
                <TableHead>Supplier</TableHead>
                <TableHead>Due</TableHead>
                <TableHead className="text-right">To pay</TableHead>
              </TableRow>
            </thead>
            <tbody>
              {due.data!.map((bill) => (
                <TableRow key={bill.id}>
                  <TableCell>
                    <label className="flex items-center gap-2">
                      <Checkbox checked={!left.has(bill.id)} onCheckedChange={(on: boolean) => toggle(bill.id, on)} aria-label={`Include ${bill.number}`} />
                      {bill.number}
                    </label>
                    {bill.runId && <span className="block text-xs text-muted-foreground">Already in a run for {formatLongDate(bill.runPaymentDate ?? "", locale)}</span>}
                  </TableCell>
                  <TableCell>{names.get(bill.input.contactId) ?? ""}</TableCell>
                  <TableCell>{bill.input.dueDate ? formatLongDate(bill.input.dueDate, locale) : "—"}</TableCell>
                  <TableCell className="text-right">
                    <Amount value={bill.outstanding} money={money} />
                  </TableCell>
                </TableRow>
              ))}
            </tbody>
          </Table>
        </div>
      )}
      {preview && <PreviewTable preview={preview} />}
      <Refusal message={refusal} />
      <div className="flex flex-wrap justify-end gap-2">
        {/* Until the chart and the due bills have loaded, a preview would go out without the
            account paid from or the bills chosen. */}
        <Button variant="outline" disabled={busy || !account || !due.data} onClick={() => void check()}>
          Preview
        </Button>
        <Button disabled={busy || !preview} onClick={() => void create()}>
          Save run
        </Button>
      </div>
    </section>
  );
}


function useRunWrite() {
  const [refusal, setRefusal] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const write = async (work: () => Promise<unknown>, done: string): Promise<boolean> => {
    setBusy(true);
    setRefusal(null);
    try {
      await work();
      await invalidateBooks();
      toast.success(done);
      return true;
    } catch (error) {
      setRefusal(formMessage(error));
      return false;
    } finally {
      setBusy(false);
    }
  };
  return { refusal, busy, write };
}

function ConfirmRunDialog({ run, onClose }: { run: PaymentRun; onClose: () => void }) {
  const names = useSupplierNames();
  const [reference, setReference] = useState("");
  const [failed, setFailed] = useState<ReadonlyMap<string, string>>(new Map());
  const { refusal, busy, write } = useRunWrite();
  const submit = async () => {
    const list = [...failed].map(([billId, note]) => ({ billId, note }));
    if (await write(() => db.confirmPaymentRun({ runId: run.id, confirmationReference: reference, failed: list }), "Payment run confirmed")) onClose();
  };
  const bills = run.preview?.suppliers.flatMap((supplier) => supplier.allocations.map((allocation) => ({ ...allocation, name: supplier.name || names.get(supplier.contactId) }))) ?? [];
  return (
    <RefusalDialog title="Confirm what the bank paid" submitLabel="Confirm payment" refusal={refusal} busy={busy} onSubmit={() => void submit()} onClose={onClose}>
      <Labelled id="confirm-reference" label="Bank confirmation reference">
        <Input id="confirm-reference" maxLength={256} value={reference} autoFocus onChange={(event) => setReference(event.target.value)} />
      </Labelled>
      <fieldset className="flex flex-col gap-2 text-sm">
        <legend className="mb-1 text-muted-foreground">Payments the bank did not make</legend>
        {bills.map((bill) => (
          <div key={bill.billId} className="flex flex-wrap items-center gap-2">
            <label className="flex items-center gap-2">
              <Checkbox
                checked={failed.has(bill.billId)}
                onCheckedChange={(on: boolean) => {
                  const next = new Map(failed);
                  if (on) next.set(bill.billId, "");
                  else next.delete(bill.billId);
                  setFailed(next);
                }}
              />
              {bill.name}
            </label>
            {failed.has(bill.billId) && (
              <Input aria-label={`Why the payment to ${bill.name} failed`} className="flex-1" value={failed.get(bill.billId)} onChange={(event) => setFailed(new Map(failed).set(bill.billId, event.target.value))} />
            )}
          </div>
        ))}
      </fieldset>
    </RefusalDialog>
  );
}

// One call ends a run either way; the words say what it does to the books.
const ENDING_WORDS = {
  cancel: { title: "Cancel this payment run", submit: "Cancel run", note: "Why it is cancelled", done: "Payment run cancelled" },
  undo: { title: "Undo this run's payments", submit: "Undo payments", note: "Why they are undone", done: "Payments undone" },
} as const;

function EndRunDialog({ run, ending, onClose }: { run: PaymentRun; ending: "cancel" | "undo"; onClose: () => void }) {
  const today = useBookToday();
  const [date, setDate] = useState(today);
  const [note, setNote] = useState("");
  const { refusal, busy, write } = useRunWrite();
  const words = ENDING_WORDS[ending];
  const submit = async () => {
    if (await write(() => db.cancelPaymentRun(run.id, date, note), words.done)) onClose();
  };
  return (
    <RefusalDialog title={words.title} submitLabel={words.submit} refusal={refusal} busy={busy} onSubmit={() => void submit()} onClose={onClose}>
      {ending === "undo" && (
        <>
          <p className="text-sm text-muted-foreground">The bank has paid this run. Undo its payments only when the money came back: its bills become unpaid again.</p>
          <Labelled id="cancel-date" label="Undo its payments on">
            <DatePicker id="cancel-date" value={date} onValueChange={(next) => next && setDate(next)} />
          </Labelled>
        </>
      )}
      <Labelled id="cancel-note" label={words.note}>
        <Input id="cancel-note" maxLength={4096} value={note} autoFocus onChange={(event) => setNote(event.target.value)} />
      </Labelled>
    </RefusalDialog>
  );
}

export function bankFileName(run: Pick<PaymentRun, "input">, layoutId: string): string {
  return `payment-run-${run.input.paymentDate}-${layoutId}.csv`;
}

export function RunScreen() {
  const { id } = useParams({ strict: false }) as { id: string };
  const frame = useFrame();
  const run = useQuery(runQuery(id));
  const { money, locale } = useBookMoney();
  const layouts = useQuery({ queryKey: ["db", "paymentRunBankLayouts"], queryFn: async () => ((await db.paymentRunBankLayouts()) ?? []) as BulkLayout[] });
  const [layout, setLayout] = useState("generic");
  const [dialog, setDialog] = useState<"confirm" | "end" | null>(null);
  const { refusal, busy, write } = useRunWrite();
  if (!run.data) return run.isError ? <RetryAlert title="Couldn't open this payment run" onRetry={() => void run.refetch()} error={run.error} /> : <Spinner />;
  const current = run.data;
  const fileReady = current.status === "approved" || current.status === "file_produced";
  const ending = runEnding(current.status);
  const chosenLayout = layouts.data?.find((each) => each.id === layout);
  const download = () =>
    write(async () => {
      const file = (await db.producePaymentRunFile(current.id, layout)) as BulkFile;
      // A file's one warning is its unconfirmed layout, said once beside the chooser.
      await saveFile(new Blob([file.csv], { type: "text/csv" }), bankFileName(current, layout), "csv");
    }, "Bank file saved");
  const actions = (
    <>
      {current.status === "draft" && frame.offers("submitPaymentRun") && (
        <Button size="sm" disabled={busy} onClick={() => void write(() => db.submitPaymentRun(current.id), "Payment run submitted")}>
          Submit
        </Button>
      )}
      {fileReady && frame.offers("confirmPaymentRun") && (
        <Button size="sm" onClick={() => setDialog("confirm")}>
          Confirm payment
        </Button>
      )}
      {ending && frame.offers("cancelPaymentRun") && (
        <Button size="sm" variant="ghost" onClick={() => setDialog("end")}>
          {ENDING_WORDS[ending].submit}
        </Button>
      )}
    </>
  );
  const shown = current.preview;
  return (
    <section className="mx-auto flex max-w-5xl flex-col gap-4">
      <PageHeader title={`Payment run · ${formatLongDate(current.input.paymentDate, locale)}`} breadcrumb={<Crumb />} actions={actions} />
      <div className="flex flex-wrap items-center gap-3 text-sm">
        <StatusBadge status={current.status} table={RUN_STATUS} />
        <span>
          {counted(current.lines.length, "bill", "bills")} · <Amount value={sumOf(current.lines)} money={money} />
        </span>
        {current.cashPaid > 0 && (
          <span>
            Paid <Amount value={current.cashPaid} money={money} /> to {counted(current.paidSuppliers.length, "supplier", "suppliers")}
          </span>
        )}
        {current.note && <span className="text-muted-foreground">{current.note}</span>}
      </div>
      <Refusal message={refusal} />
      {fileReady && (
        <div className="flex flex-wrap items-end gap-3 rounded-lg border p-3" data-slot="bank-file">
          <Labelled id="run-layout" label="Bank file layout">
            <Select
              id="run-layout"
              aria-label="Bank file layout"
              className="min-w-48"
              items={(layouts.data ?? []).map((each) => ({ value: each.id, label: each.name }))}
              value={layout}
              onValueChange={setLayout}
            />
          </Labelled>
          <Button size="sm" variant="outline" disabled={busy} onClick={() => void download()}>
            Download bank file
          </Button>
          {chosenLayout && !chosenLayout.verified && <p className="basis-full text-sm text-muted-foreground">{UNCONFIRMED_LAYOUT}</p>}
        </div>
      )}
      {shown ? <PreviewTable preview={shown} /> : <p className="text-sm text-muted-foreground">The payments are fixed when the run is submitted.</p>}
      {current.lines.some((line) => line.status === "failed") && (
        <ul className="text-sm">
          {current.lines
            .filter((line) => line.status === "failed")
            .map((line) => (
              <li key={line.id}>Not paid: {line.failureNote}</li>
            ))}
        </ul>
      )}
      {dialog === "confirm" && <ConfirmRunDialog run={current} onClose={() => setDialog(null)} />}
      {dialog === "end" && ending && <EndRunDialog run={current} ending={ending} onClose={() => setDialog(null)} />}
    </section>
  );
}
