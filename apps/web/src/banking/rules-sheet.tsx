// The category rules beside the review: every rule the book keeps, best first, with
// what it matches and the category it suggests; a rule added with any of its
// conditions, deleted, the rules applied again to the waiting lines, and the pack's
// built-in rules brought back. Each write answers in the engine's words.
import { useQuery } from "@tanstack/react-query";
import { useMemo, useState } from "react";
import { categoryOptions, groupedOptions, type Account, type VatSettings } from "@/books";
import { db } from "@/engine/client";
import { useFrame } from "@/page/frame-context";
import { packById } from "@/packs/packs";
import { Badge, Button, ComboboxPicker, fieldMoney, Input, Select, Sheet, SheetContent, SheetDescription, SheetTitle, useUnsavedForm, type MoneyFormatter } from "@/kit";
import { accountName, quietly, Refusal, useWrite } from "./common";
import { vatChoiceItems, vatChoiceOf, type LineVatChoice } from "./lines";
import { draftMatch, matchWords, ORIGIN_LABELS, priorityField, ruleAccountId, ruleOrigin, type CategoryRule, type RuleDraft } from "./rules";

const DIRECTIONS = [
  { value: "", label: "Money in or out" },
  { value: "in", label: "Money in" },
  { value: "out", label: "Money out" },
];

// A new rule of the user's own sits under learned rules (100) and over the pack's.
const DEFAULT_PRIORITY = "50";
const RULES_SHOWN = 50;

function useRuleAccounts(accounts: readonly Account[], direction: RuleDraft["direction"]) {
  return useMemo(() => {
    if (direction) return groupedOptions(categoryOptions(accounts, direction), direction);
    const seen = new Set<string>();
    return [...groupedOptions(categoryOptions(accounts, "out"), "out"), ...groupedOptions(categoryOptions(accounts, "in"), "in")]
      .map((group) => ({ ...group, options: group.options.filter((option) => !seen.has(option.value) && seen.add(option.value)) }))
      .filter((group) => group.options.length > 0);
  }, [accounts, direction]);
}

