// A pay item definition: a new one of the book's own, or a change of one listed (a saved
// item with a built-in's id takes the built-in's place).
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { AppFormDialog, useAppForm } from "@/kit";
import { toast } from "@/notify/notify";
import { showRefusal } from "@/parties/refusals";
import type { PayItemDefinition } from "../payroll-types";
import { WORDS } from "../payroll-words";
import { newPayItemId } from "./settings-rules";

const KINDS = (["earning", "deduction"] as const).map((value) => ({ value, label: WORDS.itemKinds[value] }));
const TREATMENTS = (["ordinary", "pension", "insurance", "loan", "advance", "sacco"] as const).map((value) => ({ value, label: WORDS.treatments[value] }));

export function PayItemDialog({ item, taken, onClose }: { item: PayItemDefinition | null; taken: ReadonlySet<string>; onClose: () => void }) {
  const title = item ? WORDS.editPayItem(item.name) : WORDS.addPayItem;
  const form = useAppForm({
    defaultValues: {
      name: item?.name ?? "",
      kind: item?.kind ?? "earning",
      treatment: item?.treatment ?? "ordinary",
      taxable: item?.taxable ?? true,
      pensionable: item?.pensionable ?? false,
      active: item?.active ?? true,
    } as Pick<PayItemDefinition, "name" | "kind" | "treatment" | "taxable" | "pensionable" | "active">,
    onSubmit: async ({ value, formApi }) => {
      const definition: PayItemDefinition = {
        id: item?.id ?? newPayItemId(value.name, taken),
        name: value.name.trim(),
        kind: value.kind,
        treatment: value.treatment,
        taxable: value.taxable,
        pensionable: value.pensionable,
        shif: item?.shif ?? null,
        ahl: item?.ahl ?? null,
        accountId: item?.accountId ?? null,
        active: value.active,
      };
      try {
        await db.savePayrollPayItem(definition);
      } catch (error) {
        showRefusal(formApi, error, () => null);
        return;
      }
      toast.success(WORDS.itemSaved(definition.name));
      void invalidateBooks();
      onClose();
    },
  });
  return (
    <form.AppForm>
      <AppFormDialog title={title} submitLabel={WORDS.save} pendingLabel={WORDS.saving} onClose={onClose}>
        <form.AppField name="name">{(field) => <field.TextField label={WORDS.itemName} autoFocus />}</form.AppField>
        <form.AppField name="kind">{(field) => <field.ChoiceField label={WORDS.itemKind} options={KINDS} />}</form.AppField>
        <form.AppField name="treatment">{(field) => <field.SelectField label={WORDS.treatment} options={TREATMENTS} />}</form.AppField>
        <form.AppField name="taxable">{(field) => <field.SwitchField label={WORDS.taxable} />}</form.AppField>
        <form.AppField name="pensionable">{(field) => <field.SwitchField label={WORDS.pensionable} />}</form.AppField>
        <form.AppField name="active">{(field) => <field.SwitchField label={WORDS.itemActive} />}</form.AppField>
      </AppFormDialog>
    </form.AppForm>
  );
}
