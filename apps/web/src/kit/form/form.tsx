// The form hook every screen uses (`useAppForm` with `AppField` and the field components
// by name) and the form parts dialogs place in their bodies and footers.
import { createFormHook, useStore, type AnyFormApi } from "@tanstack/react-form";
import { useState, type FormHTMLAttributes, type MouseEvent, type ReactNode } from "react";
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

/**
 * Submits the form once every field has been asked. A first submit of a form that is
 * already invalid stops at the fields that had spoken, so each press would show one
 * more refusal; asked first, every field shows its refusal on the one press.
 */
export async function submitForm(form: AnyFormApi, meta?: unknown): Promise<void> {
  if (!form.state.canSubmit) await form.validateAllFields("submit");
  await (meta === undefined ? form.handleSubmit() : form.handleSubmit(meta));
}

/** A form element without native validation; submitting runs the form's own submit. */
export function Form({ children, ...props }: Omit<FormHTMLAttributes<HTMLFormElement>, "onSubmit"> & { children: ReactNode }) {
  const form = useFormContext();
  // A form with changes not yet saved is named by its label to another window
  // that asks for the books, before they move.
  // A form that is saving goes on by itself (to the saved record, say), and one saved
  // holds nothing unsaved until it is changed again.
  const { isDirty, isSubmitting, isSubmitSuccessful, values } = useStore(form.store, (state) => state);
  const [saved, setSaved] = useState<{ values: unknown } | null>(null);
  if (isSubmitSuccessful && saved === null) setSaved({ values });
  if (!isSubmitSuccessful && saved !== null) setSaved(null);
  useUnsavedForm(props["aria-label"] ?? "", isDirty && !isSubmitting && values !== saved?.values);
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
