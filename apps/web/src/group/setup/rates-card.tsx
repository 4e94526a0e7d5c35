// The rates of each company whose currency is not the group's, for the period
// end chosen on the page; a locked period end keeps its rates.
import { useMemo, useState, type ReactNode } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { Alert, AlertDescription, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, formatDayText, Input } from "@/kit";
import { toast } from "@/notify/notify";
import { groupSentence } from "../group-reads";
import type { GroupSetup, GroupView } from "../group-types";
import { GROUP_WORDS } from "../group-words";
import { foreignCompanies, periodEndLocked, prefillRates, RATE_FIELDS, rateEntries, type RateTexts } from "./rate-rules";

export interface RatesCardProps {
  view: GroupView;
  setup: GroupSetup;
  periodEnd: string;
  picker: ReactNode;
  mayEdit: boolean;
  locale: string;
}

export function RatesCard({ view, setup, periodEnd, picker, mayEdit, locale }: RatesCardProps) {
  const companies = useMemo(() => foreignCompanies(setup), [setup]);
  const prefilled = useMemo(
    () => Object.fromEntries(companies.map((entity) => [entity.id, prefillRates(view.rates, periodEnd, entity.id)])) as Record<string, RateTexts>,
    [companies, view.rates, periodEnd],
  );
  const [texts, setTexts] = useState(prefilled);
  const [saving, setSaving] = useState(false);
  const [refusal, setRefusal] = useState<string | null>(null);
  // Another period end, or rates saved elsewhere, start the fields again.
  const [seen, setSeen] = useState(prefilled);
  if (seen !== prefilled) {
    setSeen(prefilled);
    setTexts(prefilled);
    setRefusal(null);
  }
  if (companies.length === 0) return null;
  const locked = periodEndLocked(view.locks, periodEnd);
  const disabled = locked || !mayEdit;

  const save = async () => {
    const rates = rateEntries(texts, companies.map((entity) => entity.id));
    if (!rates) {
      setRefusal(GROUP_WORDS.rateInvalid);
      return;
    }
    setRefusal(null);
    setSaving(true);
    try {
      await db.saveGroupRates({ to: periodEnd, rates });
      await invalidateBooks();
      toast.success(GROUP_WORDS.ratesSaved);
    } catch (error) {
      setRefusal(groupSentence(error));
    } finally {
      setSaving(false);
    }
  };

  const words = { closing: GROUP_WORDS.closing, average: GROUP_WORDS.average, opening: GROUP_WORDS.opening, historical: GROUP_WORDS.historical };
  return (
    <Card data-slot="group-rates">
      <CardHeader>
        <CardTitle>{GROUP_WORDS.rates}</CardTitle>
        <CardDescription>{GROUP_WORDS.ratesHeading(view.currency)}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        {picker}
        <p className="text-sm text-muted-foreground">{GROUP_WORDS.periodEnding(formatDayText(periodEnd, locale))}</p>
        {locked && (
          <Alert variant="info">
            <AlertDescription>{GROUP_WORDS.periodIsLocked}</AlertDescription>
          </Alert>
        )}
        {companies.map((entity) => (
          <fieldset key={entity.id} disabled={disabled} className="grid gap-3 md:grid-cols-4">
            <legend className="mb-2 font-medium">
              {entity.name} <span className="text-sm text-muted-foreground">{entity.currency}</span>
            </legend>
            {RATE_FIELDS.map((field) => (
              <label key={field} className="flex flex-col gap-1.5 text-sm">
                <span>{words[field]}</span>
                <Input
                  inputMode="decimal"
                  aria-label={`${words[field]} for ${entity.name}`}
                  value={texts[entity.id]?.[field] ?? ""}
                  onChange={(event) => setTexts({ ...texts, [entity.id]: { ...texts[entity.id]!, [field]: event.target.value } })}
                />
              </label>
            ))}
          </fieldset>
        ))}
        {refusal && <p className="text-sm text-destructive" data-slot="rates-refusal">{refusal}</p>}
        {mayEdit && (
          <Button className="self-start" disabled={disabled || saving} aria-busy={saving || undefined} onClick={() => void save()}>
            {GROUP_WORDS.saveRates}
          </Button>
        )}
      </CardContent>
    </Card>
  );
}
