// A monthly summary's own steps: what the sheet was read as, and the check before its
// months come in as journal entries.
import type { Account } from "@/books";
import { Alert, AlertDescription, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, counted, useReadDefault } from "@/kit";
import type { MonthlySummaryLayout } from "@/wasm/importers";
import { AccountChoice, Totals } from "./check-step";
import { StepButtons } from "./step-buttons";
import { AS_TRANSACTIONS, BACK, bringMonths, DIFFERENT_FILE, IMPORTING, MONTHLY_ACCOUNT, MONTHLY_EACH, MONTHLY_LAYOUTS, MONTHLY_TITLE } from "./texts";

export function MonthlyStep(props: { layout: MonthlySummaryLayout; months: number; categories: number; onContinue: () => void; onTransactions: () => void; onBack: () => void }) {
  return (
    <Card>
      <CardHeader>
        <CardTitle>{MONTHLY_TITLE}</CardTitle>
        <CardDescription>{MONTHLY_LAYOUTS[props.layout]}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <p className="text-sm">{`${counted(props.months, "month", "months")}, ${counted(props.categories, "category", "categories")}.${MONTHLY_EACH}`}</p>
        <StepButtons onContinue={props.onContinue} onBack={props.onBack} backLabel={DIFFERENT_FILE}>
          <Button type="button" variant="outline" onClick={props.onTransactions}>
            {AS_TRANSACTIONS}
          </Button>
        </StepButtons>
      </CardContent>
    </Card>
  );
}

export function MonthlyCheckStep(props: {
  months: number;
  totals: { moneyIn: number; moneyOut: number };
  accounts: readonly Account[];
  /** "Your books will start on …", or why they cannot; null when the start stays. */
  startNote: { text: string; refused: boolean } | null;
  busy: boolean;
  money: (minor: number) => string;
  onImport: (accountId: string) => void;
  onBack: () => void;
}) {
  const [accountId, setAccountId] = useReadDefault(props.accounts[0]?.id, "");
  return (
    <Card>
      <CardHeader>
        <CardTitle>{`${counted(props.months, "month", "months")} ready`}</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <Totals totals={props.totals} money={props.money} />
        <AccountChoice label={MONTHLY_ACCOUNT} accounts={props.accounts} value={accountId} onValue={setAccountId} />
        {props.startNote && (
          <Alert variant={props.startNote.refused ? "warning" : "info"} data-slot="start-notice">
            <AlertDescription>{props.startNote.text}</AlertDescription>
          </Alert>
        )}
        <div className="flex gap-2">
          <Button type="button" disabled={!accountId || props.busy || props.startNote?.refused === true} onClick={() => props.onImport(accountId)}>
            {props.busy ? IMPORTING : bringMonths(props.months)}
          </Button>
          <Button type="button" variant="outline" onClick={props.onBack} disabled={props.busy}>
            {BACK}
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}
