// A new staff request, or a draft changed: what kind, for which employee, the lines
// asked for (stock from the items kept, or things to buy with what each costs) or the
// amount of a claim and its category, when it is needed, and a note. It is saved as a
// draft or saved and sent for approval; the engine checks it and words what is wrong.
import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate, useSearch } from "@tanstack/react-router";
import { useMemo, useState, type FormEvent } from "react";
import { accountsQuery } from "@/books/book-reads";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import {
  Button,
  Card,
  CardContent,
  DatePicker,
  DimensionPicker,
  EmptyState,
  Field,
  FieldDescription,
  FieldError,
  FieldGroup,
  FieldLabel,
  fieldMoney,
  Input,
  localeForPack,
  RadioGroup,
  RetryAlert,
  Select,
  Skeleton,
  Textarea,
} from "@/kit";
import { toast } from "@/notify/notify";
import { useFrame } from "@/page/frame-context";
import { moduleOn } from "@/page/gate";
import { PageHeader } from "@/page/page-header";
import { methodServed } from "@/engine/client";
import { draftOfRequest, emptyLine, KIND_WORDS, unavailableReason, newRequestDraft, REQUEST_KINDS, requestInput, type LineDraft, type RequestDraft, type RequestKind, type StaffRequest } from "./request-records";
import { employeesQuery, requestQuery, stockChoicesQuery } from "./request-reads";
import { REQUEST_WORDS } from "./requests-words";
import { engineSentence } from "@/notify/engine-sentence";

// The engine takes at most this many lines on one request.
const MAX_LINES = 50;

function LineRow({
  index,
  line,
  kind,
  items,
  removable,
  onChange,
  onRemove,
}: {
  index: number;
  line: LineDraft;
  kind: RequestKind;
  items: { value: string; label: string }[];
  removable: boolean;
  onChange: (line: LineDraft) => void;
  onRemove: () => void;
}) {
  const n = index + 1;
  return (
    <div role="group" aria-label={REQUEST_WORDS.lineLabel(n)} data-slot="request-line" className="flex flex-wrap items-end gap-2">
      {kind === "stock" ? (
        <div className="flex min-w-48 flex-[2] flex-col gap-1.5">
          <span className="text-sm text-muted-foreground">{REQUEST_WORDS.item}</span>
          <Select
            aria-label={`${REQUEST_WORDS.item} ${n}`}
            items={items}
            value={line.itemId}
            onValueChange={(itemId) => onChange({ ...line, itemId, description: items.find((item) => item.value === itemId)?.label ?? line.description })}
          />
        </div>
      ) : (
        <div className="flex min-w-48 flex-[2] flex-col gap-1.5">
          <span className="text-sm text-muted-foreground">{REQUEST_WORDS.description}</span>
          <Input aria-label={`${REQUEST_WORDS.description} ${n}`} value={line.description} onChange={(event) => onChange({ ...line, description: event.target.value })} />
        </div>
      )}
      <div className="flex w-24 flex-col gap-1.5">
        <span className="text-sm text-muted-foreground">{REQUEST_WORDS.quantity}</span>
        <Input aria-label={`${REQUEST_WORDS.quantity} ${n}`} inputMode="decimal" value={line.quantity} onChange={(event) => onChange({ ...line, quantity: event.target.value })} />
      </div>
      {kind === "purchase" && (
        <div className="flex w-32 flex-col gap-1.5">
          <span className="text-sm text-muted-foreground">{REQUEST_WORDS.cost}</span>
          <Input aria-label={`${REQUEST_WORDS.cost} ${n}`} inputMode="decimal" value={line.cost} onChange={(event) => onChange({ ...line, cost: event.target.value })} />
        </div>
      )}
      {removable && (
        <Button variant="ghost" size="sm" aria-label={REQUEST_WORDS.removeLine(n)} onClick={onRemove}>
          ✕
        </Button>
      )}
    </div>
  );
}

