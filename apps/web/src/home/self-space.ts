// What "Your space" shows of the member's own requests, pay and leave: the few most worth
// a look, each in the words the card reads.
import { leftText, type DayUnit } from "@/kit/days";
import type { RequestStatus, StaffRequest } from "@/approval-common/staff-requests";

export const MY_REQUESTS_SHOWN = 5;
export const MY_PAYSLIPS_SHOWN = 3;

// A request the member still has to act on comes first, then one waiting on someone
// else, then the settled ones; the engine's newest-first order holds within each.
const STANDING: Readonly<Record<RequestStatus, number>> = {
  draft: 0,
  rejected: 0,
  submitted: 1,
  pending_approval: 1,
  approved: 1,
  fulfilled: 2,
  cancelled: 3,
};

/** The member's own requests most worth a look; a role that sees everyone's still gets only theirs. */
export function myRequestsShown(requests: readonly StaffRequest[], userId: string | null): StaffRequest[] {
  const mine = userId === null ? requests : requests.filter((request) => request.requesterId === userId);
  return mine
    .map((request, at) => ({ request, at }))
    .sort((a, b) => (STANDING[a.request.status] ?? 1) - (STANDING[b.request.status] ?? 1) || a.at - b.at)
    .slice(0, MY_REQUESTS_SHOWN)
    .map(({ request }) => request);
}

export interface MyPayslipRow {
  runId: string;
  /** "YYYY-MM" */
  period: string;
  payDate: string;
  netPay: number;
}

/** The last payslips, newest first by period and then pay date. */
export function lastPayslips(payslips: readonly MyPayslipRow[]): MyPayslipRow[] {
  return [...payslips]
    .sort((a, b) => b.period.localeCompare(a.period) || b.payDate.localeCompare(a.payDate))
    .slice(0, MY_PAYSLIPS_SHOWN);
}

export interface MyLeaveReply {
  balances: { typeId: string; availableMilli: number }[];
  types: { id: string; name: string; unit?: DayUnit }[];
}

/** Each leave type's days left, to the half day, in the order the engine lists the balances. */
export function leaveLeft(leave: MyLeaveReply): { typeId: string; name: string; text: string }[] {
  const types = new Map(leave.types.map((type) => [type.id, type]));
  return leave.balances.map((balance) => {
    const type = types.get(balance.typeId);
    return { typeId: balance.typeId, name: type?.name ?? balance.typeId, text: `${leftText(balance.availableMilli, type?.unit)} left` };
  });
}
