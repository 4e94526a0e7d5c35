// The run's actions in its header. A draft: add the employees it lacks, move its pay date,
// refresh its HR figures, submit it (who prepared it, and the note its warnings ask for),
// record it, or discard it. A recorded run: reverse
// it into a new draft. Each is offered only where a method serves it and the user may.
import { useQuery } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { useState } from "react";
import { DbError } from "@/base/db-error";
import { db } from "@/engine/client";
import { invalidateBooks, queryClient } from "@/engine/query-client";
import { Button, Checkbox, ConfirmDialog, DatePicker, FieldError, GatedConfirmDialog, Input, NoteDialog, OfflineReason, RefusalAlert, Textarea, useWriteGate, type WriteGate } from "@/kit";
import { toast } from "@/notify/notify";
import { employeesQuery, runQuery } from "../payroll-reads";
import type { PayrollRun } from "../payroll-types";
import { WORDS } from "../payroll-words";
import { usePayrollFormat } from "../page/payroll-format";
import { AddEmployeesDialog, missingFromRun } from "./add-employees-dialog";
import { RunFiles } from "./run-files";
import { engineSentence } from "@/notify/engine-sentence";

/** The run a write answered with, shown at once; the other payroll reads are read again. */
export function showRun(run: PayrollRun): void {
  queryClient.setQueryData(runQuery(run.id).queryKey, run);
  void invalidateBooks();
}

/** Runs a write, with its refusal as a toast; a refusal keeps the dialog open. */
async function attempt<T>(write: () => Promise<T>): Promise<T> {
  try {
    return await write();
  } catch (error) {
    toast.error(engineSentence(error));
    throw error;
  }
}

type Open = "submit" | "discard" | "record" | "reverse" | "add" | "payDate" | null;

function Gated({ gate, label, variant = "outline", onClick }: { gate: WriteGate; label: string; variant?: "outline" | "default" | "destructive"; onClick: () => void }) {
  if (gate === "hidden") return null;
  return (
    <OfflineReason gate={gate}>
      <Button size="sm" variant={variant} disabled={gate !== "ready"} onClick={onClick}>
        {label}
      </Button>
    </OfflineReason>
  );
}

