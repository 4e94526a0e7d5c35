// One employee's line: basic pay and days paid, the pay items, overrides of calculated
// figures with the reason each needs, and the note that changing HR-fed figures asks for.
// The figures beside it are the engine's preview of what is typed; saving stores the line
// and answers with the run, whose totals change with it.
import { useQuery } from "@tanstack/react-query";
import { useDeferredValue, useId, useState } from "react";
import { db } from "@/engine/client";
import { Alert, AlertDescription, Button, Field, FieldDescription, FieldError, FieldLabel, Input, RefusalAlert, ResponsiveDialog, Select, Textarea, useConfirm, useWriteGate } from "@/kit";
import { toast } from "@/notify/notify";
import { linePreviewQuery, payItemsQuery } from "../payroll-reads";
import { checkLineEdit, figureAmount, lineEdit, type LineEdit } from "../payroll-rules";
import { PAYROLL_FIGURES, type KePayrollResult, type PayrollFigure, type PayrollItem, type PayrollLine, type PayrollRun } from "../payroll-types";
import { FIGURE_LABELS, WORDS } from "../payroll-words";
import { usePayrollFormat } from "../page/payroll-format";
import { showRun } from "./run-actions";
import { PayslipButton } from "./run-files";
import { engineSentence } from "@/notify/engine-sentence";

// A pay item as typed: until its amount is retyped it keeps the stored rate and units (a
// day rate times days, say); a retyped amount is one unit at that rate.
interface ItemText {
  item: PayrollItem;
  text: string;
  retyped: boolean;
}
interface OverrideText {
  figure: PayrollFigure | "";
  text: string;
  reason: string;
}

const FIGURE_ITEMS = PAYROLL_FIGURES.map((figure) => ({ value: figure, label: FIGURE_LABELS[figure] }));

