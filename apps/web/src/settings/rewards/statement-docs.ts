// The rewards statement's export documents: clients by month joined, the
// businesses brought, and the payouts. Amounts stay in minor units, as the
// export's money columns expect.
import type { ExportDocument } from "@/kit";
import type { CohortTotal, Payout, ReferralRow } from "@/rewards-common/rewards-api";
import { payoutMonth, payoutStatusWord, sortPayouts, STAGE_LABELS, stageOf } from "./rules";

export function partnerRateLine(rate: number, months: number): string {
  return `${Math.round(rate * 100)}% of net, paid months 1–${months}`;
}

export function cohortsDoc(cohorts: readonly CohortTotal[], rateLine: string): ExportDocument {
  const sum = (pick: (row: CohortTotal) => number) => cohorts.reduce((total, row) => total + pick(row), 0);
  return {
    kind: "list.rewardReferrals",
    title: "Rewards clients by month joined",
    subtitle: rateLine,
    tables: [
      {
        title: "Clients by month joined",
        columns: [
          { label: "Month joined", kind: "text" },
          { label: "Businesses", kind: "number" },
          { label: "Earned", kind: "money" },
          { label: "Ready", kind: "money" },
        ],
        rows: [
          ...cohorts.map((row) => ({ cells: [row.cohort, row.count, row.earned, row.releasable] })),
          { cells: ["Total", sum((row) => row.count), sum((row) => row.earned), sum((row) => row.releasable)], style: "total" as const },
        ],
      },
    ],
  };
}

export function businessesDoc(referrals: readonly ReferralRow[], cashEligible: boolean): ExportDocument {
  const columns = [
    { label: "Business", kind: "text" as const },
    { label: "Status", kind: "text" as const },
    { label: "Joined", kind: "text" as const },
    { label: "Earned", kind: "money" as const },
    ...(cashEligible ? [{ label: "Ready", kind: "money" as const }] : []),
  ];
  return {
    kind: "list.rewardReferrals",
    title: "Rewards businesses",
    tables: [
      {
        title: "Businesses",
        columns,
        rows: referrals.map((row) => {
          const cells = [row.businessLabel, STAGE_LABELS[stageOf(row)].label, row.cohort, row.earned];
          return { cells: cashEligible ? [...cells, row.releasable] : cells };
        }),
      },
    ],
  };
}

export function payoutsDoc(payouts: readonly Payout[], notice: string): ExportDocument {
  return {
    kind: "list.rewardPayouts",
    title: "Rewards payouts",
    subtitle: notice || undefined,
    tables: [
      {
        title: "Payouts",
        columns: [
          { label: "Month", kind: "text" },
          { label: "Earned", kind: "money" },
          { label: "Withholding", kind: "money" },
          { label: "To M-PESA", kind: "money" },
          { label: "Reference", kind: "text" },
          { label: "Status", kind: "text" },
          { label: "Certificate", kind: "text" },
        ],
        rows: sortPayouts(payouts).map((payout) => ({
          cells: [
            payoutMonth(payout.id),
            payout.gross,
            payout.withholding,
            payout.net,
            payout.reference ?? "",
            payoutStatusWord(payout.status),
            payout.certificateId ?? "",
          ],
        })),
      },
    ],
  };
}
