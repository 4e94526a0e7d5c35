// The customer of a sales document: a searchable pick from the book's customers, and a
// plain quick-add that makes a customer from a name alone through the engine.
import { useQuery } from "@tanstack/react-query";
import { useId, useState } from "react";
import { db } from "@/engine/client";
import { Button, ComboboxPicker, FieldError, FieldLabel, Input, useMethodsAllowed, type PickerOption } from "@/kit";
import { formMessage } from "@/notify/errors";
import type { Contact } from "./sales-types";

export const customersQuery = {
  queryKey: ["db", "contacts", "customer"] as const,
  queryFn: async () => ((await db.listContacts({ kind: "customer" })) ?? []) as Contact[],
};

export function customerOptions(contacts: readonly Contact[]): PickerOption[] {
  return contacts.map((contact) => ({
    value: contact.id,
    label: contact.name,
    description: contact.phone ?? contact.email ?? undefined,
    keywords: [contact.phone, contact.email, contact.taxId].filter((word): word is string => !!word),
  }));
}

export interface CustomerFieldProps {
  value: string;
  onChange: (contact: Contact | null) => void;
  /** The engine's refusal that concerns the customer, shown under the field. */
  errors?: string[];
  label?: string;
  disabled?: boolean;
}

export function CustomerField({ value, onChange, errors = [], label = "Customer", disabled }: CustomerFieldProps) {
  const id = useId();
  const contacts = useQuery(customersQuery);
  const canAdd = useMethodsAllowed("upsertContact");
  const [adding, setAdding] = useState(false);
  const [name, setName] = useState("");
  const [saving, setSaving] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const list = contacts.data ?? [];

  const add = async () => {
    setSaving(true);
    setProblem(null);
    try {
      const saved = (await db.upsertContact({ name, kind: "customer" })) as Contact;
      await contacts.refetch();
      onChange(saved);
      setAdding(false);
      setName("");
    } catch (error) {
      setProblem(formMessage(error));
    } finally {
      setSaving(false);
    }
  };

  const shown = [...errors, ...(problem ? [problem] : [])];
  return (
    <div className="flex flex-col gap-2" data-slot="customer-field">
      <FieldLabel id={`${id}-label`} htmlFor={id}>
        {label}
      </FieldLabel>
      {adding ? (
        <div className="flex flex-wrap gap-2">
          <Input
            id={id}
            aria-label="New customer's name"
            value={name}
            autoFocus
            placeholder="Customer's name"
            aria-invalid={shown.length > 0 || undefined}
            className="min-w-48 flex-1"
            onChange={(event) => setName(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === "Enter") {
                event.preventDefault();
                void add();
              }
            }}
          />
          <Button size="sm" disabled={saving} aria-busy={saving || undefined} onClick={() => void add()}>
            Add customer
          </Button>
          <Button size="sm" variant="ghost" disabled={saving} onClick={() => (setAdding(false), setProblem(null))}>
            Cancel
          </Button>
        </div>
      ) : (
        <div className="flex flex-wrap items-center gap-2">
          <ComboboxPicker
            id={id}
            aria-labelledby={`${id}-label`}
            aria-invalid={shown.length > 0 || undefined}
            className="min-w-48 flex-1"
            options={customerOptions(list)}
            value={value || null}
            disabled={disabled}
            onValueChange={(next) => onChange(list.find((contact) => contact.id === next) ?? null)}
            placeholder="Choose a customer"
            searchPlaceholder="Search customers"
            emptyText="No customer matches. Add a new one."
            title="Customer"
          />
          {canAdd && !disabled && (
            <Button size="sm" variant="outline" onClick={() => setAdding(true)}>
              New customer
            </Button>
          )}
        </div>
      )}
      {shown.length > 0 && <FieldError messages={shown} />}
    </div>
  );
}
