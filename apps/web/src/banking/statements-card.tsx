// The account's imported statements with the balances the bank printed on them, and
// the correction of a statement's opening and closing balance with a note. The bank
// match reads its statement balance from these, so a wrong one is put right here.
import { useQuery } from "@tanstack/react-query";
import { useMemo, useState } from "react";
import { db } from "@/engine/client";
import { useFrame } from "@/page/frame-context";
import { Button, Card, CardContent, CardDescription, CardHeader, CardTitle, fieldMoney, formatLongDate, FormDialog, Input, type MoneyFormatter } from "@/kit";
import { quietly, Refusal, useWrite } from "./common";

/** A row of `listStatements`. */
export interface StoredStatement {
  id: string;
  moneyAccountId: string;
  sourceFileName: string;
  periodStart: string;
  periodEnd: string;
  openingBalance: number | null;
  closingBalance: number | null;
  currency: string;
  importedAt: string;
}

export function StatementsCard({ accountId, money }: { accountId: string; money: MoneyFormatter }) {
  const frame = useFrame();
  const statements = useQuery({
    queryKey: ["db", "listStatements", accountId],
    queryFn: async () => ((await db.listStatements(accountId)) ?? []) as StoredStatement[],
    enabled: frame.offers("listStatements"),
  });
  const [editing, setEditing] = useState<StoredStatement | null>(null);
  if (!statements.data || statements.data.length === 0) return null;
  const balance = (value: number | null) => (value === null ? "not given" : money.exact(value));
  return (
    <Card size="sm" data-slot="recon-statements">
      <CardHeader>
        <CardTitle>Imported statements</CardTitle>
        <CardDescription>The balances printed on each statement. Correct one that was read wrong.</CardDescription>
      </CardHeader>
      <CardContent>
        <ul className="flex flex-col gap-2 text-sm">
          {statements.data.map((statement) => (
            <li key={statement.id} className="flex flex-wrap items-center justify-between gap-2 border-b pb-2 last:border-b-0 last:pb-0">
              <span className="flex min-w-0 flex-col">
                <span className="truncate font-medium">{statement.sourceFileName}</span>
                <span className="text-muted-foreground">
                  {formatLongDate(statement.periodStart, money.locale)} to {formatLongDate(statement.periodEnd, money.locale)} · opening {balance(statement.openingBalance)} · closing{" "}
                  {balance(statement.closingBalance)}
                </span>
              </span>
              {frame.offers("setStatementBalances") && (
                <Button size="sm" variant="outline" aria-label={`Correct the balances of ${statement.sourceFileName}`} onClick={() => setEditing(statement)}>
                  Correct balances
                </Button>
              )}
            </li>
          ))}
        </ul>
      </CardContent>
      {editing && <BalancesDialog statement={editing} money={money} onClose={() => setEditing(null)} />}
    </Card>
  );
}

function BalancesDialog({ statement, money, onClose }: { statement: StoredStatement; money: MoneyFormatter; onClose: () => void }) {
  const codec = useMemo(() => fieldMoney(money.currency.code, money.locale), [money]);
  const shown = (value: number | null) => (value === null ? "" : codec.format(value));
  const [opening, setOpening] = useState(shown(statement.openingBalance));
  const [closing, setClosing] = useState(shown(statement.closingBalance));
  const [note, setNote] = useState("");
  const [errors, setErrors] = useState<{ opening?: string; closing?: string }>({});
  const write = useWrite();
  const submit = () => {
    const found: typeof errors = {};
    const read = (key: keyof typeof errors, text: string) => {
      try {
        return codec.parseStrict(text, { allowNegative: true });
      } catch (error) {
        found[key] = (error as Error).message;
        return null;
      }
    };
    const openingBalance = read("opening", opening);
    const closingBalance = read("closing", closing);
    setErrors(found);
    if (found.opening || found.closing) return;
    quietly(write.run(() => db.setStatementBalances({ statementId: statement.id, openingBalance, closingBalance, note: note.trim() || null })).then(onClose));
  };
  return (
    <FormDialog title="Correct the statement's balances" submitLabel="Save" savingLabel="Saving…" saving={write.busy} onSubmit={(event) => (event?.preventDefault(), submit())} onClose={onClose}>
      <p className="text-sm text-muted-foreground">
        {statement.sourceFileName} · {formatLongDate(statement.periodStart, money.locale)} to {formatLongDate(statement.periodEnd, money.locale)}
      </p>
      <label className="flex flex-col gap-1 text-sm">
        Opening balance
        <Input inputMode="decimal" value={opening} aria-invalid={errors.opening ? true : undefined} onChange={(event) => setOpening(event.target.value)} />
        {errors.opening && <span className="text-destructive">{errors.opening}</span>}
      </label>
      <label className="flex flex-col gap-1 text-sm">
        Closing balance
        <Input inputMode="decimal" value={closing} aria-invalid={errors.closing ? true : undefined} onChange={(event) => setClosing(event.target.value)} />
        <span className="text-xs text-muted-foreground">Leave a balance empty when the statement shows none.</span>
        {errors.closing && <span className="text-destructive">{errors.closing}</span>}
      </label>
      <label className="flex flex-col gap-1 text-sm">
        Why it changes
        <Input value={note} onChange={(event) => setNote(event.target.value)} />
      </label>
      <Refusal message={write.problem} />
    </FormDialog>
  );
}
