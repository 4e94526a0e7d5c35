// The bill form's issue over a mocked engine: a refusal shown in the engine's words
// with nothing else sent, and the purchase differences asking for a note, the retry
// updating the same draft (never a second bill) and issuing it with that note; a bill
// dated more than a year ahead issued only once the person keeps the date, and the
// void or replacement of one dated years ahead starting on its own date in the kit's
// picker.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";
import "@/kit/test/setup";
import type { Bill } from "./records";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);
vi.mock("@/engine/client", () => ({
  db: {
    createBill: vi.fn(),
    updateDraftBill: vi.fn(),
    issueBill: vi.fn(),
    voidBill: vi.fn(async () => ({ id: "b1", status: "void" })),
    billMatchWarnings: vi.fn(),
    listContacts: vi.fn(async () => [{ id: "s1", name: "Acme Ltd" }]),
    listAccounts: vi.fn(async () => []),
  },
}));
vi.mock("@/engine/query-client", () => ({ invalidateBooks: vi.fn(async () => undefined) }));
vi.mock("@/notify/notify", () => ({ toast: { success: vi.fn(), error: vi.fn() } }));
vi.mock("@/page/book-today", () => ({ useBookToday: () => "2026-03-16" }));
vi.mock("@/page/frame-context", () => ({ useFrame: () => ({ packId: "ke", status: { company: { currency: "KES" } }, offers: (method: string) => method !== "setBillWithholding", shows: () => true }) }));
const navigate = vi.fn();
vi.mock("@tanstack/react-router", () => ({
  useNavigate: () => navigate,
  Link: ({ children }: { children: React.ReactNode }) => <a>{children}</a>,
}));
vi.mock("@/page/page-header", () => ({ PageHeader: ({ title }: { title: string }) => <h1>{title}</h1> }));

const { loadCoreModule } = await import("@/wasm/core");
const { db } = await import("@/engine/client");
const { BillForm } = await import("./bill-form");
const { firstUnsavedForm } = await import("@/kit");
// Whether leaving now would ask: the page's question asks while some form is unsaved.
const wouldAsk = () => firstUnsavedForm() !== null;
const { VoidDialog } = await import("./void-dialog");

beforeAll(async () => {
  serveBuiltModules();
  await loadCoreModule();
});
afterAll(() => vi.unstubAllGlobals());
afterEach(() => vi.clearAllMocks());

const refusal = (code: string, message: string) => Object.assign(new Error(message), { code, message });

async function typedBill({ contactId = "s1", price = "500" }: { contactId?: string; price?: string } = {}) {
  const user = userEvent.setup();
  render(
    <QueryClientProvider client={new QueryClient()}>
      <BillForm contactId={contactId || undefined} />
    </QueryClientProvider>,
  );
  await user.type(screen.getByLabelText("Description"), "Paper");
  await user.type(screen.getByLabelText("Unit price"), price);
  return user;
}

describe("a bill being typed", () => {
  it("is named as unsaved to a window that asks for the books, until it is saved", async () => {
    const { unsavedForms } = await import("@/kit");
    const view = render(
      <QueryClientProvider client={new QueryClient()}>
        <BillForm contactId="s1" />
      </QueryClientProvider>,
    );
    expect(unsavedForms()).toEqual([]);
    await userEvent.setup().type(screen.getByLabelText("Description"), "Paper");
    expect(unsavedForms()).toEqual(["New bill"]);
    view.unmount();
    expect(unsavedForms()).toEqual([]);
  });

  it("asks before leaving once something is typed, and not after it is saved", async () => {
    vi.mocked(db.createBill).mockResolvedValue({ id: "b1" });
    const user = userEvent.setup();
    render(
      <QueryClientProvider client={new QueryClient()}>
        <BillForm contactId="s1" />
      </QueryClientProvider>,
    );
    expect(wouldAsk()).toBe(false);
    await user.type(screen.getByLabelText("Description"), "Paper");
    await user.type(screen.getByLabelText("Unit price"), "500");
    await waitFor(() => expect(wouldAsk()).toBe(true));
    await user.click(screen.getByRole("button", { name: "Save draft" }));
    await waitFor(() => expect(navigate).toHaveBeenCalled());
    expect(wouldAsk()).toBe(false);
  });

  it("shows the VAT and the total before it is issued, also of a price that includes VAT", async () => {
    const user = await typedBill({ price: "34,000" });
    const totals = () => document.querySelector("[data-slot=bill-totals]")?.textContent?.replace(/\s+/g, " ");
    await waitFor(() => expect(totals()).toMatch(/Before VAT.*34,000\.00.*VAT.*5,440\.00.*Total.*39,440\.00/));
    await user.click(screen.getByLabelText("Line 1: price includes VAT"));
    await waitFor(() => expect(totals()).toMatch(/Before VAT.*29,310\.34.*VAT.*4,689\.66.*Total.*34,000\.00/));
  });
});

