// Salary advances: each employee's balance as the engine keeps it (advanced, recovered
// through pay runs, still owed), giving one from a money account, and undoing one. An
// advance partly recovered already is undone only once the person confirms it.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { DbError } from "@/base/db-error";
import { friendlyName, moneyAccounts } from "@/books";
import { accountsQuery } from "@/books/book-reads";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { Badge, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, Checkbox, DatePicker, GatedConfirmDialog, Input, OfflineReason, RefusalAlert, RetryAlert, Select, useWriteGate } from "@/kit";
import { toast } from "@/notify/notify";
import { advancesQuery } from "../payroll-reads";
import type { AdvanceBalance, Employee } from "../payroll-types";
import { WORDS } from "../payroll-words";
import { usePayrollFormat } from "../page/payroll-format";
import { engineSentence } from "@/notify/engine-sentence";

type Advance = AdvanceBalance["advances"][number];

export function AdvancesCard({ employees }: { employees: readonly Employee[] }) {
  const format = usePayrollFormat();
  const advances = useQuery(advancesQuery);
  const giveGate = useWriteGate(["recordSalaryAdvance"]);
  const undoGate = useWriteGate(["undoSalaryAdvance"]);
  const [giving, setGiving] = useState(false);
  const [undoing, setUndoing] = useState<{ advance: Advance; name: string } | null>(null);
  const rows = advances.data ?? [];

  return (
    <Card size="sm" aria-label={WORDS.advances}>
      <CardHeader>
        <CardTitle>{WORDS.advances}</CardTitle>
        <CardDescription>{WORDS.advancesHint}</CardDescription>
        {giveGate !== "hidden" && employees.length > 0 && (
          <div className="col-start-1 mt-2 sm:col-start-2 sm:row-span-2 sm:row-start-1 sm:mt-0 sm:justify-self-end">
            <OfflineReason gate={giveGate}>
              <Button size="sm" variant="outline" disabled={giveGate !== "ready"} onClick={() => setGiving(true)}>
                {WORDS.giveAdvance}
              </Button>
            </OfflineReason>
          </div>
        )}
      </CardHeader>
      <CardContent>
        {advances.isError ? (
          <RetryAlert title={WORDS.loadFailed} onRetry={() => void advances.refetch()} error={advances.error} />
        ) : rows.length === 0 ? (
          <p className="text-sm text-muted-foreground">{WORDS.noAdvances}</p>
        ) : (
          <ul className="flex flex-col divide-y rounded-md border">
            {rows.map((balance) => (
              <li key={balance.employeeId} className="flex flex-col gap-2 px-3 py-2 text-sm">
                <span className="flex flex-wrap items-baseline justify-between gap-2">
                  <span className="font-medium">{balance.name}</span>
                  <span className="tabular-nums">
                    {WORDS.balance} {format.figure(balance.balance)}
                  </span>
                </span>
                <span className="flex flex-wrap gap-x-4 text-muted-foreground">
                  <span>
                    {WORDS.advanced} {format.figure(balance.advanced)}
                  </span>
                  <span>
                    {WORDS.recovered} {format.figure(balance.recovered)}
                  </span>
                  {balance.recoverPerRun !== null && (
                    <span>
                      {WORDS.recoverPerRun} {format.figure(balance.recoverPerRun)}
                    </span>
                  )}
                </span>
                <ul className="flex flex-col gap-1">
                  {balance.advances.map((advance) => (
                    <li key={advance.id} className="flex flex-wrap items-center justify-between gap-2">
                      <span className="text-muted-foreground">
                        {format.day(advance.input.date)} · {format.figure(advance.input.amount)}
                      </span>
                      {advance.reversalEntryId ? (
                        <Badge variant="secondary">{WORDS.undone}</Badge>
                      ) : (
                        undoGate !== "hidden" && (
                          <OfflineReason gate={undoGate}>
                            <Button size="sm" variant="ghost" disabled={undoGate !== "ready"} onClick={() => setUndoing({ advance, name: balance.name })}>
                              {WORDS.undo}
                            </Button>
                          </OfflineReason>
                        )
                      )}
                    </li>
                  ))}
                </ul>
              </li>
            ))}
          </ul>
        )}
      </CardContent>
      {giving && <GiveAdvanceDialog employees={employees} onClose={() => setGiving(false)} />}
      {undoing && <UndoAdvanceDialog advance={undoing.advance} name={undoing.name} onClose={() => setUndoing(null)} />}
    </Card>
  );
}

