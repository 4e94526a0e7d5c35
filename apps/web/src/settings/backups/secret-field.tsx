// A hidden text field with its label, a show/hide control and the message under it;
// the passphrase steps of protecting and restoring use it.
import { useId } from "react";
import { Button, FieldError, FieldLabel, Input } from "@/kit";

export interface SecretFieldProps {
  label: string;
  value: string;
  onChange: (value: string) => void;
  shown: boolean;
  /** The show/hide control; absent where another field's control shows this one too. */
  onShownChange?: (shown: boolean) => void;
  error?: string | null;
  autoComplete?: string;
  autoFocus?: boolean;
}

export function SecretField({ label, value, onChange, shown, onShownChange, error, autoComplete = "new-password", autoFocus }: SecretFieldProps) {
  const id = useId();
  return (
    <div className="flex flex-col gap-2">
      <FieldLabel htmlFor={id}>{label}</FieldLabel>
      <div className="flex gap-2">
        <Input
          id={id}
          type={shown ? "text" : "password"}
          value={value}
          autoComplete={autoComplete}
          autoFocus={autoFocus}
          spellCheck={false}
          aria-invalid={error ? true : undefined}
          aria-describedby={error ? `${id}-error` : undefined}
          onChange={(event) => onChange(event.target.value)}
        />
        {onShownChange && (
          <Button variant="outline" type="button" onClick={() => onShownChange(!shown)}>
            {shown ? "Hide what you typed" : "Show what you typed"}
          </Button>
        )}
      </div>
      {error && <FieldError id={`${id}-error`} messages={[error]} />}
    </div>
  );
}
