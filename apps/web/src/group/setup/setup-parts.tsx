// Small parts of the set-up tab: a chooser of several accounts and a text
// field that takes its value when it loses focus.
import { useState, type InputHTMLAttributes } from "react";
import { Badge, Button, Input, Select } from "@/kit";
import type { ChartAccount } from "../group-types";

export function accountLabel(account: Pick<ChartAccount, "code" | "name">): string {
  return account.code ? `${account.code} · ${account.name}` : account.name;
}

export interface AccountsChooserProps {
  label: string;
  options: readonly ChartAccount[];
  value: readonly string[];
  onChange: (ids: string[]) => void;
  disabled?: boolean;
}

/** The chosen accounts as removable chips, and a list to add one more. */
export function AccountsChooser({ label, options, value, onChange, disabled }: AccountsChooserProps) {
  const byId = new Map(options.map((account) => [account.id, account]));
  const left = options.filter((account) => !value.includes(account.id));
  return (
    <div className="flex flex-col gap-1.5" role="group" aria-label={label}>
      <span className="text-sm font-medium">{label}</span>
      <div className="flex flex-wrap gap-1.5">
        {value.map((id) => {
          const account = byId.get(id);
          const text = account ? accountLabel(account) : id;
          return (
            <Badge key={id} variant="secondary" className="gap-1">
              {text}
              {!disabled && (
                <button type="button" aria-label={`Remove ${text}`} className="ml-1 text-muted-foreground hover:text-foreground" onClick={() => onChange(value.filter((each) => each !== id))}>
                  ×
                </button>
              )}
            </Badge>
          );
        })}
      </div>
      {!disabled && left.length > 0 && (
        <Select
          aria-label={`Add to ${label}`}
          placeholder="Add an account…"
          items={left.map((account) => ({ value: account.id, label: accountLabel(account) }))}
          value=""
          onValueChange={(id) => id && onChange([...value, id])}
        />
      )}
    </div>
  );
}

export interface BlurFieldProps extends Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange"> {
  shown: string;
  /** Takes the text; false keeps it on screen marked invalid. */
  onTake: (text: string) => boolean;
}

/** A field whose text is taken when it loses focus; text that does not read stays marked invalid. */
export function BlurField({ shown, onTake, ...props }: BlurFieldProps) {
  const [text, setText] = useState(shown);
  const [invalid, setInvalid] = useState(false);
  // A new value from outside replaces what was typed.
  const [seen, setSeen] = useState(shown);
  if (seen !== shown) {
    setSeen(shown);
    setText(shown);
    setInvalid(false);
  }
  return (
    <Input
      {...props}
      value={text}
      aria-invalid={invalid || undefined}
      onChange={(event) => setText(event.target.value)}
      onBlur={() => setInvalid(!onTake(text))}
    />
  );
}

export function RemoveButton({ label, onClick, disabled }: { label: string; onClick: () => void; disabled?: boolean }) {
  return (
    <Button size="sm" variant="ghost" aria-label={label} disabled={disabled} onClick={onClick}>
      Remove
    </Button>
  );
}
