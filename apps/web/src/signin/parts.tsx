// Small pieces the sign-in and set-up pages share: a labelled input with its
// hint and error, and the centred page those flows sit on.
import { useId, type ReactNode } from "react";
import { cn } from "@/kit/cn";
import { Button } from "@/kit/ui/button";
import { Input } from "@/kit/ui/controls";
import { FieldError } from "@/kit/form/layout";

export interface InputRowProps {
  label: ReactNode;
  value: string;
  onChange: (value: string) => void;
  error?: string | null;
  hint?: ReactNode;
  optional?: boolean;
  maxLength?: number;
  type?: string;
  inputMode?: "text" | "numeric" | "email" | "tel";
  autoComplete?: string;
  autoFocus?: boolean;
  placeholder?: string;
  onFocus?: () => void;
  onBlur?: () => void;
  onEnter?: () => void;
  className?: string;
  disabled?: boolean;
}

export function InputRow(props: InputRowProps) {
  const id = useId();
  const described = [props.hint ? `${id}-hint` : "", props.error ? `${id}-error` : ""].filter(Boolean).join(" ");
  return (
    <div className={cn("grid gap-1.5", props.className)}>
      <label htmlFor={id} className="flex items-center gap-2 text-sm font-medium">
        <span>{props.label}</span>
        {props.optional && <span className="ml-auto text-xs font-normal text-muted-foreground">Optional</span>}
      </label>
      <Input
        id={id}
        type={props.type ?? "text"}
        value={props.value}
        maxLength={props.maxLength}
        inputMode={props.inputMode}
        autoComplete={props.autoComplete}
        autoFocus={props.autoFocus}
        placeholder={props.placeholder}
        disabled={props.disabled}
        aria-invalid={props.error ? true : undefined}
        aria-describedby={described || undefined}
        onChange={(event) => props.onChange(event.target.value)}
        onFocus={props.onFocus}
        onBlur={props.onBlur}
        onKeyDown={(event) => {
          if (event.key === "Enter" && props.onEnter) {
            event.preventDefault();
            props.onEnter();
          }
        }}
      />
      {props.hint && (
        <p id={`${id}-hint`} className="text-xs text-muted-foreground">
          {props.hint}
        </p>
      )}
      {props.error && <FieldError id={`${id}-error`} messages={[props.error]} />}
    </div>
  );
}

export function CentredPage({ eyebrow, title, children }: { eyebrow?: string; title: ReactNode; children: ReactNode }) {
  return (
    <main className="flex min-h-screen items-start justify-center bg-muted/30 px-4 py-12 sm:items-center">
      <section className="grid w-full max-w-md gap-5 rounded-xl border bg-background p-6 shadow-sm sm:p-8">
        <img src="/icon.svg" alt="" width={40} height={40} className="rounded-lg" />
        {eyebrow && <p className="text-xs font-medium tracking-wide text-muted-foreground uppercase">{eyebrow}</p>}
        <h1 className="text-2xl font-semibold tracking-tight">{title}</h1>
        {children}
      </section>
    </main>
  );
}

export function Notice({ tone = "error", children }: { tone?: "error" | "info"; children: ReactNode }) {
  return (
    <p
      role={tone === "error" ? "alert" : "status"}
      className={cn(
        "rounded-md border px-3 py-2 text-sm",
        tone === "error" ? "border-destructive/40 bg-destructive/5 text-destructive" : "bg-muted/50",
      )}
    >
      {children}
    </p>
  );
}

/** Switches a two-step check between the authenticator app's code and a recovery code, clearing what was typed. */
export function RecoveryCodeSwitch({ recovery, onSwitch }: { recovery: boolean; onSwitch: (recovery: boolean) => void }) {
  return (
    <Button variant="link" onClick={() => onSwitch(!recovery)}>
      {recovery ? "Use your authenticator app" : "Use a recovery code"}
    </Button>
  );
}
