// "New journal entry": a date, a description, where it is tracked, and two or more
// lines of debit or credit. The lines' problems are listed as they are typed and keep
// the entry from being posted until they are solved.
import { useStore } from "@tanstack/react-form";
import { useMemo, useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import {
  Alert,
  AlertDescription,
  Button,
  cn,
  DimensionPicker,
  EMPTY_DIMENSIONS,
  FieldGroup,
  FieldRow,
  formatLongDate,
  normalizeDimensions,
  ResponsiveDialog,
  Spinner,
  Tip,
  useAppForm,
  type DimensionValue,
  type MoneyFormatter,
} from "@/kit";
import { CloseIcon } from "@/kit/icons";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import type { ChartAccount } from "../accounts/chart-rules";
import {
  accountPickerGroups,
  emptyLine,
  entryDraft,
  entryTotals,
  heldForApproval,
  heldFormValues,
  lineProblems,
  newEntryValues,
  showsLineProblems,
  submitProblem,
  type EntryFormValues,
  type HeldJournal,
} from "./journal-rules";

const TITLE = "New journal entry";
const HELD_TITLE = "Edit journal";
const MIN_LINES = 2;

export interface EntryDialogProps {
  accounts: readonly ChartAccount[];
  today: string;
  money: MoneyFormatter;
  onClose: () => void;
  /** A journal an approval rule held, edited and sent for approval again. */
  held?: HeldJournal;
}

export function EntryDialog({ accounts, today, money, onClose, held }: EntryDialogProps) {
  const title = held ? HELD_TITLE : TITLE;
  const [dims, setDims] = useState<DimensionValue>({ ...EMPTY_DIMENSIONS });
  const [tried, setTried] = useState(false);
  const options = useMemo(() => accountPickerGroups(accounts), [accounts]);

  const form = useAppForm({
    defaultValues: (held ? heldFormValues(held.draft) : newEntryValues(today)) as EntryFormValues,
    onSubmit: async ({ value }) => {
      if (submitProblem(value)) return;
      let sentForApproval: boolean;
      try {
        if (held) {
          // The update takes the journal out of approval; it goes back with the amount and branch it now has.
          const state = (await db.updateApprovalJournal(held.id, entryDraft(value))) as { amount: number | null; branchId: string | null };
          await db.submitForApproval({ docKind: "journal", docId: held.id, amount: state.amount, branchId: state.branchId });
          sentForApproval = true;
        } else {
          sentForApproval = heldForApproval(await db.postEntry(entryDraft(value), normalizeDimensions(dims) ?? null));
        }
      } catch (error) {
        // The dialog stays open with what was typed.
        toast.error(formMessage(error));
        return;
      }
      await invalidateBooks();
      if (held) toast.success("Sent for approval");
      else if (sentForApproval) toast.info("Sent for approval", { description: "Recorded once approved." });
      onClose();
    },
  });
  const values = useStore(form.store, (state) => state.values);
  const submitting = useStore(form.store, (state) => state.isSubmitting);
  const problems = lineProblems(values.lines);
  const totals = entryTotals(values.lines);
  const submitError = tried ? submitProblem(values) : null;

  const submit = () => {
    setTried(true);
    void form.handleSubmit();
  };

  const footer = (
    <div className="flex w-full flex-col gap-3 sm:flex-row sm:items-center sm:justify-between">
      <div className="flex flex-wrap items-center gap-x-2 text-sm tabular-nums" data-slot="entry-totals">
        <span>
          Debit <span className="font-medium">{money.exact(totals.debit)}</span>
        </span>
        <span aria-hidden="true"> · </span>
        <span>
          Credit <span className="font-medium">{money.exact(totals.credit)}</span>
        </span>
        <span
          aria-live="polite"
          className={cn("font-medium", totals.balanced ? "text-emerald-700 dark:text-emerald-400" : "text-amber-700 dark:text-amber-400")}
        >
          {totals.balanced ? "Balanced" : `Difference: ${money.exact(Math.abs(totals.difference))}`}
        </span>
      </div>
      <div className="flex gap-2 sm:justify-end">
        <Button variant="outline" disabled={submitting} onClick={onClose}>
          Cancel
        </Button>
        <Button disabled={problems.length > 0 || submitting} aria-busy={submitting || undefined} onClick={submit}>
          {submitting && <Spinner decorative />}
          {held ? (submitting ? "Submitting…" : "Save and submit") : submitting ? "Posting…" : "Post entry"}
        </Button>
      </div>
    </div>
  );

  return (
    <ResponsiveDialog
      open
      onOpenChange={(open) => !open && !submitting && onClose()}
      dismissible={!submitting}
      title={title}
      desktopClassName="sm:max-w-3xl"
      footer={footer}
    >
      <form.AppForm>
        <form
          aria-label={title}
          noValidate
          onSubmit={(event) => {
            event.preventDefault();
            if (problems.length === 0) submit();
          }}
        >
          <FieldGroup>
            <FieldRow>
              <form.AppField name="date">{(field) => <field.DateField label="Date" formatDate={(date) => formatLongDate(date, money.locale)} />}</form.AppField>
              <form.AppField
                name="memo"
                validators={{ onChange: ({ value }) => (value.trim() === "" ? "Describe the entry" : undefined) }}
              >
                {(field) => <field.TextField label="Description" autoFocus />}
              </form.AppField>
            </FieldRow>
            {!held && <DimensionPicker value={dims} onChange={setDims} autoDefault />}
            <form.AppField name="lines" mode="array">
              {(linesField) => (
                <div className="flex flex-col gap-3" data-slot="entry-lines">
                  {values.lines.map((_, index) => {
                    const n = index + 1;
                    const last = values.lines.length <= MIN_LINES;
                    return (
                      <div
                        key={index}
                        role="group"
                        aria-label={`Line ${n}`}
                        className="grid grid-cols-[1fr_auto] items-end gap-3 rounded-lg border p-3 md:grid-cols-[minmax(0,2fr)_minmax(0,1fr)_minmax(0,1fr)_auto]"
                      >
                        <form.AppField name={`lines[${index}].accountId`}>
                          {(field) => (
                            <field.ComboboxField
                              label="Account"
                              className="col-start-1 row-start-1 md:col-start-auto md:row-start-auto"
                              options={options}
                              placeholder="Choose an account"
                              searchPlaceholder="Search accounts"
                              emptyText="No account matches."
                            />
                          )}
                        </form.AppField>
                        <div className="col-span-2 grid grid-cols-2 gap-3 md:contents">
                          <form.AppField name={`lines[${index}].debit`}>
                            {(field) => <field.MoneyField label="Debit" parse={money.parse} format={money.plain} />}
                          </form.AppField>
                          <form.AppField name={`lines[${index}].credit`}>
                            {(field) => <field.MoneyField label="Credit" parse={money.parse} format={money.plain} />}
                          </form.AppField>
                        </div>
                        <div className="col-start-2 row-start-1 md:col-start-auto md:row-start-auto">
                          <Tip content={last ? "An entry needs at least two lines" : `Remove line ${n}`} disabled={last}>
                            <Button
                              variant="ghost"
                              size="icon"
                              aria-label={last ? "An entry needs at least two lines" : `Remove line ${n}`}
                              disabled={last}
                              onClick={() => linesField.removeValue(index)}
                            >
                              <CloseIcon />
                            </Button>
                          </Tip>
                        </div>
                      </div>
                    );
                  })}
                  <Button variant="outline" className="w-fit" onClick={() => linesField.pushValue(emptyLine())}>
                    Add a line
                  </Button>
                </div>
              )}
            </form.AppField>
            {problems.length > 0 && showsLineProblems(values.lines) && (
              <Alert variant="warning" data-slot="line-problems">
                <AlertDescription>
                  <ul className="ml-4 list-disc">
                    {problems.map((problem) => (
                      <li key={problem}>{problem}</li>
                    ))}
                  </ul>
                </AlertDescription>
              </Alert>
            )}
            {submitError && problems.length === 0 && (
              <Alert variant="destructive" data-slot="form-error-summary">
                <AlertDescription>{submitError}</AlertDescription>
              </Alert>
            )}
          </FieldGroup>
        </form>
      </form.AppForm>
    </ResponsiveDialog>
  );
}
