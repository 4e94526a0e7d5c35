// The supplier of a bill or order: a searchable picker over the book's suppliers, with a
// plain quick-add that takes a name only. Kept to this one file so the shared contact
// picker can take its place.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { Button, ComboboxPicker, Input } from "@/kit";
import { formMessage } from "@/notify/errors";
import { suppliersQuery, type Contact } from "./records";

export interface SupplierFieldProps {
  id: string;
  value: string | null;
  onChange: (contactId: string | null) => void;
  invalid?: boolean;
  describedBy?: string;
  disabled?: boolean;
}

export function SupplierField({ id, value, onChange, invalid, describedBy, disabled }: SupplierFieldProps) {
  const suppliers = useQuery(suppliersQuery);
  const [adding, setAdding] = useState(false);
  const [name, setName] = useState("");
  const [problem, setProblem] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const options = (suppliers.data ?? []).map((contact) => ({ value: contact.id, label: contact.name, description: contact.taxId ?? undefined }));

  const add = async () => {
    setSaving(true);
    setProblem(null);
    try {
      const contact = (await db.upsertContact({ kind: "supplier", name: name.trim() })) as Contact;
      await invalidateBooks();
      onChange(contact.id);
      setAdding(false);
      setName("");
    } catch (error) {
      setProblem(formMessage(error));
    } finally {
      setSaving(false);
    }
  };

  if (adding)
    return (
      <div className="flex flex-col gap-1" data-slot="supplier-quick-add">
        <div className="flex gap-2">
          <Input
            id={id}
            aria-label="New supplier's name"
            value={name}
            autoFocus
            aria-invalid={!!problem || undefined}
            onChange={(event) => setName(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === "Enter") {
                event.preventDefault();
                void add();
              }
            }}
          />
          <Button size="sm" type="button" disabled={saving} onClick={() => void add()}>
            Add
          </Button>
          <Button size="sm" type="button" variant="ghost" onClick={() => setAdding(false)}>
            Cancel
          </Button>
        </div>
        {problem && (
          <p role="alert" className="text-sm text-destructive">
            {problem}
          </p>
        )}
      </div>
    );

  return (
    <div className="flex gap-2">
      <ComboboxPicker
        id={id}
        className="min-w-0 flex-1"
        options={options}
        value={value}
        onValueChange={onChange}
        placeholder="Choose a supplier"
        searchPlaceholder="Search suppliers"
        emptyText="No supplier matches."
        title="Supplier"
        disabled={disabled}
        aria-invalid={invalid}
        aria-describedby={describedBy}
      />
      {!disabled && (
        <Button size="sm" type="button" variant="outline" onClick={() => setAdding(true)}>
          New supplier
        </Button>
      )}
    </div>
  );
}

/** The supplier's name from the book's suppliers, for lists and headings. */
export function useSupplierNames(): ReadonlyMap<string, string> {
  const suppliers = useQuery(suppliersQuery);
  const all = suppliers.data ?? [];
  return new Map(all.map((contact) => [contact.id, contact.name]));
}
