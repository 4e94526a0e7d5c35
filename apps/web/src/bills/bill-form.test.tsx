// The bill form's issue over a mocked engine: a refusal shown in the engine's words
// with nothing else sent, and the purchase differences asking for a note, the retry
// updating the same draft (never a second bill) and issuing it with that note.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";
import "@/kit/test/setup";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);
vi.mock("@/engine/client", () => ({
  db: {
    createBill: vi.fn(),
    updateDraftBill: vi.fn(),
    issueBill: vi.fn(),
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
vi.mock("@tanstack/react-router", () => ({ useNavigate: () => navigate, Link: ({ children }: { children: React.ReactNode }) => <a>{children}</a> }));
vi.mock("@/page/page-header", () => ({ PageHeader: ({ title }: { title: string }) => <h1>{title}</h1> }));

const { loadCoreModule } = await import("@/wasm/core");
const { db } = await import("@/engine/client");
const { BillForm } = await import("./bill-form");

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
    const supplier = await screen.findByText("Choose a supplier");
    expect(supplier.id).toBe("bill-supplier-error");
    expect(screen.getByText("Enter an amount like 1,500 or 1,500.50").id).toBe(`${screen.getByLabelText("Unit price").id}-amount-error`);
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
