// Settings → AI: the book's assistant switch for whoever may change its settings, the
// person's own assistant mode, preferences and the names the assistant sees and, for
// whoever manages the team, the policy of each role and the assistant's recent activity.
// Each mode says in plain words what it lets the assistant apply by itself, read
// from the policy that binds this person.
import { useQuery } from "@tanstack/react-query";
import { useMemo, useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { Badge, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, Checkbox, fieldMoney, localeForPack, RetryAlert, Skeleton, SwitchRow } from "@/kit";
import { toast } from "@/notify/notify";
import { useFrame } from "@/page/frame-context";
import { settingsArea } from "../areas";
import { SettingsFrame } from "../frame/settings-frame";
import { ActivityCard } from "./activity-card";
import { AliasesCard } from "./aliases-card";
import { AI_MODES, AUTO_APPLY_KINDS, kindLabel, MODE_NAMES, modeOf, modeSummary, type AiMode, type AiModeState, type AiPrefs } from "./assistant-rules";
import { SwitchCard } from "./switch-card";
import { TeamPolicyCard } from "./team-policy";
import { engineSentence } from "@/notify/engine-sentence";

export const modeQuery = { queryKey: ["db", "aiMode"], queryFn: async () => (await db.aiMode()) as AiModeState, meta: { inlineError: true } };
const prefsQuery = { queryKey: ["db", "aiPrefs"], queryFn: async () => (await db.aiPrefs()) as AiPrefs, meta: { inlineError: true } };

function ModeCard({ state, formatAmount }: { state: AiModeState; formatAmount: (minor: number) => string }) {
  // The chosen mode shows at once; a refusal puts the stored one back.
  const [saving, setSaving] = useState<AiMode | null>(null);
  const choose = async (mode: AiMode) => {
    setSaving(mode);
    try {
      await db.aiModeSave(mode);
      await invalidateBooks();
      toast.success(`${MODE_NAMES[mode]} mode is on`);
    } catch (error) {
      toast.error(engineSentence(error));
    } finally {
      setSaving(null);
    }
  };
  return (
    <Card>
      <CardHeader>
        <CardTitle>Your assistant mode</CardTitle>
        <CardDescription>How far the assistant goes before it asks you. Whatever the mode, you can undo what it applied.</CardDescription>
      </CardHeader>
      <CardContent>
        <div role="radiogroup" aria-label="Assistant mode" className="flex flex-col gap-3">
          {AI_MODES.map((mode) => {
            const allowed = mode === "ask" || state.allowedModes.includes(mode);
            return (
              <label key={mode} data-slot="assistant-mode" className="flex items-start gap-3 rounded-md border p-3 text-sm has-[:checked]:border-primary">
                <input
                  type="radio"
                  name="assistant-mode"
                  value={mode}
                  checked={(saving ?? state.selected) === mode}
                  disabled={!allowed || saving !== null}
                  onChange={() => void choose(mode)}
                  className="mt-0.5 size-4 accent-primary"
                />
                <span className="flex flex-col gap-1">
                  <span className="font-medium">
                    {MODE_NAMES[mode]}
                    {!allowed && (
                      <Badge variant="secondary" className="ml-2">
                        Not allowed for your role
                      </Badge>
                    )}
                  </span>
                  <span className="text-muted-foreground">{modeSummary(modeOf(state.policy, mode), formatAmount)}</span>
                </span>
              </label>
            );
          })}
        </div>
        {state.effective !== state.selected && (
          <p className="mt-3 text-sm text-amber-700 dark:text-amber-400">
            Your role no longer allows {MODE_NAMES[state.selected]}, so the assistant works in {MODE_NAMES[state.effective]} mode.
          </p>
        )}
      </CardContent>
    </Card>
  );
}

function PrefsCard({ prefs }: { prefs: AiPrefs }) {
  const [draft, setDraft] = useState(prefs);
  const [saving, setSaving] = useState(false);
  const changed = draft.shareNames !== prefs.shareNames || draft.autoApply.join() !== prefs.autoApply.join();
  const toggleKind = (kind: string, on: boolean) =>
    setDraft((current) => ({ ...current, autoApply: on ? [...current.autoApply, kind] : current.autoApply.filter((k) => k !== kind) }));
  const save = async () => {
    setSaving(true);
    try {
      // The mode and the notice are saved elsewhere: what is stored now goes back unchanged.
      const stored = (await db.aiPrefs()) as AiPrefs;
      await db.aiPrefsSave({ ...stored, autoApply: draft.autoApply, shareNames: draft.shareNames });
      await invalidateBooks();
      toast.success("Preferences saved");
    } catch (error) {
      toast.error(engineSentence(error));
    } finally {
      setSaving(false);
    }
  };
  return (
    <Card>
      <CardHeader>
        <CardTitle>Your preferences</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-5">
        <SwitchRow
          label="Show names to the assistant"
          hint="When off, the assistant sees short stand-in names for your contacts and employees."
          checked={draft.shareNames}
          onChange={(shareNames) => setDraft((current) => ({ ...current, shareNames }))}
        />
        <fieldset className="flex flex-col gap-2">
          <legend className="mb-2 text-sm font-medium">Apply these kinds of drafts and postings without asking</legend>
          <div className="grid grid-cols-2 gap-2 sm:grid-cols-3">
            {AUTO_APPLY_KINDS.map((kind) => (
              <label key={kind} className="flex items-center gap-2 text-sm">
                <Checkbox checked={draft.autoApply.includes(kind)} onCheckedChange={(on) => toggleKind(kind, on)} />
                {kindLabel(kind)}
              </label>
            ))}
          </div>
        </fieldset>
        <div>
          <Button disabled={!changed || saving} onClick={() => void save()}>
            {saving ? "Saving…" : "Save preferences"}
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}

export function AssistantPage() {
  const area = settingsArea("assistant");
  const frame = useFrame();
  const currency = frame.status?.company?.currency ?? null;
  const codec = useMemo(() => fieldMoney(currency, localeForPack(frame.packId)), [currency, frame.packId]);
  const mode = useQuery(modeQuery);
  const prefs = useQuery(prefsQuery);
  const managesTeam = frame.offers("aiPolicySave");

  let own;
  if (mode.isPending || prefs.isPending) own = <Skeleton className="h-64 w-full" />;
  else if (mode.error || prefs.error)
    own = (
      <RetryAlert
        title="The assistant settings could not be read"
        onRetry={() => {
          void mode.refetch();
          void prefs.refetch();
        }}
        error={mode.error ?? prefs.error}
      />
    );
  else
    own = (
      <>
        <ModeCard state={mode.data} formatAmount={codec.format} />
        <PrefsCard key={`${prefs.data.shareNames}:${prefs.data.autoApply.join()}`} prefs={prefs.data} />
        <AliasesCard shareNames={prefs.data.shareNames} />
      </>
    );

  return (
    <SettingsFrame title={area.title} description={area.description}>
      <div className="flex flex-col gap-6">
        {frame.offers("aiEnabledSave") && <SwitchCard />}
        {own}
        {managesTeam && <TeamPolicyCard codec={codec} />}
        <ActivityCard team={frame.offers("aiTeamActivity")} />
      </div>
    </SettingsFrame>
  );
}