describe("issuing from the bill form", () => {
  it("shows the engine's refusal and sends nothing more", async () => {
    vi.mocked(db.createBill).mockRejectedValue(refusal("INVALID_INPUT", "Contact not found"));
    const user = await typedBill();
    await user.click(screen.getByRole("button", { name: "Issue bill" }));
    expect(await screen.findByText("Contact not found.")).toBeInTheDocument();
    expect(db.issueBill).not.toHaveBeenCalled();
    expect(vi.mocked(db.createBill).mock.calls[0]![0]).toMatchObject({ contactId: "s1", issueDate: "2026-03-16", lines: [{ description: "Paper", unitPrice: 50_000, quantity: 1 }] });
  });

  it("names a missing supplier and an unreadable price at their fields, keeps the price as typed and sends nothing", async () => {
    const user = await typedBill({ contactId: "", price: "12,5oo" });
    await user.click(screen.getByRole("button", { name: "Issue bill" }));
    const supplier = await screen.findByText("Choose a supplier.");
    expect(supplier.id).toBe("bill-supplier-error");
    expect(screen.getByText("Enter an amount like 1,500 or 1,500.50.").id).toBe(`${screen.getByLabelText("Unit price").id}-amount-error`);
    expect(screen.getByLabelText("Unit price")).toHaveValue("12,5oo");
    expect(document.querySelector("[data-slot=engine-refusal]")).toBeNull();
    expect(db.createBill).not.toHaveBeenCalled();
  });

  it("forgets the refusal of a line that is removed, and issues the lines left", async () => {
    vi.mocked(db.createBill).mockResolvedValue({ id: "b1" });
    vi.mocked(db.issueBill).mockResolvedValue({ id: "b1", status: "open" });
    const user = await typedBill();
    await user.click(screen.getByRole("button", { name: "Add line" }));
    await user.type(screen.getAllByLabelText("Unit price")[1]!, "12,5oo");
    await user.click(screen.getByRole("button", { name: "Remove line 2" }));
    await user.click(screen.getByRole("button", { name: "Issue bill" }));
    await waitFor(() => expect(db.issueBill).toHaveBeenCalledWith("b1", null));
  });

  it("asks for a note on purchase differences and issues the same draft with it", async () => {
    vi.mocked(db.createBill).mockResolvedValue({ id: "b1" });
    vi.mocked(db.updateDraftBill).mockResolvedValue({ id: "b1" });
    vi.mocked(db.billMatchWarnings).mockResolvedValue([{ code: "PO_PRICE", line: 0, message: "The bill price differs from the purchase order", expected: 400, actual: 500 }]);
    vi.mocked(db.issueBill)
      .mockRejectedValueOnce(refusal("PURCHASE_CONFIRMATION_REQUIRED", "Review the purchase differences and give an override note to continue."))
      .mockResolvedValueOnce({ id: "b1", status: "open" });
    const user = await typedBill();
    await user.click(screen.getByRole("button", { name: "Issue bill" }));
    expect(await screen.findByText("Line 1: The bill price differs from the purchase order (expected 400, billed 500)")).toBeInTheDocument();
    await user.type(screen.getByLabelText("Override note"), "Price rose after the order");
    await user.click(screen.getByRole("button", { name: "Issue bill" }));
    await waitFor(() => expect(navigate).toHaveBeenCalled());
    expect(db.createBill).toHaveBeenCalledTimes(1);
    expect(vi.mocked(db.updateDraftBill).mock.calls[0]![0]).toBe("b1");
    expect(vi.mocked(db.issueBill).mock.calls).toEqual([
      ["b1", null],
      ["b1", { overrideNote: "Price rose after the order" }],
    ]);
  });
});

