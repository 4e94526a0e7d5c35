// "Add a location" and "Edit <name>": a branch saved as a stock location. A new one's
// code is offered from its name until the code is edited; the first location and the
// current default stay the default.
import { useState, type FormEvent } from "react";
import { Field, FieldError, FieldLabel, FormDialog, Input, Switch, type Dimension } from "@/kit";
import { LOCATION_CODE_MAX, LOCATION_NAME_MAX, locationProblems, othersOfKind, suggestLocationCode } from "./dimension-rules";
import { saveDimension } from "./dimension-writes";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";

export interface LocationDialogProps {
  /** The location being edited; none to add one. */
  location?: Dimension;
  branches: readonly Dimension[];
  onClose: () => void;
}

export function LocationDialog({ location, branches, onClose }: LocationDialogProps) {
  const others = othersOfKind(branches, "branch", location?.id ?? null);
  // Archived branches still hold their codes, but none of them is a default: the engine
  // makes a new branch the default when no active one is.
  const first = !location && others.every((branch) => branch.archived);
  const fixedDefault = first || !!location?.isDefault;
  const [name, setName] = useState(location?.name ?? "");
  const [typedCode, setTypedCode] = useState(location?.code ?? "");
  const [typed, setTyped] = useState(!!location);
  const [isDefault, setIsDefault] = useState(fixedDefault);
  const [tried, setTried] = useState(false);
  const [saving, setSaving] = useState(false);

  const code = typed ? typedCode : suggestLocationCode(name, others);
  const problems = locationProblems({ name, code }, others);
  const shown = tried ? problems : {};

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    setTried(true);
    if (problems.name || problems.code || saving) return;
    setSaving(true);
    try {
      await saveDimension({
        ...(location ? { id: location.id } : {}),
        kind: "branch",
        name: name.trim(),
        code: code.trim().toUpperCase(),
        ...(isDefault ? { isDefault: true } : {}),
      });
    } catch (error) {
      toast.error(formMessage(error));
      setSaving(false);
      return;
    }
    toast.success("Location saved");
    onClose();
  };

  return (
    <FormDialog title={location ? `Edit ${location.name}` : "Add a location"} submitLabel="Save" saving={saving} onSubmit={(event) => void submit(event)} onClose={onClose}>
      <Field>
        <FieldLabel htmlFor="location-name">Name</FieldLabel>
        <Input
          id="location-name"
          value={name}
          maxLength={LOCATION_NAME_MAX}
          placeholder="Westlands shop"
          autoFocus
          aria-invalid={!!shown.name || undefined}
          aria-describedby={shown.name ? "location-name-error" : undefined}
          onChange={(event) => setName(event.target.value)}
        />
        <FieldError id="location-name-error" messages={shown.name ? [shown.name] : []} />
      </Field>
      <Field>
        <FieldLabel htmlFor="location-code">Code</FieldLabel>
        <Input
          id="location-code"
          className="font-mono uppercase"
          value={code}
          maxLength={LOCATION_CODE_MAX}
          aria-invalid={!!shown.code || undefined}
          aria-describedby={shown.code ? "location-code-error" : undefined}
          onChange={(event) => {
            setTyped(true);
            setTypedCode(event.target.value.toUpperCase());
          }}
        />
        <FieldError id="location-code-error" messages={shown.code ? [shown.code] : []} />
      </Field>
      <Field orientation="horizontal">
        <Switch id="location-default" aria-labelledby="location-default-label" checked={isDefault} disabled={fixedDefault} onCheckedChange={setIsDefault} />
        <FieldLabel id="location-default-label" htmlFor="location-default">
          Default location
        </FieldLabel>
      </Field>
    </FormDialog>
  );
}
