// The account step: which money account the lines belong to, and the balances.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { accountsQuery, businessProfileQuery } from "@/books/book-reads";
import { db } from "@/engine/client";
import { Alert, AlertDescription, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, Field, FieldError, FieldLabel, Input, Select, fieldMoney } from "@/kit";
import { accountStep, heldElsewhereText, linesAlreadyHeld, newAccountArgs, NEW_ACCOUNT, type KeptLine, type MoneyAccount } from "./accounts";
import type { ChosenFile } from "./read-file";
import type { ReadDone } from "./readers";
import type { ImportStatementResult } from "./result";
import { balancePrefill, importArgs, readBalances, statementHash, type ImportStatementInput } from "./save";
import { countText, statementDates, summarise } from "./summary";
import { BALANCE_OWED, BALANCES_MISSING, CHOOSE_ACCOUNT, MONEY_CODES_FULL } from "./texts";
import { messageOf, Figure } from "./screen-parts";

export function AccountStepView({
  file,
  done,
  currency,
  locale,
  money,
  day,
  onCancel,
  onFailed,
  onSaved,
}: {
  file: ChosenFile;
  done: ReadDone;
  currency: string;
  locale: string;
  money: (minor: number) => string;
  day: (date: string) => string;
  onCancel: () => void;
  onFailed: (message: string) => void;
  onSaved: (accountId: string, args: ImportStatementInput, result: ImportStatementResult) => Promise<void>;
}) {
  const summary = summarise(done.result);
  const accountsRead = useQuery(accountsQuery);
  const profileRead = useQuery({ ...businessProfileQuery, meta: { inlineError: true } });
  // Every line of the book, to see whether this file's lines are already in another account.
  const keptRead = useQuery({
    queryKey: ["db", "statement-lines", "all"],
    queryFn: async () => ((await db.listStatementLines(null)) ?? []) as KeptLine[],
    meta: { inlineError: true },
  });
  // The proposal follows what the book says of the statement's till and its lines: chosen
  // before they are read, a till statement went to a new account beside its own.
  const reading = [accountsRead, profileRead, keptRead].some((read) => read.isPending);
  const accounts = (accountsRead.data ?? []) as MoneyAccount[];
  const profile = profileRead.data;
  const kept = keptRead.data;
  const held = kept ? linesAlreadyHeld(done.result.lines, kept) : null;
  const step = accountStep(done.reader, accounts, {
    number: done.result.account?.number ?? null,
    ownNumbers: [profile?.tillNumber, profile?.paybill],
    holderId: held?.accountId ?? null,
  });
  // Follows the proposal until the user picks an account.
  const [accountId, setAccountId] = useState("");
  const [opening, setOpening] = useState(() => balancePrefill(done.result.openingBalance, fieldMoney(currency, locale).format));
  const [closing, setClosing] = useState(() => balancePrefill(done.result.closingBalance, fieldMoney(currency, locale).format));
  const dates = statementDates(done.result, summary);
  const [note, setNote] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const chosen = accountId || step.selected;
  const elsewhere = heldElsewhereText(held, done.result.lines.length, chosen, accounts);

  const save = async () => {
    if (reading) return;
    if (!chosen) return setError(CHOOSE_ACCOUNT);
    const codec = fieldMoney(currency, locale);
    const balances = readBalances(opening, closing, (text) => codec.parse(text, { allowNegative: true }));
    if (!balances.ok) return setError(balances.message);
    setError(null);
    setSaving(true);
    try {
      let moneyAccountId = chosen;
      if (chosen === NEW_ACCOUNT && step.newName) {
        const newAccount = newAccountArgs(step.newName, done.reader.moneyRole, accounts);
        if (!newAccount) return setError(MONEY_CODES_FULL);
        const created = (await db.createAccount(newAccount)) as { id: string };
        moneyAccountId = created.id;
      }
      const args = importArgs({
        result: done.result,
        moneyAccountId,
        fileName: file.name,
        sourceHash: await statementHash(file.bytes, done.part),
        opening: balances.opening,
        closing: balances.closing,
        note,
      });
      const result = (await db.importStatement(args)) as ImportStatementResult;
      await onSaved(moneyAccountId, args, result);
    } catch (failure) {
      onFailed(messageOf(failure));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Card>
      <CardHeader>
        <CardTitle>Read as: {done.shownAs}</CardTitle>
        <CardDescription>
          {file.name}
          {dates ? ` · ${day(dates.from)} – ${day(dates.to)}` : ""}
        </CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <dl className="grid grid-cols-3 gap-3 text-sm" data-testid="read-summary">
          <Figure label="Transactions" value={countText(summary.found)} />
          <Figure label="Money in" value={money(summary.moneyIn)} />
          <Figure label="Money out" value={money(summary.moneyOut)} />
        </dl>
        {done.result.balanceOwed && (
          <Alert variant="info">
            <AlertDescription data-testid="balance-owed">{BALANCE_OWED}</AlertDescription>
          </Alert>
        )}
        {summary.balanceWarnings > 0 && (
          <Alert variant="warning">
            <AlertDescription>{BALANCES_MISSING}</AlertDescription>
          </Alert>
        )}
        {elsewhere && (
          <Alert variant="warning">
            <AlertDescription data-testid="held-elsewhere">{elsewhere}</AlertDescription>
          </Alert>
        )}
        <Field>
          <FieldLabel id="import-account">Account</FieldLabel>
          <Select
            items={step.options}
            value={chosen}
            onValueChange={setAccountId}
            disabled={reading}
            placeholder="Choose an account"
            aria-labelledby="import-account"
          />
        </Field>
        <div className="grid gap-4 sm:grid-cols-2">
          <Field>
            <FieldLabel htmlFor="opening-balance">Opening balance</FieldLabel>
            <Input id="opening-balance" inputMode="decimal" value={opening} onChange={(event) => setOpening(event.target.value)} />
          </Field>
          <Field>
            <FieldLabel htmlFor="closing-balance">Closing balance</FieldLabel>
            <Input id="closing-balance" inputMode="decimal" value={closing} onChange={(event) => setClosing(event.target.value)} />
          </Field>
        </div>
        <Field>
          <FieldLabel htmlFor="balance-note">Balance note (optional)</FieldLabel>
          <Input id="balance-note" value={note} onChange={(event) => setNote(event.target.value)} />
        </Field>
        {error && <FieldError messages={[error]} />}
        <div className="flex gap-2">
          <Button type="button" onClick={() => void save()} disabled={saving || reading}>
            {saving ? "Saving…" : "Save"}
          </Button>
          <Button type="button" variant="outline" onClick={onCancel} disabled={saving}>
            Choose another file
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}
