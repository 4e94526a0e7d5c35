// The firm's details for the partner programme: its name, where it takes
// clients, what it offers, and whether it wants leads.
import { useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { Button, Checkbox, Field, FieldLabel, Input, ResponsiveDialog, Switch, Toggle } from "@/kit";
import { reportError, toast } from "@/notify/notify";
import { AREA_CHOICES, SERVICES } from "./counties";
import { partnerKey } from "./partner-query";
import { partnersApi, type Partner } from "./partners-api";

const MAX_FIRM_CHARS = 120;

export function FirmDialog({ userId, partner, trigger }: { userId: string; partner: Partner | null; trigger: React.ReactNode }) {
  const queryClient = useQueryClient();
  const [open, setOpen] = useState(false);
  const [firm, setFirm] = useState(partner?.firm ?? "");
  const [areas, setAreas] = useState<string[]>(partner?.areas ?? []);
  const [services, setServices] = useState<string[]>(partner?.services ?? []);
  const [leads, setLeads] = useState(partner?.acceptingLeads ?? true);
  const [saving, setSaving] = useState(false);
  const name = firm.trim();
  const complete = name.length > 1 && name.length <= MAX_FIRM_CHARS && areas.length > 0 && services.length > 0;
  const toggle = (list: string[], value: string, on: boolean) => (on ? [...list.filter((item) => item !== value), value] : list.filter((item) => item !== value));

  const save = async () => {
    setSaving(true);
    try {
      await partnersApi.saveProfile({ firm: name, areas, services, acceptingLeads: leads });
      toast.success("Saved");
      setOpen(false);
      await queryClient.invalidateQueries({ queryKey: partnerKey(userId) });
    } catch (error) {
      reportError(error, { source: "operation", operation: "save" });
    } finally {
      setSaving(false);
    }
  };

  return (
    <ResponsiveDialog
      open={open}
      onOpenChange={setOpen}
      trigger={trigger}
      title={partner ? "Firm details" : "Join the partner programme"}
      footer={
        <Button onClick={() => void save()} disabled={!complete || saving}>
          {partner ? "Save" : "Join"}
        </Button>
      }
    >
      <div className="flex flex-col gap-4">
        <Field>
          <FieldLabel htmlFor="practice-firm">Firm name</FieldLabel>
          <Input id="practice-firm" value={firm} maxLength={MAX_FIRM_CHARS} onChange={(event) => setFirm(event.target.value)} />
        </Field>
        <fieldset className="flex flex-col gap-2">
          <legend className="mb-1 text-sm font-medium">Where you take clients</legend>
          <div className="grid max-h-48 grid-cols-1 gap-1 overflow-y-auto rounded-md border p-2 sm:grid-cols-2">
            {AREA_CHOICES.map((choice) => (
              <label key={choice.value} className="flex items-center gap-2 text-sm">
                <Checkbox checked={areas.includes(choice.value)} onCheckedChange={(on) => setAreas((list) => toggle(list, choice.value, on))} />
                {choice.label}
              </label>
            ))}
          </div>
        </fieldset>
        <fieldset className="flex flex-col gap-2">
          <legend className="mb-1 text-sm font-medium">Services you offer</legend>
          <div className="flex flex-wrap gap-2">
            {SERVICES.map((service) => (
              <Toggle
                key={service}
                className="border"
                pressed={services.includes(service)}
                onPressedChange={(on) => setServices((list) => toggle(list, service, on))}
              >
                {service}
              </Toggle>
            ))}
          </div>
        </fieldset>
        <label className="flex items-center justify-between gap-3 text-sm font-medium">
          Send me leads
          <Switch aria-label="Send me leads" checked={leads} onCheckedChange={setLeads} />
        </label>
      </div>
    </ResponsiveDialog>
  );
}
