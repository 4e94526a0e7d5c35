// What the fiscal device's cards share: a labelled text field with its check, the
// address and environment a set-up sends, and running one agent command behind a
// button with its outcome told.
import { useState, type ReactNode } from "react";
import { WEB_SERVICE_ORIGIN } from "@/base/constants";
import { Badge, FieldDescription, FieldError, FieldLabel, Input } from "@/kit";
import { toast } from "@/notify/notify";
import { readServiceOrigin } from "@/online/urls";

const env = import.meta.env as Record<string, unknown>;

/** The environment a set-up asks for: KRA's sandbox only in a development build that asks for it. */
export const ETIMS_ENVIRONMENT = env.DEV === true && env.VITE_TAVORO_ETIMS_ENV === "sandbox" ? "sandbox" : "production";

export function TestModeBadge({ environment }: { environment?: string | null }) {
  return (environment ?? ETIMS_ENVIRONMENT) === "sandbox" ? <Badge variant="warning">KRA test mode</Badge> : null;
}

/** The maker's service as the interface knows it, else the page's own origin. */
export function serviceBase(): string {
  return readServiceOrigin(WEB_SERVICE_ORIGIN) ?? window.location.origin;
}

export const SOMETHING_WRONG = "Something went wrong. Please try again.";

export const failureText = (error: unknown) => (error instanceof Error && error.message.trim() ? error.message : SOMETHING_WRONG);

export function TextInput({ id, label, value, onChange, onFocus, error, hint, placeholder, maxLength, inputMode }: { id: string; label: ReactNode; value: string; onChange: (value: string) => void; onFocus?: () => void; error?: string; hint?: string; placeholder?: string; maxLength?: number; inputMode?: "text" | "tel" }) {
  return (
    <div className="flex flex-col gap-1.5" data-invalid={error ? true : undefined}>
      <FieldLabel htmlFor={id}>{label}</FieldLabel>
      <Input id={id} value={value} placeholder={placeholder} maxLength={maxLength} inputMode={inputMode} aria-invalid={error ? true : undefined} aria-describedby={error ? `${id}-error` : undefined} onFocus={onFocus} onChange={(event) => onChange(event.target.value)} />
      {hint && <FieldDescription>{hint}</FieldDescription>}
      <FieldError id={`${id}-error`} messages={error ? [error] : []} />
    </div>
  );
}

/** One command at a time behind the card's buttons; the outcome told as a short notice. */
export function useDeviceAction() {
  const [busy, setBusy] = useState<string | null>(null);
  const run = async <T,>(id: string, work: () => Promise<T>, told: string | ((value: T) => string), after?: (value: T) => void) => {
    setBusy(id);
    try {
      const value = await work();
      after?.(value);
      toast.success(typeof told === "string" ? told : told(value));
    } catch (error) {
      toast.error(failureText(error));
    } finally {
      setBusy(null);
    }
  };
  return { busy, run };
}
