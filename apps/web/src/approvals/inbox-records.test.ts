import type { ApprovalState, ApprovalStatus } from "@/approval-common/approval-records";
import { sentItems } from "./inbox-records";

const state = (status: ApprovalStatus, amount = 100): ApprovalState => ({
  warnings: [],
  docKind: "x",
  docId: "x",
  amount,
  branchId: null,
  submissionId: "s",
  status,
  step: 0,
  policy: null,
  requesterId: "device-owner",
  note: null,
  label: null,
  routingNote: null,
  autoApproved: false,
});

describe("what the member sent for approval", () => {
  it("lists the waiting and the rejected, newest first, each titled by its kind", () => {
    const items = sentItems(
      [
        { id: "c1", invoiceNumber: "INV-0004", customerName: "Wanjiru", total: 2_500, createdAt: "2026-03-02T08:00:00Z", approval: state("pending_approval") },
        { id: "c2", invoiceNumber: "INV-0005", customerName: "Otieno", total: 900, createdAt: "2026-03-04T08:00:00Z", approval: state("approved") },
      ],
      [{ id: "s1", itemName: "Flour 2kg", amount: 4_000, createdAt: "2026-03-03T08:00:00Z", approval: state("rejected") }],
      [
        { id: "j1", draft: { date: "2026-03-01", memo: "Accrual" }, approval: state("pending_approval", 7_000) },
        { id: "j2", draft: { date: "2026-03-05", memo: "Old" }, approval: state("withdrawn") },
      ],
    );
    expect(items.map((item) => [item.kind, item.title, item.counterparty, item.amount])).toEqual([
      ["stock_adjustment", "Stock adjustment Flour 2kg", null, 4_000],
      ["credit_note", "Credit note for INV-0004", "Wanjiru", 2_500],
      ["journal", "Journal Accrual", null, 7_000],
    ]);
  });
});
