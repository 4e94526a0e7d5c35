// A form in a responsive dialog with Cancel and a submit button. While it saves nothing
// closes it and both buttons wait, so what was typed is never lost halfway.
import type { FormEvent, ReactNode } from "react";
import { FieldGroup } from "../form/layout";
import { Button } from "../ui/button";
import { ResponsiveDialog } from "./dialog";

export interface FormDialogProps {
  /** The dialog's title, also the form's accessible name. */
  title: string;
  submitLabel: string;
  /** The submit button's text while saving; the submit label stays when none is given. */
  savingLabel?: string;
  saving: boolean;
  onSubmit: (event?: FormEvent) => void;
  onClose: () => void;
  children: ReactNode;
}

export function FormDialog({ title, submitLabel, savingLabel, saving, onSubmit, onClose, children }: FormDialogProps) {
  return (
    <ResponsiveDialog
      open
      onOpenChange={(open) => !open && !saving && onClose()}
      dismissible={!saving}
      title={title}
      footer={
        <>
          <Button variant="outline" disabled={saving} onClick={onClose}>
            Cancel
          </Button>
          <Button disabled={saving} aria-busy={saving || undefined} onClick={() => onSubmit()}>
            {saving && savingLabel ? savingLabel : submitLabel}
          </Button>
        </>
      }
    >
      <form aria-label={title} onSubmit={onSubmit} noValidate>
        <FieldGroup>
          {children}
          {/* Enter in a field submits, as the footer's button does. */}
          <button type="submit" hidden />
        </FieldGroup>
      </form>
    </ResponsiveDialog>
  );
}
