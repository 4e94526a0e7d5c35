import { describe, expect, it } from "vitest";
import { makeMoney } from "@/kit";
import type { ApprovalState } from "@/approval-common/approval-records";
import type { ChartAccount } from "../accounts/chart-rules";
import {
  heldForApproval,
  heldFormValues,
  waitingFor,
  waitingJournals,
  type HeldJournal,
  accountPickerGroups,
  BELONGS_TO_INVOICE,
  BELONGS_TO_PURCHASE,
  CHOOSE_DATE,
  DESCRIBE_ENTRY,
  ENTER_AMOUNTS,
  entryDraft,
  entryTotals,
  journalRows,
  lineProblems,
  NEEDS_TWO_LINES,
  NOT_EQUAL,
  purchaseEntryMap,
  reversalErrorText,
  showsLineProblems,
  submitProblem,
  type FormLine,
  type PostedEntry,
  type PurchaseOwner,
} from "./journal-rules";

vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));

const money = makeMoney("KES");

const ACCOUNTS: ChartAccount[] = [
  { id: "cash", code: "1000", name: "Cash on hand", type: "asset" },
  { id: "sales", code: "4000", name: "Sales", type: "income", taxTag: "ke.turnover" },
  { id: "rent", code: "6000", name: "Rent", type: "expense" },
  { id: "old", code: "1030", name: "Old till", type: "asset", archived: true },
  { id: "bank", code: "1020", name: "Bank account", type: "asset", role: "bank" },
  { id: "loan", code: "2400", name: "Loans", type: "liability" },
];

let seq = 0;
const entry = (id: string, extra: Partial<PostedEntry> = {}): PostedEntry => ({
  id,
  seq: ++seq,
  date: "2026-03-02",
  memo: id,
  source: "manual",
  lines: [
    { accountId: "cash", amount: 10_000 },
    { accountId: "sales", amount: -10_000 },
  ],
  ...extra,
});

describe("journal rows", () => {
  const stateOf = (entries: PostedEntry[], owners: Map<string, PurchaseOwner> = new Map()) =>
    Object.fromEntries(journalRows(entries, ACCOUNTS, owners, money).map((row) => [row.id, row.state]));

  it.each([
    ["a manual entry is open", [entry("e")], "e", "open"],
    ["a reversal", [entry("r", { reversesId: "x", source: "reversal" })], "r", "reversal"],
    ["the entry a reversal of the period reverses", [entry("e"), entry("r", { reversesId: "e" })], "e", "reversed"],
    // Its reversal is outside the loaded period: still offered for reversal.
    ["an entry whose reversal is not loaded", [entry("e")], "e", "open"],
    ["a reversed payroll entry reads reversed", [entry("p", { source: "payroll" }), entry("r", { reversesId: "p" })], "p", "reversed"],
    ["a payroll entry", [entry("p", { source: "payroll" })], "p", "payroll"],
    ["a bill entry the map does not know", [entry("b", { source: "bill" })], "b", "purchase"],
    ["an invoice entry", [entry("i", { source: "invoice" })], "i", "invoice"],
    ["a payment entry", [entry("i", { source: "payment" })], "i", "invoice"],
    ["a stock entry", [entry("s", { source: "stock" })], "s", "open"],
  ])("%s", (_name, entries, id, state) => {
    expect(stateOf(entries)[id]).toBe(state);
  });

  it("takes a supplier payment the map holds as a purchase, not an invoice", () => {
    expect(stateOf([entry("pay", { source: "payment" })], new Map([["pay", { billId: "b1" }]]))).toEqual({ pay: "purchase" });
  });

  it("lists newest first with the total of the debits and every line in words", () => {
    const rows = journalRows(
      [
        entry("first", { lines: [{ accountId: "cash", amount: 150_000 }, { accountId: "sales", amount: -150_000 }] }),
        entry("second", {
          lines: [
            { accountId: "rent", amount: 2_500_050 },
            { accountId: "gone", amount: 100 },
            { accountId: "bank", amount: -2_500_150 },
          ],
        }),
      ],
      ACCOUNTS,
      new Map(),
      money,
    );
    expect(rows.map((row) => [row.id, row.total])).toEqual([
      ["second", 2_500_150],
      ["first", 150_000],
    ]);
    expect(rows[0]!.linesLabel).toBe("6000 Rent Dr 25,000.50 · ? Dr 1.00 · 1020 Bank account Cr 25,001.50");
    expect(rows[1]!.linesLabel).toBe("1000 Cash on hand Dr 1,500.00 · 4000 Sales Cr 1,500.00");
  });
});

