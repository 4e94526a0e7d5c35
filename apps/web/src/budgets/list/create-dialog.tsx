// "New budget": a name, the financial year, where the figures start from (last year's
// actuals, last year's budget or nothing) and a percentage change; the new revision's
// editor opens once the engine has made it.
import { useQueryClient } from "@tanstack/react-query";
import { useState, type FormEvent } from "react";
import { db } from "@/engine/client";
import { Field, FieldDescription, FieldError, FieldLabel, FormDialog, Input, InputGroup, InputGroupAddon, RadioGroup, RefusalAlert, Select } from "@/kit";
import { formMessage } from "@/notify/errors";
import {
  createArgs,
  createYears,
  defaultCreateYear,
  defaultStart,
  financialYearLabel,
  lastYearsBudget,
  startAfterYearChange,
  type Budget,
  type BudgetFamily,
  type StartFrom,
} from "../budget-model";
import { BUDGETS_KEY } from "../budget-reads";
import { WORDS } from "../budget-words";

const NAME_MAX = 256;

export interface CreateBudgetDialogProps {
  families: BudgetFamily[];
  currentYear: number;
  /** The company's financial-year start, which a new family takes. */
  fiscalYearStart: string;
  onClose: () => void;
  onCreated: (id: string) => void;
}

export function CreateBudgetDialog({ families, currentYear, fiscalYearStart, onClose, onCreated }: CreateBudgetDialogProps) {
  const queryClient = useQueryClient();
  const firstYear = defaultCreateYear(families, currentYear);
  const [name, setName] = useState<string>(WORDS.defaultName);
  const [year, setYear] = useState(firstYear);
  const [start, setStart] = useState<StartFrom>(() => defaultStart(families, firstYear));
  const [change, setChange] = useState("");
  const [tried, setTried] = useState(false);
  const [saving, setSaving] = useState(false);
  const [refusal, setRefusal] = useState<string | null>(null);
  const hasLastYear = !!lastYearsBudget(families, year);

  const choice = { name, year, start, change };
  const checked = createArgs(choice, families);
  const problem = tried && !checked.ok ? checked : null;

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    setTried(true);
    if (saving || !checked.ok) return;
    setSaving(true);
    setRefusal(null);
    let made: Budget;
    try {
      made = (await db.createBudget(checked.args)) as Budget;
    } catch (error) {
      setRefusal(formMessage(error));
      setSaving(false);
      return;
    }
    await queryClient.invalidateQueries({ queryKey: BUDGETS_KEY });
    onClose();
    onCreated(made.id);
  };

  return (
    <FormDialog title={WORDS.newBudget} submitLabel={WORDS.create} savingLabel={WORDS.creating} saving={saving} onSubmit={(event) => void submit(event)} onClose={onClose}>
      <RefusalAlert refusal={refusal} />
      <Field>
        <FieldLabel htmlFor="budget-name">{WORDS.name}</FieldLabel>
        <Input
          id="budget-name"
          value={name}
          maxLength={NAME_MAX}
          autoFocus
          aria-invalid={problem?.field === "name" || undefined}
          aria-describedby={problem?.field === "name" ? "budget-name-error" : undefined}
          onChange={(event) => setName(event.target.value)}
        />
        <FieldError id="budget-name-error" messages={problem?.field === "name" ? [problem.message] : []} />
      </Field>
      <Field>
        <FieldLabel id="budget-year-label">{WORDS.financialYear}</FieldLabel>
        <Select
          aria-labelledby="budget-year-label"
          items={createYears(currentYear).map((value) => ({
            value: String(value),
            label: financialYearLabel(value, fiscalYearStart),
          }))}
          value={String(year)}
          onValueChange={(value) => {
            const next = Number(value);
            setYear(next);
            setStart((was) => startAfterYearChange(was, families, next));
          }}
        />
      </Field>
      <Field>
        <FieldLabel id="budget-start-label">{WORDS.startFrom}</FieldLabel>
        <RadioGroup
          aria-labelledby="budget-start-label"
          options={[
            { value: "actuals", label: WORDS.fromActuals },
            { value: "budget", label: WORDS.fromBudget, disabled: !hasLastYear },
            { value: "blank", label: WORDS.blank },
          ]}
          value={start}
          onValueChange={(value) => setStart(value as StartFrom)}
        />
      </Field>
      {start !== "blank" && (
        <Field>
          <FieldLabel htmlFor="budget-change">{WORDS.change}</FieldLabel>
          <InputGroup>
            <Input
              id="budget-change"
              inputMode="decimal"
              value={change}
              aria-invalid={problem?.field === "change" || undefined}
              aria-describedby={problem?.field === "change" ? "budget-change-help budget-change-error" : "budget-change-help"}
              onChange={(event) => setChange(event.target.value)}
            />
            <InputGroupAddon>%</InputGroupAddon>
          </InputGroup>
          <FieldDescription id="budget-change-help">{WORDS.changeHint}</FieldDescription>
          <FieldError id="budget-change-error" messages={problem?.field === "change" ? [problem.message] : []} />
        </Field>
      )}
    </FormDialog>
  );
}
