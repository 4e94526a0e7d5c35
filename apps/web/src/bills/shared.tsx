// The small parts every purchase screen uses: the book's money formatter and locale,
// a status badge, a labelled field with its engine message, the engine's refusal shown
// in the form or in a dialog, and the way back to the bills.
import { Link } from "@tanstack/react-router";
import { useMemo, type ReactNode } from "react";
import { useFrame } from "@/page/frame-context";
import { Alert, AlertDescription, Badge, Field, FieldError, FieldLabel, FormDialog, localeForPack, makeMoney, type BadgeVariant, type MoneyFormatter } from "@/kit";

export function useBookMoney(): { money: MoneyFormatter; locale: string } {
  const frame = useFrame();
  const locale = localeForPack(frame.packId);
  const currency = frame.status?.company?.currency ?? null;
  const money = useMemo(() => makeMoney(currency, locale), [currency, locale]);
  return { money, locale };
}

export function StatusBadge({ status, table }: { status: string; table: Record<string, { label: string; variant: BadgeVariant }> }) {
  const shown = table[status] ?? { label: status, variant: "outline" as const };
  return <Badge variant={shown.variant}>{shown.label}</Badge>;
}

export function Labelled({ id, label, error, children, className }: { id: string; label: string; error?: string | null; children: ReactNode; className?: string }) {
  return (
    <Field className={className}>
      <FieldLabel htmlFor={id} id={`${id}-label`}>
        {label}
      </FieldLabel>
      {children}
      <FieldError id={`${id}-error`} messages={error ? [error] : []} />
    </Field>
  );
}

export function Refusal({ message }: { message: string | null }) {
  if (!message) return null;
  return (
    <Alert variant="destructive" data-slot="engine-refusal">
      <AlertDescription>{message}</AlertDescription>
    </Alert>
  );
}

/** A dialog of one engine call, with the engine's refusal under its fields. */
export function RefusalDialog({ title, submitLabel, refusal, busy, onSubmit, onClose, children }: { title: string; submitLabel: string; refusal: string | null; busy: boolean; onSubmit: () => void; onClose: () => void; children: ReactNode }) {
  return (
    <FormDialog
      title={title}
      submitLabel={submitLabel}
      saving={busy}
      onSubmit={(event) => {
        event?.preventDefault();
        onSubmit();
      }}
      onClose={onClose}
    >
      {children}
      <Refusal message={refusal} />
    </FormDialog>
  );
}

export function BillsCrumb() {
  return (
    <Link to={"/bills" as never} className="hover:underline">
      Bills
    </Link>
  );
}
