// The sales document form on its own, over a stand-in engine and the real core module:
// what it sends, the totals it shows as it is typed, where an engine refusal is shown
// and when it clears, and the customer quick-add.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { DbError } from "@/base/db-error";
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";
import "@/kit/test/setup";
import { wholeText } from "@/kit/test/whole-text";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);

const engine = vi.hoisted(() => ({
  contacts: [] as { id: string; name: string; kind: string; paymentTermsDays: number; phone: null; email: null; taxId: null }[],
  upsert: vi.fn(),
}));
vi.mock("@/engine/client", () => ({
  db: new Proxy(
    {},
    {
      get: (_target, method) => {
        if (method === "then") return undefined;
        if (method === "listContacts") return async () => engine.contacts;
        if (method === "upsertContact") return engine.upsert;
        return async () => [];
      },
    },
  ),
}));

const { loadCoreModule } = await import("@/wasm/core");
const { EMPTY_DIMENSIONS, makeMoney } = await import("@/kit");
const { DocumentForm } = await import("./document-form");
const { blankLine, vatChoices } = await import("./sales-rules");

const VAT = vatChoices([{ value: "standard", label: "16%", rateBps: 1600 }]);

function renderForm(onAction: (action: string, input: unknown) => Promise<void>, { customerRequired = false } = {}) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <DocumentForm
        label="New invoice"
        initial={{ contactId: "", customerName: "", issueDate: "2026-05-20", dueDate: "2026-06-03", lines: [blankLine(VAT)], notes: "", dims: { ...EMPTY_DIMENSIONS } }}
        dates="invoice"
        vat={VAT}
        money={makeMoney("KES", "en-KE")}
        saved={null}
        actions={[{ id: "issue", label: "Issue invoice", pendingLabel: "Issuing…" }]}
        onAction={onAction}
        dueFor={() => "2026-06-19"}
        customerRequired={customerRequired}
      />
    </QueryClientProvider>,
  );
  return userEvent.setup();
}

beforeAll(async () => {
  serveBuiltModules();
  await loadCoreModule();
});
afterAll(() => vi.unstubAllGlobals());

function totalsShown(): Record<string, string> {
  const list = document.querySelector("[data-slot=document-totals]");
  if (!list) return {};
  const terms = [...list.querySelectorAll("dt")].map((term) => term.textContent ?? "");
  const values = [...list.querySelectorAll("dd")].map((value) => value.textContent ?? "");
  return Object.fromEntries(terms.map((term, index) => [term, values[index] ?? ""]));
}

beforeEach(() => {
  engine.contacts = [{ id: "c1", name: "Wanjiru Traders", kind: "customer", paymentTermsDays: 30, phone: null, email: null, taxId: null }];
  engine.upsert.mockReset();
});