function RequestForm({ initial, editing }: { initial: RequestDraft; editing: boolean }) {
  const frame = useFrame();
  const navigate = useNavigate();
  const locale = localeForPack(frame.packId);
  const codec = useMemo(() => fieldMoney(frame.status?.company?.currency ?? null, locale), [frame.status?.company?.currency, locale]);
  const [draft, setDraft] = useState(initial);
  const [saving, setSaving] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const employees = useQuery({ ...employeesQuery, enabled: frame.offers("employees") });
  const stock = useQuery({ ...stockChoicesQuery, enabled: draft.kind === "stock" && frame.offers("stockItems") });
  const accounts = useQuery({ ...accountsQuery, enabled: draft.kind === "expense" });
  const employeeItems = (employees.data ?? []).filter((row) => row.data.active !== false).map((row) => ({ value: row.id, label: row.data.name?.trim() || row.id }));
  const itemChoices = (stock.data ?? []).filter((item) => item.trackQuantity && !item.archived).map((item) => ({ value: item.id, label: item.name }));
  const categories = (accounts.data ?? []).filter((account) => account.type === "expense" && !account.archived).map((account) => ({ value: account.id, label: account.name }));
  const canSend = frame.offers("submitRequest");

  const change = (next: Partial<RequestDraft>) => {
    setProblem(null);
    setDraft((current) => ({ ...current, ...next }));
  };
  const chooseKind = (kind: RequestKind) => change({ kind, lines: kind === "expense" ? [] : draft.lines.length > 0 ? draft.lines : [emptyLine()] });
  const setLine = (index: number, line: LineDraft) => change({ lines: draft.lines.map((each, at) => (at === index ? line : each)) });

  const save = async (send: boolean, event?: FormEvent) => {
    event?.preventDefault();
    if (saving) return;
    const input = requestInput(draft, (text) => codec.parse(text));
    if ("problem" in input) {
      setProblem(input.problem);
      return;
    }
    setSaving(true);
    let saved: StaffRequest;
    try {
      saved = (await db.saveRequest(input)) as StaffRequest;
    } catch (error) {
      setProblem(engineSentence(error));
      setSaving(false);
      return;
    }
    if (send) {
      try {
        await db.submitRequest(saved.id);
        toast.success(REQUEST_WORDS.sent);
      } catch (error) {
        // Saved as a draft: its page says where it stands and offers sending again.
        toast.error(engineSentence(error));
      }
    } else {
      toast.success(REQUEST_WORDS.saved);
    }
    await invalidateBooks();
    void navigate({ to: "/requests/$id", params: { id: saved.id } });
  };

  return (
    <form aria-label={editing ? REQUEST_WORDS.editTitle : REQUEST_WORDS.newTitle} noValidate onSubmit={(event) => void save(false, event)}>
      <Card>
        <CardContent>
          <FieldGroup>
            {!editing && (
              <Field>
                <FieldLabel id="request-kind">{REQUEST_WORDS.kindLabel}</FieldLabel>
                <RadioGroup aria-labelledby="request-kind" options={REQUEST_KINDS.map((kind) => ({ value: kind, label: KIND_WORDS[kind].new }))} value={draft.kind} onValueChange={(value) => chooseKind(value as RequestKind)} />
                <FieldDescription>{KIND_WORDS[draft.kind].help}</FieldDescription>
              </Field>
            )}
            <Field>
              <FieldLabel id="request-employee">{REQUEST_WORDS.employee}</FieldLabel>
              <Select aria-labelledby="request-employee" items={employeeItems} value={draft.employeeId} placeholder={REQUEST_WORDS.chooseEmployee} onValueChange={(employeeId) => change({ employeeId })} />
              {employees.isSuccess && employeeItems.length === 0 && <FieldDescription>{REQUEST_WORDS.noEmployees}</FieldDescription>}
            </Field>
            {draft.kind === "expense" ? (
              <>
                <Field>
                  <FieldLabel htmlFor="request-amount">{REQUEST_WORDS.claimAmount}</FieldLabel>
                  <Input id="request-amount" inputMode="decimal" value={draft.amount} onChange={(event) => change({ amount: event.target.value })} />
                </Field>
                <Field>
                  <FieldLabel id="request-category">{REQUEST_WORDS.category}</FieldLabel>
                  <Select aria-labelledby="request-category" items={categories} value={draft.categoryAccountId} onValueChange={(categoryAccountId) => change({ categoryAccountId })} />
                </Field>
              </>
            ) : (
              <Field>
                <FieldLabel>{REQUEST_WORDS.lines}</FieldLabel>
                <div className="flex flex-col gap-3">
                  {draft.lines.map((line, index) => (
                    <LineRow
                      key={index}
                      index={index}
                      line={line}
                      kind={draft.kind}
                      items={itemChoices}
                      removable={draft.lines.length > 1}
                      onChange={(next) => setLine(index, next)}
                      onRemove={() => change({ lines: draft.lines.filter((_, at) => at !== index) })}
                    />
                  ))}
                  {draft.lines.length < MAX_LINES && (
                    <Button variant="outline" size="sm" className="self-start" onClick={() => change({ lines: [...draft.lines, emptyLine()] })}>
                      {REQUEST_WORDS.addLine}
                    </Button>
                  )}
                </div>
              </Field>
            )}
            <div className="grid gap-4 sm:grid-cols-2">
              <Field>
                <FieldLabel id="request-needed">{REQUEST_WORDS.neededByLabel}</FieldLabel>
                <DatePicker aria-labelledby="request-needed" value={draft.neededBy} min={frame.today} onValueChange={(value) => change({ neededBy: value ?? "" })} />
              </Field>
              {draft.kind === "stock" && (
                <Field>
                  <FieldLabel id="request-return">{REQUEST_WORDS.returnByLabel}</FieldLabel>
                  <DatePicker aria-labelledby="request-return" value={draft.returnBy} min={frame.today} onValueChange={(value) => change({ returnBy: value ?? "" })} />
                </Field>
              )}
            </div>
            <DimensionPicker kinds={["branch"]} value={{ branch: draft.branchId, department: null, project: null }} onChange={(value) => change({ branchId: value.branch ?? null })} />
            <Field>
              <FieldLabel htmlFor="request-note">{REQUEST_WORDS.noteLabel}</FieldLabel>
              <Textarea id="request-note" rows={2} value={draft.note} onChange={(event) => change({ note: event.target.value })} />
            </Field>
            <FieldError id="request-error" messages={problem ? [problem] : []} />
            <div className="flex flex-wrap gap-2">
              {canSend && (
                <Button disabled={saving} aria-busy={saving || undefined} onClick={() => void save(true)}>
                  {saving ? REQUEST_WORDS.saving : REQUEST_WORDS.saveAndSend}
                </Button>
              )}
              <Button type="submit" variant="outline" disabled={saving}>
                {REQUEST_WORDS.saveDraft}
              </Button>
            </div>
          </FieldGroup>
        </CardContent>
      </Card>
    </form>
  );
}

