// The self-service reads of /me, under `db` keys: every write marks them stale. None
// takes an employee: the engine answers for the employee linked to the member.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";
import { myPayslipsQuery as sharedPayslipsQuery } from "@/page/shared-reads";
import type { LeaveCalendarEntry } from "../leave/leave-types";
import { monthDates } from "../leave/leave-rules";
import type { EmployeeContract } from "../contracts/contract-types";
import type { EmployeeDocument, EmployeeProfile } from "../people-types";
import type { EmploymentLetter, MyApproval, MyPayslip, MyPolicy, MyTeamMember, ProfileChangeRequest } from "./me-types";

const mine = <T,>(name: string, read: () => Promise<unknown>) =>
  queryOptions({
    queryKey: ["db", "me", name],
    queryFn: async () => (await read()) as T,
    retry: false,
    meta: { inlineError: true },
  });

export const myProfileQuery = mine<EmployeeProfile>("profile", () => db.myProfile());
export const myTeamQuery = mine<MyTeamMember[]>("team", async () => (await db.myTeam()) ?? []);
export const myPayslipsQuery = sharedPayslipsQuery<MyPayslip[]>();
export const myLettersQuery = mine<EmploymentLetter[]>("letters", async () => (await db.myEmploymentLetters()) ?? []);
export const myPoliciesQuery = mine<MyPolicy[]>("policies", async () => (await db.myPolicies()) ?? []);
export const myPrivacyNoticeQuery = mine<MyPolicy | null>("privacy", async () => (await db.myPrivacyNotice()) ?? null);
export const myProfileChangesQuery = mine<ProfileChangeRequest[]>("profile-changes", async () => (await db.myProfileChanges()) ?? []);
export const myDocumentsQuery = mine<EmployeeDocument[]>("documents", async () => (await db.myDocuments()) ?? []);
export const myContractsQuery = mine<EmployeeContract[]>("contracts", async () => (await db.myContracts()) ?? []);
export const myApprovalsQuery = mine<MyApproval[]>("approvals", async () => (await db.myApprovals()) ?? []);

/** The teammates away in a month ("YYYY-MM"). */
export const myTeamCalendarQuery = (month: string) =>
  mine<LeaveCalendarEntry[]>(`team-calendar-${month}`, async () => {
    const days = monthDates(month);
    return (await db.myTeamCalendar({ startDate: days[0], endDate: days.at(-1) })) ?? [];
  });
