// Step four: the account of these books each old account comes into.
import { Button, Card, Select, type SelectItem } from "@/kit";
import { CHART_GROUPS, type ChartAccount, NEW } from "../rules/accounts";
import type { BalanceLine } from "../rules/balances";
import { lastSegment } from "../rules/names";
import { StepActions } from "../step-bar";
import { W } from "../words";

const GROUP_ORDER = ["asset", "liability", "equity", "income", "expense"] as const;

export function chartItems(chart: readonly ChartAccount[]): SelectItem[] {
  const open = chart.filter((account) => !account.archived);
  return GROUP_ORDER.flatMap((type) =>
    open
      .filter((account) => account.type === type)
      .sort((a, b) => a.code.localeCompare(b.code, undefined, { numeric: true }))
      .map((account) => ({ value: account.id, label: `${account.code} ${account.name}`, group: CHART_GROUPS[type] })),
  );
}

export function AccountsStep(props: {
  lines: BalanceLine[];
  choices: Record<string, string>;
  chart: readonly ChartAccount[];
  money: (amount: number) => string;
  onChoose: (key: string, accountId: string) => void;
  onBack: () => void;
  onContinue: () => void;
}) {
  const items = chartItems(props.chart);
  return (
    <div className="grid gap-6" data-slot="switch-accounts">
      <div>
        <h2 className="font-semibold">{W.matchAccounts}</h2>
        <p className="text-sm text-muted-foreground">{W.matchHint}</p>
      </div>
      <Card className="gap-0 p-0">
        <ul>
          {props.lines.map((line) => (
            <li key={line.key} className="grid gap-2 border-b p-3 last:border-b-0 md:grid-cols-[1fr_auto_18rem] md:items-center" data-slot="switch-account-line">
              <span className="min-w-0 break-words">
                {line.code && <span className="mr-2 text-muted-foreground">{line.code}</span>}
                {line.name}
              </span>
              <span className="text-sm tabular-nums md:text-right">{props.money(line.amount)}</span>
              <Select
                aria-label={W.accountFor(line.name)}
                value={props.choices[line.key] ?? NEW}
                onValueChange={(value) => props.onChoose(line.key, value)}
                items={[{ value: NEW, label: W.newAccount(lastSegment(line.name)) }, ...items]}
              />
            </li>
          ))}
        </ul>
      </Card>
      <StepActions onBack={props.onBack}>
        <Button onClick={props.onContinue}>{W.continue}</Button>
      </StepActions>
    </div>
  );
}
