// Add or change an approval rule: which documents, above what amount, in which branch,
// and one to three steps, each a role, one person, the requester's manager or HR.
// The sentence under the form is the engine's own wording of the rule as it stands.
import { useQuery } from "@tanstack/react-query";
import { useState, type FormEvent } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import type { ApprovalStepKind } from "@/approval-common/approval-records";
import {
  Button,
  DimensionPicker,
  Field,
  FieldDescription,
  FieldError,
  FieldLabel,
  FieldSet,
  FieldLegend,
  FormDialog,
  Input,
  Select,
  Switch,
  type SelectItem,
} from "@/kit";
import { toast } from "@/notify/notify";
import { DOC_KINDS, MAX_STEPS, STEP_KINDS, policyInput, previewPolicy, type PolicyDraft, type StepDraft } from "./policy-rules";
import { POLICY_WORDS } from "./policy-words";
import { engineSentence } from "@/notify/engine-sentence";

export interface PolicyDialogProps {
  initial: PolicyDraft;
  /** The kinds whose feature is on, plus the rule's own. */
  kinds: readonly string[];
  roles: readonly string[];
  people: readonly { id: string; name: string }[];
  currencyCode: string | null;
  readMinimum: (text: string) => number | null | undefined;
  onClose: () => void;
}

function usePreview(draft: PolicyDraft, readMinimum: PolicyDialogProps["readMinimum"]) {
  const input = policyInput(draft, readMinimum);
  const complete = !("problem" in input) && input.steps.every((step) => step.kind !== "role" && step.kind !== "person" ? true : !!step.id?.trim());
  const policy = "problem" in input ? null : previewPolicy(input);
  const sentence = useQuery({
    queryKey: ["db", "renderApprovalPolicy", policy],
    queryFn: async () => (await db.renderApprovalPolicy(policy)) as string,
    enabled: complete,
    retry: false,
    placeholderData: (previous) => previous,
    meta: { inlineError: true },
  });
  // An earlier sentence stays while the next is read, never once the rule stops reading.
  return complete ? sentence.data : undefined;
}

function StepRow({
  index,
  step,
  roles,
  people,
  removable,
  onChange,
  onRemove,
}: {
  index: number;
  step: StepDraft;
  roles: readonly string[];
  people: PolicyDialogProps["people"];
  removable: boolean;
  onChange: (step: StepDraft) => void;
  onRemove: () => void;
}) {
  const label = POLICY_WORDS.stepLabel(index + 1);
  const whoItems: SelectItem[] =
    step.kind === "role" ? roles.map((role) => ({ value: role, label: role })) : people.map((person) => ({ value: person.id, label: person.name }));
  const chooseKind = (kind: ApprovalStepKind) => {
    const who = kind === "role" ? (roles[0] ?? "") : kind === "person" ? (people[0]?.id ?? "") : "";
    onChange({ kind, who });
  };
  return (
    <div data-slot="policy-step" role="group" aria-label={label} className="flex flex-wrap items-end gap-2">
      <div className="flex min-w-52 flex-1 flex-col gap-1.5">
        <span className="text-sm text-muted-foreground">{label}</span>
        <Select aria-label={POLICY_WORDS.stepKind(index + 1)} items={STEP_KINDS.map((kind) => ({ ...kind }))} value={step.kind} onValueChange={(value) => chooseKind(value as ApprovalStepKind)} />
      </div>
      {(step.kind === "role" || step.kind === "person") && (
        <div className="flex min-w-52 flex-1 flex-col gap-1.5">
          <Select
            aria-label={step.kind === "role" ? POLICY_WORDS.stepRole(index + 1) : POLICY_WORDS.stepPerson(index + 1)}
            items={whoItems}
            value={step.who}
            placeholder={POLICY_WORDS.choose}
            onValueChange={(who) => onChange({ ...step, who })}
          />
        </div>
      )}
      {removable && (
        <Button variant="ghost" size="sm" aria-label={POLICY_WORDS.removeStep(index + 1)} onClick={onRemove}>
          {POLICY_WORDS.remove}
        </Button>
      )}
    </div>
  );
}