function AddRuleForm({ accounts, money, vat, onDone }: { accounts: readonly Account[]; money: MoneyFormatter; vat: VatSettings; onDone: (note: string) => void }) {
  const codec = useMemo(() => fieldMoney(money.currency.code, money.locale), [money]);
  const [words, setWords] = useState("");
  const [pattern, setPattern] = useState("");
  const [direction, setDirection] = useState<RuleDraft["direction"]>("");
  const [minText, setMinText] = useState("");
  const [maxText, setMaxText] = useState("");
  const [sources, setSources] = useState("");
  const [accountId, setAccountId] = useState<string | null>(null);
  const [priority, setPriority] = useState(DEFAULT_PRIORITY);
  const [label, setLabel] = useState("");
  const [taxClass, setTaxClass] = useState<LineVatChoice>("none");
  const [fieldErrors, setFieldErrors] = useState<Record<string, string>>({});
  const write = useWrite();
  const options = useRuleAccounts(accounts, direction);
  // The sheet asks before it closes over a rule not yet added; an added rule closes the form.
  const typed = [words, pattern, direction, minText, maxText, sources, label].some((text) => text !== "") || accountId !== null || priority !== DEFAULT_PRIORITY || taxClass !== "none";
  useUnsavedForm("New rule", typed);

  const submit = () => {
    const errors: Record<string, string> = {};
    const amount = (key: string, text: string) => {
      try {
        return codec.parseStrict(text);
      } catch (error) {
        errors[key] = (error as Error).message;
        return null;
      }
    };
    const minAbs = amount("min", minText);
    const maxAbs = amount("max", maxText);
    const rank = priorityField(priority);
    if (rank === null) errors.priority = "Enter a whole number, like 50.";
    if (!accountId) errors.account = "Choose the category the rule suggests.";
    setFieldErrors(errors);
    if (Object.keys(errors).length > 0 || rank === null || !accountId) return;
    const match = draftMatch({ words, pattern, direction, minAbs, maxAbs, sources });
    quietly(
      write.run(() => db.addRule({ priority: rank, match, accountId, ...(label.trim() ? { label: label.trim() } : {}), ...(taxClass !== "none" ? { taxClass } : {}) })).then(() => onDone(`Rule added. Apply the rules to use it on the waiting lines.`)),
    );
  };

  // A field's complaint goes as soon as it is typed in again.
  const edit = (key: string, set: (text: string) => void, text: string) => {
    set(text);
    setFieldErrors(({ [key]: _gone, ...rest }) => rest);
  };
  const field = (key: string) => (fieldErrors[key] ? <span className="text-destructive">{fieldErrors[key]}</span> : null);
  return (
    <form
      aria-label="New rule"
      noValidate
      className="flex flex-col gap-3 rounded-lg border p-4"
      onSubmit={(event) => {
        event.preventDefault();
        submit();
      }}
    >
      <h3 className="text-sm font-semibold">New rule</h3>
      <label className="flex flex-col gap-1 text-sm">
        Text has any of
        <Input value={words} placeholder="kplc, token" onChange={(event) => setWords(event.target.value)} />
        <span className="text-xs text-muted-foreground">Words or phrases, separated by commas.</span>
      </label>
      <label className="flex flex-col gap-1 text-sm">
        Or text fits the pattern
        <Input value={pattern} placeholder="^pos \d+" onChange={(event) => setPattern(event.target.value)} />
      </label>
      <div className="flex flex-col gap-1 text-sm">
        <span id="rule-direction">Direction</span>
        <Select aria-labelledby="rule-direction" items={DIRECTIONS} value={direction} onValueChange={(next) => setDirection(next as RuleDraft["direction"])} />
      </div>
      <div className="grid grid-cols-2 gap-3">
        <label className="flex flex-col gap-1 text-sm">
          Smallest amount
          <Input inputMode="decimal" value={minText} aria-invalid={fieldErrors.min ? true : undefined} onChange={(event) => edit("min", setMinText, event.target.value)} />
          {field("min")}
        </label>
        <label className="flex flex-col gap-1 text-sm">
          Largest amount
          <Input inputMode="decimal" value={maxText} aria-invalid={fieldErrors.max ? true : undefined} onChange={(event) => edit("max", setMaxText, event.target.value)} />
          {field("max")}
        </label>
      </div>
      <label className="flex flex-col gap-1 text-sm">
        From statements of
        <Input value={sources} placeholder="ke.mpesa-business" onChange={(event) => setSources(event.target.value)} />
        <span className="text-xs text-muted-foreground">Statement kinds, separated by commas. Empty means every kind.</span>
      </label>
      <div className="flex flex-col gap-1 text-sm">
        <span id="rule-account">Suggest the category</span>
        <ComboboxPicker
          aria-labelledby="rule-account"
          options={options}
          value={accountId}
          onValueChange={setAccountId}
          placeholder="Choose a category"
          searchPlaceholder="Search categories"
          emptyText="No category matches."
          className="w-full"
        />
        {field("account")}
      </div>
      {vat.registered && (
        <div className="flex flex-col gap-1 text-sm">
          <span id="rule-vat">VAT included</span>
          <Select aria-labelledby="rule-vat" items={vatChoiceItems(vat)} value={taxClass} onValueChange={(next) => setTaxClass(next as LineVatChoice)} />
        </div>
      )}
      <div className="grid grid-cols-2 gap-3">
        <label className="flex flex-col gap-1 text-sm">
          Priority
          <Input inputMode="numeric" value={priority} aria-invalid={fieldErrors.priority ? true : undefined} onChange={(event) => edit("priority", setPriority, event.target.value)} />
          <span className="text-xs text-muted-foreground">Higher is tried first.</span>
          {field("priority")}
        </label>
        <label className="flex flex-col gap-1 text-sm">
          Name
          <Input value={label} onChange={(event) => setLabel(event.target.value)} />
        </label>
      </div>
      <Refusal message={write.problem} />
      <div className="flex gap-2">
        <Button type="submit" size="sm" disabled={write.busy}>
          {write.busy ? "Saving…" : "Add rule"}
        </Button>
        <Button type="button" size="sm" variant="outline" disabled={write.busy} onClick={() => onDone("")}>
          Cancel
        </Button>
      </div>
    </form>
  );
}

function RuleRow({ rule, origin, byId, money, vat, canDelete }: { rule: CategoryRule; origin: keyof typeof ORIGIN_LABELS; byId: ReadonlyMap<string, Account>; money: MoneyFormatter; vat: VatSettings; canDelete: boolean }) {
  const [asking, setAsking] = useState(false);
  const write = useWrite();
  const what = matchWords(rule.match, (minor) => money.exact(minor));
  return (
    <li className="flex flex-col gap-1 border-b py-3 text-sm last:border-b-0" data-slot="rule">
      <div className="flex flex-wrap items-center gap-2">
        <span className="font-medium break-words">{rule.label || what}</span>
        <Badge variant="outline">{ORIGIN_LABELS[origin]}</Badge>
      </div>
      {rule.label && <span className="text-xs break-words text-muted-foreground">{what}</span>}
      <span className="text-muted-foreground">
        → {accountName(byId, ruleAccountId(rule))}
        {rule.taxClass && vat.registered && ` · ${vatChoiceItems(vat).find((item) => item.value === vatChoiceOf(vat, rule.taxClass!))!.label}`} · priority {rule.priority}
      </span>
      {canDelete &&
        (asking ? (
          <span className="flex flex-wrap items-center gap-2">
            <span>Delete this rule?</span>
            <Button size="sm" variant="destructive" disabled={write.busy} onClick={() => quietly(write.run(() => db.deleteRule(rule.id)))}>
              Delete
            </Button>
            <Button size="sm" variant="outline" disabled={write.busy} onClick={() => setAsking(false)}>
              Keep
            </Button>
          </span>
        ) : (
          <Button size="sm" variant="ghost" className="w-fit" aria-label={`Delete the rule ${rule.label || what}`} onClick={() => setAsking(true)}>
            Delete
          </Button>
        ))}
      <Refusal message={write.problem} />
    </li>
  );
}

