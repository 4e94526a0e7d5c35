// "Rename business": a name of at least two letters; the open business writes it
// into its book too, another waits to take it when next opened.
import { cleanBusinessName } from "@/device/business-actions";
import type { BusinessRecord } from "@/device/businesses";
import { actions } from "@/page/page-actions";
import { AppFormDialog, useAppForm } from "@/kit";
import { reportError, toast } from "@/notify/notify";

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
  return (
    <form.AppForm>
      <AppFormDialog title="Rename business" submitLabel="Save" pendingLabel="Saving…" onClose={onClose}>
        <form.AppField name="name" validators={{ onChange: ({ value }) => renameError(value), onSubmit: ({ value }) => renameError(value) }}>
          {(field) => <field.TextField label="Business name" maxLength={NAME_MAX} autoFocus />}
        </form.AppField>
      </AppFormDialog>
    </form.AppForm>
  );
}
