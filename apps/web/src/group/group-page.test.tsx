// The group page's gates over a scripted parent book: who sees the set-up and
// who may change it, and the engine's refusal to show a group at all.
import { QueryClientProvider } from "@tanstack/react-query";
import { configure, render, screen } from "@testing-library/react";
import { DbError } from "@/base/db-error";
import { queryClient } from "@/engine/query-client";

configure({ asyncUtilTimeout: 5_000 });

const engine = vi.hoisted(() => ({ db: null as unknown as Record<string, ReturnType<typeof vi.fn>>, offered: new Set<string>() }));
vi.mock("@/engine/client", async (importOriginal) => ({
  ...(await importOriginal<object>()),
  db: new Proxy({}, { get: (_, method: string) => engine.db[method] }),
}));
vi.mock("@/wasm/core", async () => {
  const { testCore } = await import("@/books/test/fake-books");
  return { core: testCore };
});
vi.mock("@/page/frame-context", () => ({
  useFrame: () => ({ today: "2025-03-14", packId: "ke", offers: (method: string) => engine.offered.has(method) }),
}));
vi.mock("@/device/businesses", async (importOriginal) => ({ ...(await importOriginal<object>()), activeBusinessId: () => "openbook" }));
vi.mock("@tanstack/react-router", () => ({ useNavigate: () => vi.fn(), useSearch: () => ({ tab: "setup" }) }));

const { fakeDb, COMPANY, KE_CHART } = await import("@/books/test/fake-books");
const { GroupPage } = await import("./group-page");

const SAVED = {
  name: "Mama group",
  currency: "KES",
  entities: [{ id: "parent", name: "Mama Mboga", currency: "KES", ownershipBps: 10_000, book: null, investmentAccountIds: [], capitalAccountIds: [], preAcquisitionEarnings: 0 }],
  accounts: [{ code: "1000", name: "Cash", type: "asset", cashFlow: "cash" }],
  mappings: [],
  pairs: [],
};

function mount(view: unknown, offered: string[]) {
  engine.offered = new Set(offered);
  engine.db = fakeDb({
    company: () => COMPANY,
    listAccounts: () => KE_CHART,
    groupSetup: () => {
      if (view instanceof Error) throw view;
      return view;
    },
  });
  queryClient.clear();
  render(
    <QueryClientProvider client={queryClient}>
      <GroupPage />
    </QueryClientProvider>,
  );
}

const viewWith = (setup: unknown) => ({ setup, parentName: "Mama Mboga", currency: "KES", rates: [], locks: [], changedAt: null, changedBy: null });

describe("the group page's gates", () => {
  it("tells someone who may not set up a group that another person does, with no set-up to edit", async () => {
    mount(viewWith(null), ["groupSetup", "consolidateGroup"]);
    await screen.findByText("Set up your group");
    expect(screen.getByText("Someone who manages settings sets up the group.")).toBeInTheDocument();
    expect(screen.queryByRole("tab")).toBeNull();
    expect(screen.queryByLabelText("Group name")).toBeNull();
  });

  it("shows a saved set-up read-only to someone who may not change it", async () => {
    mount(viewWith(SAVED), ["groupSetup", "consolidateGroup"]);
    await screen.findByText("Only people who manage settings can change the group setup.");
    expect(screen.getByLabelText("Group name")).toBeDisabled();
    expect(screen.getByLabelText("Code 1")).toBeDisabled();
    expect(screen.queryByRole("button", { name: "Save setup" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Add a sister company" })).toBeNull();
    expect(screen.getByRole("tab", { name: "Reports" })).toBeInTheDocument();
  });

  it("starts someone who may set up a group on the default set-up, with the save offered", async () => {
    mount(viewWith(null), ["groupSetup", "saveGroupSetup"]);
    expect(await screen.findByLabelText("Group name")).toHaveValue("Mama Mboga group");
    expect(screen.getByRole("button", { name: "Save setup" })).toBeEnabled();
    expect(screen.queryByRole("tab")).toBeNull();
  });

  it("shows the engine's refusal of a book without a company", async () => {
    mount(new DbError("Set up this business before adding a group", "INVALID_INPUT"), ["groupSetup", "saveGroupSetup"]);
    await screen.findByText("Set up this business before adding a group.");
    expect(screen.queryByLabelText("Group name")).toBeNull();
  });
});
