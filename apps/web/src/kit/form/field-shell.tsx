// What every field component shares: ids, the label (with "Optional"), the description and
// the error list, shown only once the field has been left or a submit was tried.
import { useStore } from "@tanstack/react-form";
import { useId, type ReactNode } from "react";
import { cn } from "../cn";
import { useFieldContext } from "./context";
import { errorMessages } from "./errors";
import { Field, FieldContent, FieldDescription, FieldError, FieldLabel, type FieldOrientation } from "./layout";

export interface BaseFieldProps {
  label: ReactNode;
  description?: ReactNode;
  hideLabel?: boolean;
  optional?: boolean;
  className?: string;
  disabled?: boolean;
}

export interface ControlProps {
  id: string;
  name: string;
  "aria-labelledby": string;
  "aria-describedby": string | undefined;
  "aria-invalid": true | undefined;
  disabled: boolean | undefined;
  onBlur: () => void;
}

// A text that does not read as a value keeps its error in a slot of its own, so the
// screen's validators neither clear it nor are cleared by it. While it stands it is the
// field's one message: "Enter how much" beside it would speak of a field that is not empty.
export const PARSE_SLOT = "onParse";

export function controlId(uniqueId: string, name: string): string {
  return `${uniqueId}-${name.replace(/[^A-Za-z0-9_-]/g, "_")}`;
}

export function useFieldShell(props: BaseFieldProps) {
  const field = useFieldContext<unknown>();
  const errorMap = useStore(field.store, (state) => state.meta.errorMap);
  const blurred = useStore(field.store, (state) => state.meta.isBlurred);
  const attempts = useStore(field.form.store, (state) => state.submissionAttempts);
  const id = controlId(useId(), field.name);
  const parseError = (errorMap as Record<string, unknown>)[PARSE_SLOT];
  const messages = errorMessages(parseError ? [parseError] : (errorMap as Record<string, unknown>));
  const invalid = messages.length > 0 && (blurred || attempts > 0);
  const ids = { label: `${id}-label`, description: `${id}-description`, error: `${id}-error` };
  const control: ControlProps = {
    id,
    name: field.name,
    "aria-labelledby": ids.label,
    "aria-describedby": [props.description ? ids.description : "", invalid ? ids.error : ""].filter(Boolean).join(" ") || undefined,
    "aria-invalid": invalid || undefined,
    disabled: props.disabled,
    onBlur: () => field.handleBlur(),
  };
  return { field, id, ids, invalid, messages, control };
}

export function FieldShell({
  shell,
  props,
  orientation = "vertical",
  children,
  labelAfter = false,
}: {
  shell: ReturnType<typeof useFieldShell>;
  props: BaseFieldProps;
  orientation?: FieldOrientation;
  children: ReactNode;
  /** Checkboxes and switches sit beside their label. */
  labelAfter?: boolean;
}) {
  const label = (
    <FieldLabel id={shell.ids.label} htmlFor={shell.id} className={cn(props.hideLabel && "sr-only", "w-full")}>
      <span>{props.label}</span>
      {props.optional && <span className="ml-auto text-xs font-normal text-muted-foreground">Optional</span>}
    </FieldLabel>
  );
  const description = props.description && (
    <FieldDescription id={shell.ids.description}>{props.description}</FieldDescription>
  );
  const error = shell.invalid ? <FieldError id={shell.ids.error} messages={shell.messages} /> : null;
  return (
    <Field orientation={orientation} data-invalid={shell.invalid || undefined} className={props.className}>
      {labelAfter ? (
        <>
          <FieldContent>
            {label}
            {description}
            {error}
          </FieldContent>
          {children}
        </>
      ) : (
        <>
          {label}
          {children}
          {description}
          {error}
        </>
      )}
    </Field>
  );
}
