// The payroll screens on a scripted engine, for what the real engine does not serve yet:
// adding an employee through the employee save, a run's HR refresh, recording and
// reversal, each offered only where its method is; and figures the reply held back.
import { configure, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createRoute } from "@tanstack/react-router";
import { DbError } from "@/base/db-error";
import { queryClient } from "@/engine/query-client";
import { setWindowWidth } from "@/kit/test/setup";
import { openPages, testFrame } from "@/page/test/screens";
import { search } from "@/page/search";
import type { PayrollRun } from "./payroll-types";

configure({ asyncUtilTimeout: 5_000 });
vi.setConfig({ testTimeout: 30_000 });

const engine = vi.hoisted(() => ({ db: {} as Record<string, ReturnType<typeof vi.fn>>, toasts: [] as string[], saved: [] as { name: string; bytes: Uint8Array }[] }));
vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));
vi.mock("@/engine/client", () => ({ db: new Proxy({}, { get: (_, method: string) => engine.db[method] ?? (async () => null) }) }));
vi.mock("@/files/save", () => ({
  saveFile: async (contents: Blob, name: string) => {
    engine.saved.push({ name, bytes: new Uint8Array(await contents.arrayBuffer()) });
    return true;
  },
}));
vi.mock("@/notify/notify", () => ({
  toast: {
    success: (title: string) => void engine.toasts.push(title),
    warning: (title: string) => void engine.toasts.push(`warning: ${title}`),
    error: (title: string) => void engine.toasts.push(`error: ${title}`),
  },
}));

const { PayrollPage } = await import("./page/payroll-page");
const { RunPage } = await import("./run/run-page");

const TODAY = "2026-12-30";
const UNSERVED = ["saveEmployee", "refreshPayrollHr", "approvePayrollRun", "reversePayrollRun"];

function open(path: string, offered: (method: string) => boolean = () => true) {
  return openPages(testFrame(TODAY, offered), path, (root) => [
    createRoute({ getParentRoute: () => root, path: "/payroll", validateSearch: search.payroll, component: PayrollPage }),
    createRoute({ getParentRoute: () => root, path: "/payroll/$id", component: RunPage }),
  ]);
}

const totals = { gross: 8_500_000, paye: 769_898, nssf: 1_020_000, shif: 233_750, housing: 255_000, nita: 10_000, voluntary: 0, net: 6_858_852, employerCosts: 647_500 };
function run(fields: Partial<PayrollRun> = {}): PayrollRun {
  return {
    id: "r1", period: "2026-12", frequency: "monthly", payDate: "2026-12-31", kind: "regular", status: "draft", totals, entryId: null,
    periodStart: "2026-12-01", periodEnd: "2026-12-31", label: "December 2026", postingDate: "2026-12-31", preparedBy: null, preparedAt: null,
    approvedBy: null, approvedAt: null, reversalEntryId: null, copiedFrom: null, dueDate: "2027-01-09", lines: [], loanShortfalls: [], hrWarnings: [],
    ...fields,
  };
}

afterEach(() => vi.restoreAllMocks());
beforeEach(() => {
  setWindowWidth(1280);
  queryClient.clear();
  engine.toasts = [];
  engine.saved = [];
  engine.db = { employees: vi.fn(async () => []), payrollRuns: vi.fn(async () => []), payrollRun: vi.fn(async (id: string) => run({ id })) };
});