describe("the sales document form", () => {
  it("selects the quantity's 1 on entering it, so what is typed replaces it", async () => {
    const user = renderForm(vi.fn(async () => {}));
    const quantity = screen.getByLabelText("Quantity");
    expect(quantity).toHaveValue("1");
    await user.click(quantity);
    await user.keyboard("4");
    expect(quantity).toHaveValue("4");
  });

  it("sends the lines as typed with the dates, and asks again for a quantity it cannot read", async () => {
    const onAction = vi.fn(async () => {});
    const user = renderForm(onAction);
    await user.type(screen.getByLabelText(/what was sold/), "Sugar 2kg");
    await user.clear(screen.getByLabelText("Quantity"));
    await user.type(screen.getByLabelText("Quantity"), "two");
    await user.type(screen.getByLabelText("Price"), "250");
    await user.click(screen.getByRole("button", { name: "Issue invoice" }));
    expect(await screen.findByText("Enter the quantity as a number, like 2 or 1.5.")).toBeInTheDocument();
    expect(onAction).not.toHaveBeenCalled();

    await user.clear(screen.getByLabelText("Quantity"));
    await user.type(screen.getByLabelText("Quantity"), "1.5");
    await user.click(screen.getByRole("button", { name: "Issue invoice" }));
    await waitFor(() => expect(onAction).toHaveBeenCalledTimes(1));
    expect(onAction).toHaveBeenCalledWith("issue", {
      issueDate: "2026-05-20",
      dueDate: "2026-06-03",
      lines: [{ description: "Sugar 2kg", quantity: 1.5, unitPrice: 25_000, taxRateBps: 1600, taxClass: "standard", priceIncludesVat: false }],
    });
  });

  it("names every field it cannot read on one press, and keeps a price that is no number as typed", async () => {
    const onAction = vi.fn(async () => {});
    const user = renderForm(onAction, { customerRequired: true });
    await user.clear(screen.getByLabelText("Quantity"));
    await user.type(screen.getByLabelText("Quantity"), "two");
    await user.type(screen.getByLabelText("Price"), "12,5oo");
    await user.click(screen.getByRole("button", { name: "Add a line" }));
    await user.click(screen.getByRole("button", { name: "Issue invoice" }));
    const errors = () => [...document.querySelectorAll("[data-slot=field-error]")].map((error) => error.textContent);
    await waitFor(() => expect(errors()).toEqual(["Choose a customer.", "Enter the quantity as a number, like 2 or 1.5.", "Enter an amount like 1,500 or 1,500.50.", "Enter the price."]));
    expect(screen.getAllByLabelText("Price")[0]).toHaveValue("12,5oo");
    expect(onAction).not.toHaveBeenCalled();
  });

  it("shows the engine's line amounts and totals on each change, and its refusal beside the line", async () => {
    const user = renderForm(async () => {});
    expect(screen.getByText("The VAT and totals show once every line has a quantity and a price.")).toBeInTheDocument();
    await user.clear(screen.getByLabelText("Quantity"));
    await user.type(screen.getByLabelText("Quantity"), "2.5");
    await user.type(screen.getByLabelText("Price"), "19.99");
    expect(totalsShown()).toEqual({ Subtotal: "KSh 49.98", VAT: "KSh 8.00", Total: "KSh 57.98" });
    await user.type(screen.getByLabelText(/^Discount/), "0.98");
    expect(screen.getByText("Line amount KSh 49.00")).toBeInTheDocument();
    expect(totalsShown()).toEqual({ Subtotal: "KSh 49.00", VAT: "KSh 7.84", Total: "KSh 56.84" });
    await user.click(screen.getByLabelText("Price includes VAT"));
    expect(totalsShown()).toEqual({ Subtotal: "KSh 42.24", VAT: "KSh 6.76", Total: "KSh 49.00" });

    await user.click(screen.getByRole("button", { name: "Add a line" }));
    expect(screen.getByText("The VAT and totals show once every line has a quantity and a price.")).toBeInTheDocument();
    const [, second] = screen.getAllByLabelText("Price");
    await user.type(second!, "5");
    await user.type(screen.getAllByLabelText(/^Discount/)[1]!, "6");
    expect(screen.getByText("A discount cannot be more than the line amount.")).toBeInTheDocument();
    expect(totalsShown()).toEqual({});
    expect(screen.getByText("The VAT and totals show once the lines above are put right.")).toBeInTheDocument();
    await user.clear(screen.getAllByLabelText(/^Discount/)[1]!);
    expect(totalsShown()).toEqual({ Subtotal: "KSh 47.24", VAT: "KSh 7.56", Total: "KSh 54.80" });
  });

  it.each([
    ["a locked date, at the issue date", new DbError("Books are locked up to 2026-03-31", "PERIOD_LOCKED"), "Issue date", "Your books are closed up to 31 Mar 2026. Use a later date, or reopen them in Settings → Business."],
    ["a line the engine refuses, under the lines", new DbError("A discount cannot be more than the line amount", "INVALID_INPUT"), null, "A discount cannot be more than the line amount."],
    ["a refusal of the whole, above the buttons", new DbError("Check the fields, kind and valid dates.", "INVALID_INPUT"), null, "Check the fields, kind and valid dates."],
  ])("shows %s, in the engine's words, until the next change", async (_case, refusal, field, message) => {
    const user = renderForm(async () => Promise.reject(refusal));
    await user.type(screen.getByLabelText(/what was sold/), "Oil");
    await user.type(screen.getByLabelText("Price"), "400");
    await user.click(screen.getByRole("button", { name: "Issue invoice" }));
    // A message naming another screen holds a link to it.
    const shown = await screen.findByText(wholeText(message));
    if (field) expect(shown.closest("[data-slot=field]")).toHaveTextContent(field);
    await user.type(screen.getByLabelText(/what was sold/), " 1L");
    await waitFor(() => expect(screen.queryByText(wholeText(message))).not.toBeInTheDocument());
  });

  it("adds a customer through the shared quick add and keeps the engine's refusal in its dialog", async () => {
    engine.upsert.mockRejectedValueOnce(new DbError("Enter the contact's name", "INVALID_INPUT"));
    engine.upsert.mockImplementationOnce(async (input: { name: string }) => {
      const contact = { id: "c2", name: input.name, kind: "customer", paymentTermsDays: 0, phone: null, email: null, taxId: null };
      engine.contacts = [...engine.contacts, contact];
      return contact;
    });
    const user = renderForm(async () => {});
    await user.click(await screen.findByRole("button", { name: "New customer" }));
    const dialog = await screen.findByRole("dialog", { name: "New customer" });
    await user.type(within(dialog).getByRole("textbox", { name: "Name" }), " ");
    await user.click(within(dialog).getByRole("button", { name: "Save" }));
    expect(await within(dialog).findByText(/Enter the contact's name/)).toBeInTheDocument();
    await user.clear(within(dialog).getByRole("textbox", { name: "Name" }));
    await user.type(within(dialog).getByRole("textbox", { name: "Name" }), "Otieno Motors");
    await user.click(within(dialog).getByRole("button", { name: "Save" }));
    // The real client marks the contact list stale on the write, so the name shows once it
    // is read again (the sales road checks that through the engine); here the dialog closes.
    await waitFor(() => expect(screen.queryByRole("dialog", { name: "New customer" })).toBeNull());
    expect(engine.upsert).toHaveBeenLastCalledWith(expect.objectContaining({ name: "Otieno Motors", kind: "customer" }));
  });
});
