// The check before the import: how many rows and which days, the totals, the money
// account, whether the books' start moves, the tabs not read and the rows left out.
import { useState } from "react";
import { Figure } from "@/bank/import/screen-parts";
import { friendlyName, type Account } from "@/books";
import { Alert, AlertDescription, AlertTitle, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, Checkbox, counted, Field, FieldLabel, Select, Tooltip, useReadDefault } from "@/kit";
import type { SkippedGroup, StartPlan } from "./check-rules";
import { BACK, CHOOSE_ACCOUNT_FIRST, IMPORTING, importCount, MONEY_IN, MONEY_OUT, NO_USABLE_ROWS, NOTHING_TO_IMPORT, notRead, startMyBooks } from "./texts";

export function StartNotice({ plan, start, day, move, onMove }: { plan: StartPlan; start: string | null; day: (date: string) => string; move: boolean; onMove: (on: boolean) => void }) {
  if (plan.kind === "inside") return null;
  const rows = plan.earlier === 1 ? "row is" : "rows are";
  if (plan.kind === "leftOut") {
    return (
      <Alert variant="warning" data-slot="start-notice">
        <AlertDescription>{`${counted(plan.earlier, "row", "rows")} before your books start will be left out. ${plan.reason}`}</AlertDescription>
      </Alert>
    );
  }
  return (
    <Alert variant="warning" data-slot="start-notice">
      <AlertTitle>{`Your books start on ${day(start ?? "")}`}</AlertTitle>
      <AlertDescription className="flex flex-col gap-2">
        <span>{`${plan.earlier.toLocaleString("en")} ${rows} before that and would be left out.`}</span>
        <label className="flex items-center gap-2">
          <Checkbox checked={move} onCheckedChange={onMove} />
          {startMyBooks(day(plan.first))}
        </label>
      </AlertDescription>
    </Alert>
  );
}

export function Totals({ totals, money }: { totals: { moneyIn: number; moneyOut: number }; money: (minor: number) => string }) {
  return (
    <dl className="grid grid-cols-2 gap-3">
      <Figure label={MONEY_IN} value={money(totals.moneyIn)} />
      <Figure label={MONEY_OUT} value={money(totals.moneyOut)} />
    </dl>
  );
}

export function AccountChoice({ label, accounts, value, onValue }: { label: string; accounts: readonly Account[]; value: string; onValue: (id: string) => void }) {
  return (
    <Field>
      <FieldLabel id="sheet-money-account">{label}</FieldLabel>
      <Select
        items={accounts.map((account) => ({ value: account.id, label: friendlyName(account.name) }))}
        value={value}
        onValueChange={onValue}
        aria-labelledby="sheet-money-account"
      />
    </Field>
  );
}

export function CheckStep(props: {
  count: number;
  range: string | null;
  tabs: readonly string[];
  totals: { moneyIn: number; moneyOut: number };
  accounts: readonly Account[];
  accountLabel: string;
  startPlan: StartPlan;
  start: string | null;
  otherLayout: readonly string[];
  skipped: readonly SkippedGroup[];
  skippedCount: number;
  busy: boolean;
  money: (minor: number) => string;
  day: (date: string) => string;
  onImport: (accountId: string, moveStart: boolean) => void;
  onBack: () => void;
}) {
  const [accountId, setAccountId] = useReadDefault(props.accounts[0]?.id, "");
  const [move, setMove] = useState(true);
  if (props.count === 0) {
    return (
      <Card>
        <CardHeader>
          <CardTitle>{NOTHING_TO_IMPORT}</CardTitle>
          <CardDescription>{NO_USABLE_ROWS}</CardDescription>
        </CardHeader>
        <CardContent>
          <Button type="button" variant="outline" onClick={props.onBack}>
            {BACK}
          </Button>
        </CardContent>
      </Card>
    );
  }
  const importButton = (
    <Button type="button" disabled={!accountId || props.busy} onClick={() => props.onImport(accountId, props.startPlan.kind === "move" && move)}>
      {props.busy ? IMPORTING : importCount(props.count)}
    </Button>
  );
  return (
    <Card>
      <CardHeader>
        <CardTitle>{`${counted(props.count, "transaction", "transactions")} ready`}</CardTitle>
        <CardDescription>{[props.range, props.tabs.length > 1 ? props.tabs.join(", ") : null].filter(Boolean).join(" · ")}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <Totals totals={props.totals} money={props.money} />
        <AccountChoice label={props.accountLabel} accounts={props.accounts} value={accountId} onValue={setAccountId} />
        <StartNotice plan={props.startPlan} start={props.start} day={props.day} move={move} onMove={setMove} />
        {props.otherLayout.length > 0 && <p className="text-sm text-muted-foreground">{notRead(props.otherLayout)}</p>}
        {props.skippedCount > 0 && (
          <details className="rounded-md border p-3 text-sm" data-slot="skipped-rows">
            <summary className="cursor-pointer font-medium">{`${counted(props.skippedCount, "row", "rows")} left out`}</summary>
            {props.skipped.map((group) => (
              <div key={group.label} className="mt-2">
                <div className="font-medium">{group.label}</div>
                <div className="text-muted-foreground">
                  {group.rows.join(", ")}
                  {group.more > 0 ? `, and ${group.more.toLocaleString("en")} more` : ""}
                </div>
              </div>
            ))}
          </details>
        )}
        <div className="flex gap-2">
          {accountId ? importButton : <Tooltip content={CHOOSE_ACCOUNT_FIRST}>{importButton}</Tooltip>}
          <Button type="button" variant="outline" onClick={props.onBack} disabled={props.busy}>
            {BACK}
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}
