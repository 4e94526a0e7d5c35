// The record-payment dialog of an issued invoice, over a stand-in engine and the real
// core module: an amount it cannot read is said at the amount field, and nothing is sent.
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";
import "@/kit/test/setup";
import type { Invoice } from "./sales-types";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);
const recordInvoicePayment = vi.hoisted(() => vi.fn());
vi.mock("@/engine/client", () => ({ db: { recordInvoicePayment } }));
vi.mock("@/engine/query-client", () => ({ invalidateBooks: vi.fn(async () => undefined) }));

const { loadCoreModule } = await import("@/wasm/core");
const { makeMoney } = await import("@/kit");
const { AMOUNT_NOT_READ, PaymentDialog } = await import("./invoice-actions");

beforeAll(async () => {
  serveBuiltModules();
  await loadCoreModule();
});
afterAll(() => vi.unstubAllGlobals());

it("says an amount it cannot read at the amount field, and sends nothing", async () => {
  const invoice = { id: "i1", number: "INV-0001", outstanding: 150_000 } as Invoice;
  render(<PaymentDialog invoice={invoice} money={makeMoney("KES", "en-KE")} today="2026-05-29" onClose={vi.fn()} accounts={[{ id: "a1", code: "1010", name: "M-PESA", type: "asset", role: "mobileMoney" }]} />);
  const user = userEvent.setup();
  const amount = screen.getByLabelText("Amount");
  await user.clear(amount);
  await user.type(amount, "1,5oo");
  await user.click(screen.getByRole("button", { name: "Record payment" }));
  const said = await screen.findByText(`${AMOUNT_NOT_READ}.`);
  expect(said.id).toBe(`${amount.id}-error`);
  expect(document.querySelector("[data-slot=form-error-summary]")).toBeNull();
  expect(amount).toHaveValue("1,5oo");
  expect(recordInvoicePayment).not.toHaveBeenCalled();
});

it.each([
  ["Enter a payment amount greater than zero", "Amount"],
  ["Choose a payment date on or after 2026-05-01", "Date"],
  ["This account cannot receive payments", null],
])("puts the engine's refusal %j at the field it names, marked as refused", async (sentence, label) => {
  const { DbError } = await import("@/base/db-error");
  recordInvoicePayment.mockRejectedValueOnce(new DbError(sentence, "INVALID_INPUT"));
  const invoice = { id: "i1", number: "INV-0001", outstanding: 150_000 } as Invoice;
  render(<PaymentDialog invoice={invoice} money={makeMoney("KES", "en-KE")} today="2026-05-29" onClose={vi.fn()} accounts={[{ id: "a1", code: "1010", name: "M-PESA", type: "asset", role: "mobileMoney" }]} />);
  await userEvent.setup().click(screen.getByRole("button", { name: "Record payment" }));
  const said = await screen.findByText(new RegExp(`^${sentence.slice(0, 20)}`));
  const summary = document.querySelector("[data-slot=form-error-summary]");
  if (label === null) {
    expect(summary).not.toBeNull();
    return;
  }
  expect(summary).toBeNull();
  const control = label === "Date" ? screen.getByRole("button", { name: /Date/ }) : screen.getByLabelText(label);
  expect(said.id).toBe(`${control.id}-error`);
  expect(control).toHaveAttribute("aria-invalid", "true");
  expect(control.getAttribute("aria-describedby")).toContain(said.id);
  expect(said.textContent).toMatch(/\.$/);
});