function GiveAdvanceDialog({ employees, onClose }: { employees: readonly Employee[]; onClose: () => void }) {
  const format = usePayrollFormat();
  const chart = useQuery(accountsQuery);
  const places = moneyAccounts(chart.data ?? []);
  const [employeeId, setEmployeeId] = useState("");
  const [accountId, setAccountId] = useState("");
  const [date, setDate] = useState(format.today);
  const [amountText, setAmountText] = useState("");
  const [recoverText, setRecoverText] = useState("");
  const [note, setNote] = useState("");
  const [refusal, setRefusal] = useState<string | null>(null);
  const account = accountId || places[0]?.id || "";

  const give = () => {
    const amount = format.codec.parse(amountText);
    // Empty means the whole advance comes back from the next run.
    const recover = recoverText.trim() ? format.codec.parse(recoverText) : amount;
    const problem = !employeeId ? WORDS.chooseEmployee : !account ? WORDS.chooseMoneyAccount : amount === null || amount <= 0 ? WORDS.amountRequired : recover === null || recover <= 0 ? WORDS.recoverRequired : null;
    if (problem) {
      setRefusal(problem);
      return false as const;
    }
    setRefusal(null);
    return send(amount!, recover!);
  };
  const send = async (amount: number, recoverPerRun: number) => {
    try {
      await db.recordSalaryAdvance({ employeeId, amount, moneyAccountId: account, date, recoverPerRun, note: note.trim() });
    } catch (error) {
      setRefusal(engineSentence(error));
      throw error;
    }
    await invalidateBooks();
    toast.success(WORDS.advanceGiven(employees.find((e) => e.id === employeeId)?.data.name ?? ""));
    onClose();
  };

  return (
    <GatedConfirmDialog open onOpenChange={(next) => !next && onClose()} method="recordSalaryAdvance" title={WORDS.advanceTitle} confirmLabel={WORDS.giveAdvance} onConfirm={give}>
      <div className="flex flex-col gap-3">
        <RefusalAlert refusal={refusal} />
        <label className="flex flex-col gap-2 text-sm font-medium">
          {WORDS.employee}
          <Select aria-label={WORDS.employee} items={employees.map((e) => ({ value: e.id, label: e.data.name }))} value={employeeId} onValueChange={setEmployeeId} placeholder={WORDS.chooseEmployee} />
        </label>
        <label className="flex flex-col gap-2 text-sm font-medium">
          {WORDS.paidFrom}
          <Select aria-label={WORDS.paidFrom} items={places.map((a) => ({ value: a.id, label: friendlyName(a.name) }))} value={account} onValueChange={setAccountId} placeholder={WORDS.chooseMoneyAccount} />
        </label>
        <label className="flex flex-col gap-2 text-sm font-medium">
          {WORDS.paymentDate}
          <DatePicker aria-label={WORDS.paymentDate} value={date} onValueChange={(day) => setDate(day ?? format.today)} formatDate={format.day} />
        </label>
        <label className="flex flex-col gap-2 text-sm font-medium">
          {WORDS.amount}
          <Input inputMode="decimal" value={amountText} onChange={(event) => setAmountText(event.target.value)} />
        </label>
        <label className="flex flex-col gap-2 text-sm font-medium">
          {WORDS.recoverPerRun}
          <Input inputMode="decimal" value={recoverText} placeholder={WORDS.recoverPerRunHint} onChange={(event) => setRecoverText(event.target.value)} />
        </label>
        <label className="flex flex-col gap-2 text-sm font-medium">
          {WORDS.paymentNote}
          <Input value={note} maxLength={1000} onChange={(event) => setNote(event.target.value)} />
        </label>
      </div>
    </GatedConfirmDialog>
  );
}

function UndoAdvanceDialog({ advance, name, onClose }: { advance: Advance; name: string; onClose: () => void }) {
  const format = usePayrollFormat();
  const [date, setDate] = useState(format.today);
  const [reason, setReason] = useState("");
  const [asked, setAsked] = useState(false);
  const [confirmed, setConfirmed] = useState(false);
  const [refusal, setRefusal] = useState<string | null>(null);
  const undo = async () => {
    try {
      await db.undoSalaryAdvance(advance.id, date, { confirmRecovered: confirmed, reason: reason.trim() });
    } catch (error) {
      if (error instanceof DbError && error.code === "PAYROLL_CONFIRMATION_REQUIRED") {
        setAsked(true);
        setRefusal(WORDS.undoAdvanceRecovered);
      } else setRefusal(engineSentence(error));
      throw error;
    }
    await invalidateBooks();
    toast.success(WORDS.advanceUndone);
    onClose();
  };
  return (
    <GatedConfirmDialog open onOpenChange={(next) => !next && onClose()} method="undoSalaryAdvance" title={WORDS.undoAdvanceTitle(name, format.figure(advance.input.amount))} description={WORDS.undoAdvanceHint} confirmLabel={WORDS.undo} destructive onConfirm={undo} confirmDisabled={asked && !confirmed}>
      <div className="flex flex-col gap-3">
        <RefusalAlert refusal={refusal} />
        <label className="flex flex-col gap-2 text-sm font-medium">
          {WORDS.undoDate}
          <DatePicker aria-label={WORDS.undoDate} value={date} onValueChange={(day) => setDate(day ?? format.today)} formatDate={format.day} />
        </label>
        <label className="flex flex-col gap-2 text-sm font-medium">
          {WORDS.undoReason}
          <Input value={reason} maxLength={1000} onChange={(event) => setReason(event.target.value)} />
        </label>
        {asked && (
          <label className="flex items-center gap-2 text-sm font-medium">
            <Checkbox checked={confirmed} onCheckedChange={setConfirmed} />
            {WORDS.undoAnyway}
          </label>
        )}
      </div>
    </GatedConfirmDialog>
  );
}
