// The files the assistant asks for by name, built from the engine's reads: the
// reports and the lists of the other screens, the lists within a year, and the
// payroll register's refusal when no run was paid in the period.
import { describe, expect, it, vi } from "vitest";
import { batchResult } from "@/engine/client";

vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));
const { AI_EXPORTS, buildExport, isAiExport } = await import("./ai-exports");

function fakeClient(answers: Record<string, unknown>) {
  const calls: [string, unknown[]][] = [];
  const client = new Proxy({}, { get: (_t, method: string) => async (...args: unknown[]) => (calls.push([method, args]), answers[method] ?? null) });
  return { client, calls };
}

const formatDate = (date: string) => `<${date}>`;
const totals = { gross: 100_000, paye: 10_000, nssf: 4_000, shif: 2_750, housing: 1_500, net: 81_750 };
const run = (payDate: string, extra: Record<string, unknown> = {}) => ({ status: "approved", payDate, label: `Run ${payDate}`, reversalEntryId: null, lines: [{}, {}], totals, ...extra });

describe("the assistant's export catalogue", () => {
  it("names the sixteen files and their document kinds", () => {
    expect(Object.keys(AI_EXPORTS)).toHaveLength(16);
    expect([AI_EXPORTS.payroll_register, AI_EXPORTS.invoices, AI_EXPORTS.bills, AI_EXPORTS.transactions, AI_EXPORTS.customers, AI_EXPORTS.suppliers]).toEqual([
      "report.payrollRegister",
      "list.invoices",
      "list.bills",
      "list.transactions",
      "list.contacts",
      "list.contacts",
    ]);
    expect(isAiExport("suppliers")).toBe(true);
    expect(isAiExport("hasOwnProperty")).toBe(false);
  });

  it("writes the payroll register of the runs paid in the period, and refuses a period without one", async () => {
    const { client } = fakeClient({
      payrollRuns: [run("2026-03-28"), run("2026-02-27"), run("2026-03-10", { status: "draft" }), run("2026-03-15", { reversalEntryId: "je-9" }), run("2026-04-28")],
    });
    const doc = await buildExport(client, "payroll_register", { from: "2026-02-01", to: "2026-03-31" }, formatDate);
    const rows = doc.tables[0]!.rows.map((row) => row.cells.slice(0, 4));
    expect(rows).toEqual([
      ["2026-02-27", "Run 2026-02-27", 2, 100_000],
      ["2026-03-28", "Run 2026-03-28", 2, 100_000],
      ["Total", "", 4, 200_000],
    ]);
    await expect(buildExport(client, "payroll_register", { from: "2026-05-01", to: "2026-05-31" }, formatDate)).rejects.toThrow("No payroll was run in that period.");
  });

  it("keeps the invoice, bill and transaction lists to twelve months and lists customers and suppliers apart", async () => {
    const { client, calls } = fakeClient({
      listInvoices: [
        { number: "INV-1", customerName: "Amani", issueDate: "2025-01-05", dueDate: "2025-02-04", status: "issued", total: 500, outstanding: 500 },
        { number: "INV-2", customerName: "Amani", issueDate: "2025-09-05", dueDate: "2025-10-05", status: "paid", total: 700, outstanding: 0 },
      ],
      listBills: [{ number: "B-1", status: "open", total: 900, outstanding: 900, input: { contactId: "s-1", issueDate: "2025-08-01", dueDate: null, supplierNumber: "77", lines: [] } }],
      listContacts: [{ id: "s-1", name: "Kariuki Hardware", kind: "supplier" }],
      listAccounts: [],
      moneyHistory: { rows: [], total: 0 },
      company: { packId: "ke" },
    });
    const whole = { from: "2024-01-01", to: "2025-12-31" };
    const invoices = await buildExport(client, "invoices", whole, formatDate);
    expect([invoices.from, invoices.to]).toEqual(["2025-01-01", "2025-12-31"]);
    expect(invoices.tables[0]!.rows.map((row) => row.cells[0])).toEqual(["INV-1", "INV-2"]);
    const bills = await buildExport(client, "bills", whole, formatDate);
    expect(bills.tables[0]!.rows[0]!.cells.slice(0, 3)).toEqual(["B-1", "Kariuki Hardware", "77"]);
    await buildExport(client, "transactions", whole, formatDate);
    expect(calls).toContainEqual(["moneyHistory", [{ limit: 500, offset: 0, from: "2025-01-01", to: "2025-12-31" }]]);
    const suppliers = await buildExport(client, "suppliers", whole, formatDate);
    expect(suppliers).toMatchObject({ kind: "list.contacts", filters: "Suppliers" });
    expect(calls).toContainEqual(["listContacts", [{ kind: "supplier" }]]);
  });
});

describe("a batch step's reference to an earlier result", () => {
  it.each([
    [[0], { $result: 0 }],
    [[2, ["id"]], { $result: 2, path: ["id"] }],
    [[1, ["lines", 0, "id"]], { $result: 1, path: ["lines", 0, "id"] }],
  ] as const)("batchResult(%j) is %j", (args, expected) => {
    expect(batchResult(...(args as unknown as [number, (string | number)[]?]))).toEqual(expected);
  });

  it("refuses a step that is not a whole number from 0", () => {
    for (const step of [-1, 1.5, Number.NaN]) expect(() => batchResult(step)).toThrow(RangeError);
  });
});
