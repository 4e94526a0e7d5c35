// The P9 tax deduction card of a year, for one employee or everyone: as PDF (one card a
// page, drawn from the engine's months) or as the engine's own CSV.
import { useState } from "react";
import { db } from "@/engine/client";
import { Button, Input, RefusalAlert, ResponsiveDialog, Select } from "@/kit";
import { toast } from "@/notify/notify";
import { p9Document } from "../payroll-documents";
import type { Employee, PayrollP9 } from "../payroll-types";
import { WORDS } from "../payroll-words";
import { usePayrollFormat } from "../page/payroll-format";
import { saveEngineCsv, savePdf } from "../page/payroll-save";
import { engineSentence } from "@/notify/engine-sentence";

const EVERYONE = "*";

export function P9Dialog({ employees, onClose }: { employees: readonly Employee[]; onClose: () => void }) {
  const format = usePayrollFormat();
  const [yearText, setYearText] = useState(() => format.today.slice(0, 4));
  const [who, setWho] = useState(EVERYONE);
  const [busy, setBusy] = useState(false);
  const [refusal, setRefusal] = useState<string | null>(null);

  const fetchCard = async (): Promise<PayrollP9 | null> => {
    const year = Number(yearText);
    if (!/^\d{4}$/.test(yearText.trim()) || year < 2000) {
      setRefusal(WORDS.yearRequired);
      return null;
    }
    const p9 = (await db.payrollP9({ year, ...(who === EVERYONE ? {} : { employeeId: who }) })) as PayrollP9;
    if (p9.employees.length === 0) {
      setRefusal(WORDS.p9Empty);
      return null;
    }
    return p9;
  };
  const save = async (kind: "pdf" | "csv") => {
    setBusy(true);
    setRefusal(null);
    try {
      const p9 = await fetchCard();
      if (!p9) return;
      const saved = kind === "csv" ? await saveEngineCsv(p9.file) : await savePdf(p9Document(p9.year, p9.employees), p9.employees[0]?.businessName ?? "", format);
      if (saved) toast.success(WORDS.p9Saved);
    } catch (error) {
      setRefusal(engineSentence(error));
    } finally {
      setBusy(false);
    }
  };

  const footer = (
    <>
      <Button variant="outline" disabled={busy} onClick={onClose}>
        {WORDS.cancel}
      </Button>
      <Button variant="outline" disabled={busy} onClick={() => void save("csv")}>
        {WORDS.p9Csv}
      </Button>
      <Button disabled={busy} onClick={() => void save("pdf")}>
        {WORDS.p9Pdf}
      </Button>
    </>
  );

  return (
    <ResponsiveDialog open onOpenChange={(open) => !open && !busy && onClose()} title={WORDS.p9Title} description={WORDS.p9Hint} footer={footer}>
      <div className="flex flex-col gap-3">
        <RefusalAlert refusal={refusal} />
        <label className="flex flex-col gap-2 text-sm font-medium">
          {WORDS.year}
          <Input inputMode="numeric" maxLength={4} value={yearText} onChange={(event) => setYearText(event.target.value)} />
        </label>
        <label className="flex flex-col gap-2 text-sm font-medium">
          {WORDS.employee}
          <Select aria-label={WORDS.employee} items={[{ value: EVERYONE, label: WORDS.everyone }, ...employees.map((e) => ({ value: e.id, label: e.data.name }))]} value={who} onValueChange={setWho} />
        </label>
      </div>
    </ResponsiveDialog>
  );
}
