// A dialog of one engine action (a payment, an undo, a void, a credit note): its fields,
// Cancel and the action's button. A refusal stays in the dialog in the engine's own
// sentence, with everything typed kept, so the person can correct it and try again.
import { useState, type ReactNode } from "react";
import { Alert, AlertDescription, Button, FieldGroup, ResponsiveDialog, Spinner } from "@/kit";
import { invalidateBooks } from "@/engine/query-client";
import { formMessage } from "@/notify/errors";

/** What the dialog itself could not read from the fields, worded for the person. */
export class InputProblem extends Error {}

export interface ActionDialogProps {
  title: string;
  description?: ReactNode;
  confirmLabel: string;
  pendingLabel: string;
  destructive?: boolean;
  /** Runs the action; a thrown engine error is shown in the dialog. */
  onConfirm: () => Promise<void>;
  onClose: () => void;
  children?: ReactNode;
  confirmDisabled?: boolean;
}

export function ActionDialog({ title, description, confirmLabel, pendingLabel, destructive, onConfirm, onClose, children, confirmDisabled }: ActionDialogProps) {
  const [pending, setPending] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const confirm = async () => {
    setPending(true);
    setProblem(null);
    try {
      await onConfirm();
      onClose();
    } catch (error) {
      if (error instanceof InputProblem) setProblem(error.message);
      else {
        setProblem(formMessage(error));
        // The refusal may come from a change made elsewhere (another window, another
        // device): the screen behind the dialog reads the books again.
        void invalidateBooks();
      }
    } finally {
      setPending(false);
    }
  };
  return (
    <ResponsiveDialog
      open
      onOpenChange={(open) => !open && !pending && onClose()}
      dismissible={!pending}
      title={title}
      description={description}
      footer={
        <>
          <Button variant="outline" disabled={pending} onClick={onClose}>
            Cancel
          </Button>
          <Button variant={destructive ? "destructive" : "default"} disabled={pending || confirmDisabled} aria-busy={pending || undefined} onClick={() => void confirm()}>
            {pending && <Spinner decorative />}
            {pending ? pendingLabel : confirmLabel}
          </Button>
        </>
      }
    >
      <form
        aria-label={title}
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          void confirm();
        }}
        onChange={() => setProblem(null)}
      >
        <FieldGroup>
          {children}
          {problem && (
            <Alert variant="destructive" data-slot="form-error-summary">
              <AlertDescription>{problem}</AlertDescription>
            </Alert>
          )}
        </FieldGroup>
      </form>
    </ResponsiveDialog>
  );
}

/** A labelled control of an action dialog (the kit's fields belong to a form hook). */
export function DialogField({ label, htmlFor, children, hint }: { label: string; htmlFor: string; children: ReactNode; hint?: ReactNode }) {
  return (
    <div className="flex flex-col gap-1.5">
      <label htmlFor={htmlFor} className="text-sm font-medium">
        {label}
      </label>
      {children}
      {hint && <p className="text-xs text-muted-foreground">{hint}</p>}
    </div>
  );
}
