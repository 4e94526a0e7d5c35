// "Order matching": how far a bill may stray from its order and receipts before issuing it
// asks for a note, read with `purchaseMatchSettings` and saved whole with
// `setPurchaseMatchSettings`. The price tolerance is shown as a percentage of the order's
// unit price and kept in basis points; the engine judges both values.
import { useQuery } from "@tanstack/react-query";
import type { AnyFieldApi } from "@tanstack/react-form";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { Button, FieldGroup, ResponsiveDialog, Skeleton, useAppForm } from "@/kit";
import { toast } from "@/notify/notify";
import { clearRefusal, showRefusal } from "@/parties";
import { bpsFromPercent, percentFromBps, readNumber, type MatchSettings } from "./bill-rules";

export const NUMBER_UNREADABLE = "Enter a number, such as 0 or 2.5";
export const PERCENT_UNREADABLE = "Enter a percentage with at most two decimals, such as 1 or 2.5";

export const matchSettingsQuery = {
  queryKey: ["db", "purchaseMatchSettings"],
  queryFn: async () => (await db.purchaseMatchSettings()) as MatchSettings,
};

interface Values {
  quantityTolerance: string;
  pricePercent: string;
}

const clearOnChange = { onChange: ({ fieldApi }: { fieldApi: AnyFieldApi }) => clearRefusal(fieldApi) };

export function MatchSettingsDialog({ canEdit, onClose }: { canEdit: boolean; onClose: () => void }) {
  const stored = useQuery(matchSettingsQuery);
  return (
    <ResponsiveDialog open onOpenChange={(open) => !open && onClose()} title="Order matching">
      {stored.data ? <MatchSettingsForm stored={stored.data} canEdit={canEdit} onClose={onClose} /> : <Skeleton className="h-32 w-full" />}
    </ResponsiveDialog>
  );
}

function MatchSettingsForm({ stored, canEdit, onClose }: { stored: MatchSettings; canEdit: boolean; onClose: () => void }) {
  const start: Values = { quantityTolerance: String(stored.quantityTolerance), pricePercent: percentFromBps(stored.priceToleranceBps) };
  const form = useAppForm({
    defaultValues: start,
    onSubmit: async ({ value, formApi }) => {
      const settings = { quantityTolerance: readNumber(value.quantityTolerance)!, priceToleranceBps: bpsFromPercent(value.pricePercent)! };
      try {
        await db.setPurchaseMatchSettings(settings);
      } catch (error) {
        // The engine's one sentence covers both values: it stands by the one that was changed.
        const changed = (Object.keys(start) as (keyof Values)[]).filter((key) => value[key].trim() !== start[key]);
        showRefusal(formApi, error, () => (changed.length === 1 ? changed[0]! : null));
        return;
      }
      await invalidateBooks();
      toast.success("Order matching saved");
      onClose();
    },
  });
  return (
    <form.AppForm>
      <form.Form aria-label="Order matching">
        <FieldGroup>
          <p className="text-sm text-muted-foreground">A bill that passes these when checked against its order and receipts needs a note to be issued.</p>
          <form.FormErrorSummary />
          <form.AppField name="quantityTolerance" validators={{ onChange: ({ value }) => (readNumber(value) === null ? NUMBER_UNREADABLE : undefined) }} listeners={clearOnChange}>
            {(field) => (
              <field.TextField
                label="Quantity tolerance"
                description="How many more than was received or ordered a bill may charge for."
                inputMode="decimal"
                autoComplete="off"
                className="max-w-56"
                readOnly={!canEdit}
              />
            )}
          </form.AppField>
          <form.AppField name="pricePercent" validators={{ onChange: ({ value }) => (bpsFromPercent(value) === null ? PERCENT_UNREADABLE : undefined) }} listeners={clearOnChange}>
            {(field) => (
              <field.TextField
                label="Price tolerance"
                description="How far a bill's unit price may differ from the order's."
                inputMode="decimal"
                suffix="%"
                autoComplete="off"
                className="max-w-56"
                readOnly={!canEdit}
              />
            )}
          </form.AppField>
          <div className="flex justify-end gap-2">
            <form.Subscribe selector={(state) => state.isSubmitting}>
              {(submitting) => (
                <Button variant="outline" disabled={submitting} onClick={onClose}>
                  {canEdit ? "Cancel" : "Close"}
                </Button>
              )}
            </form.Subscribe>
            {canEdit && <form.SubmitButton pendingLabel="Saving…">Save</form.SubmitButton>}
          </div>
        </FieldGroup>
      </form.Form>
    </form.AppForm>
  );
}
