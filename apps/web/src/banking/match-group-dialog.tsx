// Several statement lines cleared against several journal lines at once, or one
// against many, each for the part of it that is the same money. What the two sides
// come to is shown as typed; whether the match stands, and a difference above the
// tolerance without a note, are the engine's to say.
import { useMemo, useState } from "react";
import { categoryOptions, groupedOptions, type Account } from "@/books";
import { db } from "@/engine/client";
import { ComboboxPicker, fieldMoney, formatLongDate, FormDialog, Input, type MoneyFormatter } from "@/kit";
import { quietly, Refusal, useWrite } from "./common";
import { allocationOf, groupTotals, type ReconItem } from "./reconcile-rules";

const SIDE_WORDS: Record<ReconItem["side"], string> = { statement: "Statement", book: "Books" };

export function MatchGroupDialog({
  items,
  moneyAccountId,
  tolerance,
  accounts,
  money,
  onClose,
  onMatched,
}: {
  items: readonly ReconItem[];
  moneyAccountId: string;
  tolerance: number | undefined;
  accounts: readonly Account[];
  money: MoneyFormatter;
  onClose: () => void;
  onMatched: () => void;
}) {
  const codec = useMemo(() => fieldMoney(money.currency.code, money.locale), [money]);
  const [texts, setTexts] = useState<string[]>(() => items.map((item) => codec.format(item.amount)));
  const [accountId, setAccountId] = useState<string | null>(null);
  const [note, setNote] = useState("");
  const [errors, setErrors] = useState<(string | null)[]>([]);
  const write = useWrite();
  const typed = texts.map((text) => codec.parse(text, { allowNegative: true }));
  const totals = groupTotals(items.map((item, n) => ({ side: item.side, amount: typed[n] ?? 0 })));
  const direction = totals.difference < 0 ? "out" : "in";
  const options = useMemo(() => groupedOptions(categoryOptions(accounts, direction, { moneyAccountId }), direction), [accounts, direction, moneyAccountId]);

  const submit = () => {
    const found = texts.map((text) => {
      try {
        return codec.parseStrict(text, { allowNegative: true }) === null ? "Enter the part of this item that is matched." : null;
      } catch (error) {
        return (error as Error).message;
      }
    });
    setErrors(found);
    if (found.some((error) => error !== null)) return;
    const allocations = items.map((item, n) => allocationOf(item, typed[n]!));
    quietly(
      write
        .run(() => db.createMatchGroup({ items: allocations, ...(accountId ? { adjustmentAccountId: accountId } : {}), ...(note.trim() ? { note: note.trim() } : {}) }))
        .then(onMatched),
    );
  };

  return (
    <FormDialog title="Match these together" submitLabel="Match" savingLabel="Matching…" saving={write.busy} onSubmit={(event) => (event?.preventDefault(), submit())} onClose={onClose}>
      <ul className="flex flex-col gap-3" aria-label="Items in the match">
        {items.map((item, n) => (
          <li key={`${item.side}:${item.id}`} className="flex flex-col gap-1 text-sm">
            <label className="flex flex-col gap-1">
              <span>
                <span className="text-muted-foreground">{SIDE_WORDS[item.side]} · </span>
                {item.description || "—"} · {formatLongDate(item.date, money.locale)} · {money.exact(item.amount)}
              </span>
              <Input
                inputMode="decimal"
                aria-label={`Part of ${item.description || item.date} matched`}
                value={texts[n]}
                aria-invalid={errors[n] ? true : undefined}
                onChange={(event) => setTexts((was) => was.map((text, m) => (m === n ? event.target.value : text)))}
              />
            </label>
            {errors[n] && <span className="text-destructive">{errors[n]}</span>}
          </li>
        ))}
      </ul>
      <dl className="grid grid-cols-3 gap-2 rounded-lg border p-3 text-sm" data-slot="group-totals">
        <div>
          <dt className="text-muted-foreground">Statement</dt>
          <dd>{money.exact(totals.statement)}</dd>
        </div>
        <div>
          <dt className="text-muted-foreground">Books</dt>
          <dd>{money.exact(totals.books)}</dd>
        </div>
        <div>
          <dt className="text-muted-foreground">Difference</dt>
          <dd>{money.exact(totals.difference)}</dd>
        </div>
      </dl>
      {totals.difference !== 0 && (
        <>
          <p className="text-sm">
            The difference is booked as a bank matching adjustment.
            {tolerance !== undefined && ` Above ${money.exact(tolerance)}, your tolerance, it needs a note.`}
          </p>
          <div className="flex flex-col gap-1 text-sm">
            <span id="group-adjustment">Book the difference to</span>
            <ComboboxPicker
              aria-labelledby="group-adjustment"
              options={options}
              value={accountId}
              onValueChange={setAccountId}
              placeholder="Choose an account"
              searchPlaceholder="Search accounts"
              emptyText="No account matches."
              className="w-full"
            />
          </div>
        </>
      )}
      <label className="flex flex-col gap-1 text-sm">
        Note
        <Input value={note} onChange={(event) => setNote(event.target.value)} />
      </label>
      <Refusal message={write.problem} />
    </FormDialog>
  );
}
