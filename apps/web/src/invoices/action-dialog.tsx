// A dialog of one engine action (a payment, an undo, a void, a credit note): its fields,
// Cancel and the action's button. A refusal stays in the dialog in the engine's own
// sentence, with everything typed kept, so the person can correct it and try again.
import { createContext, useContext, useEffect, useState, type ReactNode } from "react";
import { Alert, AlertDescription, Button, FieldError, FieldGroup, fieldNamedIn, ResponsiveDialog, Spinner, type LabelledField } from "@/kit";
import { invalidateBooks } from "@/engine/query-client";
import { classify, formMessage } from "@/notify/errors";

/** What the dialog itself could not read from the fields, worded for the person; shown at the field it names. */
export class InputProblem extends Error {
  constructor(
    message: string,
    /** The id of the control whose text could not be read. */
    readonly field?: string,
  ) {
    super(message);
  }
}

interface Problem {
  message: string;
  field?: string | undefined;
}

// The dialog's standing problem, for the field it belongs to.
const ProblemContext = createContext<Problem | null>(null);
// The dialog's labelled fields, by which an engine refusal finds the one it names.
const FieldsContext = createContext<Map<string, string> | null>(null);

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
  const [problem, setProblem] = useState<Problem | null>(null);
  const [fields] = useState(() => new Map<string, string>());
  // A refusal of one field takes the person to it, which may lie below the dialog's fold.
  useEffect(() => {
    if (problem?.field) document.getElementById(problem.field)?.focus();
  }, [problem]);
  const confirm = async () => {
    setPending(true);
    setProblem(null);
    try {
      await onConfirm();
      onClose();
    } catch (error) {
      if (error instanceof InputProblem) setProblem({ message: error.message, field: error.field });
      else {
        const message = formMessage(error);
        const named: LabelledField[] = [...fields].map(([id, label]) => ({ id, label }));
        setProblem({ message, field: classify(error) === "INVALID_INPUT" ? fieldNamedIn(message, named) : undefined });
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
        <FieldsContext.Provider value={fields}>
        <ProblemContext.Provider value={problem}>
          <FieldGroup>
            {children}
            {problem && !problem.field && (
              <Alert variant="destructive" data-slot="form-error-summary">
                <AlertDescription>{problem.message}</AlertDescription>
              </Alert>
            )}
          </FieldGroup>
        </ProblemContext.Provider>
        </FieldsContext.Provider>
      </form>
    </ResponsiveDialog>
  );
}

/** The dialog's standing refusal, for fields laid out by another screen's parts. */
export function useDialogProblem(): Problem | null {
  return useContext(ProblemContext);
}

/** A labelled control of an action dialog (the kit's fields belong to a form hook). */
export function DialogField({ label, htmlFor, children, hint }: { label: string; htmlFor: string; children: ReactNode; hint?: ReactNode }) {
  const problem = useContext(ProblemContext);
  const fields = useContext(FieldsContext);
  useEffect(() => {
    fields?.set(htmlFor, label);
    return () => {
      fields?.delete(htmlFor);
    };
  }, [fields, htmlFor, label]);
  const mine = problem?.field === htmlFor ? problem.message : null;
  // The control itself reads as refused, its refusal named as its description.
  useEffect(() => {
    const control = mine ? document.getElementById(htmlFor) : null;
    if (!control) return;
    const described = control.getAttribute("aria-describedby");
    control.setAttribute("aria-invalid", "true");
    control.setAttribute("aria-describedby", [described, `${htmlFor}-error`].filter(Boolean).join(" "));
    return () => {
      control.removeAttribute("aria-invalid");
      if (described === null) control.removeAttribute("aria-describedby");
      else control.setAttribute("aria-describedby", described);
    };
  }, [mine, htmlFor]);
  return (
    <div className="flex flex-col gap-1.5" data-invalid={mine ? true : undefined}>
      <label htmlFor={htmlFor} className="text-sm font-medium">
        {label}
      </label>
      {children}
      {hint && <p className="text-xs text-muted-foreground">{hint}</p>}
      {mine && <FieldError id={`${htmlFor}-error`} messages={[mine]} />}
    </div>
  );
}
