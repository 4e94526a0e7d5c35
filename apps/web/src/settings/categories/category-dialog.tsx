// "New category: <group>": a name checked while it is typed and, for a money account,
// its kind. The code is never asked for: it is the group's first free one.
import { useState, type FormEvent } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import type { Account } from "@/books/record/categories";
import { Field, FieldError, FieldLabel, FormDialog, Input, RadioGroup } from "@/kit";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { CATEGORY_NAME_MAX, MONEY_KINDS, nameProblem, newCategoryArgs, type CategoryGroup, type MoneyKind } from "@/books/record/category-rules";

export interface CategoryDialogProps {
  group: CategoryGroup;
  accounts: readonly Account[];
  onClose: () => void;
}

export function CategoryDialog({ group, accounts, onClose }: CategoryDialogProps) {
  const [name, setName] = useState("");
  const [kind, setKind] = useState<MoneyKind>("bank");
  const [tried, setTried] = useState(false);
  const [saving, setSaving] = useState(false);
  const title = `New category: ${group.label}`;
  const problem = nameProblem(name, accounts);
  // An empty field is not scolded before anything is typed or tried.
  const shown = tried || name !== "" ? problem : null;

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    setTried(true);
    if (problem || saving) return;
    const args = newCategoryArgs(group, name, kind, accounts);
    if ("full" in args) {
      toast.error(args.full);
      return;
    }
    setSaving(true);
    try {
      await db.createAccount(args);
      await invalidateBooks();
    } catch (error) {
      toast.error(formMessage(error));
      setSaving(false);
      return;
    }
    toast.success(`${args.name} added`);
    onClose();
  };

  return (
    <FormDialog title={title} submitLabel="Add" savingLabel="Saving…" saving={saving} onSubmit={(event) => void submit(event)} onClose={onClose}>
      <Field>
        <FieldLabel htmlFor="category-name">Name</FieldLabel>
        <Input
          id="category-name"
          value={name}
          maxLength={CATEGORY_NAME_MAX}
          autoFocus
          aria-invalid={!!shown || undefined}
          aria-describedby={shown ? "category-name-error" : undefined}
          onChange={(event) => setName(event.target.value)}
        />
        <FieldError id="category-name-error" messages={shown ? [shown] : []} />
      </Field>
      {group.id === "money" && (
        <Field>
          <FieldLabel id="category-kind-label">What kind?</FieldLabel>
          <RadioGroup
            aria-labelledby="category-kind-label"
            options={[...MONEY_KINDS]}
            value={kind}
            onValueChange={(value) => setKind(value as MoneyKind)}
          />
        </Field>
      )}
    </FormDialog>
  );
}
