// "Your space": the member's own requests with where each stands, their last payslips and
// the leave they have left. Loaded only for the lens that shows it.
import type { ReactNode } from "react";
import { Link } from "@tanstack/react-router";
import { KIND_WORDS, REQUEST_STATUS, type StaffRequest } from "@/approval-common/staff-requests";
import { Badge } from "@/kit";
import { formatDay, formatMonth, type MoneyFormatter } from "@/kit/format";
import { useLinkShown } from "@/kit/overlays/gate";
import { lastPayslips, leaveLeft, myRequestsShown, type MyLeaveReply, type MyPayslipRow } from "./self-space";
import { HomeCard } from "./tile";

const WORDS = {
  seeAll: "See all",
  requests: "My requests",
  noRequests: "You haven't asked for anything yet.",
  pay: "My pay",
  noPayslips: "No payslips yet.",
  paidOn: (day: string) => `Paid ${day}`,
  leave: "My leave",
  noLeave: "No leave to take yet.",
};

const ROW = "flex items-center justify-between gap-3 py-1.5 text-sm";
const LINK = "text-sm text-emerald-800 underline-offset-4 hover:underline dark:text-emerald-400";

function SeeAll({ to }: { to: string }) {
  const shown = useLinkShown();
  if (!shown(to)) return null;
  return (
    <Link to={to} className={LINK}>
      {WORDS.seeAll}
    </Link>
  );
}

function Rows({ label, empty, children }: { label: string; empty: string; children: ReactNode[] }) {
  if (children.length === 0) return <p className="text-sm text-stone-500">{empty}</p>;
  return (
    <ul aria-label={label} className="flex flex-col divide-y">
      {children}
    </ul>
  );
}

export function MyRequestsCard({ requests, userId, money }: { requests: readonly StaffRequest[] | undefined; userId: string | null; money: MoneyFormatter }) {
  if (!requests) return null;
  return (
    <HomeCard tile="myRequests" title={WORDS.requests} action={<SeeAll to="/requests" />}>
      <Rows label={WORDS.requests} empty={WORDS.noRequests}>
        {myRequestsShown(requests, userId).map((request) => {
          const status = REQUEST_STATUS[request.status] ?? REQUEST_STATUS.draft;
          const first = request.input.lines[0]?.description;
          return (
            <li key={request.id}>
              <Link to="/requests/$id" params={{ id: request.id }} className={`${ROW} hover:bg-stone-100 dark:hover:bg-stone-800`}>
                <span className="flex min-w-0 flex-col">
                  <span className="font-medium">{KIND_WORDS[request.input.kind]?.title ?? request.input.kind}</span>
                  {first && <span className="truncate text-stone-600">{first}</span>}
                </span>
                <span className="flex shrink-0 flex-col items-end gap-1">
                  <span className="tabular-nums">{money(request.amount)}</span>
                  <Badge variant={status.variant}>{status.label}</Badge>
                </span>
              </Link>
            </li>
          );
        })}
      </Rows>
    </HomeCard>
  );
}

export function MyPayCard({ payslips, money, today }: { payslips: readonly MyPayslipRow[] | undefined; money: MoneyFormatter; today: string }) {
  if (!payslips) return null;
  return (
    <HomeCard tile="myPay" title={WORDS.pay} action={<SeeAll to="/me" />}>
      <Rows label={WORDS.pay} empty={WORDS.noPayslips}>
        {lastPayslips(payslips).map((slip) => (
          <li key={slip.runId} className={ROW} data-slot="my-pay-row">
            <span className="flex min-w-0 flex-col">
              <span className="font-medium">{formatMonth(slip.period)}</span>
              <span className="text-stone-600">{WORDS.paidOn(formatDay(slip.payDate, today))}</span>
            </span>
            <span className="shrink-0 font-medium tabular-nums">{money(slip.netPay)}</span>
          </li>
        ))}
      </Rows>
    </HomeCard>
  );
}

export function MyLeaveCard({ leave }: { leave: MyLeaveReply | undefined }) {
  if (!leave) return null;
  return (
    <HomeCard tile="myLeave" title={WORDS.leave} action={<SeeAll to="/me" />}>
      <Rows label={WORDS.leave} empty={WORDS.noLeave}>
        {leaveLeft(leave).map((row) => (
          <li key={row.typeId} className={ROW}>
            <span className="min-w-0 truncate">{row.name}</span>
            <span className="shrink-0 tabular-nums">{row.text}</span>
          </li>
        ))}
      </Rows>
    </HomeCard>
  );
}