describe("adding an employee", () => {
  it.each([
    ["offered where the employee save is served", true],
    ["not offered where nothing serves it", false],
  ])("%s", async (_, served) => {
    open("/payroll?tab=employees", (method) => method !== "hireEmployee" && (served || !UNSERVED.includes(method)));
    await screen.findByText("No employees yet");
    expect(screen.queryAllByRole("button", { name: "Add employee" })).toHaveLength(served ? 1 : 0);
    expect(screen.queryByText(/Adding employees comes with the staff records/) !== null).toBe(!served);
  });

  it("leads to the hire on the people screens where hiring is served", async () => {
    open("/payroll?tab=employees");
    const link = await screen.findByRole("link", { name: "Add employee" });
    expect(link).toHaveAttribute("href", "/people?hire=true");
    expect(screen.queryByRole("button", { name: "Add employee" })).toBeNull();
  });

  it("opens a person's profile on the people screens where hiring is served, never the pay record form", async () => {
    const person = { id: "e7", data: { name: "Achieng Otieno", jobTitle: null, frequency: "monthly", basicPay: 5_000_000, paymentMethod: { kind: "cash" }, active: true }, warnings: [] };
    engine.db.employees = vi.fn(async () => [person]);
    // jsdom lays nothing out: give the grid's scroll area a browser's height.
    vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
      return this.dataset.slot === "data-grid-scroll" ? 600 : 0;
    });
    const router = open("/payroll?tab=employees");
    const user = userEvent.setup();
    await user.click(await screen.findByRole("row", { name: /Achieng Otieno/ }));
    await waitFor(() => expect(router.state.location.pathname).toBe("/people/e7"));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("sends the whole record; the engine's refusal stays on the form with what was typed", async () => {
    engine.db.saveEmployee = vi
      .fn()
      .mockRejectedValueOnce(new DbError("Enter the employee's name", "INVALID_INPUT"))
      .mockRejectedValueOnce(new DbError("Staff numbers can be at most 30 characters", "INVALID_INPUT"))
      .mockResolvedValueOnce({ id: "e1", data: {}, warnings: [] });
    open("/payroll?tab=employees", (method) => method !== "hireEmployee");
    const user = userEvent.setup();
    await user.click(await screen.findByRole("button", { name: "Add employee" }));
    const dialog = await screen.findByRole("dialog", { name: "Add employee" });
    // Basic pay must read as money before anything is sent; the name is the engine's to ask for.
    await user.click(within(dialog).getByRole("button", { name: "Save" }));
    expect(await within(dialog).findByText("Enter the basic pay.")).toBeInTheDocument();
    expect(engine.db.saveEmployee).not.toHaveBeenCalled();
    await user.type(within(dialog).getByLabelText("Basic pay"), "35,000");
    await user.click(within(dialog).getByRole("button", { name: "Save" }));
    expect(await within(dialog).findByText("Enter the employee's name.")).toBeInTheDocument();

    await user.type(within(dialog).getByLabelText("Full name"), "Kamau Njoroge");
    await user.type(within(dialog).getByLabelText(/KRA PIN/), "a123456789b");
    await user.type(within(dialog).getByLabelText("M-PESA number"), "0712345678");
    await user.click(within(dialog).getByRole("button", { name: "Save" }));
    expect(await within(dialog).findByText("Staff numbers can be at most 30 characters.")).toBeInTheDocument();
    expect(within(dialog).getByLabelText("Full name")).toHaveValue("Kamau Njoroge");

    await user.type(within(dialog).getByLabelText("Full name"), " ");
    await user.click(within(dialog).getByRole("button", { name: "Save" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    const [input, note] = engine.db.saveEmployee.mock.calls[2]!;
    expect(note).toBeNull();
    expect(input).toMatchObject({ id: null, name: "Kamau Njoroge", kraPin: "a123456789b", basicPay: 3_500_000, frequency: "monthly", startDate: TODAY, paymentMethod: { kind: "mpesa", number: "0712345678" } });
    expect(engine.toasts).toContain("Kamau Njoroge saved");
  });
});

describe("a run's actions", () => {
  it.each([
    ["a draft where every method is served", run(), () => true, ["Refresh from HR", "Change pay date", "Discard", "Submit", "Approve and record"]],
    ["a draft where only the served ones are", run(), (m: string) => !UNSERVED.includes(m), ["Change pay date", "Discard", "Submit"]],
    ["a recorded run", run({ status: "approved", entryId: "en1" }), () => true, ["Files", "Reverse"]],
    ["a run recorded with nothing to post, a final pay its recoveries take whole", run({ status: "approved", entryId: null }), () => true, ["Files", "Reverse"]],
    ["a reversed run", run({ status: "approved", entryId: "en1", reversalEntryId: "en2" }), () => true, []],
  ])("%s offers its own", async (_, shown, offered, buttons) => {
    engine.db.payrollRun = vi.fn(async () => shown);
    open("/payroll/r1", offered);
    await screen.findByRole("heading", { name: "December 2026" });
    const header = screen.getByRole("heading", { name: "December 2026" }).closest("[data-slot=page-header]") as HTMLElement;
    expect(within(header).queryAllByRole("button").map((b) => b.textContent)).toEqual(buttons);
  });

  it("refreshing HR figures and recording show the run each answers with", async () => {
    // The book as the writes leave it: the run is read again after each.
    let stored = run();
    engine.db.payrollRun = vi.fn(async () => stored);
    engine.db.refreshPayrollHr = vi.fn(async () => (stored = run({ totals: { ...totals, gross: 9_000_000 } })));
    engine.db.approvePayrollRun = vi.fn(async () => (stored = run({ totals: { ...totals, gross: 9_000_000 }, status: "approved", entryId: "en1", approvedBy: "Wanjiru", approvedAt: "2026-12-30T08:00:00Z" })));
    open("/payroll/r1");
    const user = userEvent.setup();
    await user.click(await screen.findByRole("button", { name: "Refresh from HR" }));
    await waitFor(() => expect(screen.getByLabelText("Totals")).toHaveTextContent("KSh 90,000"));
    expect(engine.db.refreshPayrollHr).toHaveBeenCalledWith("r1");

    await user.click(screen.getByRole("button", { name: "Approve and record" }));
    await user.click(within(await screen.findByRole("dialog")).getByRole("button", { name: "Approve and record" }));
    expect(await screen.findByText("Recorded by Wanjiru on 30 Dec 2026")).toBeInTheDocument();
    expect(engine.db.approvePayrollRun).toHaveBeenCalledWith("r1", null);
    expect(screen.getByRole("button", { name: "Reverse" })).toBeInTheDocument();
  });

  it("reversing opens the draft copy; a refusal keeps the run where it was", async () => {
    engine.db.payrollRun = vi.fn(async (id: string) => (id === "r1" ? run({ status: "approved", entryId: "en1" }) : run({ id, copiedFrom: "r1" })));
    engine.db.reversePayrollRun = vi
      .fn()
      .mockRejectedValueOnce(new DbError("Books are locked up to 2026-12-31; this transaction cannot be changed", "PERIOD_LOCKED"))
      .mockResolvedValueOnce(run({ id: "r2", copiedFrom: "r1" }));
    const router = open("/payroll/r1");
    const user = userEvent.setup();
    await user.click(await screen.findByRole("button", { name: "Reverse" }));
    const dialog = await screen.findByRole("dialog");
    await user.click(within(dialog).getByRole("button", { name: "Reverse" }));
    await waitFor(() => expect(engine.toasts.some((t) => t.startsWith("error:"))).toBe(true));
    expect(router.state.location.pathname).toBe("/payroll/r1");
    await user.click(within(dialog).getByRole("button", { name: "Reverse" }));
    await waitFor(() => expect(router.state.location.pathname).toBe("/payroll/r2"));
    // Offered the run's posting day, the 31st: the 30th, today, would be refused as before the posting.
    expect(engine.db.reversePayrollRun).toHaveBeenLastCalledWith("r1", "2026-12-31");
  });
});

it("a submission the engine asks to confirm goes ahead with the shortfall's note", async () => {
  const shortfall = { accountId: "a1", accountName: "Staff loans", deducted: 500_000, balance: 200_000, shortfall: 300_000 };
  let stored = run({ loanShortfalls: [shortfall] });
  engine.db.payrollRun = vi.fn(async () => stored);
  engine.db.submitPayrollRun = vi
    .fn()
    .mockRejectedValueOnce(new DbError("Loan deductions exceed the staff loan balance. Confirm to continue.", "PAYROLL_CONFIRMATION_REQUIRED"))
    .mockImplementationOnce(async () => (stored = run({ loanShortfalls: [shortfall], preparedBy: "Wanjiru", preparedAt: "2026-12-30T08:00:00Z" })));
  open("/payroll/r1");
  const user = userEvent.setup();
  expect(await screen.findByText("Staff loans: KSh 5,000 deducted against a balance of KSh 2,000")).toBeInTheDocument();
  await user.click(screen.getByRole("button", { name: "Submit" }));
  const dialog = await screen.findByRole("dialog");
  await user.type(within(dialog).getByLabelText("Prepared by"), "Wanjiru");
  await user.click(within(dialog).getByRole("button", { name: "Submit" }));
  expect(await within(dialog).findByText("Loan deductions exceed the staff loan balance. Confirm to continue.")).toBeInTheDocument();
  expect(engine.db.submitPayrollRun).toHaveBeenLastCalledWith("r1", "Wanjiru", null);
  // Confirming needs the note now.
  await user.click(within(dialog).getByRole("button", { name: "Submit" }));
  expect(await within(dialog).findByText("Add a note for the loan shortfall.")).toBeInTheDocument();
  await user.type(within(dialog).getByLabelText("Note"), "Balance topped up next month");
  await user.click(within(dialog).getByRole("button", { name: "Submit" }));
  await waitFor(() => expect(engine.db.submitPayrollRun).toHaveBeenLastCalledWith("r1", "Wanjiru", { confirmLoanShortfall: true, note: "Balance topped up next month" }));
  expect(await screen.findByText("Submitted by Wanjiru on 30 Dec 2026")).toBeInTheDocument();
});

it("a run the engine does not know says so, with the way back", async () => {
  engine.db.payrollRun = vi.fn(async () => {
    throw new DbError("Payroll run not found", "INVALID_INPUT");
  });
  open("/payroll/gone");
  expect(await screen.findByText("Payroll run not found")).toBeInTheDocument();
  expect(screen.getAllByRole("link", { name: "Pay runs" }).length).toBeGreaterThan(0);
});

it("figures the reply held back read Hidden, never a guess", async () => {
  // jsdom lays nothing out: the grid's scroll area gets the height a browser gives it.
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
    return this.dataset.slot === "data-grid-scroll" ? 400 : 0;
  });
  const line = { id: "l1", runId: "r1", employee: { id: "e1", data: { name: "Achieng Otieno", jobTitle: null }, warnings: [] }, input: { basicPay: 0, basicUnitsMilli: null, items: [], overrides: [], hrNote: null }, warnings: [], hrSnapshot: null };
  engine.db.payrollRun = vi.fn(async () => run({ totals: { net: 6_858_852 } as never, lines: [line as never] }));
  open("/payroll/r1");
  const totalsStrip = await screen.findByLabelText("Totals");
  expect(within(totalsStrip).getAllByText("Hidden")).toHaveLength(5);
  expect(totalsStrip).toHaveTextContent("KSh 68,588.52");
  // The line's six figures too.
  const row = await screen.findByRole("row", { name: /Achieng Otieno/ });
  expect(within(row).getAllByText("Hidden")).toHaveLength(6);
  expect(document.body).not.toHaveTextContent("NaN");
});

describe("a recorded run's money", () => {
  const recorded = () => run({ status: "approved", entryId: "en1" });
  const balance = (fields: Record<string, unknown>) => ({ employeeId: null, liability: null, accountId: null, total: 100_000, paid: 0, outstanding: 100_000, ...fields });

  beforeEach(() => {
    engine.db.payrollRun = vi.fn(async () => recorded());
    engine.db.payrollPayments = vi.fn(async () => []);
    engine.db.payrollBalances = vi.fn(async () => [balance({ employeeId: "e1", label: "Achieng Otieno", outstanding: 3_902_915 }), balance({ liability: "payePayable", label: "PAYE", outstanding: 769_898 })]);
    engine.db.listAccounts = vi.fn(async () => [{ id: "bank1", name: "Bank", role: "bank", type: "asset", archived: false }]);
    engine.db.listStatementLines = vi.fn(async () => [
      { id: "sl1", date: "2026-12-31", description: "KRA PAYE", amount: -769_898, entryId: null },
      { id: "sl2", date: "2026-12-31", description: "Sales", amount: 50_000, entryId: null },
    ]);
  });

  // Recorded with nothing to post, the run owes no one: it says so and offers no payment, whose write would be refused.
  it("a run recorded with nothing to post offers nothing to pay or settle", async () => {
    engine.db.payrollRun = vi.fn(async () => run({ status: "paid", entryId: null, approvedBy: "Wanjiru", approvedAt: "2026-12-30T08:00:00Z" }));
    open("/payroll/r1");
    expect(await screen.findByText("Nothing to pay or remit")).toBeInTheDocument();
    // The balances the mock offers would each show a Pay or Settle button on a run that posted.
    expect(screen.queryByRole("button", { name: /^(Pay|Settle)\b/ })).toBeNull();
  });

  // Paid the day before the run is in the books, the balance sheet would show the pay as owed to the business.
  it("pays one employee the balance names, from the chosen account, on the day the run is in the books", async () => {
    engine.db.recordPayrollPayment = vi.fn(async () => ({}));
    open("/payroll/r1");
    const user = userEvent.setup();
    await user.click(await screen.findByRole("button", { name: "Pay Achieng Otieno" }));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByLabelText("Amount")).toHaveValue("39,029.15");
    await user.click(within(dialog).getByRole("button", { name: "Pay" }));
    await waitFor(() => expect(engine.db.recordPayrollPayment).toHaveBeenCalledWith({ runId: "r1", employeeId: "e1", amount: 3_902_915, moneyAccountId: "bank1", date: "2026-12-31", note: null }));
  });

  it("puts the engine's refusal of the payment date at the date, as a sentence", async () => {
    engine.db.recordPayrollPayment = vi.fn().mockRejectedValueOnce(new DbError("Date this payment on or after 31 Dec 2026, the pay date of December 2026", "INVALID_INPUT"));
    open("/payroll/r1");
    const user = userEvent.setup();
    await user.click(await screen.findByRole("button", { name: "Pay Achieng Otieno" }));
    const dialog = await screen.findByRole("dialog");
    await user.click(within(dialog).getByRole("button", { name: "Pay" }));
    const refusal = await within(dialog).findByText("Date this payment on or after 31 Dec 2026, the pay date of December 2026.");
    expect(refusal.id).toBe("pay-date-error");
    expect(within(dialog).getByRole("button", { name: /Payment date/ })).toHaveAttribute("aria-invalid", "true");
    expect(dialog.querySelector("[data-slot=refusal]")).toBeNull();
  });

  it("settles PAYE from money out on the bank statement; the engine's refusal stays in the dialog", async () => {
    engine.db.settlePayroll = vi.fn().mockRejectedValueOnce(new DbError("This statement line is already linked", "INVALID_INPUT")).mockResolvedValueOnce({});
    open("/payroll/r1");
    const user = userEvent.setup();
    await user.click(await screen.findByRole("button", { name: "Settle PAYE" }));
    const dialog = await screen.findByRole("dialog");
    await user.click(within(dialog).getByRole("combobox", { name: "Paid from" }));
    // Only money paid out is offered.
    expect(screen.queryByRole("option", { name: /Sales/ })).toBeNull();
    await user.click(await screen.findByRole("option", { name: /KRA PAYE/ }));
    expect(within(dialog).queryByLabelText("Amount")).toBeNull();
    await user.click(within(dialog).getByRole("button", { name: "Settle" }));
    expect(await within(dialog).findByText("This statement line is already linked.")).toBeInTheDocument();
    await user.click(within(dialog).getByRole("button", { name: "Settle" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(engine.db.settlePayroll).toHaveBeenLastCalledWith({ runId: "r1", payee: { kind: "liability", liability: "payePayable" }, statementLineId: "sl1", note: null });
  });
});

describe("a recorded run's files", () => {
  const employees = 501;
  const lineOf = (n: number) => ({
    id: `l${n}`, runId: "r1", employee: { id: `e${n}`, data: { name: `Employee ${n}`, jobTitle: null }, warnings: [] },
    input: { basicPay: 5_000_000, basicUnitsMilli: null, items: [], overrides: [], hrNote: null }, warnings: [], hrSnapshot: null,
  });
  const recorded = () => run({ status: "approved", entryId: "en1", lines: Array.from({ length: employees }, (_, n) => lineOf(n)) as never });
  const slipOf = (n: number) => ({
    businessName: "Duka", businessPin: null, period: "2026-12", label: "December 2026", payDate: "2026-12-31", status: "approved", reversed: false, paymentMethod: "Cash",
    line: { ...lineOf(n), basicAmount: 5_000_000, itemAmounts: [], result: { gross: 5_000_000, paye: 0, nssf: { employee: 0 }, shif: 0, ahl: { employee: 0 }, totalDeductions: 0, netPay: 5_000_000 } },
    ytd: totals,
    printed: ["Duka", "Pay period: December 2026", `Employee: Employee ${n}`, "", "Basic pay: KSh 50,000.00", "Net pay: KSh 50,000.00"],
  });
  const text = (bytes: Uint8Array) => new TextDecoder("utf-8", { ignoreBOM: true }).decode(bytes);

  beforeEach(() => {
    engine.db.payrollRun = vi.fn(async () => recorded());
    engine.db.payrollPayments = vi.fn(async () => []);
    engine.db.payrollBalances = vi.fn(async () => []);
    engine.db.listAccounts = vi.fn(async () => []);
    engine.db.listStatementLines = vi.fn(async () => []);
  });

  const choose = async (item: string) => {
    const user = userEvent.setup();
    open("/payroll/r1");
    await user.click(await screen.findByRole("button", { name: "Files" }));
    await user.click(await screen.findByRole("menuitem", { name: item }));
  };

  it("prints every payslip of the run from one call per page of the engine's, never one per employee", async () => {
    engine.db.payrollPayslip = vi.fn(async () => slipOf(0));
    engine.db.payrollRunPayslips = vi.fn(async (_run: string, page: { offset: number; limit: number }) => ({
      payslips: Array.from({ length: Math.max(0, Math.min(page.limit, employees - page.offset)) }, (_, n) => slipOf(page.offset + n)),
      employees,
    }));
    await choose("All payslips (PDF)");
    await waitFor(() => expect(engine.saved).toHaveLength(1));
    expect(engine.db.payrollRunPayslips.mock.calls).toEqual([
      ["r1", { offset: 0, limit: 500 }],
      ["r1", { offset: 500, limit: 500 }],
    ]);
    expect(engine.db.payrollPayslip).not.toHaveBeenCalled();
    expect(engine.saved[0]!.name).toBe("Payslips December 2026");
    // One page of the PDF per employee.
    expect(text(engine.saved[0]!.bytes).match(/\/Type\s*\/Page\b/g)).toHaveLength(employees);
  });

  it.each([
    ["PAYE return (P10)", "payrollStatutoryFile"],
    ["M-PESA bulk file", "payrollMpesaFile"],
  ])("saves the %s exactly as the engine wrote it, with no byte order mark", async (item, method) => {
    const csv = "A123456789Z,Achieng Otieno,Resident,Primary Employee";
    engine.db[method] = vi.fn(async () => ({ filename: "paye-2026-12-r1.csv", csv, warnings: [] }));
    await choose(item);
    await waitFor(() => expect(engine.saved).toHaveLength(1));
    expect(engine.saved[0]!.bytes).toEqual(new TextEncoder().encode(csv));
  });

  it("saves the run's lines for a spreadsheet with a byte order mark", async () => {
    engine.db.exportPayrollCsv = vi.fn(async () => "Employee,Net\r\nAchieng Otieno,39029.15");
    await choose("Lines (CSV)");
    await waitFor(() => expect(engine.saved).toHaveLength(1));
    expect(text(engine.saved[0]!.bytes)).toBe("\uFEFFEmployee,Net\r\nAchieng Otieno,39029.15");
  });
});

it("approving a run nobody else signed off: the engine asks, and the tick lets it through", async () => {
  let stored = run();
  engine.db.payrollRun = vi.fn(async () => stored);
  engine.db.approvePayrollRun = vi
    .fn()
    .mockRejectedValueOnce(new DbError("Loan deductions exceed the staff loan balance. Confirm to continue.", "PAYROLL_CONFIRMATION_REQUIRED"))
    .mockImplementationOnce(async () => (stored = run({ status: "approved", entryId: "en1", approvedBy: "Wanjiru", approvedAt: "2026-12-30T08:00:00Z" })));
  open("/payroll/r1");
  const user = userEvent.setup();
  await user.click(await screen.findByRole("button", { name: "Approve and record" }));
  const dialog = await screen.findByRole("dialog");
  await user.type(within(dialog).getByLabelText("Approved by"), "Wanjiru");
  await user.click(within(dialog).getByRole("button", { name: "Approve and record" }));
  // The engine's confirmation sentence is about loan balances: the tick says what is asked instead.
  expect(await within(dialog).findByText(/Nobody else has signed the run off/)).toBeInTheDocument();
  expect(within(dialog).queryByText("Loan deductions exceed the staff loan balance. Confirm to continue.")).toBeNull();
  const record = within(dialog).getByRole("button", { name: "Approve and record" });
  expect(record).toBeDisabled();
  await user.click(within(dialog).getByRole("checkbox", { name: /approve it myself/ }));
  await user.click(record);
  expect(await screen.findByText("Recorded by Wanjiru on 30 Dec 2026")).toBeInTheDocument();
  expect(engine.db.approvePayrollRun).toHaveBeenLastCalledWith("r1", { approver: "Wanjiru", confirmOwnApproval: true });
});
