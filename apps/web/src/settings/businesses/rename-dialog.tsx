// "Rename business": a name of at least two letters; the open business writes it
// into its book too, another waits to take it when next opened.
import { cleanBusinessName } from "@/device/business-actions";
import type { BusinessRecord } from "@/device/businesses";
import { actions } from "@/page/page-actions";
import { Button, FieldGroup, ResponsiveDialog, useAppForm } from "@/kit";
import { reportError, toast } from "@/notify/notify";
import { useStore } from "@tanstack/react-form";

const NAME_MAX = 80;

export function renameError(name: string): string | undefined {
  return [...cleanBusinessName(name)].length < 2 ? "Enter the business name" : undefined;
}

export function RenameDialog({ business, onClose }: { business: BusinessRecord; onClose: () => void }) {
  const form = useAppForm({
    defaultValues: { name: business.name },
    onSubmit: async ({ value }) => {
      try {
        await actions.rename(business.id, value.name);
      } catch (error) {
        reportError(error, { source: "operation", operation: "save" });
        return;
      }
      toast.success("Business renamed");
      onClose();
    },
  });
  const submitting = useStore(form.store, (state) => state.isSubmitting);
  return (
    <form.AppForm>
      <ResponsiveDialog
        open
        onOpenChange={(open) => !open && !submitting && onClose()}
        dismissible={!submitting}
        title="Rename business"
        footer={
          <>
            <Button variant="outline" disabled={submitting} onClick={onClose}>
              Cancel
            </Button>
            <form.SubmitButton pendingLabel="Saving…">Save</form.SubmitButton>
          </>
        }
      >
        <form.Form aria-label="Rename business">
          <FieldGroup>
            <form.AppField name="name" validators={{ onChange: ({ value }) => renameError(value), onSubmit: ({ value }) => renameError(value) }}>
              {(field) => <field.TextField label="Business name" maxLength={NAME_MAX} autoFocus />}
            </form.AppField>
          </FieldGroup>
        </form.Form>
      </ResponsiveDialog>
    </form.AppForm>
  );
}
