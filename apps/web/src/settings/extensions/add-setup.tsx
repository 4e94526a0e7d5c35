// The add sheet's "Set up": one chooser per slot (roles, or the records of its kind) and
// one field per param, started from the param's default.
import { useId } from "react";
import type { Manifest, ParamDef, SlotDef } from "@/ext-common/manifest";
import { useLinkChoices } from "@/ext-common/link-choices";
import { SETTING_ROLES } from "@/ext-common/words";
import { Input, Select, Switch } from "@/kit";
import { paramInput, paramLabel, slotLabel, slotTarget, type SetupValues } from "./add-rules";

function SlotChooser({ slot, value, onChange }: { slot: SlotDef; value: string; onChange: (value: string) => void }) {
  const target = slotTarget(slot);
  const links = useLinkChoices(target, target !== "role" && target !== "person");
  const labelId = useId();
  const items = target === "role" ? SETTING_ROLES.map((role) => ({ value: role, label: role })) : links.choices.map((choice) => ({ value: choice.id, label: choice.label }));
  return (
    <div className="flex flex-col gap-1.5">
      <span id={labelId} className="text-sm font-medium">
        {slotLabel(slot)}
        {slot.required && " *"}
      </span>
      <Select aria-labelledby={labelId} placeholder="Choose" value={value} items={items} onValueChange={onChange} />
    </div>
  );
}

function ParamField({ param, value, onChange }: { param: ParamDef; value: string | boolean; onChange: (value: string | boolean) => void }) {
  const input = paramInput(param);
  const id = useId();
  const label = paramLabel(param);
  if (input.kind === "switch")
    return (
      <div className="flex items-center justify-between gap-3">
        <span id={id} className="text-sm font-medium">
          {label}
        </span>
        <Switch aria-labelledby={id} checked={value === true} onCheckedChange={onChange} />
      </div>
    );
  return (
    <div className="flex flex-col gap-1.5">
      <label htmlFor={id} id={`${id}-label`} className="text-sm font-medium">
        {label}
      </label>
      {input.kind === "choice" ? (
        <Select id={id} aria-labelledby={`${id}-label`} placeholder="Choose" value={String(value)} items={input.options} onValueChange={onChange} />
      ) : (
        <Input id={id} inputMode="decimal" value={String(value)} onChange={(event) => onChange(event.target.value)} />
      )}
    </div>
  );
}

export function AddSetup({ manifest, values, onChange }: { manifest: Manifest; values: SetupValues; onChange: (values: SetupValues) => void }) {
  const set = (key: string, value: string | boolean) => onChange({ ...values, [key]: value });
  return (
    <div className="flex flex-col gap-4" data-slot="ext-setup">
      {(manifest.slots ?? [])
        .filter((slot) => slotTarget(slot) !== "person")
        .map((slot) => (
          <SlotChooser key={slot.id} slot={slot} value={String(values[slot.id] ?? "")} onChange={(value) => set(slot.id, value)} />
        ))}
      {(manifest.params ?? []).map((param) => (
        <ParamField key={param.id} param={param} value={values[param.id] ?? ""} onChange={(value) => set(param.id, value)} />
      ))}
    </div>
  );
}
