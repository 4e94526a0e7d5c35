// A recorded run's downloads: the bank file in a bank's layout, the M-PESA bulk file, the
// four statutory returns, the lines as CSV and every payslip as one PDF. The engine makes
// each file; what it left out (an employee without a number, say) is said on saving.
import { useState } from "react";
import { db } from "@/engine/client";
import { Button, ConfirmDialog, DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger, Input, OfflineReason, RefusalAlert, ResponsiveDialog, Select, useMethodsAllowed, useWriteGate } from "@/kit";
import { toast } from "@/notify/notify";
import { payslipDocument } from "../payroll-documents";
import type { PayrollFile, PayrollLine, PayrollRun, Payslip, RunPayslips } from "../payroll-types";
import { WORDS } from "../payroll-words";
import { usePayrollFormat } from "../page/payroll-format";
import { saveEngineCsv, savePdf, saveSpreadsheetCsv } from "../page/payroll-save";
import { engineSentence } from "@/notify/engine-sentence";

const BANKS = Object.keys(WORDS.banks) as (keyof typeof WORDS.banks)[];
const RETURNS = [
  ["paye", WORDS.p10],
  ["nssf", WORDS.nssfReturn],
  ["shif", WORDS.shifReturn],
  ["ahl", WORDS.ahlReturn],
] as const;

/** The engine's largest page of payslips: a run of thousands comes in a few calls, each reading the run once. */
const PAYSLIP_PAGE = 500;

/** Every payslip of the run, page after page. */
async function runPayslips(runId: string): Promise<Payslip[]> {
  const slips: Payslip[] = [];
  for (;;) {
    const page = (await db.payrollRunPayslips(runId, { offset: slips.length, limit: PAYSLIP_PAGE })) as RunPayslips;
    slips.push(...page.payslips);
    if (page.payslips.length === 0 || slips.length >= page.employees) return slips;
  }
}

/** The employees a payment file held back until a second person confirms their new pay details. */
const HELD = "bank_detail_changed_before_run";
type Held = { employeeId: string; name: string }[];
const heldIn = (file: PayrollFile): Held =>
  (file.warnings ?? []).filter((w) => w.code === HELD && w.employeeId).map((w) => ({ employeeId: w.employeeId!, name: w.employeeName ?? w.employeeId! }));

async function saveAndSay(file: PayrollFile): Promise<void> {
  if (!(await saveEngineCsv(file))) return;
  const left = file.warnings ?? [];
  if (left.length > 0) toast.warning(WORDS.fileLeftOut(left.length), { description: left.map((w) => w.message).join(" ") });
  else toast.success(WORDS.downloaded(file.filename));
}

/** Saves an engine file and says what it left out; the employees it held back, if any. */
async function saveFile(make: () => Promise<unknown>): Promise<Held> {
  try {
    const file = (await make()) as PayrollFile;
    await saveAndSay(file);
    return heldIn(file);
  } catch (error) {
    toast.error(engineSentence(error));
    return [];
  }
}

export function RunFiles({ run }: { run: PayrollRun }) {
  const format = usePayrollFormat();
  const [bankOpen, setBankOpen] = useState(false);
  const [held, setHeld] = useState<Held>([]);
  const bank = useMethodsAllowed("payrollBankFile");
  const mpesa = useMethodsAllowed("payrollMpesaFile");
  const returns = useMethodsAllowed("payrollStatutoryFile");
  const lines = useMethodsAllowed("exportPayrollCsv");
  const payslips = useMethodsAllowed("payrollRunPayslips");
  // A reversed run is out of the books: its files would pay or file what is no longer owed.
  // A recorded run is one no longer a draft, posted or (with nothing to post) not.
  if (run.status === "draft" || run.reversalEntryId || !(bank || mpesa || returns || lines || payslips)) return null;

  const saveLines = async () => {
    try {
      const csv = (await db.exportPayrollCsv(run.id)) as string;
      await saveSpreadsheetCsv(csv, `payroll-${run.period}-lines.csv`);
    } catch (error) {
      toast.error(engineSentence(error));
    }
  };
  const saveSlips = async () => {
    try {
      const slips = await runPayslips(run.id);
      await savePdf(payslipDocument(slips), slips[0]?.businessName ?? "", format);
    } catch (error) {
      toast.error(engineSentence(error));
    }
  };

  return (
    <>
      <DropdownMenu>
        <DropdownMenuTrigger>
          <Button size="sm" variant="outline">
            {WORDS.files}
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent aria-label={WORDS.files}>
          {bank && <DropdownMenuItem onSelect={() => setBankOpen(true)}>{WORDS.bankFile}</DropdownMenuItem>}
          {mpesa && <DropdownMenuItem onSelect={() => void saveFile(() => db.payrollMpesaFile({ runId: run.id })).then(setHeld)}>{WORDS.mpesaFile}</DropdownMenuItem>}
          {returns &&
            RETURNS.map(([kind, label]) => (
              <DropdownMenuItem key={kind} onSelect={() => void saveFile(() => db.payrollStatutoryFile({ runId: run.id, kind }))}>
                {label}
              </DropdownMenuItem>
            ))}
          {lines && <DropdownMenuItem onSelect={() => void saveLines()}>{WORDS.linesCsv}</DropdownMenuItem>}
          {payslips && run.lines.length > 0 && <DropdownMenuItem onSelect={() => void saveSlips()}>{WORDS.payslipsPdf}</DropdownMenuItem>}
        </DropdownMenuContent>
      </DropdownMenu>
      {bankOpen && <BankFileDialog run={run} onHeld={setHeld} onClose={() => setBankOpen(false)} />}
      {held.length > 0 && <HeldDialog held={held} onClose={() => setHeld([])} />}
    </>
  );
}

