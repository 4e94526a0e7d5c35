// The customer of a sales document: the shared contact picker with its quick add, under
// the form's label, with the engine's refusal about the customer beneath it.
import { useId } from "react";
import { FieldError, FieldLabel } from "@/kit";
import { ContactPicker, contactsQuery } from "@/parties";
import type { Contact } from "./sales-types";

// The same cache entry as the picker's own list, so a customer just added is found at once.
export const customersQuery = contactsQuery({ kind: "customer" });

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
  return (
    <div className="flex flex-col gap-2" data-slot="customer-field">
      <FieldLabel id={`${id}-label`} htmlFor={id}>
        {label}
      </FieldLabel>
      <ContactPicker
        id={id}
        side="customer"
        aria-labelledby={`${id}-label`}
        aria-invalid={errors.length > 0 || undefined}
        aria-describedby={errors.length > 0 ? `${id}-error` : undefined}
        value={value || null}
        disabled={disabled}
        onValueChange={(_id, contact) => onChange(contact)}
      />
      {errors.length > 0 && <FieldError id={`${id}-error`} messages={errors} />}
    </div>
  );
}
