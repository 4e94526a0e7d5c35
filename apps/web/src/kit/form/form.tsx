// The form hook every screen uses (`useAppForm` with `AppField` and the field components
// by name) and the form parts dialogs place in their bodies and footers.
import { createFormHook, evaluate, useStore, type AnyFormApi } from "@tanstack/react-form";
import { useSyncExternalStore, type FormHTMLAttributes, type MouseEvent, type ReactNode } from "react";
import { Alert, AlertDescription } from "../ui/alert";
import { Button, type ButtonProps } from "../ui/button";
import { Spinner } from "../ui/loading";
import { fieldContext, formContext, useFormContext } from "./context";
import { errorMessages } from "./errors";
import { useUnsavedForm } from "./unsaved-forms";
import {
  CheckboxField,
  ChoiceField,
  ComboboxField,
  DateField,
  MoneyField,
  SelectField,
  SwitchField,
  TextareaField,
  TextField,
} from "./fields";

// The values each form last saved, when its save went through with no refusal shown:
// a form that stays open after its own save holds nothing unsaved until it differs
// from them. Kept by the form itself, so a form drawn anew keeps them.
const savedValues = new WeakMap<AnyFormApi, { values: unknown }>();
const savedListeners = new Set<() => void>();

function useSavedValues(form: AnyFormApi): { values: unknown } | undefined {
  return useSyncExternalStore(
    (listener) => {
      savedListeners.add(listener);
      return () => savedListeners.delete(listener);
    },
    () => savedValues.get(form),
  );
}

/**
 * Submits the form once every field has been asked. A first submit of a form that is
 * already invalid stops at the fields that had spoken, so each press would show one
 * more refusal; asked first, every field shows its refusal on the one press.
 */
export async function submitForm(form: AnyFormApi, meta?: unknown): Promise<void> {
  if (!form.state.canSubmit) await form.validateAllFields("submit");
  await (meta === undefined ? form.handleSubmit() : form.handleSubmit(meta));
  // A save the engine refused (its refusal shown) saved nothing.
  if (form.state.isSubmitSuccessful && form.state.isValid) {
    savedValues.set(form, { values: form.state.values });
    for (const listener of savedListeners) listener();
  }
}

/** A form element without native validation; submitting runs the form's own submit. */
export function Form({ children, ...props }: Omit<FormHTMLAttributes<HTMLFormElement>, "onSubmit"> & { children: ReactNode }) {
  const form = useFormContext();
  // A form with changes not yet saved is named by its label to another window
  // that asks for the books, before they move, and counted by the dialog or sheet
  // it is drawn in, which asks before it closes.
  // A form that is saving goes on by itself (to the saved record, say); one that stays
  // open after its save (inline in a sheet) holds nothing unsaved until it changes again.
  const { isDirty, isSubmitting, values } = useStore(form.store, (state) => state);
  const saved = useSavedValues(form);
  useUnsavedForm(props["aria-label"] ?? "", isDirty && !isSubmitting && !evaluate(values, saved ? saved.values : form.options.defaultValues));
  return (
    <form
      noValidate
      data-slot="form"
      onSubmit={(event) => {
        event.preventDefault();
        event.stopPropagation();
        void submitForm(form);
      }}
      {...props}
    >
      {children}
    </form>
  );
}

export interface SubmitButtonProps extends Omit<ButtonProps, "type"> {
  pendingLabel?: ReactNode;
  /** Extra meaning of this submit for `onSubmitMeta` (the record form's "Save & add another"). */
  submitMeta?: unknown;
}

export function SubmitButton({ pendingLabel, submitMeta, disabled, children, onClick, ...props }: SubmitButtonProps) {
  const form = useFormContext();
  const submitting = useStore(form.store, (state) => state.isSubmitting);
  // Until it is first pressed the button stays pressable whatever the fields say, so the
  // press shows every refusal; after that it waits for the refusals to be put right.
  const refused = useStore(form.store, (state) => state.submissionAttempts > 0 && !state.canSubmit);
  // Dialog footers render apart from the form element, so the button submits the form itself.
  const submit = (event: MouseEvent<HTMLButtonElement>) => {
    onClick?.(event);
    if (event.defaultPrevented) return;
    event.preventDefault();
    void submitForm(form, submitMeta);
  };
  return (
    <Button
      type="submit"
      disabled={disabled || refused || submitting}
      aria-busy={submitting || undefined}
      onClick={submit}
      {...props}
    >
      {submitting && <Spinner decorative />}
      {submitting ? (pendingLabel ?? children) : children}
    </Button>
  );
}

export function FormErrorSummary({ className }: { className?: string }) {
  const form = useFormContext();
  const errors = useStore(form.store, (state) => state.errors);
  const messages = errorMessages(errors);
  if (messages.length === 0) return null;
  return (
    <Alert variant="destructive" className={className} data-slot="form-error-summary">
      <AlertDescription>
        {messages.length === 1 ? (
          messages[0]
        ) : (
          <ul className="ml-4 list-disc">
            {messages.map((message) => (
              <li key={message}>{message}</li>
            ))}
          </ul>
        )}
      </AlertDescription>
    </Alert>
  );
}

export const { useAppForm, withForm } = createFormHook({
  fieldContext,
  formContext,
  fieldComponents: {
    TextField,
    TextareaField,
    MoneyField,
    SelectField,
    ComboboxField,
    DateField,
    CheckboxField,
    SwitchField,
    ChoiceField,
  },
  formComponents: { Form, SubmitButton, FormErrorSummary },
});
