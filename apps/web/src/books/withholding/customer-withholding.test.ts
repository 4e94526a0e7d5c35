// @vitest-environment node
// VAT a customer withheld: the value left to withhold on, the worked 2% over the real
// core module, the refusals, the call's input and one request key per dialog.
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";
import type { CustomerWithheldDraft, WithheldPayment } from "./customer-withholding";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);
vi.mock("@/engine/client", () => ({ db: { recordCustomerWithholding: vi.fn(), customerWithholdingLeft: vi.fn() } }));

const { loadCoreModule } = await import("@/wasm/core");
const { db } = await import("@/engine/client");
const customer = await import("./customer-withholding");

beforeAll(async () => {
  serveBuiltModules();
  await loadCoreModule();
});
afterAll(() => vi.unstubAllGlobals());
afterEach(() => vi.mocked(db.recordCustomerWithholding).mockReset());

const draft = (fields: Partial<CustomerWithheldDraft>): CustomerWithheldDraft => ({
  ...customer.EMPTY_CUSTOMER_WITHHELD,
  on: true,
  taxable: 10_000,
  certificateNumber: "WHT-77",
  ...fields,
});

const payment: WithheldPayment = { invoiceId: "inv", date: "2025-03-10", moneyAccountId: "bank", cash: 11_400, paymentReference: "  " };

describe("when the dialog offers the fields", () => {
  it.each([
    [{ packId: "ke", withholdingOn: true, invoiceTax: 1_600 }, true],
    [{ packId: "za", withholdingOn: true, invoiceTax: 1_600 }, false],
    [{ packId: "ke", withholdingOn: false, invoiceTax: 1_600 }, false],
    [{ packId: "ke", withholdingOn: true, invoiceTax: 0 }, false],
  ])("a payment of %o offers the fields: %s", (facts, offered) => {
    expect(customer.customerWithheldOffered(facts)).toBe(offered);
  });
});

describe("the value left to withhold on", () => {
  it("is the engine's figure, which its settlement checks against", async () => {
    vi.mocked(db.customerWithholdingLeft).mockResolvedValue({ invoiceId: "inv", vatableBase: 80_000_00, withheldTaxable: 0, left: 80_000_00 });
    await expect(customer.vatableLeft("inv")).resolves.toBe(80_000_00);
    expect(db.customerWithholdingLeft).toHaveBeenCalledWith("inv");
  });

  it("sets the cash to the outstanding amount less 2% of that value", () => {
    const { draft: on, cash } = customer.switchedOnDraft(customer.EMPTY_CUSTOMER_WITHHELD, 11_600, 10_000);
    expect(on).toMatchObject({ on: true, taxable: 10_000, amountOverride: null });
    expect(cash).toBe(11_400);
  });

  it.each([
    [10_000, 200],
    [25, 1],
    [24, 0],
  ])("2%% of %d is %d", (taxable, worked) => {
    expect(customer.workedVat(taxable)).toBe(worked);
  });
});

describe("where the engine's refusal stands", () => {
  const facts = { date: "2025-03-10", issueDate: "2025-03-01", taxable: 80_000_00, left: 80_000_00 };
  it.each<[string, string, Partial<typeof facts>, string | null]>([
    ["a date before the invoice's", customer.SETTLEMENT_REFUSED, { date: "2025-02-28" }, "date"],
    ["a value beyond what is left", customer.SETTLEMENT_REFUSED, { taxable: 100_000_00 }, "value"],
    ["more cash than is owed", customer.SETTLEMENT_REFUSED, {}, "cash"],
    ["the withheld amount refused", customer.AMOUNT_REFUSED, {}, "amount"],
    ["any other refusal", "Choose a money account", {}, null],
  ])("%s", (_case, message, changed, at) => {
    expect(customer.settlementRefusalAt(`${message}.`, { ...facts, ...changed })).toBe(at);
  });
});

describe("saving", () => {
  it.each<[string, Partial<CustomerWithheldDraft>, string | null]>([
    ["no value", { taxable: null }, "Enter the VAT-able value"],
    ["a zero value", { taxable: 0 }, "Enter the VAT-able value"],
    ["a certificate number of spaces", { certificateNumber: "   " }, "Enter the certificate number"],
    ["a different amount without a note", { amountOverride: 150, note: " " }, "Explain the different amount"],
    ["an amount equal to the worked one", { amountOverride: 200 }, null],
    ["a different amount with a note", { amountOverride: 150, note: "Customer rounded down" }, null],
  ])("%s", (_case, fields, problem) => {
    expect(customer.customerWithheldProblem(draft(fields))).toBe(problem);
  });

  it("sends the override and note only when the amount differs, the number trimmed and an empty reference as null", () => {
    expect(customer.customerWithholdingInput(draft({ amountOverride: 200, note: "kept", certificateNumber: " WHT-77 " }), payment, "key-1")).toEqual({
      invoiceId: "inv",
      date: "2025-03-10",
      moneyAccountId: "bank",
      cash: 11_400,
      paymentReference: null,
      taxable: 10_000,
      certificateNumber: "WHT-77",
      requestKey: "key-1",
    });
    expect(
      customer.customerWithholdingInput(draft({ amountOverride: 150, note: "  Rounded  " }), { ...payment, paymentReference: " MPESA-1 " }, "key-1"),
    ).toMatchObject({ paymentReference: "MPESA-1", amountOverride: 150, note: "Rounded" });
  });

  it("keeps one request key per dialog, joins a save that is running and sends nothing it refuses", async () => {
    let answer: (value: unknown) => void = () => {};
    vi.mocked(db.recordCustomerWithholding).mockImplementation(() => new Promise((resolve) => (answer = resolve)));
    const keys = ["first", "second"];
    const recorder = customer.customerWithholdingRecorder(() => keys.shift()!);
    await expect(recorder.save(draft({ certificateNumber: "" }), payment)).resolves.toBe("Enter the certificate number");
    const one = recorder.save(draft({}), payment);
    const two = recorder.save(draft({}), payment);
    answer({ id: "inv" });
    await expect(Promise.all([one, two])).resolves.toEqual([null, null]);
    expect(db.recordCustomerWithholding).toHaveBeenCalledOnce();
    vi.mocked(db.recordCustomerWithholding).mockResolvedValue({ id: "inv" });
    await recorder.save(draft({}), payment);
    const sentKeys = vi.mocked(db.recordCustomerWithholding).mock.calls.map(([input]) => (input as { requestKey: string }).requestKey);
    expect(sentKeys).toEqual(["first", "first"]);
  });
});
