// The form of a sales document (an invoice, a quote, a repeating invoice's template):
// the customer, the dates, the lines with their pricing, notes and dimensions, and the
// document's own buttons. What the engine refuses is shown beside what it speaks of.
// The line amounts and totals are priced by the engine's core module on every change,
// as a save would price them; a read-only document shows what the engine stored.
import { useStore } from "@tanstack/react-form";
import { useQuery } from "@tanstack/react-query";
import { useMemo, useRef, useState, type ReactNode } from "react";
import { toDbError } from "@/base/db-error";
import {
  Alert,
  AlertDescription,
  Button,
  Card,
  CardContent,
  DimensionPicker,
  DocumentSums,
  FieldGroup,
  FieldRow,
  Spinner,
  submitForm,
  useAppForm,
  type ButtonVariant,
  type MoneyFormatter,
} from "@/kit";
import { CloseIcon } from "@/kit/icons";
import { formMessage } from "@/notify/errors";
import { core } from "@/wasm/core";
import { CustomerField, customersQuery } from "./customer-field";
import {
  blankLine,
  documentInput,
  liveTotals,
  problemPlace,
  type LiveTotals,
  type DocumentInput,
  type DocumentValues,
  type FormProblem,
  type LineValues,
  type VatChoice,
} from "./sales-rules";
import type { Contact } from "./sales-types";

export interface DocumentAction {
  id: string;
  label: string;
  pendingLabel: string;
  variant?: ButtonVariant;
}

export interface SavedTotals {
  subtotal: number;
  tax: number;
  total: number;
}

export interface DocumentFormProps {
  label: string;
  initial: DocumentValues;
  /** Which dates the document has: an invoice's due date, a quote's expiry, or none (a template). */
  dates: "invoice" | "quote" | "none";
  vat: readonly VatChoice[];
  money: MoneyFormatter;
  saved: SavedTotals | null;
  actions: readonly DocumentAction[];
  /** Runs the action with what the engine takes; a refusal is thrown as the engine's error. */
  onAction: (action: string, input: DocumentInput & { dueDate: string }) => Promise<void>;
  /** The customer's due date for an issue date, when the person has not set one. */
  dueFor: (issueDate: string, customer: Contact | null) => string;
  /** Fields of the screen's own (a schedule), drawn after the customer. */
  extra?: ReactNode;
  /** What the screen says of the lines as they stand (the ones eTIMS does not know yet), drawn below them. */
  linesNote?: (lines: readonly LineValues[]) => ReactNode;
  /** A refusal about one of the screen's own fields; answers whether it showed it. */
  onOwnProblem?: (problem: FormProblem) => boolean;
  readOnly?: boolean;
  /** The engine wants a customer for this document: a missing one is named with the other refusals. */
  customerRequired?: boolean;
}

const SERVER_SLOT = "onServer";

