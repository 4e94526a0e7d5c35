// The customer or supplier of a sales or purchase form: the book's contacts of that side
// (a contact of both kinds is on each), searchable by name, phone, email or PIN, and a
// "New customer" / "New supplier" button that adds one through the engine and chooses it.
//
// ContactPicker props:
//   side           "customer" or "supplier": whose list is offered and what quick add makes
//   value          the chosen contact's id, or null
//   onValueChange  (id or null, the contact or null): a pick, a clearing, or a contact just added
//   quickAdd       offer the new-contact button (default true; shown only where `upsertContact` may be called)
//   placeholder    text of the empty picker (default "Choose a customer" / "Choose a supplier")
//   mode           the kit picker's mode: "auto" (a drawer under 768 px), "drawer" or "inline"
//   id, disabled, onBlur, aria-label, aria-labelledby, aria-describedby, aria-invalid
//                  as on the kit's searchable picker, for a label and errors of the form around it
//
// ContactField is the same inside a form's `AppField` (the value is the contact id, "" for
// none), with the kit field's label, description, optional mark and errors.
import { useQuery } from "@tanstack/react-query";
import { useStore } from "@tanstack/react-form";
import { useMemo, useState } from "react";
import { ComboboxPicker, OfflineReason, useWriteGate, type BaseFieldProps } from "@/kit";
import { useFieldContext } from "@/kit/form/context";
import { FieldShell, useFieldShell } from "@/kit/form/field-shell";
import { Button } from "@/kit/ui/button";
import { ContactDialog } from "./contact-dialog";
import { contactOptions, contactsQuery, SIDE_NOUNS, type Contact, type PartySide } from "./contacts";

export interface ContactPickerProps {
  side: PartySide;
  value: string | null;
  onValueChange: (id: string | null, contact: Contact | null) => void;
  quickAdd?: boolean;
  placeholder?: string;
  mode?: "auto" | "drawer" | "inline";
  id?: string;
  disabled?: boolean;
  onBlur?: () => void;
  "aria-label"?: string;
  "aria-labelledby"?: string;
  "aria-describedby"?: string;
  "aria-invalid"?: boolean;
}

export function ContactPicker({ side, value, onValueChange, quickAdd = true, placeholder, mode, disabled, ...control }: ContactPickerProps) {
  const noun = SIDE_NOUNS[side];
  const contacts = useQuery(contactsQuery({ kind: side }));
  const list = useMemo(() => contacts.data ?? [], [contacts.data]);
  const options = useMemo(() => contactOptions(list, side), [list, side]);
  const writes = useWriteGate(["upsertContact"]);
  const [adding, setAdding] = useState(false);
  const pick = (id: string | null) => onValueChange(id, id === null ? null : (list.find((contact) => contact.id === id) ?? null));

  return (
    <div data-slot="contact-picker" className="flex min-w-0 items-start gap-2">
      <div className="min-w-0 flex-1">
        <ComboboxPicker
          {...control}
          options={options}
          value={value}
          onValueChange={pick}
          disabled={disabled}
          mode={mode}
          placeholder={placeholder ?? `Choose a ${noun}`}
          searchPlaceholder={`Search ${noun}s`}
          emptyText={contacts.isPending ? "Loading…" : `No ${noun} matches.`}
          title={`Choose a ${noun}`}
        />
      </div>
      {quickAdd && writes !== "hidden" && (
        <OfflineReason gate={writes}>
          <Button variant="outline" disabled={disabled || writes !== "ready"} onClick={() => setAdding(true)}>
            New {noun}
          </Button>
        </OfflineReason>
      )}
      {adding && (
        <ContactDialog
          kind={side}
          fixedKind
          onSaved={(contact) => onValueChange(contact.id, contact)}
          onClose={() => setAdding(false)}
        />
      )}
    </div>
  );
}

export interface ContactFieldProps extends BaseFieldProps, Pick<ContactPickerProps, "side" | "quickAdd" | "placeholder" | "mode"> {
  /** Told of every change with the contact chosen, for a form that copies its terms or name. */
  onContact?: (contact: Contact | null) => void;
}

export function ContactField({ side, quickAdd, placeholder, mode, onContact, ...props }: ContactFieldProps) {
  const shell = useFieldShell(props);
  const field = useFieldContext<string | null | undefined>();
  const value = useStore(field.store, (state) => state.value) || null;
  const { name: _name, ...control } = shell.control;
  return (
    <FieldShell shell={shell} props={props}>
      <ContactPicker
        {...control}
        side={side}
        quickAdd={quickAdd}
        placeholder={placeholder}
        mode={mode}
        value={value}
        onValueChange={(id, contact) => {
          field.handleChange(id ?? "");
          onContact?.(contact);
        }}
      />
    </FieldShell>
  );
}
