// A bill's dates over a mocked engine: the void of a bill dated years ahead starts on
// that bill's own date in the kit's picker, and a bill dated that far is issued only
// once the person keeps the date.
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
    updateDraftBill: vi.fn(async () => ({ id: "b1" })),
    issueBill: vi.fn(async () => ({ id: "b1", status: "open" })),
    voidBill: vi.fn(async () => ({ id: "b1", status: "void" })),
    listContacts: vi.fn(async () => [{ id: "s1", name: "Acme Ltd" }]),
    listAccounts: vi.fn(async () => []),
  },
}));
vi.mock("@/engine/query-client", () => ({ invalidateBooks: vi.fn(async () => undefined) }));
vi.mock("@/notify/notify", () => ({ toast: { success: vi.fn(), error: vi.fn() } }));
vi.mock("@/page/book-today", () => ({ useBookToday: () => "2026-03-16" }));
vi.mock("@/page/frame-context", () => ({ useFrame: () => ({ packId: "ke", status: { company: { currency: "KES" } }, offers: (method: string) => method !== "setBillWithholding", shows: () => true }) }));
vi.mock("@tanstack/react-router", () => ({ useNavigate: () => vi.fn(), Link: ({ children }: { children: React.ReactNode }) => <a>{children}</a> }));
vi.mock("@/page/page-header", () => ({ PageHeader: ({ title }: { title: string }) => <h1>{title}</h1> }));

const { loadCoreModule } = await import("@/wasm/core");
const { db } = await import("@/engine/client");
const { BillForm } = await import("./bill-form");
const { VoidDialog } = await import("./void-dialog");

beforeAll(async () => {
  serveBuiltModules();
  await loadCoreModule();
});
afterAll(() => vi.unstubAllGlobals());
afterEach(() => vi.clearAllMocks());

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

function withQueries(node: React.ReactNode) {
  return render(<QueryClientProvider client={new QueryClient()}>{node}</QueryClientProvider>);
}

describe("voiding a bill", () => {
  it.each([
    ["dated years ahead, on the bill's own date", "2036-03-16", "16 Mar 2036"],
    ["dated earlier, today", "2026-02-01", "16 Mar 2026"],
  ])("%s, shown as every date field shows it", async (_case, issueDate, shown) => {
    const user = userEvent.setup();
    withQueries(<VoidDialog bill={bill(issueDate)} onClose={() => undefined} />);
    const field = screen.getByRole("button", { name: "Reversal date" });
    expect(field).toHaveTextContent(shown);
    expect(screen.queryByText(/YYYY-MM-DD/)).not.toBeInTheDocument();
    await user.type(screen.getByLabelText("Reason"), "Wrong year");
    await user.click(screen.getByRole("button", { name: "Void bill" }));
    await waitFor(() => expect(db.voidBill).toHaveBeenCalled());
    expect(vi.mocked(db.voidBill).mock.calls[0]!.slice(1)).toEqual([issueDate > "2026-03-16" ? issueDate : "2026-03-16", "Wrong year"]);
  });
});

describe("issuing a bill dated more than a year ahead", () => {
  it("asks in a sentence, sends nothing on a change of mind, and issues once the date is kept", async () => {
    const user = userEvent.setup();
    withQueries(<BillForm bill={bill("2036-03-16", "draft")} />);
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