describe("purchaseEntryMap", () => {
  it("maps bills, then payments to their first bill, then goods receipts to their order; a later source wins", () => {
    const map = purchaseEntryMap({
      bills: [{ id: "b1", entryId: "e1", reversalEntryId: "e2" }, { id: "b2", entryId: "shared", reversalEntryId: null }],
      payments: [
        { entryId: "p1", reversalEntryId: null, allocations: [{ billId: "b2" }, { billId: "b1" }] },
        { entryId: "p2", reversalEntryId: "p3", allocations: [] },
      ],
      receipts: [{ poId: "po1", entryId: "shared", reversalEntryId: "g2" }],
    });
    expect(Object.fromEntries(map)).toEqual({
      e1: { billId: "b1" },
      e2: { billId: "b1" },
      p1: { billId: "b2" },
      p2: {},
      p3: {},
      shared: { poId: "po1" },
      g2: { poId: "po1" },
    });
  });
});

describe("reversalErrorText", () => {
  it.each([
    ["Use the bill, payment or goods receipt to reverse this entry", BELONGS_TO_PURCHASE],
    ["GOODS RECEIPT already undone", BELONGS_TO_PURCHASE],
    ["This entry belongs to an invoice. Void the invoice instead", BELONGS_TO_INVOICE],
    // Otherwise the engine's own sentence, as any form shows it.
    ["Entry already reversed", "Entry already reversed."],
  ])("%j", (message, text) => {
    expect(reversalErrorText({ code: "INVALID_INPUT", message })).toBe(text);
  });
});

const line = (accountId: string, debit: number | null, credit: number | null): FormLine => ({ accountId, debit, credit, memo: "" });

describe("lineProblems", () => {
  it.each([
    ["an untouched form", [line("", null, null), line("", null, null)], [NEEDS_TWO_LINES, ENTER_AMOUNTS]],
    ["a balanced entry", [line("cash", 10_000, null), line("sales", null, 10_000)], []],
    // The second line has its amount but no account.
    ["100/100 with one account missing", [line("cash", 10_000, null), line("", null, 10_000)], ["Choose an account for line 2.", NEEDS_TWO_LINES]],
    // Refused even though the totals balance.
    [
      "both sides on one line",
      [line("cash", 10_000, 10_000), line("sales", null, 5_000), line("rent", 5_000, null)],
      ["Line 1 has both a debit and a credit. Use one per line."],
    ],
    ["unequal sides", [line("cash", 10_000, null), line("sales", null, 9_000)], [NOT_EQUAL]],
    [
      "every problem at once, line by line then the entry",
      [line("", 100, 100), line("", null, 50)],
      ["Line 1 has both a debit and a credit. Use one per line.", "Choose an account for line 1.", "Choose an account for line 2.", NEEDS_TWO_LINES, NOT_EQUAL],
    ],
    ["zero amounts are no amounts", [line("cash", 0, null), line("sales", null, 0)], [NEEDS_TWO_LINES, ENTER_AMOUNTS]],
  ])("%s", (_name, lines, problems) => {
    expect(lineProblems(lines)).toEqual(problems);
  });

  it("lists them only once an amount has been typed", () => {
    expect(showsLineProblems([line("cash", null, null), line("", null, null)])).toBe(false);
    expect(showsLineProblems([line("", null, null), line("", 0, null)])).toBe(true);
  });

  it("totals each side and calls it balanced only above zero", () => {
    expect(entryTotals([line("cash", 10_000, null), line("sales", null, 7_500)])).toEqual({ debit: 10_000, credit: 7_500, difference: 2_500, balanced: false });
    expect(entryTotals([line("", null, null), line("", null, null)]).balanced).toBe(false);
    expect(entryTotals([line("cash", 1, null), line("sales", null, 1)]).balanced).toBe(true);
  });
});

