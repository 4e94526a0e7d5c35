// The payment dialog's customer-withheld fields on their own, over the real core module:
// switching on fills the value and the cash, the worked amount is said in words, a
// different amount is refused without a note, and saving twice sends one request key.
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";
import "@/kit/test/setup";
import type { CustomerWithheldDraft } from "./customer-withholding";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);
vi.mock("@/engine/client", () => ({ db: { recordCustomerWithholding: vi.fn() } }));

const { loadCoreModule } = await import("@/wasm/core");
const { db } = await import("@/engine/client");
const { makeMoney } = await import("@/kit");
const { EMPTY_CUSTOMER_WITHHELD } = await import("./customer-withholding");
const { CustomerWithheldFields, useCustomerWithholdingRecorder } = await import("./customer-withheld-fields");

beforeAll(async () => {
  serveBuiltModules();
  await loadCoreModule();
});
afterAll(() => vi.unstubAllGlobals());

const money = makeMoney("KES", "en-KE");

// The dialog around the fields: its cash, its Save and what the save answered.
function Dialog() {
  const [draft, setDraft] = useState<CustomerWithheldDraft>(EMPTY_CUSTOMER_WITHHELD);
  const [cash, setCash] = useState(11_600);
  const [answer, setAnswer] = useState<string | null>(null);
  const recorder = useCustomerWithholdingRecorder();
  const save = async () => {
    const refused = await recorder.save(draft, { invoiceId: "inv", date: "2025-03-10", moneyAccountId: "bank", cash, paymentReference: "" });
    setAnswer(refused ?? "Recorded");
  };
  return (
    <>
      <p>Cash received: {cash}</p>
      <CustomerWithheldFields draft={draft} onChange={setDraft} outstanding={11_600} left={10_000} onCash={setCash} money={money} />
      <button type="button" onClick={() => void save()}>
        Save
      </button>
      <p role="status">{answer}</p>
    </>
  );
}

describe("customer withheld VAT in the payment dialog", () => {
  it("fills the value and cash when switched on, needs a note for a different amount, and records under one key", async () => {
    vi.mocked(db.recordCustomerWithholding).mockResolvedValue({ id: "inv" });
    const user = userEvent.setup();
    render(<Dialog />);
    expect(screen.getByText("They paid less 2% and gave you a certificate.")).toBeInTheDocument();
    expect(screen.queryByLabelText("VAT-able value")).toBeNull();

    await user.click(screen.getByRole("switch", { name: "Customer withheld VAT" }));
    expect(screen.getByLabelText("VAT-able value")).toHaveValue("100.00");
    expect(screen.getByText("Cash received: 11400")).toBeInTheDocument();
    expect(screen.getByText("Worked out: KSh 2. A different amount needs a note.")).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByRole("status")).toHaveTextContent("Enter the certificate number");
    await user.type(screen.getByLabelText("Certificate number"), " WHT-77 ");
    const amount = screen.getByLabelText("VAT withheld");
    await user.clear(amount);
    await user.type(amount, "1.50");
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByRole("status")).toHaveTextContent("Explain the different amount");
    expect(db.recordCustomerWithholding).not.toHaveBeenCalled();

    await user.type(screen.getByLabelText("Why it differs"), "Customer rounded down");
    await user.click(screen.getByRole("button", { name: "Save" }));
    await screen.findByText("Recorded");
    await user.click(screen.getByRole("button", { name: "Save" }));
    const sent = vi.mocked(db.recordCustomerWithholding).mock.calls.map(([input]) => input as Record<string, unknown>);
    expect(sent).toHaveLength(2);
    expect(sent[0]).toEqual({
      invoiceId: "inv",
      date: "2025-03-10",
      moneyAccountId: "bank",
      cash: 11_400,
      paymentReference: null,
      taxable: 10_000,
      amountOverride: 150,
      note: "Customer rounded down",
      certificateNumber: "WHT-77",
      requestKey: expect.any(String),
    });
    expect(sent[1]!.requestKey).toBe(sent[0]!.requestKey);
  });
});
