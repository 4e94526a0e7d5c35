// The enrolled view's statement: the totals tiles, the partner's clients by
// month joined, the businesses brought and the payouts.
import type { ReactNode } from "react";
import {
  Badge,
  Button,
  Card,
  CardAction,
  CardContent,
  CardHeader,
  CardTitle,
  EmptyState,
  ExportMenu,
  StatCard,
  Table,
  TableCell,
  TableHead,
  TableRow,
  cn,
  formatLongDate,
  formatMonth,
  makeMoney,
} from "@/kit";
import type { CohortTotal, Payout, ReferralRow, StatementTotals } from "@/rewards-common/rewards-api";
import { businessesDoc, cohortsDoc, payoutsDoc } from "./statement-docs";
import { payoutMonth, payoutStatusWord, sortPayouts, STAGE_LABELS, stageOf, stageSummary, stageTip } from "./rules";

export const kes = makeMoney("KES");

function Section({ title, actions, children }: { title: string; actions?: ReactNode; children: ReactNode }) {
  return (
    <Card>
      <CardHeader>
        <CardTitle>{title}</CardTitle>
        {actions && <CardAction className="flex gap-2">{actions}</CardAction>}
      </CardHeader>
      <CardContent className="flex flex-col gap-3">{children}</CardContent>
    </Card>
  );
}

export function TotalsTiles({
  totals,
  cashEligible,
  debt,
  nextPayout,
  payoutMin,
}: {
  totals: StatementTotals;
  cashEligible: boolean;
  debt: number;
  nextPayout: string;
  payoutMin: number;
}) {
  const next = formatLongDate(nextPayout);
  const earned = (
    <StatCard
      label="Earned"
      value={kes(totals.earned)}
      description={debt > 0 ? `${kes(debt)} owed back` : undefined}
      footer={<span className="text-xs text-muted-foreground">Everything earned on your businesses so far.</span>}
    />
  );
  if (!cashEligible) return <div className="grid gap-4 sm:grid-cols-3">{earned}</div>;
  return (
    <div className="grid gap-4 sm:grid-cols-3">
      <StatCard
        label="Ready to pay"
        value={kes(totals.releasable)}
        description={`Next payout ${next}`}
        footer={<span className="text-xs text-muted-foreground">{`Paid on ${next} once it reaches ${kes(payoutMin * 100)}. Smaller amounts roll over.`}</span>}
      />
      {earned}
      <StatCard
        label="Paid to you"
        value={kes(totals.paidNet)}
        description={totals.withheld > 0 ? `After ${kes(totals.withheld)} withholding tax` : undefined}
      />
    </div>
  );
}

export function CohortsSection({ cohorts, rateLine, onRegister }: { cohorts: CohortTotal[]; rateLine: string; onRegister: () => void }) {
  return (
    <Section
      title="Clients by month joined"
      actions={
        <>
          <Button size="sm" variant="outline" onClick={onRegister}>
            Register a client
          </Button>
          <ExportMenu build={() => cohortsDoc(cohorts, rateLine)} />
        </>
      }
    >
      <p className="text-sm text-muted-foreground">{rateLine}</p>
      {cohorts.length === 0 ? (
        <EmptyState size="sm" title="No businesses yet" />
      ) : (
        <Table>
          <thead>
            <TableRow>
              <TableHead>Month joined</TableHead>
              <TableHead className="text-right">Businesses</TableHead>
              <TableHead className="text-right">Earned</TableHead>
              <TableHead className="hidden text-right sm:table-cell">Ready</TableHead>
            </TableRow>
          </thead>
          <tbody>
            {cohorts.map((row) => (
              <TableRow key={row.cohort}>
                <TableCell>{formatMonth(row.cohort)}</TableCell>
                <TableCell className="text-right tabular-nums">{row.count}</TableCell>
                <TableCell className="text-right tabular-nums">{kes(row.earned)}</TableCell>
                <TableCell className="hidden text-right tabular-nums sm:table-cell">{kes(row.releasable)}</TableCell>
              </TableRow>
            ))}
          </tbody>
        </Table>
      )}
    </Section>
  );
}

