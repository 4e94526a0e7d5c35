// The retention setting: how many months a rejected candidate's personal details are kept
// before they are deleted. A change applies to rejections made from then on.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Button, Card, CardContent, CardDescription, CardHeader, CardTitle, RefusalAlert, RetryAlert, Skeleton, TextRow, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { useCheckedSave } from "../checked-save";
import { settingsQuery } from "./recruitment-reads";
import { checkRetention } from "./recruitment-drafts";
import type { RecruitmentSettings } from "./recruitment-types";
import { RECRUITMENT_WORDS as W } from "./recruitment-words";

export function SettingsTab() {
  const settings = useQuery(settingsQuery);
  let body;
  if (settings.isPending) body = <Skeleton className="h-20" />;
  else if (settings.isError) body = <RetryAlert title={W.loadFailed} onRetry={() => void settings.refetch()} error={settings.error} />;
  else body = <RetentionForm key={settings.data.retentionMonths} settings={settings.data} />;
  return (
    <Card role="region" aria-label={W.settings} className="max-w-xl">
      <CardHeader>
        <CardTitle>{W.settings}</CardTitle>
        <CardDescription>{W.settingsHint}</CardDescription>
      </CardHeader>
      <CardContent>{body}</CardContent>
    </Card>
  );
}

function RetentionForm({ settings }: { settings: RecruitmentSettings }) {
  const canSave = useMethodsAllowed("saveRecruitmentSettings");
  const [months, setMonths] = useState(String(settings.retentionMonths));
  const { saving, refusal, errors, save } = useCheckedSave(months, (value): Record<string, string> => {
    const problem = checkRetention(value);
    return problem ? { months: problem } : {};
  }, () => undefined);
  const submit = () =>
    void save(async () => {
      await db.saveRecruitmentSettings({ retentionMonths: Number(months.trim()) });
      return W.settingsSaved;
    });
  return (
    <form
      className="flex flex-col gap-3"
      onSubmit={(event) => {
        event.preventDefault();
        submit();
      }}
    >
      <RefusalAlert refusal={refusal} />
      <TextRow label={W.retentionMonths} inputMode="numeric" value={months} error={errors.months} disabled={!canSave} onChange={setMonths} />
      {canSave && (
        <Button type="submit" className="self-start" disabled={saving}>
          {saving ? W.saving : W.save}
        </Button>
      )}
    </form>
  );
}
