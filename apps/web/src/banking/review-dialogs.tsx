// The review's dialogs: a line matched to an invoice or a bill, a posted line moved to
// another category, and two lines recorded as a transfer between own accounts. Each
// keeps what was chosen and shows the engine's refusal in the dialog.
import { useMemo, useState } from "react";
import { categoryOptions, groupedOptions, type Account, type Direction } from "@/books";
import { db } from "@/engine/client";
import { Button, Checkbox, ComboboxPicker, formatLongDate, FormDialog, Input, RadioGroup, Textarea, type MoneyFormatter, type PickerGroup } from "@/kit";
import { accountName, quietly, Refusal, useWrite } from "./common";
import { lineDirection, lineTitle, matchKey, matchTitle, reasonsText, type LineMatch, type StatementLine, type TransferSuggestion } from "./lines";

export function LineSummary({ line, money, byId }: { line: StatementLine; money: MoneyFormatter; byId: ReadonlyMap<string, Account> }) {
  return (
    <p className="text-sm">
      <span className="font-medium">{lineTitle(line)}</span>
      <span className="text-muted-foreground">
        {" "}
        · {formatLongDate(line.date, money.locale)} · {accountName(byId, line.moneyAccountId)} · {money.exact(line.amount)}
      </span>
    </p>
  );
}

interface Offered {
  groups: PickerGroup[];
  ids: ReadonlySet<string>;
}

// Every row of a money account's lines in one direction offers the same categories:
// they are worked out once for the chart, not in each row, which over a chart of a
// thousand accounts took most of the time the review's first page took to draw.
const offeredByChart = new WeakMap<readonly Account[], Map<string, Offered>>();

function offeredCategories(accounts: readonly Account[], direction: Direction, moneyAccountId: string): Offered {
  let byKey = offeredByChart.get(accounts);
  if (!byKey) offeredByChart.set(accounts, (byKey = new Map()));
  const key = `${direction} ${moneyAccountId}`;
  let offered = byKey.get(key);
  if (!offered) {
    const options = categoryOptions(accounts, direction, { moneyAccountId });
    offered = { groups: groupedOptions(options, direction), ids: new Set(options.map((option) => option.accountId)) };
    byKey.set(key, offered);
  }
  return offered;
}

/**
 * The categories a line's direction offers. In a list row it opens as a drawer, whose
 * choices no row or scroll area can cut off.
 */
export function CategoryPicker({ line, accounts, value, onChange, label, inRow = false }: { line: StatementLine; accounts: readonly Account[]; value: string | null; onChange: (id: string | null) => void; label: string; inRow?: boolean }) {
  const direction = lineDirection(line);
  const options = useMemo(() => {
    const offered = offeredCategories(accounts, direction, line.moneyAccountId);
    // A suggestion outside the usual categories still reads as its account.
    const current = value && !offered.ids.has(value) ? accounts.find((account) => account.id === value) : undefined;
    return current ? [{ label: "Suggested", options: [{ value: current.id, label: current.name }] }, ...offered.groups] : offered.groups;
  }, [accounts, direction, line.moneyAccountId, value]);
  return (
    <ComboboxPicker
      aria-label={label}
      mode={inRow ? "drawer" : "auto"}
      title={inRow ? lineTitle(line) : undefined}
      options={options}
      value={value}
      onValueChange={onChange}
      placeholder="Choose a category"
      searchPlaceholder="Search categories"
      emptyText="No category matches."
      className="w-full"
    />
  );
}

const MATCH_WORDS: Record<LineMatch["kind"], string> = { invoice: "invoice owes", bill: "bill owes", entry: "already booked" };

interface LineDialogProps {
  line: StatementLine;
  money: MoneyFormatter;
  byId: ReadonlyMap<string, Account>;
  onClose: () => void;
}

export function MatchDialog({ line, matches, money, byId, onClose, canHide }: LineDialogProps & { matches: readonly LineMatch[]; canHide: boolean }) {
  const [chosen, setChosen] = useState(matches[0] ? `${matches[0].kind}:${matches[0].id}` : "");
  const [asFee, setAsFee] = useState(true);
  const write = useWrite();
  const hiding = useWrite();
  // A hidden candidate leaves the list as the reads come back; the next one is chosen.
  const match = matches.find((m) => `${m.kind}:${m.id}` === chosen) ?? matches[0];
  const hide = () => {
    if (!match) return;
    const rest = matches.filter((m) => m !== match);
    quietly(
      hiding.run(() => db.dismissSuggestion(matchKey(line.id, match), true)).then(() => {
        if (rest.length === 0) onClose();
        else setChosen(`${rest[0]!.kind}:${rest[0]!.id}`);
      }),
    );
  };
  const submit = () => {
    if (!match) return;
    const call =
      match.kind === "invoice"
        ? () => db.matchStatementLine({ lineId: line.id, invoiceId: match.id, settleShortfallAsFee: match.fee && asFee })
        : match.kind === "bill"
          ? () => db.payBillFromLine({ lineId: line.id, contactId: match.contactId, billIds: [match.id] })
          : () => db.linkStatementLine({ lineId: line.id, entryId: match.id });
    quietly(write.run(call).then(onClose));
  };
  return (
    <FormDialog title="Match this line" submitLabel="Match" savingLabel="Matching…" saving={write.busy} onSubmit={(event) => (event?.preventDefault(), submit())} onClose={onClose}>
      <LineSummary line={line} money={money} byId={byId} />
      <RadioGroup
        aria-label="Matches"
        value={match ? `${match.kind}:${match.id}` : ""}
        onValueChange={setChosen}
        options={matches.map((m) => ({
          value: `${m.kind}:${m.id}`,
          label: (
            <span className="flex flex-col">
              <span>
                {matchTitle(m, money.locale)} · {m.name} · {MATCH_WORDS[m.kind]} {money.exact(m.owed)}
              </span>
              <span className="text-xs text-muted-foreground">{reasonsText(m.reasons)}</span>
            </span>
          ),
        }))}
      />
      {match?.kind === "invoice" && match.fee && (
        <label className="flex items-center gap-2 text-sm">
          <Checkbox checked={asFee} onCheckedChange={setAsFee} />
          Count the shortfall of {money.exact(match.owed - line.amount)} as a fee
        </label>
      )}
      {canHide && match && (
        <Button type="button" size="sm" variant="ghost" className="w-fit" disabled={hiding.busy} onClick={hide}>
          Not this one: hide {matchTitle(match, money.locale)}
        </Button>
      )}
      <Refusal message={write.problem ?? hiding.problem} />
    </FormDialog>
  );
}

