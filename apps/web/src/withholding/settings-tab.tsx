// "What you withhold": whether the business is an appointed VAT withholding agent and
// which income types it withholds on, for residents and non-residents, saved together.
import { useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import {
  Button,
  Card,
  CardContent,
  CardHeader,
  CardTitle,
  Checkbox,
  FieldLabel,
  OfflineReason,
  useWriteGate,
} from "@/kit";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import type { WhtCode, WithholdingSettings } from "@/books/withholding/records";
import { incomePairs, ratePercent, settingsChanged } from "./rules";

function CodeBox({ code, label, checked, disabled, onChange }: { code: WhtCode; label: string; checked: boolean; disabled: boolean; onChange: (on: boolean) => void }) {
  const id = `withholding-code-${code.id}`;
  return (
    <div className="flex flex-col gap-1">
      <FieldLabel htmlFor={id} className="font-normal">
        <Checkbox id={id} checked={checked} disabled={disabled} onCheckedChange={onChange} />
        <span>{label}</span>
        <span className="tabular-nums text-muted-foreground">{ratePercent(code.rateBps)}</span>
      </FieldLabel>
      {!code.verified && (
        <p className="ml-6 text-xs text-amber-700 dark:text-amber-400">
          Confirm this rate before filing. <span className="text-muted-foreground">{code.note}</span>
        </p>
      )}
    </div>
  );
}

/** The tax authority's page on a code, where the pack gives one. */
function Guidance({ code, name }: { code: WhtCode | undefined; name: string }) {
  if (!code?.source.startsWith("https://")) return null;
  return (
    <a href={code.source} target="_blank" rel="noreferrer" aria-label={`KRA guidance on ${name}`} className="text-xs text-muted-foreground underline underline-offset-2 hover:text-foreground">
      KRA guidance
    </a>
  );
}

export function SettingsTab({ codes, saved }: { codes: WhtCode[]; saved: WithholdingSettings }) {
  const gate = useWriteGate(["saveWithholdingSettings"]);
  const [vatAgent, setVatAgent] = useState(saved.vatAgent);
  const [income, setIncome] = useState<ReadonlySet<string>>(() => new Set(saved.incomeCodes));
  const [saving, setSaving] = useState(false);
  const vat = codes.find((code) => code.kind === "vat");
  const pairs = incomePairs(codes);
  // Saved in the table's order, whatever order the boxes were ticked in.
  const draft: WithholdingSettings = { vatAgent, incomeCodes: codes.filter((code) => income.has(code.id)).map((code) => code.id) };
  const changed = settingsChanged(saved, draft);
  const readOnly = gate === "hidden";

  const toggle = (id: string, on: boolean) =>
    setIncome((current) => {
      const next = new Set(current);
      if (on) next.add(id);
      else next.delete(id);
      return next;
    });

  const save = async () => {
    if (!changed || saving) return;
    setSaving(true);
    try {
      await db.saveWithholdingSettings(draft);
      await invalidateBooks();
      toast.success("Withholding settings saved");
    } catch (error) {
      toast.error(formMessage(error));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Card role="region" aria-label="What you withhold">
      <CardHeader>
        <CardTitle>What you withhold</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-6">
        {vat && (
          <div className="flex flex-col gap-1">
            <CodeBox code={vat} label="Appointed VAT withholding agent" checked={vatAgent} disabled={readOnly || saving} onChange={setVatAgent} />
            <span className="ml-6">
              <Guidance code={vat} name={vat.name} />
            </span>
          </div>
        )}
        <section className="flex flex-col gap-3" aria-labelledby="withholding-income-heading">
          <h3 id="withholding-income-heading" className="text-sm font-medium">
            Income tax withheld on
          </h3>
          <ul className="flex flex-col divide-y rounded-lg border">
            {pairs.map((pair) => (
              <li key={pair.base} className="flex flex-col gap-2 p-3 sm:flex-row sm:items-start sm:justify-between" aria-label={pair.name}>
                <span className="flex flex-col gap-0.5">
                  <span className="text-sm font-medium">{pair.name}</span>
                  <Guidance code={pair.resident ?? pair.nonResident} name={pair.name} />
                </span>
                <div className="flex flex-col gap-2 sm:w-80">
                  {pair.resident && (
                    <CodeBox
                      code={pair.resident}
                      label="Resident"
                      checked={income.has(pair.resident.id)}
                      disabled={readOnly || saving}
                      onChange={(on) => toggle(pair.resident!.id, on)}
                    />
                  )}
                  {pair.nonResident && (
                    <CodeBox
                      code={pair.nonResident}
                      label="Non-resident"
                      checked={income.has(pair.nonResident.id)}
                      disabled={readOnly || saving}
                      onChange={(on) => toggle(pair.nonResident!.id, on)}
                    />
                  )}
                </div>
              </li>
            ))}
          </ul>
        </section>
        {!readOnly && (
          <div>
            <OfflineReason gate={gate}>
              <Button disabled={!changed || saving || gate !== "ready"} aria-busy={saving || undefined} onClick={() => void save()}>
                Save
              </Button>
            </OfflineReason>
          </div>
        )}
      </CardContent>
    </Card>
  );
}