function BankFileDialog({ run, onHeld, onClose }: { run: PayrollRun; onHeld: (held: Held) => void; onClose: () => void }) {
  const [layout, setLayout] = useState<string>("generic");
  const [refusal, setRefusal] = useState<string | null>(null);
  const download = async () => {
    try {
      const file = (await db.payrollBankFile({ runId: run.id, bank: layout })) as PayrollFile;
      await saveAndSay(file);
      onHeld(heldIn(file));
    } catch (error) {
      setRefusal(engineSentence(error));
      throw error;
    }
  };
  return (
    <ConfirmDialog open onOpenChange={(next) => !next && onClose()} title={WORDS.bankFileTitle} description={WORDS.bankFileHint} confirmLabel={WORDS.download} onConfirm={download}>
      <div className="flex flex-col gap-3">
        <RefusalAlert refusal={refusal} />
        <label className="flex flex-col gap-2 text-sm font-medium">
          {WORDS.bankLayout}
          <Select aria-label={WORDS.bankLayout} items={BANKS.map((b) => ({ value: b, label: WORDS.banks[b] }))} value={layout} onValueChange={setLayout} />
        </label>
      </div>
    </ConfirmDialog>
  );
}

/**
 * Pay held back because someone changed an employee's bank or M-PESA details: another
 * person with payroll access confirms the new details, with a note, and the next file
 * pays them. The engine refuses the person who made the change.
 */
function HeldDialog({ held, onClose }: { held: Held; onClose: () => void }) {
  const allowed = useWriteGate(["confirmPayDetailChange"]);
  const [note, setNote] = useState("");
  const [done, setDone] = useState<string[]>([]);
  const [refusal, setRefusal] = useState<string | null>(null);
  const confirm = async (employeeId: string) => {
    if (!note.trim()) {
      setRefusal(WORDS.heldNoteRequired);
      return;
    }
    try {
      await db.confirmPayDetailChange({ id: employeeId, note: note.trim() });
      setRefusal(null);
      setDone((old) => [...old, employeeId]);
      toast.success(WORDS.heldConfirmed);
    } catch (error) {
      setRefusal(engineSentence(error));
    }
  };
  return (
    <ResponsiveDialog open onOpenChange={(open) => !open && onClose()} title={WORDS.heldTitle} description={WORDS.heldHint} footer={<Button variant="outline" onClick={onClose}>{WORDS.close}</Button>}>
      <div className="flex flex-col gap-3">
        <RefusalAlert refusal={refusal} />
        {allowed !== "hidden" && (
          <label className="flex flex-col gap-2 text-sm font-medium">
            {WORDS.heldNote}
            <Input value={note} maxLength={1000} onChange={(event) => setNote(event.target.value)} />
          </label>
        )}
        <ul className="flex flex-col divide-y rounded-md border">
          {held.map((one) => (
            <li key={one.employeeId} className="flex flex-wrap items-center justify-between gap-2 px-3 py-2 text-sm">
              <span className="font-medium">{one.name}</span>
              {done.includes(one.employeeId) ? (
                <span className="text-muted-foreground">{WORDS.heldDone}</span>
              ) : (
                allowed !== "hidden" && (
                  <OfflineReason gate={allowed}>
                    <Button size="sm" variant="outline" disabled={allowed !== "ready"} onClick={() => void confirm(one.employeeId)}>
                      {WORDS.heldConfirm}
                    </Button>
                  </OfflineReason>
                )
              )}
            </li>
          ))}
        </ul>
      </div>
    </ResponsiveDialog>
  );
}

/** One line's payslip as PDF, from the engine's payslip of the recorded run. */
export function PayslipButton({ run, line }: { run: PayrollRun; line: PayrollLine }) {
  const format = usePayrollFormat();
  const allowed = useMethodsAllowed("payrollPayslip");
  const [busy, setBusy] = useState(false);
  if (!allowed || run.status === "draft") return null;
  const save = async () => {
    setBusy(true);
    try {
      const slip = (await db.payrollPayslip(run.id, line.employee.id)) as Payslip;
      await savePdf(payslipDocument([slip]), slip.businessName, format);
    } catch (error) {
      toast.error(engineSentence(error));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Button variant="outline" className="sm:mr-auto" disabled={busy} onClick={() => void save()}>
      {WORDS.payslipPdf}
    </Button>
  );
}
