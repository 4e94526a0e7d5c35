// A contact's payment terms: for a supplier the purchases' own `setSupplierTerms` (its
// bills fall due that many days after their date), for a customer `upsertContact`.
import type { AnyFieldApi } from "@tanstack/react-form";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { useAppForm } from "@/kit";
import { toast } from "@/notify/notify";
import { clearRefusal, refusalField, saveContact, servesSide, showRefusal, type Contact } from "@/parties";

const WHOLE_DAYS = /^\d+$/;
export const DAYS_UNREADABLE = "Enter a whole number of days, such as 30";

export interface TermsFormProps {
  contact: Contact;
  /** Whether the supplier's terms may be written through the purchases' method. */
  supplierTerms: boolean;
  canEdit: boolean;
}

export function TermsForm({ contact, supplierTerms, canEdit }: TermsFormProps) {
  const viaSupplier = supplierTerms && servesSide(contact, "supplier");
  const form = useAppForm({
    defaultValues: { paymentTermsDays: String(contact.paymentTermsDays) },
    onSubmit: async ({ value, formApi }) => {
      const days = Number(value.paymentTermsDays.trim());
      try {
        if (viaSupplier) {
          await db.setSupplierTerms(contact.id, days);
          await invalidateBooks();
        } else {
          await saveContact({ id: contact.id, paymentTermsDays: days });
        }
      } catch (error) {
        showRefusal(formApi, error, refusalField);
        return;
      }
      toast.success(`Terms of ${contact.name} saved`);
      formApi.reset({ paymentTermsDays: String(days) });
    },
  });

  return (
    <form.AppForm>
      <form.Form aria-label={viaSupplier ? "Supplier terms" : "Payment terms"} className="flex flex-col gap-3">
        <form.FormErrorSummary />
        <div className="flex items-end gap-2">
          <form.AppField
            name="paymentTermsDays"
            validators={{ onChange: ({ value }) => (WHOLE_DAYS.test(value.trim()) ? undefined : DAYS_UNREADABLE) }}
            listeners={{ onChange: ({ fieldApi }: { fieldApi: AnyFieldApi }) => clearRefusal(fieldApi) }}
          >
            {(field) => (
              <field.TextField
                label={viaSupplier ? "Supplier terms" : "Payment terms"}
                description={viaSupplier ? "Bills from this supplier fall due this many days after their date." : "Days this customer has to pay."}
                inputMode="numeric"
                suffix="days"
                className="max-w-56"
                disabled={!canEdit}
              />
            )}
          </form.AppField>
        </div>
        {canEdit && (
          <form.Subscribe selector={(state) => state.isDirty}>
            {(dirty) =>
              dirty && (
                <form.SubmitButton size="sm" className="w-fit" pendingLabel="Saving…">
                  Save terms
                </form.SubmitButton>
              )
            }
          </form.Subscribe>
        )}
      </form.Form>
    </form.AppForm>
  );
}
