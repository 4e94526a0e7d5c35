// A refusal of the engine shown where it belongs: beside the field its sentence is
// about, else above the form. It stays until that field (or, for the form's own, any
// field) changes, so a second save is offered only once something was changed.
import type { AnyFieldApi, AnyFormApi } from "@tanstack/react-form";
import { classify, formMessage } from "@/notify/errors";

/** Puts the engine's sentence at its field (as `fieldOf` names it) or on the form. */
export function showRefusal(form: AnyFormApi, error: unknown, fieldOf: (message: string) => string | null): string {
  const message = formMessage(error);
  const field = classify(error) === "INVALID_INPUT" ? fieldOf(message) : null;
  if (field) form.setFieldMeta(field, (meta) => ({ ...meta, errorMap: { ...meta.errorMap, onServer: message } }));
  else showFormError(form, message);
  return message;
}

/** A sentence from elsewhere (the cloud service) shown above the form, as a refusal is. */
export function showFormError(form: AnyFormApi, message: string): void {
  form.setErrorMap({ onServer: message });
}

/** The field's own refusal and the form's go once the field changes. */
export function clearRefusal(field: AnyFieldApi): void {
  if (field.state.meta.errorMap.onServer !== undefined) {
    field.setMeta((meta) => ({ ...meta, errorMap: { ...meta.errorMap, onServer: undefined } }));
  }
  if (field.form.state.errorMap.onServer !== undefined) field.form.setErrorMap({ onServer: undefined });
}
