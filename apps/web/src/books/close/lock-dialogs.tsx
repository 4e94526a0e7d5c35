// Locking the books up to a day, and reopening them with a reason the audit log keeps.
import { useStore } from "@tanstack/react-form";
import { useQuery } from "@tanstack/react-query";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { useAppForm } from "@/kit/form/form";
import { FieldGroup } from "@/kit/form/layout";
import { localeForPack, makeMoney } from "@/kit/format";
import { ResponsiveDialog } from "@/kit/overlays/dialog";
import { Alert, AlertDescription } from "@/kit/ui/alert";
import { Button } from "@/kit/ui/button";
import { reportError, toast } from "@/notify/notify";
import { companyQuery, useBookToday } from "../book-reads";
import { checkRows, dayLabel, endOfLastMonth, keptDateProblem, openChecksWarning, type CloseChecklist } from "./close-model";
import { core } from "@/wasm/core";

const TEXT_MAX = 500;

export interface LockDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** A day chosen already (the home card's period end); otherwise the person picks one. */
  fixedDate?: string;
  /** The open checks the caller already read for the fixed day, by their texts. */
  openChecks?: readonly string[];
  /** Where a free date starts, and the earliest it may be. */
  initialDate?: string;
  min?: string;
}

/** The texts of the checks not done, in the checklist's order, as the close card words them. */
export function openCheckTexts(checklist: CloseChecklist, company: { currency: string; packId: string }): string[] {
  const money = makeMoney(company.currency, localeForPack(company.packId));
  return checkRows(checklist, money).filter((row) => !row.done).map((row) => row.text);
}

export function LockDialog(props: LockDialogProps) {
  if (!props.open) return null;
  return <LockForm {...props} />;
}

function LockForm({ onOpenChange, fixedDate, openChecks, initialDate, min }: LockDialogProps) {
  const today = useBookToday();
  const form = useAppForm({
    defaultValues: { date: fixedDate ?? initialDate ?? "", note: "" },
    onSubmit: async ({ value }) => {
      const date = fixedDate ?? value.date;
      try {
        await db.setLockDate(date, value.note.trim() || null);
      } catch (error) {
        reportError(error, { source: "operation", operation: "save" });
        return;
      }
      toast.success(`Books locked up to ${dayLabel(date)}`);
      void invalidateBooks();
      onOpenChange(false);
    },
  });
  const chosen = useStore(form.store, (state) => fixedDate ?? state.values.date);
  const submitting = useStore(form.store, (state) => state.isSubmitting);
  const checklist = useQuery({
    queryKey: ["db", "closeChecklist", chosen],
    queryFn: async () => (await db.closeChecklist(chosen)) as CloseChecklist,
    enabled: openChecks === undefined && !!chosen,
  });
  const company = useQuery({ ...companyQuery, enabled: openChecks === undefined });
  const open = openChecks ?? (checklist.data && company.data ? openCheckTexts(checklist.data, company.data) : []);

  return (
    <form.AppForm>
      <ResponsiveDialog
        open
        onOpenChange={(next) => !submitting && onOpenChange(next)}
        dismissible={!submitting}
        title={fixedDate ? `Lock up to ${dayLabel(fixedDate)}?` : "Lock your books"}
        description="Entries up to this day can't change until you reopen."
        footer={
          <>
            <Button variant="outline" disabled={submitting} onClick={() => onOpenChange(false)}>
              Cancel
            </Button>
            <form.SubmitButton pendingLabel="Locking…">Lock books</form.SubmitButton>
          </>
        }
      >
        <form.Form aria-label="Lock your books">
          <FieldGroup>
            {open.length > 0 && (
              <Alert variant="warning">
                <AlertDescription>
                  {openChecksWarning(open.length)}
                  <ul aria-label="Still open" className="mt-1 list-disc pl-5">
                    {open.map((text) => (
                      <li key={text}>{text}</li>
                    ))}
                  </ul>
                </AlertDescription>
              </Alert>
            )}
            {!fixedDate && (
              <form.AppField name="date" validators={{ onChange: ({ value }) => (value ? undefined : "Lock up to") }}>
                {(field) => <field.DateField label="Lock up to" min={min} max={today} />}
              </form.AppField>
            )}
            <form.AppField name="note">
              {(field) => <field.TextareaField label="Note" optional rows={2} maxLength={TEXT_MAX} />}
            </form.AppField>
          </FieldGroup>
        </form.Form>
      </ResponsiveDialog>
    </form.AppForm>
  );
}

export interface ReopenDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The lock date in force. */
  lockDate: string;
}

export function ReopenDialog(props: ReopenDialogProps) {
  if (!props.open) return null;
  return <ReopenForm {...props} />;
}

function ReopenForm({ onOpenChange, lockDate }: ReopenDialogProps) {
  const form = useAppForm({
    defaultValues: { scope: "after", kept: endOfLastMonth(lockDate), reason: "" },
    onSubmit: async ({ value }) => {
      const kept = value.scope === "after" ? value.kept : null;
      try {
        await db.setLockDate(kept, value.reason.trim());
      } catch (error) {
        reportError(error, { source: "operation", operation: "save" });
        return;
      }
      toast.success(kept ? `Books now locked up to ${dayLabel(kept)}` : "Books unlocked");
      void invalidateBooks();
      onOpenChange(false);
    },
  });
  const scope = useStore(form.store, (state) => state.values.scope);
  const submitting = useStore(form.store, (state) => state.isSubmitting);
  return (
    <form.AppForm>
      <ResponsiveDialog
        open
        onOpenChange={(next) => !submitting && onOpenChange(next)}
        dismissible={!submitting}
        title="Reopen your books"
        description="Changes become possible again. The reason is kept in the audit log."
        footer={
          <>
            <Button variant="outline" disabled={submitting} onClick={() => onOpenChange(false)}>
              Cancel
            </Button>
            <form.SubmitButton pendingLabel="Reopening…">Reopen</form.SubmitButton>
          </>
        }
      >
        <form.Form aria-label="Reopen your books">
          <FieldGroup>
            <form.AppField name="scope">
              {(field) => (
                <field.ChoiceField
                  label="Reopen"
                  options={[
                    { value: "after", label: "After a day" },
                    { value: "everything", label: "Everything" },
                  ]}
                />
              )}
            </form.AppField>
            {scope === "after" && (
              <form.AppField
                name="kept"
                validators={{
                  onChange: ({ value, fieldApi }) => (fieldApi.form.getFieldValue("scope") === "after" ? keptDateProblem(value, lockDate) : undefined),
                }}
              >
                {(field) => <field.DateField label="Keep locked up to" max={core.addDays(lockDate, -1)} />}
              </form.AppField>
            )}
            <form.AppField name="reason" validators={{ onChange: ({ value }) => (value.trim() ? undefined : "Enter a reason") }}>
              {(field) => <field.TextareaField label="Why are you reopening?" rows={2} maxLength={TEXT_MAX} />}
            </form.AppField>
          </FieldGroup>
        </form.Form>
      </ResponsiveDialog>
    </form.AppForm>
  );
}
