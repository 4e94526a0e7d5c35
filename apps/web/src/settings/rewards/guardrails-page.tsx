// /settings/rewards/guardrails: the founders' view of a month's cohort — what
// referrals cost against what they brought, the ceilings, and the flags
// waiting for a decision.
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import {
  Alert,
  AlertDescription,
  Button,
  Card,
  CardContent,
  CardHeader,
  CardTitle,
  EmptyState,
  ExportMenu,
  Select,
  Skeleton,
  StatCard,
  Table,
  TableCell,
  TableHead,
  TableRow,
  buttonClass,
  cn,
  formatLongDate,
  formatMonth,
  type ExportDocument,
} from "@/kit";
import { guarded } from "@/signin/step-up";
import { StepUpDialog } from "@/signin/step-up-dialog";
import { TwoStepSetupDialog } from "@/signin/two-step";
import { FlagDialog, type FlagDecision } from "./flag-dialog";
import { founderQuery, rewardsCall, rewardsCode, rewardsMessage, type FounderPage, type RewardsFlag } from "@/rewards-common/rewards-api";
import { RewardsShell } from "./rewards-shell";
import { ceilingBps, FLAG_KINDS, flagClearable, gauge, percentText } from "./rules";
import { kes } from "./statement-sections";

/** The last 12 months, newest first, as YYYY-MM (UTC). */
export function lastMonths(today: Date, count = 12): string[] {
  const months: string[] = [];
  for (let back = 0; back < count; back += 1) {
    const at = new Date(Date.UTC(today.getUTCFullYear(), today.getUTCMonth() - back, 1));
    months.push(`${at.getUTCFullYear()}-${String(at.getUTCMonth() + 1).padStart(2, "0")}`);
  }
  return months;
}

interface GaugeRow {
  id: string;
  label: string;
  help: string;
  valueBps: number;
  ceiling: number | null;
  overAtCeiling: boolean;
}

function ceilingOf(values: Record<string, unknown>, key: string): number | null {
  const value = Number(values[key]);
  return values[key] === undefined || !Number.isFinite(value) ? null : ceilingBps(value);
}

export function gaugeRows(page: FounderPage): GaugeRow[] {
  const values = page.config?.values ?? {};
  const m = page.metrics;
  return [
    {
      id: "cost",
      label: "Cost / revenue",
      help: "Acquisition and service cost against net referred revenue.",
      valueBps: m.costRevenueBps,
      ceiling: ceilingOf(values, "referral.guardrail.cohort_cost"),
      overAtCeiling: false,
    },
    {
      id: "payouts",
      label: "Payouts / revenue",
      help: "Cash paid to referrers against net referred revenue.",
      valueBps: m.payoutsRevenueBps,
      ceiling: null,
      overAtCeiling: false,
    },
    {
      id: "clawbacks",
      label: "Clawbacks",
      help: "Recovered rewards against rewards paid.",
      valueBps: m.clawbackBps,
      ceiling: ceilingOf(values, "referral.guardrail.clawbacks"),
      overAtCeiling: true,
    },
    {
      id: "fraud",
      label: "Fraud",
      help: "Confirmed fraud against rewards paid.",
      valueBps: m.fraudBps,
      ceiling: ceilingOf(values, "referral.guardrail.fraud"),
      overAtCeiling: true,
    },
  ];
}

const lastEight = (id: string) => id.slice(-8);
const flagKind = (kind: string) => FLAG_KINDS[kind] ?? kind;

function oldestFirst(flags: readonly RewardsFlag[]): RewardsFlag[] {
  return [...flags].sort((a, b) => a.at.localeCompare(b.at));
}

function guardrailsDoc(page: FounderPage, cohort: string): ExportDocument {
  const gauges = gaugeRows(page).map((row) => {
    const value = percentText(row.valueBps);
    return { cells: [row.label, row.ceiling === null ? value : `${value} (ceiling ${percentText(row.ceiling)})`] };
  });
  return {
    kind: "report.rewardGuardrails",
    title: "Rewards guardrails",
    subtitle: formatMonth(cohort),
    tables: [
      {
        title: "Guardrails",
        columns: [
          { label: "Measure", kind: "text" },
          { label: "Value", kind: "text" },
        ],
        rows: [
          { cells: ["Cost per account", kes(page.metrics.costPerAccount)] },
          { cells: ["Referred revenue", kes(page.metrics.netRevenue)] },
          { cells: ["Paid out", kes(page.metrics.payouts)] },
          ...gauges,
        ],
      },
      {
        title: "Flag queue",
        columns: [
          { label: "Account", kind: "text" },
          { label: "Flag", kind: "text" },
          { label: "Raised", kind: "date" },
        ],
        rows: oldestFirst(page.flags).map((flag) => ({ cells: [lastEight(flag.accountId), flagKind(flag.kind), flag.at.slice(0, 10)] })),
      },
    ],
  };
}

function Gauges({ page }: { page: FounderPage }) {
  return (
    <div className="grid gap-4 sm:grid-cols-2">
      {gaugeRows(page).map((row) => {
        const shown = gauge(row.valueBps, row.ceiling, row.overAtCeiling);
        return (
          <Card key={row.id} size="sm" data-gauge={row.id} data-over={shown.over || undefined}>
            <CardHeader>
              <CardTitle>{row.label}</CardTitle>
            </CardHeader>
            <CardContent className="flex flex-col gap-2">
              <p className="text-sm text-muted-foreground">{row.help}</p>
              <p className={cn("text-2xl font-semibold tabular-nums", shown.over && "text-red-600")}>{percentText(row.valueBps)}</p>
              <div className="h-2 overflow-hidden rounded-full bg-muted">
                <div className={cn("h-full", shown.over ? "bg-red-600" : "bg-emerald-600")} style={{ width: `${shown.fill * 100}%` }} />
              </div>
              {row.ceiling !== null && <p className="text-xs text-muted-foreground">{`ceiling ${percentText(row.ceiling)}`}</p>}
            </CardContent>
          </Card>
        );
      })}
    </div>
  );
}

