// The supplier of a bill or order: the shared contact picker with its quick add.
import { useQuery } from "@tanstack/react-query";
import { ContactPicker } from "@/parties";
import { suppliersQuery } from "./records";

export interface SupplierFieldProps {
  id: string;
  value: string | null;
  onChange: (contactId: string | null) => void;
  invalid?: boolean;
  describedBy?: string;
  disabled?: boolean;
}

export function SupplierField({ id, value, onChange, invalid, describedBy, disabled }: SupplierFieldProps) {
  return (
    <ContactPicker
      id={id}
      side="supplier"
      value={value}
      onValueChange={(contactId) => onChange(contactId)}
      quickAdd={!disabled}
      disabled={disabled}
      aria-invalid={invalid}
      aria-describedby={describedBy}
    />
  );
}

/** The supplier's name from the book's suppliers, for lists and headings. */
export function useSupplierNames(): ReadonlyMap<string, string> {
  const suppliers = useQuery(suppliersQuery);
  const all = suppliers.data ?? [];
  return new Map(all.map((contact) => [contact.id, contact.name]));
}