describe("submitting", () => {
  const balanced = [line("cash", 10_000, null), line("sales", null, 10_000)];
  it.each([
    ["a complete entry", { date: "2026-03-02", memo: "Takings", lines: balanced }, null],
    ["a blank description", { date: "2026-03-02", memo: "  ", lines: balanced }, DESCRIBE_ENTRY],
    ["no date", { date: "", memo: "Takings", lines: balanced }, CHOOSE_DATE],
    ["a date that is no day", { date: "2026-02-30", memo: "Takings", lines: balanced }, CHOOSE_DATE],
    ["a line problem first", { date: "", memo: "", lines: [line("cash", 10_000, null), line("", null, 10_000)] }, "Choose an account for line 2."],
  ])("%s", (_name, values, problem) => {
    expect(submitProblem(values)).toBe(problem);
  });

  it("sends only lines with an account and an amount, debit minus credit, with a note only when written", () => {
    const lines = [
      { accountId: "cash", debit: 10_000, credit: null, memo: "  till  " },
      { accountId: "", debit: null, credit: null, memo: "" },
      { accountId: "rent", debit: null, credit: null, memo: "no amount" },
      { accountId: "sales", debit: null, credit: 10_000, memo: "   " },
    ];
    expect(entryDraft({ date: "2026-03-02", memo: "  Takings ", lines })).toEqual({
      date: "2026-03-02",
      memo: "Takings",
      source: "manual",
      lines: [
        { accountId: "cash", amount: 10_000, memo: "till" },
        { accountId: "sales", amount: -10_000 },
      ],
    });
  });
});

describe("accountPickerGroups", () => {
  it("groups unarchived accounts by type in code order, found by code and tax tag", () => {
    const groups = accountPickerGroups(ACCOUNTS);
    expect(groups.map((group) => [group.label, group.options.map((option) => option.label)])).toEqual([
      ["Assets", ["1000 Cash on hand", "1020 Bank account"]],
      ["Liabilities", ["2400 Loans"]],
      ["Income", ["4000 Sales"]],
      ["Expenses", ["6000 Rent"]],
    ]);
    expect(groups[2]!.options[0]).toEqual({ value: "sales", label: "4000 Sales", keywords: ["4000", "ke.turnover"] });
  });
});

describe("held journals", () => {
  const state = (status: ApprovalState["status"], step = 0): ApprovalState => ({
    warnings: [],
    docKind: "journal",
    docId: "j",
    amount: 100,
    branchId: null,
    submissionId: null,
    status,
    step,
    policy: { id: "p", docKind: "journal", minAmount: 0, steps: [{ kind: "role", id: "Owner" }, { kind: "manager" }], allowSelf: true, active: true },
    requesterId: "u",
    note: null,
    label: null,
    routingNote: null,
    autoApproved: false,
  });
  const journal = (id: string, status: ApprovalState["status"], entryId: string | null = null): HeldJournal => ({ id, draft: { date: "2026-05-20", memo: id, lines: [] }, approval: state(status), entryId });

  it("reads a held draft back as debits and credits, with two lines at least", () => {
    expect(heldFormValues({ date: "2026-05-20", memo: "Float", lines: [{ accountId: "a", amount: 500 }, { accountId: "b", amount: -500, memo: "Owner" }] })).toEqual({
      date: "2026-05-20",
      memo: "Float",
      lines: [
        { accountId: "a", debit: 500, credit: null, memo: "" },
        { accountId: "b", debit: null, credit: 500, memo: "Owner" },
      ],
    });
    expect(heldFormValues({ date: "2026-05-20", memo: "", lines: [] }).lines).toHaveLength(2);
  });

  it("lists the business's own journals, then the inbox's, each once, leaving out what was recorded or approved", () => {
    const rows = waitingJournals([journal("a", "rejected"), journal("b", "pending_approval"), journal("c", "approved"), journal("d", "pending_approval", "e1")], [journal("b", "pending_approval"), journal("x", "pending_approval")]);
    expect(rows.map((row) => [row.id, row.own, row.inInbox])).toEqual([
      ["a", true, false],
      ["b", true, true],
      ["x", false, true],
    ]);
  });

  it("names the step a journal waits for, and tells a held reply from a posted entry", () => {
    expect([waitingFor(state("pending_approval")), waitingFor(state("pending_approval", 1)), waitingFor(state("rejected"))]).toEqual(["Waiting for the Owner", "Waiting for the requester's manager", null]);
    expect([heldForApproval({ docKind: "journal", status: "pending_approval" }), heldForApproval({ id: "e1", seq: 3 }), heldForApproval(null)]).toEqual([true, false, false]);
  });
});
