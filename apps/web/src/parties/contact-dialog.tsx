// "New customer", "New supplier", "Add a contact" and "Edit <name>": one form over
// `upsertContact`. The engine checks every value; its refusal stands beside the field
// it is about (or above the form) and what was typed stays.
import type { AnyFieldApi } from "@tanstack/react-form";
import { AppFormDialog, useAppForm } from "@/kit";
import { toast } from "@/notify/notify";
import { contactInput, KIND_LABELS, refusalField, saveContact, type Contact, type ContactKind } from "./contacts";
import { clearRefusal, showRefusal } from "./refusals";
import { useTaxIdLabel } from "./tax-id-label";

export interface ContactDialogProps {
  /** The contact being edited; none to add one. */
  contact?: Contact;
  /** The kind a new contact starts with (a customer when none is given). */
  kind?: ContactKind;
  /** The kind is not offered: a picker's quick add makes one of its own side. */
  fixedKind?: boolean;
  /** The name a new contact starts with (what was typed in a picker). */
  initialName?: string;
  /** Called with the stored contact once the engine took it, before the dialog closes. */
  onSaved?: (contact: Contact) => void;
  onClose: () => void;
}

const KIND_CHOICES = (["customer", "supplier", "both"] as const).map((value) => ({ value, label: value === "both" ? "Both" : KIND_LABELS[value] }));

export function dialogTitle({ contact, kind, fixedKind }: Pick<ContactDialogProps, "contact" | "kind" | "fixedKind">): string {
  if (contact) return `Edit ${contact.name}`;
  if (fixedKind && kind === "customer") return "New customer";
  if (fixedKind && kind === "supplier") return "New supplier";
  return "Add a contact";
}

const clearOnChange = { onChange: ({ fieldApi }: { fieldApi: AnyFieldApi }) => clearRefusal(fieldApi) };

export function ContactDialog({ contact, kind = "customer", fixedKind = false, initialName = "", onSaved, onClose }: ContactDialogProps) {
  const title = dialogTitle({ contact, kind, fixedKind });
  const taxIdLabel = useTaxIdLabel();
  const form = useAppForm({
    defaultValues: {
      kind: contact?.kind ?? kind,
      name: contact?.name ?? initialName,
      taxId: contact?.taxId ?? "",
      phone: contact?.phone ?? "",
      email: contact?.email ?? "",
    },
    onSubmit: async ({ value, formApi }) => {
      let saved: Contact;
      try {
        saved = await saveContact(contactInput(value, value.kind, contact));
      } catch (error) {
        showRefusal(formApi, error, refusalField);
        return;
      }
      toast.success(`${saved.name} saved`);
      onSaved?.(saved);
      onClose();
    },
  });

  return (
    <form.AppForm>
      <AppFormDialog title={title} submitLabel="Save" pendingLabel="Saving…" onClose={onClose}>
        {!fixedKind && (
          <form.AppField name="kind" listeners={clearOnChange}>
            {(field) => <field.ChoiceField label="This contact is a" options={KIND_CHOICES} />}
          </form.AppField>
        )}
        <form.AppField name="name" listeners={clearOnChange}>
          {(field) => <field.TextField label="Name" autoComplete="organization" autoFocus />}
        </form.AppField>
        <form.AppField name="phone" listeners={clearOnChange}>
          {(field) => <field.TextField label="Phone" type="tel" inputMode="tel" autoComplete="tel" optional />}
        </form.AppField>
        <form.AppField name="email" listeners={clearOnChange}>
          {(field) => <field.TextField label="Email" type="email" inputMode="email" autoComplete="email" optional />}
        </form.AppField>
        <form.AppField name="taxId" listeners={clearOnChange}>
          {(field) => <field.TextField label={taxIdLabel} autoComplete="off" optional />}
        </form.AppField>
      </AppFormDialog>
    </form.AppForm>
  );
}