export function RulesSheet({ accounts, byId, money, vat, onClose }: { accounts: readonly Account[]; byId: ReadonlyMap<string, Account>; money: MoneyFormatter; vat: VatSettings; onClose: () => void }) {
  const frame = useFrame();
  const rules = useQuery({ queryKey: ["db", "listRules"], queryFn: async () => ((await db.listRules()) ?? []) as CategoryRule[] });
  const pack = useMemo(() => {
    try {
      return frame.packId ? packById(frame.packId) : null;
    } catch {
      return null;
    }
  }, [frame.packId]);
  const packIds = useMemo(() => new Set((pack?.defaultRules ?? []).map((rule) => rule.id)), [pack]);
  const [adding, setAdding] = useState(false);
  const [done, setDone] = useState("");
  const [shown, setShown] = useState(RULES_SHOWN);
  const write = useWrite();

  const apply = () =>
    quietly(
      write.run(() => db.applyRules() as Promise<number>).then((changed) => setDone(changed === 0 ? "No waiting line got a new suggestion." : changed === 1 ? "1 waiting line got a new suggestion." : `${changed} waiting lines got a new suggestion.`)),
    );
  const restore = () =>
    pack &&
    quietly(
      write
        .run(() => db.restoreRules(pack.defaultRules) as Promise<number>)
        .then((restored) => setDone(restored === 0 ? "Every built-in rule is already there." : restored === 1 ? "1 built-in rule restored." : `${restored} built-in rules restored.`)),
    );

  return (
    <Sheet open onOpenChange={(open) => !open && onClose()}>
      <SheetContent className="w-full overflow-y-auto p-6 sm:max-w-lg" aria-label="Category rules">
        <SheetTitle className="pr-8">Category rules</SheetTitle>
        <SheetDescription>Rules suggest a category for each imported line. The first rule that fits a line, highest priority first, wins; your own choices are never overwritten.</SheetDescription>
        <div className="flex flex-wrap gap-2">
          {frame.offers("addRule") && !adding && (
            <Button size="sm" onClick={() => (setAdding(true), setDone(""))}>
              Add a rule
            </Button>
          )}
          {frame.offers("applyRules") && (
            <Button size="sm" variant="outline" disabled={write.busy} onClick={apply}>
              Apply to waiting lines
            </Button>
          )}
          {pack && frame.offers("restoreRules") && (
            <Button size="sm" variant="outline" disabled={write.busy} onClick={restore}>
              Restore built-in rules
            </Button>
          )}
        </div>
        {done && (
          <p role="status" className="text-sm" data-slot="rules-done">
            {done}
          </p>
        )}
        <Refusal message={write.problem} slot="rules-error" />
        {adding && (
          <AddRuleForm
            accounts={accounts}
            money={money}
            vat={vat}
            onDone={(note) => {
              setAdding(false);
              setDone(note);
            }}
          />
        )}
        {rules.data && rules.data.length === 0 && <p className="text-sm text-muted-foreground">No rules yet. Add one, or restore the built-in rules.</p>}
        {rules.data && rules.data.length > 0 && (
          <ul aria-label="Rules" className="flex flex-col">
            {rules.data.slice(0, shown).map((rule) => (
              <RuleRow key={rule.id} rule={rule} origin={ruleOrigin(rule, packIds)} byId={byId} money={money} vat={vat} canDelete={frame.offers("deleteRule")} />
            ))}
          </ul>
        )}
        {rules.data && rules.data.length > shown && (
          <Button size="sm" variant="outline" className="self-center" onClick={() => setShown((n) => n + RULES_SHOWN)}>
            Show {Math.min(RULES_SHOWN, rules.data.length - shown)} more
          </Button>
        )}
      </SheetContent>
    </Sheet>
  );
}
