// "Register a client": a partner firm claims a business it already serves, or
// a new deal, with the note that proves it.
import { useQueryClient } from "@tanstack/react-query";
import { Button, FieldGroup, ResponsiveDialog, formatLongDate, useAppForm } from "@/kit";
import { toast } from "@/notify/notify";
import { registerClient, toastRewardsFailure } from "@/rewards-common/rewards-api";
import { normalisePin, PIN_MESSAGE } from "./rules";

const EVIDENCE_MAX = 500;

export function ClientDialog({ onClose }: { onClose: () => void }) {
  const queryClient = useQueryClient();
  const form = useAppForm({
    defaultValues: { kind: "protected", pin: "", evidence: "", migration: false },
    onSubmit: async ({ value }) => {
      let expiresAt: string | undefined;
      try {
        ({ expiresAt } = await registerClient({
          pin: normalisePin(value.pin) ?? "",
          kind: value.kind,
          evidence: value.evidence.trim(),
          migration: value.migration,
        }));
      } catch (error) {
        toastRewardsFailure(error);
        return;
      }
      toast.success(`Registered until ${formatLongDate(String(expiresAt ?? "").slice(0, 10))}`);
      await queryClient.invalidateQueries({ queryKey: ["rewards"] });
      onClose();
    },
  });
  return (
    <form.AppForm>
      <ResponsiveDialog
        open
        onOpenChange={(next) => !next && onClose()}
        title="Register a client"
        footer={
          <>
            <Button variant="outline" onClick={onClose}>
              Cancel
            </Button>
            <form.SubmitButton pendingLabel="Registering…">Register</form.SubmitButton>
          </>
        }
      >
        <form.Form aria-label="Register a client">
          <FieldGroup>
            <form.AppField name="kind">
              {(field) => (
                <field.ChoiceField
                  label="Type"
                  options={[
                    { value: "protected", label: "Existing client" },
                    { value: "deal", label: "New deal" },
                  ]}
                />
              )}
            </form.AppField>
            <form.AppField name="pin" validators={{ onChange: ({ value }) => (normalisePin(value) ? undefined : PIN_MESSAGE) }}>
              {(field) => <field.TextField label="Client's KRA PIN" autoComplete="off" maxLength={20} />}
            </form.AppField>
            <form.AppField
              name="evidence"
              validators={{ onChange: ({ value }) => (value.trim() ? undefined : "Engagement letter or note") }}
            >
              {(field) => <field.TextareaField label="Engagement letter or note" rows={3} maxLength={EVIDENCE_MAX} />}
            </form.AppField>
            <form.AppField name="migration">
              {(field) => <field.CheckboxField label="Moving their books from another system" />}
            </form.AppField>
          </FieldGroup>
        </form.Form>
      </ResponsiveDialog>
    </form.AppForm>
  );
}
