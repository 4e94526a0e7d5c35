// Adding employees to a draft: those on the books who have no line on it yet. Someone
// taken out earlier comes back with the same line, worked out afresh.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { db } from "@/engine/client";
import { Checkbox, FieldError, GatedConfirmDialog } from "@/kit";
import { toast } from "@/notify/notify";
import { employeesQuery } from "../payroll-reads";
import type { PayrollRun } from "../payroll-types";
import { WORDS } from "../payroll-words";
import { showRun } from "./run-actions";
import { engineSentence } from "@/notify/engine-sentence";

/** The employees a run has no line for, by name. */
export function missingFromRun(run: PayrollRun, employees: { id: string; data: { name: string; active: boolean } }[]) {
  const on = new Set(run.lines.map((line) => line.employee.id));
  return employees.filter((e) => e.data.active && !on.has(e.id));
}

export function AddEmployeesDialog({ run, onClose }: { run: PayrollRun; onClose: () => void }) {
  const employees = useQuery(employeesQuery);
  const missing = missingFromRun(run, employees.data ?? []);
  const [chosen, setChosen] = useState<Set<string>>(() => new Set(missing.map((e) => e.id)));
  const [refusal, setRefusal] = useState<string | null>(null);

  const add = () => {
    const ids = missing.filter((e) => chosen.has(e.id)).map((e) => e.id);
    if (ids.length === 0) {
      setRefusal("Choose employees to add");
      return false as const;
    }
    return (async () => {
      try {
        showRun((await db.addPayrollEmployees(run.id, ids)) as PayrollRun);
      } catch (error) {
        setRefusal(engineSentence(error));
        throw error;
      }
      toast.success(WORDS.employeesAdded(ids.length));
      onClose();
    })();
  };

  return (
    <GatedConfirmDialog open onOpenChange={(next) => !next && onClose()} method="addPayrollEmployees" title={WORDS.addEmployees} description={WORDS.addEmployeesHint} confirmLabel={WORDS.addEmployees} onConfirm={add}>
      <div className="flex flex-col gap-2">
        {refusal && <FieldError messages={[refusal]} />}
        {missing.length === 0 && <p className="text-sm text-muted-foreground">{WORDS.everyoneOnRun}</p>}
        {missing.map((employee) => (
          <label key={employee.id} className="flex items-center gap-2 text-sm">
            <Checkbox
              checked={chosen.has(employee.id)}
              onCheckedChange={(on: boolean) =>
                setChosen((old) => {
                  const next = new Set(old);
                  if (on) next.add(employee.id);
                  else next.delete(employee.id);
                  return next;
                })
              }
            />
            {employee.data.name}
          </label>
        ))}
      </div>
    </GatedConfirmDialog>
  );
}