function FlagQueue({ page, onDecide }: { page: FounderPage; onDecide: (decision: FlagDecision) => void }) {
  const flags = oldestFirst(page.flags);
  return (
    <Card>
      <CardHeader>
        <CardTitle>{`Flag queue · ${flags.length}`}</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        {flags.length === 0 ? (
          <p className="text-sm text-muted-foreground">No open flags</p>
        ) : (
          <Table>
            <thead>
              <TableRow>
                <TableHead>Account</TableHead>
                <TableHead>Flag</TableHead>
                <TableHead>Raised</TableHead>
                <TableHead />
              </TableRow>
            </thead>
            <tbody>
              {flags.map((flag) => (
                <TableRow key={flag._id}>
                  <TableCell className="font-mono">{lastEight(flag.accountId)}</TableCell>
                  <TableCell>{flagKind(flag.kind)}</TableCell>
                  <TableCell>{formatLongDate(flag.at.slice(0, 10))}</TableCell>
                  <TableCell className="flex justify-end gap-2">
                    {flagClearable(flag.kind) && (
                      <Button size="sm" variant="outline" onClick={() => onDecide({ flag, decision: "cleared" })}>
                        Clear
                      </Button>
                    )}
                    <Button size="sm" variant="destructive" onClick={() => onDecide({ flag, decision: "rejected" })}>
                      Reject
                    </Button>
                  </TableCell>
                </TableRow>
              ))}
            </tbody>
          </Table>
        )}
        {page.moreFlags && <p className="text-sm text-muted-foreground">Showing the oldest 100.</p>}
      </CardContent>
    </Card>
  );
}

function Failure({ error, cohort, retry }: { error: unknown; cohort: string; retry: () => void }) {
  const [settingUp, setSettingUp] = useState(false);
  const code = rewardsCode(error);
  let action;
  if (code === "REWARDS_FOUNDER_REQUIRED") {
    action = (
      <Link to="/settings/rewards" className={buttonClass("outline")}>
        Back to Rewards
      </Link>
    );
  } else if (code === "SECOND_FACTOR_SETUP") {
    action = <Button onClick={() => setSettingUp(true)}>Switch on two-step sign-in</Button>;
  } else if (code === "STEP_UP_REQUIRED") {
    const confirm = () =>
      guarded(() => rewardsCall("/api/rewards/founder", { cohort })).then(retry, () => undefined);
    action = <Button onClick={() => void confirm()}>Confirm it's you</Button>;
  } else {
    action = <Button onClick={retry}>Try again</Button>;
  }
  return (
    <>
      <EmptyState bordered title={rewardsMessage(error)} action={action} />
      <TwoStepSetupDialog
        open={settingUp}
        onClose={(switchedOn) => {
          setSettingUp(false);
          if (switchedOn) retry();
        }}
      />
    </>
  );
}

export function RewardsGuardrailsPage() {
  const months = lastMonths(new Date());
  const [cohort, setCohort] = useState(months[0] ?? "");
  const [deciding, setDeciding] = useState<FlagDecision | null>(null);
  const queryClient = useQueryClient();
  const founder = useQuery(founderQuery(cohort));
  const page = founder.data;
  const retry = () => void queryClient.resetQueries({ queryKey: ["rewards", "founder", cohort] });

  const actions = (
    <>
      <Select
        aria-label="Cohort"
        className="w-44"
        items={months.map((month) => ({ value: month, label: formatMonth(month) }))}
        value={cohort}
        onValueChange={setCohort}
      />
      <ExportMenu build={() => (page ? guardrailsDoc(page, cohort) : null)} disabled={!page} />
    </>
  );

  let body;
  if (founder.isPending) {
    body = <Skeleton className="h-64" />;
  } else if (!page) {
    body = <Failure error={founder.error} cohort={cohort} retry={retry} />;
  } else {
    const m = page.metrics;
    body = (
      <>
        {(m.breached || m.reduceFutureBounties) && (
          <Alert variant="destructive">
            <AlertDescription>{m.reduceFutureBounties ? "Over a ceiling: future rewards reduce next month" : "Over a ceiling"}</AlertDescription>
          </Alert>
        )}
        <div className="grid gap-4 sm:grid-cols-3">
          <StatCard
            label="Cost per account"
            value={kes(m.costPerAccount)}
            description={`${m.qualified} qualified · ${m.accountsOverCap === 0 ? "None over the cap" : `${m.accountsOverCap} over the cap`}`}
          />
          <StatCard label="Referred revenue" value={kes(m.netRevenue)} />
          <StatCard label="Paid out" value={kes(m.payouts)} />
        </div>
        <Gauges page={page} />
        <FlagQueue page={page} onDecide={setDeciding} />
      </>
    );
  }

  return (
    <RewardsShell title="Rewards guardrails" actions={actions}>
      {body}
      {deciding && page && (
        <FlagDialog
          decision={deciding}
          banDays={Number(page.config?.values?.["referral.fraud.ban.days"] ?? 0)}
          onClose={() => setDeciding(null)}
        />
      )}
      <StepUpDialog />
    </RewardsShell>
  );
}
