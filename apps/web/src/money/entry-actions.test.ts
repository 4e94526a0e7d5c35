// Cancelling a money entry: the purchase documents undo their own entries (a payment and
// the bill it paid, or a bill), anything else is reversed; a bill left open after its
// payment is named; and the step that records a quick entry again copies its evidence
// and receipts to the new entry.
import { describe, expect, it, vi } from "vitest";
import type { Account } from "@/books";

const engine = vi.hoisted(() => ({ calls: [] as [string, unknown[]][], answers: {} as Record<string, (...args: unknown[]) => unknown> }));
vi.mock("@/engine/client", () => ({
  db: new Proxy(
    {},
    {
      get: (_, method: string) =>
        async (...args: unknown[]) => {
          engine.calls.push([method, args]);
          const answer = engine.answers[method];
          if (!answer) throw new Error(`${method} is not served here`);
          return answer(...args);
        },
    },
  ),
}));

const { BillStillOpen, prepareRestore, undoEntry, UNDO_REASON } = await import("./entry-actions");
const { accountsById } = await import("./money-rules");

const row = {
  entryId: "e1",
  date: "2026-03-10",
  memo: "Flour",
  amount: -2_000,
  moneyAccountId: "cash",
  otherAccountIds: ["stock"],
  reversible: true,
  source: "payment",
};

const every = { offers: () => true };
const bill = { id: "b1", number: "BILL-0007", status: "paid", entryId: "eb", input: { issueDate: "2026-03-09" } };

function serve(answers: Record<string, (...args: unknown[]) => unknown>) {
  engine.calls = [];
  engine.answers = answers;
}

const writes = () => engine.calls.filter(([method]) => !method.startsWith("list")).map(([method, args]) => [method, ...args]);

describe("undoing an entry", () => {
  it("undoes a supplier payment and voids the bill it paid", async () => {
    serve({
      listBills: () => [bill, { ...bill, id: "b2", status: "void" }],
      listSupplierPayments: () => [{ id: "p1", entryId: "e1", reversalEntryId: null, allocations: [{ billId: "b1", amount: 2_000 }, { billId: "b2", amount: 0 }] }],
      undoBillPayment: () => null,
      voidBill: () => null,
    });
    await expect(undoEntry(row, every)).resolves.toBe("payment");
    expect(writes()).toEqual([
      ["undoBillPayment", "p1", "2026-03-10"],
      ["voidBill", "b1", "2026-03-09", UNDO_REASON],
    ]);
  });

  it("leaves a payment already reversed and still voids its bill", async () => {
    serve({
      listBills: () => [bill],
      listSupplierPayments: () => [{ id: "p1", entryId: "e1", reversalEntryId: "r1", allocations: [{ billId: "b1", amount: 2_000 }] }],
      voidBill: () => null,
    });
    await undoEntry(row, every);
    expect(writes()).toEqual([["voidBill", "b1", "2026-03-09", UNDO_REASON]]);
  });

  it("names the bill that stays open with the engine's reason", async () => {
    serve({
      listBills: () => [bill],
      listSupplierPayments: () => [{ id: "p1", entryId: "e1", allocations: [{ billId: "b1", amount: 2_000 }] }],
      undoBillPayment: () => null,
      voidBill: () => {
        throw new Error("This bill has another payment");
      },
    });
    const failure = await undoEntry(row, every).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(BillStillOpen);
    expect(failure).toMatchObject({ message: "Payment undone. BILL-0007 is still open", reason: "This bill has another payment" });
  });

  it("voids a bill whose own entry it is", async () => {
    serve({ listBills: () => [{ ...bill, entryId: "e1", status: "open" }], listSupplierPayments: () => [], voidBill: () => null });
    const ofBill = { ...row, source: "bill" };
    await expect(undoEntry(ofBill, every)).resolves.toBe("bill");
    expect(writes()).toEqual([["voidBill", "b1", "2026-03-09", UNDO_REASON]]);
  });

  it("reverses any other entry, and never asks for purchases the gate keeps shut", async () => {
    serve({ reverseEntry: () => ({ id: "r1" }) });
    const purchasesOff = { offers: (method: string) => !["listBills", "listSupplierPayments", "voidBill", "undoBillPayment"].includes(method) };
    const quick = { ...row, source: "quick" };
    await expect(undoEntry(quick, purchasesOff)).resolves.toBe("entry");
    expect(engine.calls).toEqual([["reverseEntry", ["e1", "2026-03-10"]]]);
  });
});

describe("recording a cancelled entry again", () => {
  const chart: Account[] = [
    { id: "cash", code: "1000", name: "Cash on hand", type: "asset", role: "cash" },
    { id: "power", code: "6200", name: "Electricity (KPLC)", type: "expense" },
    { id: "vatIn", code: "1300", name: "VAT input", type: "asset", role: "vatInput" },
  ];
  const byId = accountsById(chart);
  const quick = { ...row, source: "quick", memo: "Tokens", otherAccountIds: ["power"] };

  it("records a quick entry again with its category, contact, evidence and receipts", async () => {
    serve({
      listEntries: () => [
        {
          id: "e1",
          date: "2026-03-10",
          memo: "Tokens",
          lines: [
            { accountId: "cash", amount: -2_000 },
            { accountId: "power", amount: 2_000, contactId: "kplc" },
          ],
        },
      ],
      listPurchaseEvidence: () => [{ billId: "b9", entryId: "e1", supplierName: "KPLC", supplierTaxId: "P051234567X", invoiceRef: "0040" }],
      listAttachments: () => [{ id: "a1" }, { id: "a2" }],
      recordMoney: () => ({ id: "e2" }),
      setPurchaseEvidence: () => null,
      linkAttachment: () => null,
    });
    const restore = await prepareRestore(quick, byId, every);
    expect(writes()).toEqual([]);
    await restore!();
    expect(writes()).toEqual([
      ["recordMoney", { direction: "out", amount: 2_000, moneyAccountId: "cash", categoryAccountId: "power", date: "2026-03-10", contactId: "kplc", vat: null, memo: "Tokens" }],
      ["setPurchaseEvidence", { entryId: "e2", supplierName: "KPLC", supplierTaxId: "P051234567X", invoiceRef: "0040" }],
      ["linkAttachment", "a1", "e2"],
      ["linkAttachment", "a2", "e2"],
    ]);
  });

  it("posts a statement line to its category again", async () => {
    serve({ postStatementLines: () => 1 });
    const restore = await prepareRestore({ ...row, source: "import", statementLineId: "sl4", otherAccountIds: ["power", "vatIn"] }, byId, every);
    await restore!();
    expect(writes()).toEqual([["postStatementLines", [{ lineId: "sl4", accountId: "power" }]]]);
  });

  it("has no step for an entry it cannot record again", async () => {
    serve({});
    await expect(prepareRestore({ ...quick, otherAccountIds: ["power", "cash2"] }, byId, every)).resolves.toBeNull();
    await expect(prepareRestore({ ...row, source: "manual", otherAccountIds: ["power"] }, byId, every)).resolves.toBeNull();
    await expect(prepareRestore(quick, byId, { offers: (method) => method !== "recordMoney" })).resolves.toBeNull();
    expect(engine.calls).toEqual([]);
  });
});
