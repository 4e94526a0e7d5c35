// A recorded run's money: what it still owes each payee (net pay per employee, the
// statutory liabilities, deduction accounts), paying one payee from a bank, M-PESA or cash
// account, settling PAYE, NSSF, SHIF and the housing levy, and the payments made with
// their undo. Every figure is the engine's balance; a refusal shows in its dialog.
import { queryOptions, useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { friendlyName, moneyAccounts } from "@/books";
import { accountsQuery } from "@/books/book-reads";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { Badge, Button, FieldError, fieldNamedIn, Card, CardContent, CardDescription, CardHeader, CardTitle, DatePicker, GatedConfirmDialog, Input, OfflineReason, RefusalAlert, RetryAlert, Select, Skeleton, Table, TableCell, TableHead, TableRow, useMethodsAllowed, useWriteGate } from "@/kit";
import { classify, formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { balancesQuery, paymentsQuery } from "../payroll-reads";
import type { PayrollBalance, PayrollPayment, PayrollRun } from "../payroll-types";
import { WORDS } from "../payroll-words";
import { usePayrollFormat } from "../page/payroll-format";
import { firstPaymentDay, paidFromFor } from "../payroll-rules";
import { showRun } from "./run-actions";
import { engineSentence } from "@/notify/engine-sentence";

const LINE_PREFIX = "line:";

interface StatementLine {
  id: string;
  date: string;
  description: string;
  amount: number;
  entryId: string | null;
}

const newStatementLinesQuery = queryOptions({
  queryKey: ["db", "listStatementLines", "new"],
  queryFn: async () => ((await db.listStatementLines("new")) ?? []) as StatementLine[],
  meta: { inlineError: true },
});

/** The liabilities settled through the statutory remittance rather than paid to a person. */
export const STATUTORY_LIABILITIES: readonly string[] = ["payePayable", "nssfPayable", "shifPayable", "housingLevyPayable", "nitaPayable"];

export const isStatutory = (balance: Pick<PayrollBalance, "liability">) => !!balance.liability && STATUTORY_LIABILITIES.includes(balance.liability);

/** The one payee a balance names, as the payment and settlement writes take it. */
export function payeeOf(balance: PayrollBalance): { employeeId?: string; liability?: string; accountId?: string } {
  if (balance.employeeId) return { employeeId: balance.employeeId };
  if (balance.liability) return { liability: balance.liability };
  return { accountId: balance.accountId ?? "" };
}

const samePayee = (payment: PayrollPayment, balance: PayrollBalance) =>
  (payment.input.employeeId ?? null) === balance.employeeId && (payment.input.liability ?? null) === balance.liability && (payment.input.accountId ?? null) === balance.accountId;

type Paying = { balance: PayrollBalance; settle: boolean } | { balance: null; settle: true };

export function RunMoney({ run }: { run: PayrollRun }) {
  const format = usePayrollFormat();
  const balances = useQuery(balancesQuery(run.id));
  const payments = useQuery(paymentsQuery(run.id));
  const payGate = useWriteGate(["recordPayrollPayment"]);
  const settleGate = useWriteGate(["settlePayroll"]);
  const undoGate = useWriteGate(["undoPayrollPayment"]);
  const [paying, setPaying] = useState<Paying | null>(null);
  const [undoing, setUndoing] = useState<PayrollPayment | null>(null);

  if (!run.entryId || run.reversalEntryId) return null;
  if (balances.isError) return <RetryAlert title={WORDS.loadFailed} onRetry={() => void balances.refetch()} error={balances.error} />;
  if (balances.isPending) return <Skeleton className="h-48" />;
  const rows = balances.data ?? [];
  const statutoryOwed = rows.some((b) => isStatutory(b) && b.outstanding > 0);
  const labelOf = (payment: PayrollPayment) => rows.find((b) => samePayee(payment, b))?.label ?? WORDS.payee;
  const live = (payments.data ?? []).filter((p) => !p.input.runId || p.input.runId === run.id);

  return (
    <Card size="sm">
      <CardHeader>
        <CardTitle>{WORDS.balances}</CardTitle>
        <CardDescription>{WORDS.balancesHint}</CardDescription>
        {statutoryOwed && settleGate !== "hidden" && (
          <div className="col-start-1 mt-2 sm:col-start-2 sm:row-span-2 sm:row-start-1 sm:mt-0 sm:justify-self-end">
            <OfflineReason gate={settleGate}>
              <Button size="sm" variant="outline" disabled={settleGate !== "ready"} onClick={() => setPaying({ balance: null, settle: true })}>
                {WORDS.settleAll}
              </Button>
            </OfflineReason>
          </div>
        )}
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <Table compact aria-label={WORDS.balances}>
          <thead>
            <TableRow>
              <TableHead>{WORDS.payee}</TableHead>
              <TableHead className="hidden text-right sm:table-cell">{WORDS.paid}</TableHead>
              <TableHead className="text-right">{WORDS.outstanding}</TableHead>
              <TableHead className="w-0" />
            </TableRow>
          </thead>
          <tbody>
            {rows.map((balance) => {
              const settle = isStatutory(balance);
              const gate = settle ? settleGate : payGate;
              return (
                <TableRow key={`${balance.employeeId ?? ""}-${balance.liability ?? ""}-${balance.accountId ?? ""}`}>
                  <TableCell className="font-medium">{balance.label}</TableCell>
                  <TableCell className="hidden text-right tabular-nums sm:table-cell">{format.figure(balance.paid)}</TableCell>
                  <TableCell className="whitespace-nowrap text-right tabular-nums">{balance.outstanding > 0 || balance.total === 0 ? format.figure(balance.outstanding) : <Badge variant="success">{WORDS.paidUp}</Badge>}</TableCell>
                  <TableCell className="text-right">
                    {balance.outstanding > 0 && gate !== "hidden" && (
                      <OfflineReason gate={gate}>
                        <Button size="sm" variant="outline" aria-label={`${settle ? WORDS.settle : WORDS.pay} ${balance.label}`} disabled={gate !== "ready"} onClick={() => setPaying({ balance, settle })}>
                          {settle ? WORDS.settle : WORDS.pay}
                        </Button>
                      </OfflineReason>
                    )}
                  </TableCell>
                </TableRow>
              );
            })}
          </tbody>
        </Table>
        {live.length > 0 && (
          <div className="flex flex-col gap-2">
            <h3 className="text-sm font-semibold">{WORDS.payments}</h3>
            <ul className="flex flex-col divide-y rounded-md border" aria-label={WORDS.payments}>
              {live.map((payment) => (
                <li key={payment.id} className="flex flex-wrap items-center justify-between gap-2 px-3 py-2 text-sm">
                  <span className="flex flex-col">
                    <span className="font-medium">{labelOf(payment)}</span>
                    <span className="text-muted-foreground">{format.day(payment.input.date)}</span>
                  </span>
                  <span className="flex items-center gap-2">
                    <span className="tabular-nums">{format.figure(payment.input.amount)}</span>
                    {payment.reversalEntryId ? (
                      <Badge variant="secondary">{WORDS.undone}</Badge>
                    ) : (
                      undoGate !== "hidden" && (
                        <OfflineReason gate={undoGate}>
                          <Button size="sm" variant="ghost" disabled={undoGate !== "ready"} onClick={() => setUndoing(payment)}>
                            {WORDS.undo}
                          </Button>
                        </OfflineReason>
                      )
                    )}
                  </span>
                </li>
              ))}
            </ul>
          </div>
        )}
      </CardContent>
      {paying && <PayDialog run={run} paying={paying} owed={paying.balance ? paying.balance.outstanding : rows.filter(isStatutory).reduce((sum, b) => sum + Math.max(0, b.outstanding), 0)} onClose={() => setPaying(null)} />}
      {undoing && <UndoPaymentDialog payment={undoing} label={labelOf(undoing)} shared={live.some((p) => p.id !== undoing.id && p.entryId === undoing.entryId)} onClose={() => setUndoing(null)} />}
    </Card>
  );
}

/** Paying one payee, or settling a statutory liability (or all of them) for this run. */
type PayField = "account" | "date" | "amount";
// The pay dialog's fields as a refusal names them: a date before an account, as "from"
// is no field's name.
const PAY_FIELDS = [
  { label: WORDS.paymentDate, id: "date" },
  { label: WORDS.amount, id: "amount" },
  { label: "Money account", id: "account" },
];

function PayDialog({ run, paying, owed, onClose }: { run: PayrollRun; paying: Paying; owed: number; onClose: () => void }) {
  const format = usePayrollFormat();
  const chart = useQuery(accountsQuery);
  const places = moneyAccounts(chart.data ?? []);
  // A settlement may come from money the bank statement shows paid out: the line gives the account, date and amount.
  const linesAllowed = useMethodsAllowed("listStatementLines") && paying.settle;
  const statement = useQuery({ ...newStatementLinesQuery, enabled: linesAllowed });
  const paidOut = (statement.data ?? []).filter((line) => line.amount < 0 && !line.entryId);
  const [accountId, setAccountId] = useState("");
  const [date, setDate] = useState(() => firstPaymentDay(run, format.today));
  const [amountText, setAmountText] = useState(() => format.codec.format(owed));
  const [note, setNote] = useState("");
  const [refusal, setRefusal] = useState<{ message: string; field?: PayField | undefined } | null>(null);
  const at = (field: PayField) => (refusal?.field === field ? refusal.message : null);
  const employee = paying.balance?.employeeId ? run.lines.find((line) => line.employee.id === paying.balance?.employeeId)?.employee : undefined;
  const account = accountId || paidFromFor(places, employee?.data.paymentMethod ?? null);
  const lineId = account.startsWith(LINE_PREFIX) ? account.slice(LINE_PREFIX.length) : null;
  const amount = format.codec.parse(amountText);
  const title = paying.balance ? `${paying.settle ? WORDS.settle : WORDS.pay} ${paying.balance.label}` : WORDS.settleAll;

  const confirm = () => {
    if (!account) {
      setRefusal({ message: WORDS.chooseMoneyAccount, field: "account" });
      return false as const;
    }
    if (!lineId && (amount === null || amount <= 0)) {
      setRefusal({ message: WORDS.amountRequired, field: "amount" });
      return false as const;
    }
    setRefusal(null);
    return send(amount ?? 0);
  };
  const send = async (value: number) => {
    const trimmed = note.trim() || null;
    try {
      if (paying.settle) {
        const payee = paying.balance ? { kind: "liability", liability: paying.balance.liability } : { kind: "allStatutory" };
        const source = lineId ? { statementLineId: lineId } : { amount: value, moneyAccountId: account, date };
        await db.settlePayroll({ runId: run.id, payee, ...source, note: trimmed });
      } else if (paying.balance) {
        await db.recordPayrollPayment({ runId: run.id, ...payeeOf(paying.balance), amount: value, moneyAccountId: account, date, note: trimmed });
      }
    } catch (error) {
      const message = formMessage(error);
      setRefusal({ message, field: classify(error) === "INVALID_INPUT" ? (fieldNamedIn(message, PAY_FIELDS) as PayField | undefined) : undefined });
      throw error;
    }
    await invalidateBooks();
    toast.success(paying.settle ? WORDS.settled : WORDS.paymentRecorded);
    onClose();
  };

  return (
    <GatedConfirmDialog open onOpenChange={(next) => !next && onClose()} method={paying.settle ? "settlePayroll" : "recordPayrollPayment"} title={title} description={WORDS.owed(format.figure(owed))} confirmLabel={paying.settle ? WORDS.settle : WORDS.pay} onConfirm={confirm}>
      <div className="flex flex-col gap-3">
        <RefusalAlert refusal={refusal && !refusal.field ? refusal.message : null} />
        <label className="flex flex-col gap-2 text-sm font-medium">
          {WORDS.paidFrom}
          <Select
            aria-label={WORDS.paidFrom}
            aria-invalid={!!at("account") || undefined}
            items={[
              ...places.map((a) => ({ value: a.id, label: friendlyName(a.name), group: WORDS.moneyAccounts })),
              ...paidOut.map((line) => ({ value: `${LINE_PREFIX}${line.id}`, label: `${format.day(line.date)} · ${line.description} · ${format.figure(-line.amount)}`, group: WORDS.statementLines })),
            ]}
            value={account}
            onValueChange={setAccountId}
            placeholder={WORDS.chooseMoneyAccount}
          />
          <FieldError id="pay-account-error" messages={at("account") ? [at("account")!] : []} />
        </label>
        {!lineId && (
          <>
            <label className="flex flex-col gap-2 text-sm font-medium">
              {WORDS.paymentDate}
              <DatePicker
                aria-label={WORDS.paymentDate}
                aria-invalid={!!at("date") || undefined}
                {...(at("date") ? { "aria-describedby": "pay-date-error" } : {})}
                value={date}
                onValueChange={(day) => setDate(day ?? firstPaymentDay(run, format.today))}
                formatDate={format.day}
              />
              <FieldError id="pay-date-error" messages={at("date") ? [at("date")!] : []} />
            </label>
            <label className="flex flex-col gap-2 text-sm font-medium">
              {WORDS.amount}
              <Input
                inputMode="decimal"
                value={amountText}
                aria-invalid={!!at("amount") || undefined}
                aria-describedby={at("amount") ? "pay-amount-error" : undefined}
                onChange={(event) => setAmountText(event.target.value)}
              />
              <FieldError id="pay-amount-error" messages={at("amount") ? [at("amount")!] : []} />
            </label>
          </>
        )}
        <label className="flex flex-col gap-2 text-sm font-medium">
          {WORDS.paymentNote}
          <Input value={note} maxLength={1000} placeholder={WORDS.paymentNoteHint} onChange={(event) => setNote(event.target.value)} />
        </label>
      </div>
    </GatedConfirmDialog>
  );
}

function UndoPaymentDialog({ payment, label, shared, onClose }: { payment: PayrollPayment; label: string; shared: boolean; onClose: () => void }) {
  const format = usePayrollFormat();
  const [date, setDate] = useState(format.today);
  const [refusal, setRefusal] = useState<string | null>(null);
  const undo = async () => {
    try {
      showRun((await db.undoPayrollPayment(payment.id, date)) as PayrollRun);
    } catch (error) {
      setRefusal(engineSentence(error));
      throw error;
    }
    toast.success(WORDS.paymentUndone);
    onClose();
  };
  return (
    <GatedConfirmDialog open onOpenChange={(next) => !next && onClose()} method="undoPayrollPayment" title={WORDS.undoTitle(label, format.figure(payment.input.amount))} description={shared ? `${WORDS.undoHint} ${WORDS.undoShared}` : WORDS.undoHint} confirmLabel={WORDS.undo} destructive onConfirm={undo}>
      <div className="flex flex-col gap-3">
        <RefusalAlert refusal={refusal} />
        <label className="flex flex-col gap-2 text-sm font-medium">
          {WORDS.undoDate}
          <DatePicker aria-label={WORDS.undoDate} value={date} onValueChange={(day) => setDate(day ?? format.today)} formatDate={format.day} />
        </label>
      </div>
    </GatedConfirmDialog>
  );
}