export function RunActions({ run }: { run: PayrollRun }) {
  const format = usePayrollFormat();
  const navigate = useNavigate();
  const [open, setOpen] = useState<Open>(null);
  const [refreshing, setRefreshing] = useState(false);
  const draft = run.status === "draft" && !run.entryId;
  const refreshGate = useWriteGate(["refreshPayrollHr"]);
  const submitGate = useWriteGate(["submitPayrollRun"]);
  const discardGate = useWriteGate(["discardPayrollRun"]);
  const recordGate = useWriteGate(["approvePayrollRun"]);
  const reverseGate = useWriteGate(["reversePayrollRun"]);
  const addGate = useWriteGate(["addPayrollEmployees"]);
  const dateGate = useWriteGate(["updatePayrollDate"]);
  const employees = useQuery({ ...employeesQuery, enabled: draft && addGate !== "hidden" });
  const missing = missingFromRun(run, employees.data ?? []).length;
  const [payDate, setPayDate] = useState(run.payDate);
  // A run posts on its period's last day: a reversal dated before it is refused, so the
  // date offered is today or that day, whichever is later.
  const earliestReversal = run.postingDate > format.today ? run.postingDate : format.today;
  const [reverseOn, setReverseOn] = useState(earliestReversal);
  const close = (next: boolean) => !next && setOpen(null);

  const refresh = async () => {
    setRefreshing(true);
    try {
      showRun((await attempt(() => db.refreshPayrollHr(run.id))) as PayrollRun);
      toast.success(WORDS.hrRefreshed);
    } catch {
      // The toast said why.
    } finally {
      setRefreshing(false);
    }
  };

  return (
    <>
      {draft && (
        <>
          {refreshGate !== "hidden" && (
            <OfflineReason gate={refreshGate}>
              <Button size="sm" variant="outline" disabled={refreshGate !== "ready" || refreshing} onClick={() => void refresh()}>
                {WORDS.refreshHr}
              </Button>
            </OfflineReason>
          )}
          {missing > 0 && <Gated gate={addGate} label={WORDS.addEmployees} onClick={() => setOpen("add")} />}
          <Gated gate={dateGate} label={WORDS.payDateChange} onClick={() => (setPayDate(run.payDate), setOpen("payDate"))} />
          <Gated gate={discardGate} label={WORDS.discard} onClick={() => setOpen("discard")} />
          {/* A standing preparation needs no second one; a change of the run withdraws it. */}
          {!run.preparedBy && <Gated gate={submitGate} label={WORDS.submit} variant={recordGate === "hidden" ? "default" : "outline"} onClick={() => setOpen("submit")} />}
          <Gated gate={recordGate} label={WORDS.record} variant="default" onClick={() => setOpen("record")} />
        </>
      )}
      {!draft && <RunFiles run={run} />}
      {!draft && !run.reversalEntryId && <Gated gate={reverseGate} label={WORDS.reverse} onClick={() => setOpen("reverse")} />}

      {open === "submit" && <SubmitDialog run={run} onClose={() => setOpen(null)} />}
      {open === "add" && <AddEmployeesDialog run={run} onClose={() => setOpen(null)} />}
      <GatedConfirmDialog
        open={open === "payDate"}
        onOpenChange={close}
        method="updatePayrollDate"
        title={WORDS.payDateChange}
        confirmLabel={WORDS.save}
        onConfirm={async () => {
          showRun((await attempt(() => db.updatePayrollDate(run.id, payDate))) as PayrollRun);
          toast.success(WORDS.payDateChanged);
        }}
      >
        <label className="flex flex-col gap-2 text-sm font-medium">
          {WORDS.payDate}
          <DatePicker aria-label={WORDS.payDate} value={payDate} onValueChange={(day) => setPayDate(day ?? run.payDate)} formatDate={format.day} />
        </label>
      </GatedConfirmDialog>
      <NoteDialog
        open={open === "discard"}
        onOpenChange={close}
        method="discardPayrollRun"
        title={WORDS.discardTitle}
        description={WORDS.discardHint}
        label={WORDS.discardReason}
        noteOptional
        destructive
        confirmLabel={WORDS.discard}
        onConfirm={async (reason) => {
          await attempt(() => db.discardPayrollRun(run.id, reason || null));
          toast.success(WORDS.discarded);
          queryClient.removeQueries({ queryKey: runQuery(run.id).queryKey });
          void invalidateBooks();
          void navigate({ to: "/payroll" });
        }}
      />
      {open === "record" && <RecordDialog run={run} onClose={() => setOpen(null)} />}
      <ConfirmDialog
        open={open === "reverse"}
        onOpenChange={close}
        title={WORDS.reverseTitle}
        description={WORDS.reverseHint}
        confirmLabel={WORDS.reverse}
        destructive
        onConfirm={async () => {
          const copy = (await attempt(() => db.reversePayrollRun(run.id, reverseOn))) as PayrollRun;
          showRun(copy);
          toast.success(WORDS.reversedDone);
          void navigate({ to: "/payroll/$id", params: { id: copy.id } });
        }}
      >
        <label className="flex flex-col gap-2 text-sm font-medium">
          {WORDS.reverseDate}
          <DatePicker aria-label={WORDS.reverseDate} value={reverseOn} onValueChange={(day) => setReverseOn(day ?? earliestReversal)} formatDate={format.day} />
        </label>
      </ConfirmDialog>
    </>
  );
}

/**
 * Submitting: who prepared the run and, when its warnings may be overridden or its loan
 * deductions run past a loan balance, the note that lets it go ahead.
 */