export function BusinessesSection({
  referrals,
  stages,
  cashEligible,
  hasMore,
  loadingMore,
  onMore,
  onShare,
}: {
  referrals: ReferralRow[];
  stages: Record<string, number>;
  cashEligible: boolean;
  hasMore: boolean;
  loadingMore: boolean;
  onMore: () => void;
  onShare?: () => void;
}) {
  const summary = stageSummary(stages);
  return (
    <Section title="Businesses" actions={<ExportMenu build={() => businessesDoc(referrals, cashEligible)} />}>
      {referrals.length === 0 ? (
        <EmptyState
          size="sm"
          title="No businesses yet"
          action={onShare && <Button onClick={onShare}>Share your link</Button>}
        />
      ) : (
        <>
          {summary && <p className="text-sm text-muted-foreground">{summary}</p>}
          <Table>
            <thead>
              <TableRow>
                <TableHead>Business</TableHead>
                <TableHead>Status</TableHead>
                <TableHead>Joined</TableHead>
                <TableHead className="text-right">Earned</TableHead>
                {cashEligible && <TableHead className="text-right">Ready</TableHead>}
              </TableRow>
            </thead>
            <tbody>
              {referrals.map((row) => {
                const stage = stageOf(row);
                return (
                  <TableRow key={row.id}>
                    <TableCell>{row.businessLabel}</TableCell>
                    <TableCell>
                      <Badge variant={stage === "ended" ? "secondary" : stage === "qualified" ? "success" : "outline"} help={stageTip(stage, row.holds)}>
                        {STAGE_LABELS[stage].label}
                      </Badge>
                    </TableCell>
                    <TableCell>{formatMonth(row.cohort)}</TableCell>
                    <TableCell className="text-right tabular-nums">{kes(row.earned)}</TableCell>
                    {cashEligible && <TableCell className="text-right tabular-nums">{kes(row.releasable)}</TableCell>}
                  </TableRow>
                );
              })}
            </tbody>
          </Table>
          {hasMore && (
            <Button variant="outline" className="self-center" disabled={loadingMore} onClick={onMore}>
              Show more
            </Button>
          )}
        </>
      )}
    </Section>
  );
}

export function PayoutsSection({ payouts, notice, nextPayout }: { payouts: Payout[]; notice: string; nextPayout: string }) {
  const sorted = sortPayouts(payouts);
  return (
    <Section title="Payouts" actions={<ExportMenu build={() => payoutsDoc(payouts, notice)} />}>
      {sorted.length === 0 ? (
        <p className="text-sm text-muted-foreground">{`No payouts yet · Next payout ${formatLongDate(nextPayout)}`}</p>
      ) : (
        <Table>
          <thead>
            <TableRow>
              <TableHead>Month</TableHead>
              <TableHead className="text-right">Earned</TableHead>
              <TableHead className="text-right">Withholding</TableHead>
              <TableHead className="text-right">To M-PESA</TableHead>
              <TableHead>Reference</TableHead>
            </TableRow>
          </thead>
          <tbody>
            {sorted.map((payout) => (
              <TableRow key={payout.id} className={cn(payout.status === "cancelled" && "text-muted-foreground")}>
                <TableCell>{formatMonth(payoutMonth(payout.id))}</TableCell>
                <TableCell className="text-right tabular-nums">{kes(payout.gross)}</TableCell>
                <TableCell className="text-right tabular-nums">{kes(payout.withholding)}</TableCell>
                <TableCell className="text-right tabular-nums">{kes(payout.net)}</TableCell>
                <TableCell>
                  {payout.reference ? (
                    <span className="font-mono">{payout.reference}</span>
                  ) : (
                    <Badge variant={payout.status === "cancelled" ? "secondary" : "outline"}>{payoutStatusWord(payout.status)}</Badge>
                  )}
                </TableCell>
              </TableRow>
            ))}
          </tbody>
        </Table>
      )}
      {notice && <p className="text-sm text-muted-foreground">{notice}</p>}
    </Section>
  );
}
