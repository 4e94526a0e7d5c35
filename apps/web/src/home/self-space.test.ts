// "Your space" picks the member's own requests worth a look, the last payslips newest
// first, and each leave type's days left to the half day.
import type { RequestStatus, StaffRequest } from "@/approval-common/staff-requests";
import { lastPayslips, leaveLeft, myRequestsShown } from "./self-space";

const request = (id: string, status: RequestStatus, requesterId = "me"): StaffRequest => ({
  id, requesterId, status, input: { kind: "expense", lines: [], amount: 100 }, amount: 100, approval: {} as StaffRequest["approval"], fulfilment: null, warnings: [],
});

describe("your space", () => {
  it("lists the member's own requests to act on first, then those waiting, then the settled, newest first within each", () => {
    const newestFirst = [
      request("done-new", "fulfilled"),
      request("theirs", "draft", "someone-else"),
      request("waiting-new", "pending_approval"),
      request("cancelled", "cancelled"),
      request("rejected", "rejected"),
      request("approved", "approved"),
      request("draft-old", "draft"),
      request("done-old", "fulfilled"),
    ];
    expect(myRequestsShown(newestFirst, "me").map((row) => row.id)).toEqual(["rejected", "draft-old", "waiting-new", "approved", "done-new"]);
    expect(myRequestsShown(newestFirst, null)).toHaveLength(5);
  });

  it("shows the last three payslips, newest first", () => {
    const slip = (period: string, payDate = `${period}-28`) => ({ runId: `${period}-${payDate}`, period, payDate, netPay: 1 });
    const rows = lastPayslips([slip("2026-02"), slip("2026-04"), slip("2025-12"), slip("2026-04", "2026-04-10"), slip("2026-03")]);
    expect(rows.map((row) => row.runId)).toEqual(["2026-04-2026-04-28", "2026-04-2026-04-10", "2026-03-2026-03-28"]);
  });

  it.each([
    [7_300, "working_days", "7.3 days left"],
    [1_000, "working_days", "1 day left"],
    [26_250, "working_days", "26.25 days left"],
    [200, "calendar_days", "0.2 days left"],
    [2_600, "months", "2.6 months left"],
  ] as const)("%d thousandths of %s read as %j", (milli, unit, text) => {
    const [row] = leaveLeft({ balances: [{ typeId: "t", availableMilli: milli }], types: [{ id: "t", name: "Annual leave", unit }] });
    expect(row).toEqual({ typeId: "t", name: "Annual leave", text });
  });
});
