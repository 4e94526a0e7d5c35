// @vitest-environment node
// VAT a customer withheld: the value left to withhold on, the worked 2% over the real
// core module, the refusals, the call's input and one request key per dialog.
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";
import type { WithholdingCertificate } from "./records";
import type { CustomerWithheldDraft, WithheldPayment } from "./customer-withholding";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);
vi.mock("@/engine/client", () => ({ db: { recordCustomerWithholding: vi.fn() } }));

const { loadCoreModule } = await import("@/wasm/core");
const { db } = await import("@/engine/client");
const customer = await import("./customer-withholding");

beforeAll(async () => {
  serveBuiltModules();
  await loadCoreModule();
});
afterAll(() => vi.unstubAllGlobals());
afterEach(() => vi.mocked(db.recordCustomerWithholding).mockReset());

const certificate = (fields: Partial<WithholdingCertificate>): WithholdingCertificate => ({
  id: "c",
  contactId: "buyer",
  supplierPin: "",
  supplierName: "Buyer Ltd",
  date: "2025-03-05",
  code: "vat",
  kind: "customer_vat",
  taxable: 0,
  amount: 1,
  rateBps: 200,
  entryId: "e",
  billId: null,
  invoiceId: "inv",
  certificateNumber: "C1",
  paymentReference: null,
  status: "filed",
  note: null,
  ...fields,
});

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
  it("counts standard and reduced lines, or a rate above zero where no class is set, less live certificates", () => {
    const lines = [
      { net: 100_000, taxClass: "standard", taxRateBps: 1600 },
      { net: 20_000, taxClass: "reduced", taxRateBps: 800 },
      { net: 5_000, taxClass: "zero_rated", taxRateBps: 0 },
      { net: 7_000, taxClass: "exempt", taxRateBps: 0 },
      { net: 3_000, taxClass: null, taxRateBps: 1600 },
      { net: 9_000, taxClass: null, taxRateBps: 0 },
    ];
    const certificates = [
      certificate({ taxable: 40_000 }),
      certificate({ taxable: 50_000, status: "reversed" }),
      certificate({ taxable: 70_000, invoiceId: "another" }),
    ];
    expect(customer.vatableLeft("inv", lines, certificates)).toBe(83_000);
    expect(customer.vatableLeft("inv", lines, [certificate({ taxable: 200_000 })])).toBe(0);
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