export function RecategoriseDialog({ line, accounts, money, byId, onClose }: LineDialogProps & { accounts: readonly Account[] }) {
  const [accountId, setAccountId] = useState<string | null>(null);
  const write = useWrite();
  const submit = () => {
    if (!accountId) {
      write.setProblem("Choose a category.");
      return;
    }
    quietly(write.run(() => db.recategorize({ entryId: line.entryId, newAccountId: accountId })).then(onClose));
  };
  return (
    <FormDialog title="Change the category" submitLabel="Change" savingLabel="Changing…" saving={write.busy} onSubmit={(event) => (event?.preventDefault(), submit())} onClose={onClose}>
      <LineSummary line={line} money={money} byId={byId} />
      <p className="text-sm text-muted-foreground">Now in: {accountName(byId, line.suggestedAccountId)}</p>
      <CategoryPicker line={line} accounts={accounts} value={accountId} onChange={setAccountId} label="New category" />
      <Refusal message={write.problem} />
    </FormDialog>
  );
}

export function TransferDialog({ pair, lines, money, byId, onClose }: { pair: TransferSuggestion; lines: ReadonlyMap<string, StatementLine>; money: MoneyFormatter; byId: ReadonlyMap<string, Account>; onClose: () => void }) {
  const [note, setNote] = useState("");
  const [reason, setReason] = useState("");
  const write = useWrite();
  const out = lines.get(pair.outLineId);
  const arrived = lines.get(pair.inLineId);
  const submit = () =>
    quietly(
      write
        .run(() => db.postTransfer({ outLineId: pair.outLineId, inLineId: pair.inLineId, ...(note.trim() ? { note: note.trim() } : {}), ...(reason ? { overrideReason: reason } : {}) }))
        .then(onClose),
    );
  // A pair picked by hand may be refused; the dialog then keeps it open with the reason field.
  return (
    <FormDialog title="Record a transfer" submitLabel="Record transfer" savingLabel="Recording…" saving={write.busy} onSubmit={(event) => (event?.preventDefault(), submit())} onClose={onClose}>
      {out && <LineSummary line={out} money={money} byId={byId} />}
      {arrived && <LineSummary line={arrived} money={money} byId={byId} />}
      {pair.fee !== 0 && <p className="text-sm">{pair.fee > 0 ? "Lost on the way" : "More arrived than was sent"}: {money.exact(Math.abs(pair.fee))}</p>}
      <label className="flex flex-col gap-1 text-sm">
        Note
        <Input value={note} onChange={(event) => setNote(event.target.value)} />
      </label>
      <label className="flex flex-col gap-1 text-sm">
        Reason to record it anyway
        <Textarea value={reason} onChange={(event) => setReason(event.target.value)} rows={2} />
      </label>
      <Refusal message={write.problem} />
    </FormDialog>
  );
}

const SCOPE_WORDS = { counterparty: "Who it is with", description: "What it says" } as const;

/**
 * A rule learned from one line: the words to match are the engine's to pick, from
 * who the line is with or from what it says; the dialog says which.
 */
export function LearnRuleDialog({ line, accountId, money, byId, onClose, onLearned }: LineDialogProps & { accountId: string; onLearned: (text: string) => void }) {
  const [scope, setScope] = useState<keyof typeof SCOPE_WORDS>(line.counterparty ? "counterparty" : "description");
  const write = useWrite();
  const submit = () =>
    quietly(
      write
        .run(() => db.learnRule({ lineId: line.id, accountId, scope }) as Promise<{ ruleId: string; updated: boolean }>)
        .then((learned) => {
          onLearned(learned.updated ? `The rule for lines like this now suggests ${accountName(byId, accountId)}.` : `Lines like this will be suggested ${accountName(byId, accountId)}.`);
          onClose();
        }),
    );
  return (
    <FormDialog title="Always use this category" submitLabel="Make a rule" savingLabel="Saving…" saving={write.busy} onSubmit={(event) => (event?.preventDefault(), submit())} onClose={onClose}>
      <LineSummary line={line} money={money} byId={byId} />
      <p className="text-sm">
        Suggest <span className="font-medium">{accountName(byId, accountId)}</span> for lines going the same way that share
      </p>
      <RadioGroup
        aria-label="Learn from"
        value={scope}
        onValueChange={(next) => setScope(next as keyof typeof SCOPE_WORDS)}
        options={[
          { value: "counterparty", label: `${SCOPE_WORDS.counterparty}${line.counterparty ? `: ${line.counterparty}` : " (this line names no one, so its words are used)"}` },
          { value: "description", label: `${SCOPE_WORDS.description}: ${line.description || "—"}` },
        ]}
      />
      <Refusal message={write.problem} />
    </FormDialog>
  );
}
