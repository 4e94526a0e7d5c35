// How a supplier is paid: the method and the particulars a bank or M-PESA needs, read
// with `supplierPaymentDetails` and saved whole with `saveSupplierPaymentDetails`. The
// particulars of the other methods stay as they were read, so switching back loses nothing.
import { useQuery } from "@tanstack/react-query";
import type { AnyFieldApi } from "@tanstack/react-form";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { FieldRow, Skeleton, useAppForm } from "@/kit";
import { toast } from "@/notify/notify";
import { clearRefusal, showRefusal, type Contact } from "@/parties";
import { METHOD_LABELS, METHOD_TEXTS, PAYMENT_METHODS, PAYMENT_TEXT_LABELS, type SupplierPaymentDetails } from "./contacts-rules";

const METHOD_OPTIONS = PAYMENT_METHODS.map((value) => ({ value, label: METHOD_LABELS[value] }));
const clearOnChange = { onChange: ({ fieldApi }: { fieldApi: AnyFieldApi }) => clearRefusal(fieldApi) };
// The engine's refusals of a save name no single particular.
const formLevel = () => null;

export function paymentDetailsQuery(contactId: string) {
  return {
    queryKey: ["db", "supplierPaymentDetails", contactId],
    queryFn: async () => (await db.supplierPaymentDetails(contactId)) as SupplierPaymentDetails,
  };
}

export function PaymentDetailsForm({ contact, canEdit }: { contact: Contact; canEdit: boolean }) {
  const stored = useQuery(paymentDetailsQuery(contact.id));
  if (!stored.data) return stored.isPending ? <Skeleton className="h-24 w-full" /> : null;
  return <DetailsForm key={JSON.stringify(stored.data)} details={stored.data} name={contact.name} canEdit={canEdit} />;
}

function DetailsForm({ details, name, canEdit }: { details: SupplierPaymentDetails; name: string; canEdit: boolean }) {
  const form = useAppForm({
    defaultValues: details,
    onSubmit: async ({ value, formApi }) => {
      try {
        await db.saveSupplierPaymentDetails(value);
      } catch (error) {
        showRefusal(formApi, error, formLevel);
        return;
      }
      toast.success(`Payment details of ${name} saved`);
      formApi.reset(value);
      await invalidateBooks();
    },
  });

  return (
    <form.AppForm>
      <form.Form aria-label="Payment details" className="flex flex-col gap-3">
        <form.FormErrorSummary />
        <form.AppField name="method" listeners={clearOnChange}>
          {(field) => <field.SelectField label="Paid by" options={METHOD_OPTIONS} disabled={!canEdit} />}
        </form.AppField>
        <form.Subscribe selector={(state) => state.values.method}>
          {(method) =>
            METHOD_TEXTS[method].length > 0 && (
              <FieldRow>
                {METHOD_TEXTS[method].map((key) => (
                  <form.AppField key={key} name={key} listeners={clearOnChange}>
                    {(field) => <field.TextField label={PAYMENT_TEXT_LABELS[key]} autoComplete="off" disabled={!canEdit} />}
                  </form.AppField>
                ))}
              </FieldRow>
            )
          }
        </form.Subscribe>
        {canEdit && (
          <form.Subscribe selector={(state) => state.isDirty}>
            {(dirty) =>
              dirty && (
                <form.SubmitButton size="sm" className="w-fit" pendingLabel="Saving…">
                  Save payment details
                </form.SubmitButton>
              )
            }
          </form.Subscribe>
        )}
      </form.Form>
    </form.AppForm>
  );
}
