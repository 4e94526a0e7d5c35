// The purchase order form keeps its own fields: once something is typed it is
// named as unsaved to a window that asks for the books, and no longer once gone.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import "@/kit/test/setup";

vi.mock("@/engine/client", () => ({
  db: {
    listContacts: vi.fn(async () => [{ id: "s1", name: "Acme Ltd" }]),
    listAccounts: vi.fn(async () => []),
    listStockItems: vi.fn(async () => []),
  },
}));
vi.mock("@/engine/query-client", () => ({ invalidateBooks: vi.fn(async () => undefined) }));
vi.mock("@/notify/notify", () => ({ toast: { success: vi.fn(), error: vi.fn() } }));
vi.mock("@/page/book-today", () => ({ useBookToday: () => "2026-03-16" }));
vi.mock("@/page/frame-context", () => ({ useFrame: () => ({ packId: "ke", status: { company: { currency: "KES" } }, offers: () => true, shows: () => true }) }));
vi.mock("@tanstack/react-router", () => ({
  useNavigate: () => vi.fn(),
  useParams: () => ({}),
  useSearch: () => ({ contactId: "s1" }),
  Navigate: () => null,
  Link: ({ children }: { children: React.ReactNode }) => <a>{children}</a>,
  useBlocker: () => ({ status: "idle" }),
}));
vi.mock("@/page/page-header", () => ({ PageHeader: ({ title }: { title: string }) => <h1>{title}</h1> }));

const { unsavedForms } = await import("@/kit");
const { NewOrderScreen } = await import("./order-screen");

describe("a purchase order being typed", () => {
  it("is named as unsaved once something is typed, until it leaves the screen", async () => {
    const view = render(
      <QueryClientProvider client={new QueryClient()}>
        <NewOrderScreen />
      </QueryClientProvider>,
    );
    expect(await screen.findByRole("form", { name: "New purchase order" })).toBeInTheDocument();
    expect(unsavedForms()).toEqual([]);
    await userEvent.setup().type(screen.getByLabelText("Notes"), "Deliver by noon");
    expect(unsavedForms()).toEqual(["New purchase order"]);
    view.unmount();
    expect(unsavedForms()).toEqual([]);
  });
});
