// The owner's assistant policy: for each role the modes its members may choose and,
// for each mode, what it applies by itself, below which amount and never in which
// areas. Roles without an entry of their own follow the first entry.
import { useQuery } from "@tanstack/react-query";
import { useMemo, useState } from "react";
import { BUILT_IN_ROLES } from "@/engine/catalogue";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import {
  Button,
  Card,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
  Checkbox,
  Input,
  RefusalAlert,
  RetryAlert,
  SelectRow,
  Skeleton,
  type FieldMoneyCodec,
} from "@/kit";
import { toast } from "@/notify/notify";
import { openCloudBookId, useRoles } from "../team/team-data";
import {
  ACTION_CLASSES,
  AI_MODES,
  BLOCK_WORDS,
  CLASS_WORDS,
  MODE_NAMES,
  newRoleDraft,
  policyDraft,
  readPolicyDraft,
  type AiMode,
  type AiOwnerPolicy,
  type ModeDraft,
  type PolicyDraft,
  type RoleDraft,
} from "./assistant-rules";
import { engineSentence } from "@/notify/engine-sentence";

const policyQuery = { queryKey: ["db", "aiPolicy"], queryFn: async () => (await db.aiPolicy()) as AiOwnerPolicy, meta: { inlineError: true } };
const EVERY_OTHER_ROLE = "Every other role";
const BLOCKS = Object.keys(BLOCK_WORDS);

function roleLabel(role: string, isDefault: boolean): string {
  return isDefault ? EVERY_OTHER_ROLE : role;
}

function toggled<T>(list: readonly T[], item: T, on: boolean): T[] {
  return on ? (list.includes(item) ? [...list] : [...list, item]) : list.filter((entry) => entry !== item);
}

function ModeRow({ name, role, mode, onChange }: { name: string; role: RoleDraft; mode: ModeDraft; onChange: (role: RoleDraft) => void }) {
  const setMode = (next: ModeDraft) => onChange({ ...role, modes: role.modes.map((entry) => (entry.mode === mode.mode ? next : entry)) });
  const isAsk = mode.mode === "ask";
  return (
    <tr className="border-t align-top">
      <th scope="row" className="py-3 pr-3 text-left font-medium">
        <label className="flex items-center gap-2">
          <Checkbox
            aria-label={`${name} may choose ${MODE_NAMES[mode.mode]}`}
            checked={isAsk || role.allowedModes.includes(mode.mode)}
            disabled={isAsk}
            onCheckedChange={(on) => onChange({ ...role, allowedModes: toggled<AiMode>(role.allowedModes, mode.mode, on) })}
          />
          {MODE_NAMES[mode.mode]}
        </label>
      </th>
      <td className="py-3 pr-3">
        {isAsk ? (
          <span className="text-muted-foreground">Every change waits for a tap</span>
        ) : (
          <div className="flex flex-wrap gap-x-4 gap-y-1.5">
            {ACTION_CLASSES.filter((name) => name !== "Look").map((className) => (
              <label key={className} className="flex items-center gap-1.5">
                <Checkbox
                  checked={mode.autoClasses.includes(className)}
                  onCheckedChange={(on) => setMode({ ...mode, autoClasses: toggled(mode.autoClasses, className, on) })}
                />
                {CLASS_WORDS[className]}
              </label>
            ))}
          </div>
        )}
      </td>
      <td className="py-3 pr-3">
        {!isAsk && (
          <Input
            aria-label={`${MODE_NAMES[mode.mode]} limit for ${name}`}
            inputMode="decimal"
            className="w-32"
            value={mode.amountText}
            onChange={(event) => setMode({ ...mode, amountText: event.target.value })}
          />
        )}
      </td>
      <td className="py-3">
        {!isAsk && (
          <div className="flex flex-col gap-1.5">
            {BLOCKS.map((block) => (
              <label key={block} className="flex items-center gap-1.5">
                <Checkbox
                  checked={mode.neverAutomaticBlocks.includes(block)}
                  onCheckedChange={(on) => setMode({ ...mode, neverAutomaticBlocks: toggled(mode.neverAutomaticBlocks, block, on) })}
                />
                {BLOCK_WORDS[block]}
              </label>
            ))}
          </div>
        )}
      </td>
    </tr>
  );
}