export function PolicyDialog({ initial, kinds, roles, people, currencyCode, readMinimum, onClose }: PolicyDialogProps) {
  const [draft, setDraft] = useState(initial);
  const [saving, setSaving] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const preview = usePreview(draft, readMinimum);
  const title = draft.id ? POLICY_WORDS.editTitle : POLICY_WORDS.addTitle;
  const change = (next: Partial<PolicyDraft>) => {
    setProblem(null);
    setDraft((current) => ({ ...current, ...next }));
  };
  const setStep = (index: number, step: StepDraft) => change({ steps: draft.steps.map((each, at) => (at === index ? step : each)) });

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    if (saving) return;
    const input = policyInput(draft, readMinimum);
    if ("problem" in input) {
      setProblem(input.problem);
      return;
    }
    setSaving(true);
    try {
      await db.saveApprovalPolicy(input);
      await invalidateBooks();
    } catch (error) {
      // The engine words what is wrong with the rule; it stays on the form to be mended.
      setProblem(engineSentence(error));
      setSaving(false);
      return;
    }
    toast.success(draft.id ? POLICY_WORDS.changed : POLICY_WORDS.added);
    onClose();
  };

  const kindItems: SelectItem[] = DOC_KINDS.filter((kind) => kinds.includes(kind.id)).map((kind) => ({ value: kind.id, label: kind.label, group: kind.group }));
  return (
    <FormDialog title={title} submitLabel={draft.id ? POLICY_WORDS.save : POLICY_WORDS.add} savingLabel={POLICY_WORDS.saving} saving={saving} onSubmit={(event) => void submit(event)} onClose={onClose}>
      <Field>
        <FieldLabel id="policy-kind-label">{POLICY_WORDS.kindLabel}</FieldLabel>
        <Select aria-labelledby="policy-kind-label" items={kindItems} value={draft.docKind} onValueChange={(docKind) => change({ docKind })} />
      </Field>
      <Field>
        <FieldLabel htmlFor="policy-over">{POLICY_WORDS.overLabel(currencyCode)}</FieldLabel>
        <Input id="policy-over" inputMode="decimal" value={draft.over} placeholder="0" onChange={(event) => change({ over: event.target.value })} />
        <FieldDescription>{POLICY_WORDS.overHelp}</FieldDescription>
      </Field>
      <DimensionPicker kinds={["branch"]} value={{ branch: draft.branchId, department: null, project: null }} onChange={(value) => change({ branchId: value.branch ?? null })} />
      <FieldSet>
        <FieldLegend>{POLICY_WORDS.stepsLegend}</FieldLegend>
        <div className="flex flex-col gap-3">
          {draft.steps.map((step, index) => (
            <StepRow
              key={index}
              index={index}
              step={step}
              roles={roles}
              people={people}
              removable={draft.steps.length > 1}
              onChange={(next) => setStep(index, next)}
              onRemove={() => change({ steps: draft.steps.filter((_, at) => at !== index) })}
            />
          ))}
          {draft.steps.length < MAX_STEPS && (
            <Button variant="outline" size="sm" className="self-start" onClick={() => change({ steps: [...draft.steps, { kind: "role", who: roles[0] ?? "" }] })}>
              {POLICY_WORDS.addStep}
            </Button>
          )}
        </div>
      </FieldSet>
      <Field orientation="horizontal">
        <Switch id="policy-self" checked={draft.allowSelf} aria-labelledby="policy-self-label" onCheckedChange={(allowSelf) => change({ allowSelf })} />
        <FieldLabel id="policy-self-label" htmlFor="policy-self">
          {POLICY_WORDS.allowSelf}
        </FieldLabel>
      </Field>
      {preview && (
        <p data-slot="policy-preview" aria-live="polite" className="rounded-md bg-muted px-3 py-2 text-sm">
          {preview}
        </p>
      )}
      <FieldError id="policy-error" messages={problem ? [problem] : []} />
    </FormDialog>
  );
}
