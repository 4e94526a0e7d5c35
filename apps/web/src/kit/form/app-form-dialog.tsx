// The dialog of a `useAppForm` form: Cancel and the submit button in its footer, the
// form's own errors above its fields, Enter submitting as the button does. While the
// form submits nothing closes it and Cancel waits, so what was typed is never lost
// halfway; with changes not yet saved, closing it asks first (the form counts itself
// among the dialog's unsaved forms). It is placed inside the form's `AppForm`.
import { useStore } from "@tanstack/react-form";
import type { ReactNode } from "react";
import { ResponsiveDialog } from "../overlays/dialog";
import { Button } from "../ui/button";
import { useFormContext } from "./context";
import { Form, FormErrorSummary, SubmitButton } from "./form";
import { FieldGroup } from "./layout";

export interface AppFormDialogProps {
  /** The dialog's title, also the form's accessible name. */
  title: string;
  submitLabel: string;
  /** The submit button's text while the form submits. */
  pendingLabel: string;
  onClose: () => void;
  children: ReactNode;
}

export function AppFormDialog({ title, submitLabel, pendingLabel, onClose, children }: AppFormDialogProps) {
  const form = useFormContext();
  const submitting = useStore(form.store, (state) => state.isSubmitting);
  const footer = (
    <>
      <Button variant="outline" disabled={submitting} onClick={onClose}>
        Cancel
      </Button>
      <SubmitButton pendingLabel={pendingLabel}>{submitLabel}</SubmitButton>
    </>
  );
  return (
    <ResponsiveDialog open onOpenChange={(open) => !open && !submitting && onClose()} dismissible={!submitting} title={title} footer={footer}>
      <Form aria-label={title}>
        <FieldGroup>
          <FormErrorSummary />
          {children}
          <button type="submit" hidden />
        </FieldGroup>
      </Form>
    </ResponsiveDialog>
  );
}
