// The record form: "Add <one>" or the record's name, one input per field in its form
// groups, required fields marked, checked before it is sent; a new record gets an id made
// here, an edit sends only what changed.
import { useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { engineSentence } from "@/notify/engine-sentence";
import { formGroups, type Manifest, type RecordType } from "@/ext-common/manifest";
import type { XrRecord } from "@/ext-common/summary";
import { fieldLabel } from "@/ext-common/words";
import { Button, FieldError, RefusalAlert, ResponsiveDialog } from "@/kit";
import { toast } from "@/notify/notify";
import { FieldInput } from "./field-input";
import { errorField, fieldsToSend, inputValue, newUlid, type FormValues } from "./form-rules";
import { recordName } from "./list-rules";

export function RecordForm({ manifest, type, record, symbol, onClose }: { manifest: Manifest; type: RecordType; record?: XrRecord; symbol: string; onClose: () => void }) {
  const groups = formGroups(manifest, type);
  const fields = groups.flatMap((group) => group.fields);
  const [values, setValues] = useState<FormValues>(() => Object.fromEntries(fields.map((field) => [field.key, inputValue(field, record?.fields[field.key])])));
  const [error, setError] = useState<{ text: string; field?: string } | null>(null);
  const [busy, setBusy] = useState(false);
  const title = record ? recordName(type, record) : `Add ${type.label.one.toLowerCase()}`;

  const save = async () => {
    const check = fieldsToSend(fields, values, record?.fields);
    if (!check.ok) {
      setError({ text: check.error, field: check.field });
      return;
    }
    setBusy(true);
    setError(null);
    try {
      if (record) await db.xrUpdate({ id: record.id, fields: check.fields });
      else await db.xrCreate({ id: newUlid(), type: type.type, fields: check.fields });
      await invalidateBooks();
      toast.success(`${type.label.one} saved`);
      onClose();
    } catch (failure) {
      const text = engineSentence(failure);
      setError({ text, field: errorField(fields, text) });
    } finally {
      setBusy(false);
    }
  };

  return (
    <ResponsiveDialog
      open
      onOpenChange={(open) => !open && onClose()}
      title={title}
      desktopClassName="sm:max-w-xl"
      footer={
        <>
          <Button variant="outline" onClick={onClose}>
            Cancel
          </Button>
          <Button disabled={busy} onClick={() => void save()}>
            Save
          </Button>
        </>
      }
    >
      <form
        className="flex flex-col gap-5"
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        {groups.map((group, index) => (
          <fieldset key={index} className="flex flex-col gap-3">
            {group.label && <legend className="mb-1 text-sm font-semibold">{group.label}</legend>}
            {group.fields.map((field) => {
              const id = `xr-${field.key}`;
              const invalid = error?.field === field.key;
              return (
                <div key={field.key} className="flex flex-col gap-1.5">
                  <label id={`${id}-label`} htmlFor={id} className="text-sm font-medium">
                    {fieldLabel(field)}
                    {field.required && " *"}
                  </label>
                  <FieldInput field={field} id={id} value={values[field.key] ?? ""} symbol={symbol} invalid={invalid} onChange={(value) => setValues((now) => ({ ...now, [field.key]: value }))} />
                  {invalid && <FieldError messages={[error.text]} />}
                </div>
              );
            })}
          </fieldset>
        ))}
        {error && !error.field && <RefusalAlert refusal={error.text} />}
      </form>
    </ResponsiveDialog>
  );
}