function SubmitDialog({ run, onClose }: { run: PayrollRun; onClose: () => void }) {
  const [preparer, setPreparer] = useState("");
  const [note, setNote] = useState("");
  const [confirmShortfall, setConfirmShortfall] = useState(false);
  const [refusal, setRefusal] = useState<string | null>(null);
  const needsNote = run.hrWarnings.some((w) => w.overridable) || confirmShortfall;

  // The checks answer at once, so a refused submission keeps the dialog open.
  const submit = () => {
    if (!preparer.trim()) {
      setRefusal("Enter who prepared the run");
      return false as const;
    }
    if (needsNote && !note.trim()) {
      setRefusal(confirmShortfall ? "Add a note for the loan shortfall" : WORDS.warningsNoteHint);
      return false as const;
    }
    setRefusal(null);
    return send();
  };
  const send = async () => {
    const options = note.trim() || confirmShortfall ? { confirmLoanShortfall: confirmShortfall, note: note.trim() || null } : null;
    try {
      showRun((await db.submitPayrollRun(run.id, preparer.trim(), options)) as PayrollRun);
    } catch (error) {
      // A run whose loan deductions pass a loan balance goes ahead once confirmed with a note.
      if (error instanceof DbError && error.code === "PAYROLL_CONFIRMATION_REQUIRED") setConfirmShortfall(true);
      setRefusal(engineSentence(error));
      throw error;
    }
    toast.success(WORDS.submitted);
    onClose();
  };

  return (
    <GatedConfirmDialog open onOpenChange={(next) => !next && onClose()} method="submitPayrollRun" title={WORDS.submitTitle} description={WORDS.submitHint} confirmLabel={WORDS.submit} onConfirm={submit}>
      <div className="flex flex-col gap-3">
        {refusal && <FieldError messages={[refusal]} />}
        <label className="flex flex-col gap-2 text-sm font-medium">
          {WORDS.preparedBy}
          <Input value={preparer} maxLength={128} placeholder={WORDS.yourName} onChange={(event) => setPreparer(event.target.value)} />
        </label>
        {needsNote && (
          <label className="flex flex-col gap-2 text-sm font-medium">
            {WORDS.warningsNote}
            <Textarea rows={2} value={note} maxLength={1000} placeholder={WORDS.warningsNoteHint} onChange={(event) => setNote(event.target.value)} />
          </label>
        )}
      </div>
    </GatedConfirmDialog>
  );
}

/**
 * Approving and recording: who approves (where runs need an approval step), the note the
 * run's warnings or loan shortfall ask for, and the tick for approving one's own run once
 * the engine asks for it. The engine's refusal (a locked month, say) shows in place.
 */
function RecordDialog({ run, onClose }: { run: PayrollRun; onClose: () => void }) {
  const [approver, setApprover] = useState("");
  const [note, setNote] = useState("");
  const [own, setOwn] = useState(false);
  const [asked, setAsked] = useState(false);
  const [refusal, setRefusal] = useState<string | null>(null);
  const needsNote = run.hrWarnings.some((w) => w.overridable) || run.loanShortfalls.length > 0;

  const record = async () => {
    const options: Record<string, unknown> = {};
    if (approver.trim()) options.approver = approver.trim();
    if (note.trim()) options.note = note.trim();
    if (run.loanShortfalls.length > 0) options.confirmLoanShortfall = true;
    if (own) options.confirmOwnApproval = true;
    try {
      showRun((await db.approvePayrollRun(run.id, Object.keys(options).length > 0 ? options : null)) as PayrollRun);
    } catch (error) {
      // Approving one's own run, or a run nobody submitted, goes ahead once ticked.
      // The engine's one sentence for a confirmation speaks of loan balances; for one's own
      // approval the tick and its words say what is being confirmed instead.
      if (error instanceof DbError && error.code === "PAYROLL_CONFIRMATION_REQUIRED" && run.loanShortfalls.length === 0) {
        setAsked(true);
        setRefusal(null);
      } else setRefusal(engineSentence(error));
      throw error;
    }
    toast.success(WORDS.recorded);
    onClose();
  };

  return (
    <GatedConfirmDialog open onOpenChange={(next) => !next && onClose()} method="approvePayrollRun" title={WORDS.recordTitle} description={WORDS.recordHint} confirmLabel={WORDS.record} onConfirm={record} confirmDisabled={asked && !own}>
      <div className="flex flex-col gap-3">
        <RefusalAlert refusal={refusal} />
        <label className="flex flex-col gap-2 text-sm font-medium">
          {WORDS.approver}
          <Input value={approver} maxLength={128} placeholder={WORDS.yourName} onChange={(event) => setApprover(event.target.value)} />
        </label>
        {needsNote && (
          <label className="flex flex-col gap-2 text-sm font-medium">
            {WORDS.recordNote}
            <Textarea rows={2} value={note} maxLength={1000} placeholder={WORDS.warningsNoteHint} onChange={(event) => setNote(event.target.value)} />
          </label>
        )}
        {asked && (
          <label className="flex items-start gap-2 text-sm">
            <Checkbox checked={own} onCheckedChange={setOwn} />
            <span className="flex flex-col">
              <span className="font-medium">{WORDS.ownApproval}</span>
              <span className="text-muted-foreground">{WORDS.ownApprovalHint}</span>
            </span>
          </label>
        )}
      </div>
    </GatedConfirmDialog>
  );
}