export function NewRequestPage() {
  const frame = useFrame();
  const search = useSearch({ strict: false }) as { kind?: RequestKind; id?: string };
  const locale = localeForPack(frame.packId);
  const codec = useMemo(() => fieldMoney(frame.status?.company?.currency ?? null, locale), [frame.status?.company?.currency, locale]);
  const existing = useQuery({ ...requestQuery(search.id ?? ""), enabled: !!search.id && frame.offers("getRequest") });
  const editing = !!search.id;
  const back = (
    <Link to="/requests" className="hover:underline">
      {REQUEST_WORDS.back}
    </Link>
  );
  let body;
  if (!frame.offers("saveRequest")) body = <EmptyState bordered title={REQUEST_WORDS.unavailable[unavailableReason("saveRequest", { served: methodServed, moduleOn: moduleOn(frame.gate, "requests") })]} />;
  else if (editing && existing.isPending) body = <Skeleton className="h-64 w-full" />;
  else if (editing && (existing.error || !existing.data)) body = <RetryAlert title={engineSentence(existing.error)} onRetry={() => void existing.refetch()} error={existing.error} />;
  else {
    const initial = editing && existing.data ? draftOfRequest(existing.data, codec.format) : newRequestDraft(search.kind ?? "purchase");
    body = <RequestForm key={`${search.id ?? ""}|${search.kind ?? ""}`} initial={initial} editing={editing} />;
  }
  return (
    <div className="mx-auto flex w-full max-w-3xl flex-col gap-4">
      <PageHeader title={editing ? REQUEST_WORDS.editTitle : REQUEST_WORDS.newTitle} breadcrumb={back} />
      {body}
    </div>
  );
}