export function DocumentForm(props: DocumentFormProps) {
  const { initial, vat, money, dates, actions } = props;
  // A new invoice's due date follows the customer's terms until the person sets it.
  const [dueTouched, setDueTouched] = useState(props.saved !== null);
  // Fields that show a refusal: every change clears them, as the refusal spoke of what was.
  const marked = useRef<string[]>([]);
  const [formProblem, setFormProblem] = useState<string | null>(null);
  const [linesProblem, setLinesProblem] = useState<string | null>(null);
  const [customerProblem, setCustomerProblem] = useState<string | null>(null);
  const [running, setRunning] = useState<string | null>(null);

  const form = useAppForm({
    defaultValues: initial,
    onSubmitMeta: { action: actions[0]?.id ?? "" },
    listeners: { onChange: () => clearProblems() },
    // A field that refused what was typed stops the submit; the lines' own problems
    // are shown with it, so one press names every field.
    onSubmitInvalid: ({ value }) => {
      const read = documentInput(value, props);
      if ("problems" in read) read.problems.forEach(show);
    },
    onSubmit: async ({ value, meta }) => {
      const read = documentInput(value, props);
      if ("problems" in read) {
        read.problems.forEach(show);
        return;
      }
      try {
        await props.onAction(meta.action, { ...read.input, dueDate: value.dueDate });
      } catch (error) {
        const failure = toDbError(error, { message: "", code: "UNKNOWN" });
        const message = formMessage(error);
        show({ field: problemPlace(failure.message, failure.code), message });
      }
    },
  });
  const values = useStore(form.store, (state) => state.values);
  const live = useMemo(() => liveTotals(values.lines, core.saleTotals), [values.lines]);
  const contacts = useQuery(customersQuery);
  const customer = contacts.data?.find((contact) => contact.id === values.contactId) ?? null;

  const setServerError = (field: string, message: string | undefined) =>
    form.setFieldMeta(field as never, (meta) => ({ ...meta, isBlurred: true, errorMap: { ...meta.errorMap, [SERVER_SLOT]: message } }));

  function show(problem: FormProblem) {
    if (problem.field === "lines") setLinesProblem(problem.message);
    else if (problem.field === "contactId") setCustomerProblem(problem.message);
    else if (problem.field && (problem.field.startsWith("lines[") || problem.field === "issueDate" || problem.field === "dueDate")) {
      setServerError(problem.field, problem.message);
      marked.current = [...marked.current, problem.field];
    } else if (!(problem.field && props.onOwnProblem?.(problem))) setFormProblem(problem.message);
  }

  function clearProblems() {
    for (const field of marked.current) setServerError(field, undefined);
    marked.current = [];
    setFormProblem(null);
    setLinesProblem(null);
    setCustomerProblem(null);
  }

  const run = async (action: string) => {
    clearProblems();
    setRunning(action);
    try {
      await submitForm(form, { action });
    } finally {
      setRunning(null);
    }
  };

  const chooseCustomer = (contact: Contact | null) => {
    form.setFieldValue("contactId", contact?.id ?? "");
    form.setFieldValue("customerName", contact?.name ?? "");
    if (dates === "invoice" && !dueTouched) form.setFieldValue("dueDate", props.dueFor(values.issueDate, contact), { dontRunListeners: true });
    setCustomerProblem(null);
  };

  const vatItems = vat.map((choice) => ({ value: choice.value, label: choice.label }));
  const busy = running !== null;

  return (
    <form.AppForm>
      <form.Form aria-label={props.label}>
        <FieldGroup>
          <CustomerField value={values.contactId} onChange={chooseCustomer} errors={customerProblem ? [customerProblem] : []} disabled={props.readOnly} />
          {props.extra}
          {dates !== "none" && (
            <FieldRow>
              <form.AppField
                name="issueDate"
                listeners={{ onChange: ({ value }) => dates === "invoice" && !dueTouched && value && form.setFieldValue("dueDate", props.dueFor(value, customer), { dontRunListeners: true }) }}
              >
                {(field) => <field.DateField label={dates === "quote" ? "Quote date" : "Issue date"} disabled={props.readOnly} />}
              </form.AppField>
              <form.AppField name="dueDate" listeners={{ onChange: () => setDueTouched(true) }}>
                {(field) => <field.DateField label={dates === "quote" ? "Valid until" : "Due date"} disabled={props.readOnly} />}
              </form.AppField>
            </FieldRow>
          )}
          <form.AppField name="lines" mode="array">
            {(linesField) => (
              <fieldset className="flex flex-col gap-3" aria-label="Lines">
                <legend className="mb-2 text-sm font-medium">Lines</legend>
                {linesField.state.value.map((line, index) => (
                  <Card key={index} size="sm" data-slot="sale-line">
                    <CardContent className="flex flex-col gap-3">
                      <div className="flex items-start gap-2">
                        <form.AppField name={`lines[${index}].description`}>
                          {(field) => <field.TextField label={`Line ${index + 1}: what was sold`} className="flex-1" maxLength={4096} disabled={props.readOnly} />}
                        </form.AppField>
                        {!props.readOnly && values.lines.length > 1 && (
                          <Button variant="ghost" size="icon-sm" className="mt-6" aria-label={`Remove line ${index + 1}`} onClick={() => linesField.removeValue(index)}>
                            <CloseIcon />
                          </Button>
                        )}
                      </div>
                      <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
                        <form.AppField name={`lines[${index}].quantity`}>
                          {(field) => <field.TextField label="Quantity" inputMode="decimal" selectOnFocus disabled={props.readOnly} />}
                        </form.AppField>
                        <form.AppField name={`lines[${index}].unitPrice`}>
                          {(field) => <field.MoneyField label="Price" parse={money.parse} format={money.plain} placeholder="0" disabled={props.readOnly} />}
                        </form.AppField>
                        <form.AppField name={`lines[${index}].discount`}>
                          {(field) => <field.MoneyField label="Discount" optional parse={money.parse} format={money.plain} placeholder="0" disabled={props.readOnly} />}
                        </form.AppField>
                        <form.AppField
                          name={`lines[${index}].taxClass`}
                          listeners={{
                            onChange: ({ value }) => form.setFieldValue(`lines[${index}].taxRateBps`, vat.find((choice) => choice.value === value)?.rateBps ?? 0),
                          }}
                        >
                          {(field) => <field.SelectField label="VAT" options={vatItems} disabled={props.readOnly} />}
                        </form.AppField>
                      </div>
                      <div className="flex flex-wrap items-center justify-between gap-3">
                        <form.AppField name={`lines[${index}].priceIncludesVat`}>
                          {(field) => <field.CheckboxField label="Price includes VAT" disabled={props.readOnly} />}
                        </form.AppField>
                        <LineAmount line={live.lines[index]} money={money} />
                      </div>
                      <DimensionPicker
                        value={line.dims}
                        inherit
                        disabled={props.readOnly}
                        onChange={(dims) => form.setFieldValue(`lines[${index}].dims`, dims)}
                      />
                    </CardContent>
                  </Card>
                ))}
                {props.linesNote?.(linesField.state.value)}
                {linesProblem && (
                  <Alert variant="destructive" data-slot="lines-problem">
                    <AlertDescription>{linesProblem}</AlertDescription>
                  </Alert>
                )}
                {!props.readOnly && (
                  <Button variant="outline" size="sm" className="self-start" onClick={() => linesField.pushValue(blankLine(vat))}>
                    Add a line
                  </Button>
                )}
              </fieldset>
            )}
          </form.AppField>
          <Totals live={props.readOnly ? null : live} saved={props.saved} money={money} />
          <form.AppField name="notes">
            {(field) => <field.TextareaField label="Notes" optional disabled={props.readOnly} />}
          </form.AppField>
          <DimensionPicker value={values.dims} disabled={props.readOnly} onChange={(dims) => form.setFieldValue("dims", dims)} />
          {formProblem && (
            <Alert variant="destructive" data-slot="form-error-summary">
              <AlertDescription>{formProblem}</AlertDescription>
            </Alert>
          )}
          {!props.readOnly && actions.length > 0 && (
            <div className="flex flex-wrap justify-end gap-2">
              {actions.map((action) => (
                <Button key={action.id} variant={action.variant ?? "default"} disabled={busy} aria-busy={running === action.id || undefined} onClick={() => void run(action.id)}>
                  {running === action.id && <Spinner decorative />}
                  {running === action.id ? action.pendingLabel : action.label}
                </Button>
              ))}
            </div>
          )}
        </FieldGroup>
      </form.Form>
    </form.AppForm>
  );
}