function RoleEntry({ role, isDefault, onChange, onRemove }: { role: RoleDraft; isDefault: boolean; onChange: (role: RoleDraft) => void; onRemove?: () => void }) {
  const label = roleLabel(role.role, isDefault);
  return (
    <section aria-label={label} data-slot="assistant-role" className="rounded-md border p-4">
      <div className="mb-2 flex items-center justify-between">
        <h3 className="font-medium">{label}</h3>
        {onRemove && (
          <Button variant="ghost" size="sm" onClick={onRemove}>
            Remove {label}
          </Button>
        )}
      </div>
      <div className="overflow-x-auto">
        <table className="w-full text-sm">
          <thead className="text-left text-muted-foreground">
            <tr>
              <th className="pb-2 pr-3 font-normal">May choose</th>
              <th className="pb-2 pr-3 font-normal">Applies by itself</th>
              <th className="pb-2 pr-3 font-normal">Below</th>
              <th className="pb-2 font-normal">Never by itself in</th>
            </tr>
          </thead>
          <tbody>
            {AI_MODES.map((mode) => {
              const entry = role.modes.find((candidate) => candidate.mode === mode);
              return entry ? <ModeRow key={mode} name={label} role={role} mode={entry} onChange={onChange} /> : null;
            })}
          </tbody>
        </table>
      </div>
    </section>
  );
}

// The built-in roles and, on a cloud book, the team's own.
function useTeamRoles(): string[] {
  const bookId = openCloudBookId();
  const roles = useRoles(bookId ?? "", !!bookId);
  return useMemo(() => {
    const custom = (roles.data ?? []).filter((role) => !role.builtin).map((role) => role.name);
    return [...Object.keys(BUILT_IN_ROLES), ...custom];
  }, [roles.data]);
}

function PolicyEditor({ saved, codec }: { saved: AiOwnerPolicy; codec: FieldMoneyCodec }) {
  const [draft, setDraft] = useState<PolicyDraft>(() => policyDraft(saved, codec.format));
  const [refusal, setRefusal] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [adding, setAdding] = useState("");
  const freeRoles = useTeamRoles().filter((role) => !draft.roles.some((entry) => entry.role === role));

  const save = async () => {
    const reading = readPolicyDraft(draft, (text) => codec.parse(text), (role) => roleLabel(role, role === draft.defaultRole.role));
    if ("error" in reading) {
      setRefusal(reading.error);
      return;
    }
    setSaving(true);
    setRefusal(null);
    try {
      await db.aiPolicySave(reading.policy);
      await invalidateBooks();
      toast.success("AI policy saved");
    } catch (error) {
      setRefusal(engineSentence(error));
    } finally {
      setSaving(false);
    }
  };

  const setRole = (index: number, role: RoleDraft) => setDraft((current) => ({ ...current, roles: current.roles.map((entry, at) => (at === index ? role : entry)) }));

  return (
    <CardContent className="flex flex-col gap-4">
      <RefusalAlert refusal={refusal} />
      <RoleEntry role={draft.defaultRole} isDefault onChange={(defaultRole) => setDraft((current) => ({ ...current, defaultRole }))} />
      {draft.roles.map((role, index) => (
        <RoleEntry
          key={role.role}
          role={role}
          isDefault={false}
          onChange={(next) => setRole(index, next)}
          onRemove={() => setDraft((current) => ({ ...current, roles: current.roles.filter((_, at) => at !== index) }))}
        />
      ))}
      <div className="flex flex-wrap items-end gap-3">
        {freeRoles.length > 0 && (
          <>
            <div className="w-56">
              <SelectRow label="Role with its own limits" value={adding} onChange={setAdding} items={freeRoles.map((role) => ({ value: role, label: role }))} placeholder="Choose a role" />
            </div>
            <Button
              variant="outline"
              disabled={!adding}
              onClick={() => {
                setDraft((current) => ({ ...current, roles: [...current.roles, newRoleDraft(adding, current.defaultRole)] }));
                setAdding("");
              }}
            >
              Add role
            </Button>
          </>
        )}
        <Button className="ml-auto" disabled={saving} onClick={() => void save()}>
          {saving ? "Saving…" : "Save policy"}
        </Button>
      </div>
    </CardContent>
  );
}

export function TeamPolicyCard({ codec }: { codec: FieldMoneyCodec }) {
  const policy = useQuery(policyQuery);
  return (
    <Card>
      <CardHeader>
        <CardTitle>Team policy</CardTitle>
        <CardDescription>Which modes each role may choose, and what each mode may apply without a person's tap.</CardDescription>
      </CardHeader>
      {policy.isPending ? (
        <CardContent>
          <Skeleton className="h-48 w-full" />
        </CardContent>
      ) : policy.error ? (
        <CardContent>
          <RetryAlert title="The AI policy could not be read" onRetry={() => void policy.refetch()} error={policy.error} />
        </CardContent>
      ) : (
        <PolicyEditor key={JSON.stringify(policy.data)} saved={policy.data} codec={codec} />
      )}
    </Card>
  );
}