function bill(issueDate: string, status: Bill["status"] = "open"): Bill {
  return {
    id: "b1",
    number: "BILL-0001",
    status,
    input: { contactId: "s1", issueDate, dueDate: issueDate, lines: [{ accountId: "a1", description: "Paper", quantity: 1, unitPrice: 50_000 }] as never },
    lineIds: [],
    subtotal: 50_000,
    tax: 0,
    total: 50_000,
    amountPaid: 0,
    outstanding: 50_000,
    entryId: "e1",
    reversalEntryId: null,
    replacesId: null,
    overrideNote: null,
    voidReason: null,
  };
}

describe("voiding a bill", () => {
  it.each([
    ["dated years ahead, on the bill's own date", "2036-03-16", "16 Mar 2036", "2036-03-16"],
    ["dated earlier, today", "2026-02-01", "16 Mar 2026", "2026-03-16"],
  ])("%s, shown as every date field shows it", async (_case, issueDate, shown, sent) => {
    const user = userEvent.setup();
    render(<VoidDialog bill={bill(issueDate)} onClose={() => undefined} />);
    const field = screen.getByRole("button", { name: "Reversal date" });
    expect(field).toHaveTextContent(shown);
    expect(screen.queryByText(/YYYY-MM-DD/)).not.toBeInTheDocument();
    await user.type(screen.getByLabelText("Reason"), "Wrong year");
    await user.click(screen.getByRole("button", { name: "Void bill" }));
    await waitFor(() => expect(db.voidBill).toHaveBeenCalled());
    expect(vi.mocked(db.voidBill).mock.calls[0]!.slice(1)).toEqual([sent, "Wrong year"]);
  });
});

describe("replacing a bill dated years ahead", () => {
  it("reverses the old one on its own date, while the new one starts today", () => {
    render(
      <QueryClientProvider client={new QueryClient()}>
        <BillForm bill={bill("2036-03-16")} replacing />
      </QueryClientProvider>,
    );
    expect(screen.getByRole("button", { name: "Reverse the old bill on" })).toHaveTextContent("16 Mar 2036");
    expect(screen.getByRole("button", { name: "Bill date" })).toHaveTextContent("16 Mar 2026");
  });
});

describe("issuing a bill dated more than a year ahead", () => {
  it("asks in a sentence, sends nothing on a change of mind, and issues once the date is kept", async () => {
    vi.mocked(db.updateDraftBill).mockResolvedValue({ id: "b1" });
    vi.mocked(db.issueBill).mockResolvedValue({ id: "b1", status: "open" });
    const user = userEvent.setup();
    render(
      <QueryClientProvider client={new QueryClient()}>
        <BillForm bill={bill("2036-03-16", "draft")} />
      </QueryClientProvider>,
    );
    expect(screen.getByRole("button", { name: "Bill date" })).toHaveTextContent("16 Mar 2036");
    await user.click(screen.getByRole("button", { name: "Issue bill" }));
    expect(await screen.findByText("This is dated 16 Mar 2036, more than a year from today. Check the year before it goes into your books.")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Change the date" }));
    expect(db.issueBill).not.toHaveBeenCalled();
    await user.click(screen.getByRole("button", { name: "Issue bill" }));
    await user.click(await screen.findByRole("button", { name: "Keep this date" }));
    await waitFor(() => expect(db.issueBill).toHaveBeenCalledWith("b1", null));
  });
});