export function LineSheet({ run, line, editable, onClose }: { run: PayrollRun; line: PayrollLine; editable: boolean; onClose: () => void }) {
  const format = usePayrollFormat();
  const saveGate = useWriteGate(["updatePayrollLine"]);
  const removeGate = useWriteGate(["removePayrollLine"]);
  const confirm = useConfirm();
  const canEdit = editable && saveGate !== "hidden";
  const payItems = useQuery(payItemsQuery);
  const start = lineEdit(line);
  const amountOf = (item: PayrollItem, index: number) => line.itemAmounts?.[index] ?? Math.round((item.rate * item.unitsMilli) / 1000);
  const [basicText, setBasicText] = useState(() => format.codec.format(start.basicPay ?? 0));
  const [units, setUnits] = useState(start.units);
  const [items, setItems] = useState<ItemText[]>(() => start.items.map((item, i) => ({ item, text: format.codec.format(amountOf(item, i)), retyped: false })));
  const [overrides, setOverrides] = useState<OverrideText[]>(() => start.overrides.map((o) => ({ figure: o.figure, text: format.codec.format(o.amount ?? 0), reason: o.reason })));
  const [hrNote, setHrNote] = useState(start.hrNote);
  const [tried, setTried] = useState(false);
  const [saving, setSaving] = useState(false);
  // The engine's refusal, with the input it refused: it shows until that input changes.
  const [refused, setRefused] = useState<{ message: string; input: string } | null>(null);
  const ids = { basic: useId(), units: useId(), note: useId() };

  const edit: LineEdit = {
    basicPay: format.codec.parse(basicText),
    units,
    items: items.map(({ item, text, retyped }) => (retyped ? { definition: item.definition, rate: format.codec.parse(text) ?? 0, unitsMilli: 1000 } : item)),
    overrides: overrides.map((o) => ({ figure: o.figure, amount: format.codec.parse(o.text, { allowNegative: true }), reason: o.reason })),
    hrNote,
  };
  const checked = checkLineEdit(edit);
  const refusal = refused && refused.input === JSON.stringify(checked.input) ? refused.message : null;
  if (items.some((row) => row.retyped && format.codec.parse(row.text) === null)) checked.problems.push(WORDS.itemUnread);
  const previewInput = useDeferredValue(canEdit && checked.problems.length === 0 ? checked.input : null);
  const preview = useQuery(linePreviewQuery(line.id, previewInput));
  const shownResult: KePayrollResult | undefined = previewInput && preview.data ? preview.data.result : line.result;

  const save = async () => {
    setTried(true);
    if (checked.problems.length > 0) return;
    setSaving(true);
    setRefused(null);
    try {
      showRun((await db.updatePayrollLine(line.id, checked.input)) as PayrollRun);
      toast.success(WORDS.lineSaved(line.employee.data.name));
      onClose();
    } catch (error) {
      setRefused({ message: engineSentence(error), input: JSON.stringify(checked.input) });
    } finally {
      setSaving(false);
    }
  };

  const remove = async () => {
    const name = line.employee.data.name;
    if (!(await confirm.ask({ title: WORDS.removeTitle(name), description: WORDS.removeHint, confirmLabel: WORDS.removeFromRun, destructive: true, method: "removePayrollLine" }))) return;
    setSaving(true);
    setRefused(null);
    try {
      showRun((await db.removePayrollLine(line.id)) as PayrollRun);
      toast.success(WORDS.removed(name));
      onClose();
    } catch (error) {
      setRefused({ message: engineSentence(error), input: JSON.stringify(checked.input) });
    } finally {
      setSaving(false);
    }
  };

  const itemChoices = (payItems.data ?? []).filter((d) => d.active && d.id !== "basic").map((d) => ({ value: d.id, label: d.name }));
  const addItem = () => {
    const definition = (payItems.data ?? []).find((d) => d.active && d.id !== "basic");
    if (definition) setItems((old) => [...old, { item: { definition, rate: 0, unitsMilli: 1000 }, text: "", retyped: true }]);
  };
  const chooseItem = (index: number, id: string) => {
    const definition = payItems.data?.find((d) => d.id === id);
    if (definition) setItems((old) => old.map((row, i) => (i === index ? { ...row, item: { ...row.item, definition } } : row)));
  };

  const footer = (
    <>
      {editable && removeGate !== "hidden" && (
        <Button variant="ghost" className="text-destructive sm:mr-auto" disabled={saving || removeGate !== "ready"} onClick={() => void remove()}>
          {WORDS.removeFromRun}
        </Button>
      )}
      {!editable && <PayslipButton run={run} line={line} />}
      <Button variant="outline" disabled={saving} onClick={onClose}>
        {WORDS.cancel}
      </Button>
      {canEdit && (
        <Button disabled={saving || saveGate !== "ready"} onClick={() => void save()}>
          {saving ? WORDS.saving : WORDS.saveLine}
        </Button>
      )}
    </>
  );

  return (
    <ResponsiveDialog open onOpenChange={(open) => !open && !saving && onClose()} title={line.employee.data.name} description={`${run.label} · ${line.employee.data.jobTitle ?? ""}`} footer={footer} desktopClassName="sm:max-w-3xl">
      <div className="flex flex-col gap-5" aria-label={WORDS.lineTitle(line.employee.data.name)}>
        <RefusalAlert refusal={refusal} />
        {!editable && <p className="text-sm text-muted-foreground">{WORDS.readOnlyLine}</p>}
        {line.warnings.length > 0 && (
          <Alert variant="warning">
            <AlertDescription>{line.warnings.join(" · ")}</AlertDescription>
          </Alert>
        )}
        <div className="grid gap-5 md:grid-cols-[minmax(0,1fr)_16rem]">
          <div className="flex flex-col gap-4">
            <div className="grid gap-4 sm:grid-cols-2">
              <Field data-invalid={tried && edit.basicPay === null ? true : undefined}>
                <FieldLabel htmlFor={ids.basic}>{WORDS.basicPay}</FieldLabel>
                <Input id={ids.basic} inputMode="decimal" value={basicText} disabled={!canEdit} onChange={(e) => setBasicText(e.target.value)} />
                <FieldError messages={tried && edit.basicPay === null ? [WORDS.basicRequired] : []} />
              </Field>
              <Field>
                <FieldLabel htmlFor={ids.units}>{WORDS.basicUnits}</FieldLabel>
                <Input id={ids.units} inputMode="decimal" value={units} placeholder="1" disabled={!canEdit} onChange={(e) => setUnits(e.target.value)} />
                <FieldDescription>{WORDS.basicUnitsHint}</FieldDescription>
              </Field>
            </div>

            <fieldset className="flex flex-col gap-2">
              <legend className="mb-1 text-sm font-semibold">{WORDS.items}</legend>
              {items.map((row, index) => (
                <div key={index} className="grid grid-cols-[minmax(0,1fr)_8rem_auto] items-center gap-2">
                  <Select aria-label={`${WORDS.item} ${index + 1}`} items={itemChoices.some((c) => c.value === row.item.definition.id) ? itemChoices : [{ value: row.item.definition.id, label: row.item.definition.name }, ...itemChoices]} value={row.item.definition.id} disabled={!canEdit} onValueChange={(id) => chooseItem(index, id)} />
                  <Input aria-label={`${row.item.definition.name} ${WORDS.amount}`} inputMode="decimal" value={row.text} disabled={!canEdit} onChange={(e) => setItems((old) => old.map((r, i) => (i === index ? { ...r, text: e.target.value, retyped: true } : r)))} />
                  {canEdit && (
                    <Button size="xs" variant="ghost" aria-label={WORDS.removeItem(row.item.definition.name)} onClick={() => setItems((old) => old.filter((_, i) => i !== index))}>
                      ✕
                    </Button>
                  )}
                </div>
              ))}
              {canEdit && (
                <Button size="sm" variant="outline" className="w-fit" disabled={!payItems.isSuccess} onClick={addItem}>
                  {WORDS.addItem}
                </Button>
              )}
            </fieldset>

            <fieldset className="flex flex-col gap-2">
              <legend className="mb-1 text-sm font-semibold">{WORDS.overrides}</legend>
              <p className="text-xs text-muted-foreground">{WORDS.overridesHint}</p>
              {overrides.map((row, index) => {
                const calculated = row.figure ? figureAmount(line, row.figure) : null;
                const label = row.figure ? FIGURE_LABELS[row.figure] : WORDS.figure;
                return (
                  <div key={index} className="flex flex-col gap-2 rounded-md border p-2">
                    <div className="grid grid-cols-[minmax(0,1fr)_8rem_auto] items-center gap-2">
                      <Select aria-label={`${WORDS.figure} ${index + 1}`} items={FIGURE_ITEMS} value={row.figure} placeholder={WORDS.figure} disabled={!canEdit} onValueChange={(figure) => setOverrides((old) => old.map((r, i) => (i === index ? { ...r, figure: figure as PayrollFigure } : r)))} />
                      <Input aria-label={`${label} ${WORDS.amount}`} inputMode="decimal" value={row.text} disabled={!canEdit} onChange={(e) => setOverrides((old) => old.map((r, i) => (i === index ? { ...r, text: e.target.value } : r)))} />
                      {canEdit && (
                        <Button size="xs" variant="ghost" aria-label={WORDS.removeOverride(label)} onClick={() => setOverrides((old) => old.filter((_, i) => i !== index))}>
                          ✕
                        </Button>
                      )}
                    </div>
                    {calculated !== null && <span className="text-xs text-muted-foreground">{WORDS.calculated(format.money(calculated))}</span>}
                    <Input aria-label={`${label} ${WORDS.overrideReason}`} placeholder={WORDS.overrideReason} value={row.reason} maxLength={2048} disabled={!canEdit} onChange={(e) => setOverrides((old) => old.map((r, i) => (i === index ? { ...r, reason: e.target.value } : r)))} />
                  </div>
                );
              })}
              {canEdit && overrides.length < PAYROLL_FIGURES.length && (
                <Button size="sm" variant="outline" className="w-fit" onClick={() => setOverrides((old) => [...old, { figure: "", text: "", reason: "" }])}>
                  {WORDS.addOverride}
                </Button>
              )}
            </fieldset>

            {(line.hrSnapshot || hrNote) && (
              <Field>
                <FieldLabel htmlFor={ids.note}>{WORDS.hrNote}</FieldLabel>
                <Textarea id={ids.note} rows={2} maxLength={1000} value={hrNote} disabled={!canEdit} onChange={(e) => setHrNote(e.target.value)} />
                <FieldDescription>{WORDS.hrNoteHint}</FieldDescription>
              </Field>
            )}
            {tried && checked.problems.length > 0 && (
              <Alert variant="destructive">
                <AlertDescription>
                  <ul className="ml-4 list-disc">
                    {checked.problems.map((problem) => (
                      <li key={problem}>{problem}</li>
                    ))}
                  </ul>
                </AlertDescription>
              </Alert>
            )}
          </div>
          <ResultPanel result={shownResult} failed={previewInput && preview.isError ? engineSentence(preview.error) : null} />
        </div>
      </div>
      {confirm.element}
    </ResponsiveDialog>
  );
}

