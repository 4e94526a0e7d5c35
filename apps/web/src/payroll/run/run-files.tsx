// A recorded run's downloads: the bank file in a bank's layout, the M-PESA bulk file, the
// four statutory returns, the lines as CSV and every payslip as one PDF. The engine makes
// each file; what it left out (an employee without a number, say) is said on saving.
import { useState } from "react";
import { db } from "@/engine/client";
import { Alert, AlertDescription, Button, ConfirmDialog, DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger, Select, useMethodsAllowed } from "@/kit";
import { toast } from "@/notify/notify";
import { payslipDocument } from "../payroll-documents";
import type { PayrollFile, PayrollLine, PayrollRun, Payslip } from "../payroll-types";
import { WORDS } from "../payroll-words";
import { engineSentence, usePayrollFormat } from "../page/payroll-format";
import { saveEngineCsv, savePdf } from "../page/payroll-save";

const BANKS = Object.keys(WORDS.banks) as (keyof typeof WORDS.banks)[];
const RETURNS = [
  ["paye", WORDS.p10],
  ["nssf", WORDS.nssfReturn],
  ["shif", WORDS.shifReturn],
  ["ahl", WORDS.ahlReturn],
] as const;

async function saveAndSay(file: PayrollFile): Promise<void> {
  if (!(await saveEngineCsv(file))) return;
  const left = file.warnings ?? [];
  if (left.length > 0) toast.warning(WORDS.fileLeftOut(left.length), { description: left.map((w) => w.message).join(" ") });
  else toast.success(WORDS.downloaded(file.filename));
}

/** Saves an engine file and says what it left out; false when the engine refused it. */
async function saveFile(make: () => Promise<unknown>): Promise<boolean> {
  try {
    await saveAndSay((await make()) as PayrollFile);
    return true;
  } catch (error) {
    toast.error(engineSentence(error));
    return false;
  }
}

export function RunFiles({ run }: { run: PayrollRun }) {
  const format = usePayrollFormat();
  const [bankOpen, setBankOpen] = useState(false);
  const bank = useMethodsAllowed("payrollBankFile");
  const mpesa = useMethodsAllowed("payrollMpesaFile");
  const returns = useMethodsAllowed("payrollStatutoryFile");
  const lines = useMethodsAllowed("exportPayrollCsv");
  const payslips = useMethodsAllowed("payrollPayslip");
  // A reversed run is out of the books: its files would pay or file what is no longer owed.
  if (!run.entryId || run.reversalEntryId || !(bank || mpesa || returns || lines || payslips)) return null;

  const saveLines = async () => {
    try {
      const csv = (await db.exportPayrollCsv(run.id)) as string;
      await saveEngineCsv({ filename: `payroll-${run.period}-lines.csv`, csv });
    } catch (error) {
      toast.error(engineSentence(error));
    }
  };
  const saveSlips = async () => {
    try {
      const slips = await Promise.all(run.lines.map(async (line) => (await db.payrollPayslip(run.id, line.employee.id)) as Payslip));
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
          {mpesa && <DropdownMenuItem onSelect={() => void saveFile(() => db.payrollMpesaFile({ runId: run.id }))}>{WORDS.mpesaFile}</DropdownMenuItem>}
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
      {bankOpen && <BankFileDialog run={run} onClose={() => setBankOpen(false)} />}
    </>
  );
}

function BankFileDialog({ run, onClose }: { run: PayrollRun; onClose: () => void }) {
  const [layout, setLayout] = useState<string>("generic");
  const [refusal, setRefusal] = useState<string | null>(null);
  const download = async () => {
    try {
      await saveAndSay((await db.payrollBankFile({ runId: run.id, bank: layout })) as PayrollFile);
    } catch (error) {
      setRefusal(engineSentence(error));
      throw error;
    }
  };
  return (
    <ConfirmDialog open onOpenChange={(next) => !next && onClose()} title={WORDS.bankFileTitle} description={WORDS.bankFileHint} confirmLabel={WORDS.download} onConfirm={download}>
      <div className="flex flex-col gap-3">
        {refusal && (
          <Alert variant="destructive" data-slot="refusal">
            <AlertDescription>{refusal}</AlertDescription>
          </Alert>
        )}
        <label className="flex flex-col gap-2 text-sm font-medium">
          {WORDS.bankLayout}
          <Select aria-label={WORDS.bankLayout} items={BANKS.map((b) => ({ value: b, label: WORDS.banks[b] }))} value={layout} onValueChange={setLayout} />
        </label>
      </div>
    </ConfirmDialog>
  );
}

/** One line's payslip as PDF, from the engine's payslip of the recorded run. */
export function PayslipButton({ run, line }: { run: PayrollRun; line: PayrollLine }) {
  const format = usePayrollFormat();
  const allowed = useMethodsAllowed("payrollPayslip");
  const [busy, setBusy] = useState(false);
  if (!allowed || !run.entryId) return null;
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