function LineAmount({ line, money }: { line: LiveTotals["lines"][number] | undefined; money: MoneyFormatter }) {
  if (line?.problem) {
    return (
      <span className="text-sm text-destructive" data-slot="line-problem">
        {formMessage(line.problem)}
      </span>
    );
  }
  return (
    <span className="text-sm tabular-nums text-muted-foreground" data-slot="line-amount">
      {line?.amount == null ? "" : `Line amount ${money.exact(line.amount)}`}
    </span>
  );
}

/** The live totals of a form being edited; a read-only document's totals as the engine stored them. */
function Totals({ live, saved, money }: { live: LiveTotals | null; saved: SavedTotals | null; money: MoneyFormatter }) {
  const shown = live ? live.totals : saved;
  if (live?.problem) {
    return (
      <p className="text-sm text-destructive" data-slot="totals-problem">
        {formMessage(live.problem)}
      </p>
    );
  }
  if (!shown) {
    const refused = live?.lines.some((line) => line.problem !== null);
    return (
      <p className="text-sm text-muted-foreground">
        {refused ? "The VAT and totals show once the lines above are put right." : "The VAT and totals show once every line has a quantity and a price."}
      </p>
    );
  }
  return <DocumentSums slot="document-totals" netLabel="Subtotal" net={shown.subtotal} vat={shown.tax} total={shown.total} money={money} />;
}