function ResultPanel({ result, failed }: { result: KePayrollResult | undefined; failed: string | null }) {
  const format = usePayrollFormat();
  const rows: [string, unknown][] = [
    [WORDS.gross, result?.gross],
    [WORDS.taxablePay, result?.taxablePay],
    [WORDS.personalRelief, result?.personalRelief],
    [WORDS.paye, result?.paye],
    [WORDS.nssf, result?.nssf?.employee],
    [WORDS.shif, result?.shif],
    [WORDS.housing, result?.ahl?.employee],
    [WORDS.totalDeductions, result?.totalDeductions],
  ];
  return (
    <aside aria-label={WORDS.result} className="flex flex-col gap-1 rounded-lg border bg-muted/30 p-3 text-sm">
      <h3 className="mb-1 font-semibold">{WORDS.result}</h3>
      {failed && (
        <>
          <p className="text-destructive">{failed}</p>
          <p className="text-xs text-muted-foreground">{WORDS.savedFigures}</p>
        </>
      )}
      <dl className="grid grid-cols-[1fr_auto] gap-x-3 gap-y-1">
        {rows.map(([label, value]) => (
          <div key={label} className="contents">
            <dt className="text-muted-foreground">{label}</dt>
            <dd className="text-right tabular-nums">{format.figure(value)}</dd>
          </div>
        ))}
        <dt className="border-t pt-1 font-semibold">{WORDS.net}</dt>
        <dd className="border-t pt-1 text-right font-semibold tabular-nums">{format.figure(result?.netPay)}</dd>
      </dl>
    </aside>
  );
}
