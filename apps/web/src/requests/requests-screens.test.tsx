// The requests screens on a scripted engine: the list, a new request saved and sent,
// the engine's refusal kept on the form, and an approved request fulfilled.
import { QueryClientProvider } from "@tanstack/react-query";
import { configure, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createMemoryHistory, createRootRoute, createRoute, createRouter, Outlet, RouterProvider } from "@tanstack/react-router";
import { DbError } from "@/base/db-error";
import { queryClient } from "@/engine/query-client";
import { setWindowWidth } from "@/kit/test/setup";
import type { FrameData } from "@/page/frame-context";
import { FrameProvider } from "@/page/frame-context";
import { search } from "@/page/search";
import type { StaffRequest } from "./request-records";

configure({ asyncUtilTimeout: 5_000 });
vi.setConfig({ testTimeout: 30_000 });

const engine = vi.hoisted(() => ({ db: {} as Record<string, ReturnType<typeof vi.fn>>, toasts: [] as string[], unserved: new Set<string>() }));
vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));
// A method the script does not name answers nothing, as a book without such rows would.
vi.mock("@/engine/client", () => ({
  db: new Proxy({}, { get: (_, method: string) => engine.db[method] ?? (async () => null) }),
  methodServed: (method: string) => !engine.unserved.has(method),
}));
// The book's zone is the core module's; here instants read as UTC.
vi.mock("@/page/book-today", () => ({ useBookClock: () => ({ day: (at: string) => at.slice(0, 10), time: (at: string) => at.slice(11, 16) }) }));
vi.mock("@/notify/notify", () => ({
  toast: {
    success: (title: string) => void engine.toasts.push(title),
    error: (title: string) => void engine.toasts.push(`error: ${title}`),
  },
}));

const { RequestsPage } = await import("./requests-page");
const { RequestPage } = await import("./request-page");
const { NewRequestPage } = await import("./new-request-page");

const TODAY = "2026-03-02";
const approval = (status: StaffRequest["approval"]["status"], steps = 1) => ({
  warnings: [],
  docKind: "request",
  docId: "r1",
  amount: 0,
  branchId: null,
  submissionId: status === "draft" ? null : "s1",
  status,
  step: 0,
  policy: steps ? { id: "p", docKind: "request", minAmount: 0, steps: Array.from({ length: steps }, () => ({ kind: "role" as const, id: "Owner" })), allowSelf: true, active: true } : null,
  requesterId: "device-owner",
  note: null,
  label: null,
  routingNote: null,
  autoApproved: false,
});

function request(fields: Partial<StaffRequest> & { input: StaffRequest["input"] }): StaffRequest {
  return { id: "r1", requesterId: "device-owner", status: "draft", amount: 0, approval: approval("draft"), fulfilment: null, warnings: [], ...fields };
}

function frame(offered: (method: string) => boolean = () => true, modules: Record<string, boolean> = {}): FrameData {
  return {
    status: { company: { currency: "KES", packId: "ke", name: "Duka" } } as never,
    today: TODAY,
    isCloud: false,
    packId: "ke",
    gate: { modules, grants: new Set(["stock.edit", "purchases.edit", "money.edit"]), branchRestricted: false, grantsLoading: false },
    modulesReady: true,
    offers: offered,
    shows: () => true,
    counts: undefined,
    quick: {},
  };
}

function open(path: string, offered?: (method: string) => boolean, modules?: Record<string, boolean>) {
  const root = createRootRoute({
    component: () => (
      <FrameProvider value={frame(offered, modules)}>
        <Outlet />
      </FrameProvider>
    ),
  });
  const routes = [
    createRoute({ getParentRoute: () => root, path: "/requests", component: RequestsPage }),
    createRoute({ getParentRoute: () => root, path: "/requests/$id", component: RequestPage }),
    createRoute({ getParentRoute: () => root, path: "/requests/new", validateSearch: search.requestNew, component: NewRequestPage }),
  ];
  const router = createRouter({ routeTree: root.addChildren(routes), history: createMemoryHistory({ initialEntries: [path] }) });
  render(
    <QueryClientProvider client={queryClient}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  return router;
}

beforeEach(() => {
  setWindowWidth(1280);
  queryClient.clear();
  engine.toasts = [];
  engine.unserved = new Set();
  engine.db = {
    employees: vi.fn(async () => [
      { id: "e1", data: { name: "Achieng Otieno", active: true } },
      { id: "e2", data: { name: "Left Already", active: false } },
    ]),
    listAccounts: vi.fn(async () => [
      { id: "fuel", code: "6100", name: "Fuel and transport", type: "expense" },
      { id: "cash", code: "1000", name: "Cash", type: "asset", role: "cash" },
    ]),
  };
});

describe("the requests list", () => {
  it("lists each request with its kind, who it is for, its amount and where it stands", async () => {
    engine.db.listRequests = vi.fn(async () => [
      request({ id: "r2", status: "pending_approval", amount: 240_000, input: { kind: "expense", employeeId: "e1", lines: [], amount: 240_000, neededBy: "2026-03-03" } }),
      request({ id: "r1", status: "fulfilled", amount: 3_000, input: { kind: "stock", employeeId: "e9", lines: [{ itemId: "g", description: "Gloves", quantity: 3, estimatedCost: 1_000 }], amount: 0 } }),
    ]);
    open("/requests");
    const rows = await screen.findAllByRole("listitem");
    expect(rows.map((row) => row.textContent)).toEqual([
      "Expense claimFor Achieng Otieno · Needed by TomorrowKSh 2,400Waiting for approval",
      "Stock requestFor e9 · GlovesKSh 30Done",
    ]);
    expect(within(rows[0]!).getByRole("link")).toHaveAttribute("href", "/requests/r2");
  });

  it("an empty book offers the first request", async () => {
    engine.db.listRequests = vi.fn(async () => []);
    open("/requests");
    expect(await screen.findByText("No requests yet")).toBeInTheDocument();
    expect(screen.getByRole("link", { name: "New request" })).toHaveAttribute("href", "/requests/new");
  });

  it.each([
    ["an engine that does not serve them", true, {}, "Staff requests are not available in this version yet."],
    ["the feature switched off", false, { requests: false }, "Staff requests are switched off. Switch them on in Settings → Features."],
    ["a role without them", false, {}, "Your role doesn't include staff requests. Ask the owner for the right role."],
  ])("says why nothing can be asked: %s, and reads nothing", async (_, unserved, modules, text) => {
    engine.db.listRequests = vi.fn(async () => []);
    if (unserved) engine.unserved.add("listRequests");
    open("/requests", (method) => method !== "listRequests", modules);
    expect(await screen.findByText(text)).toBeInTheDocument();
    expect(engine.db.listRequests).not.toHaveBeenCalled();
  });
});

describe("a new request", () => {
  it("a purchase request is saved with its lines and sent for approval, then opens on its own page", async () => {
    const saved = request({ id: "r7", amount: 300_000, input: { kind: "purchase", lines: [{ description: "Printer paper", quantity: 2, estimatedCost: 150_000 }], amount: 0 } });
    engine.db.saveRequest = vi.fn(async () => saved);
    engine.db.submitRequest = vi.fn(async () => ({ ...saved, status: "pending_approval" }));
    engine.db.getRequest = vi.fn(async () => ({ ...saved, status: "pending_approval", approval: approval("pending_approval") }));
    const router = open("/requests/new?kind=purchase");
    const user = userEvent.setup();
    await user.type(await screen.findByRole("textbox", { name: "Description 1" }), "Printer paper");
    await user.clear(screen.getByRole("textbox", { name: "Quantity 1" }));
    await user.type(screen.getByRole("textbox", { name: "Quantity 1" }), "2");
    await user.type(screen.getByRole("textbox", { name: "Cost each 1" }), "1,500");
    await user.click(screen.getByRole("button", { name: "Save and send for approval" }));
    await waitFor(() => expect(router.state.location.pathname).toBe("/requests/r7"));
    expect(engine.db.saveRequest).toHaveBeenCalledWith({ kind: "purchase", lines: [{ description: "Printer paper", quantity: 2, estimatedCost: 150_000 }], amount: 0 });
    expect(engine.db.submitRequest).toHaveBeenCalledWith("r7");
    expect(await screen.findByRole("heading", { name: "Purchase request" })).toBeInTheDocument();
    expect(screen.getAllByText("Waiting for approval").length).toBeGreaterThan(0);
    expect(engine.toasts).toContain("Sent for approval");
  });

  it("a claim names the employee, the amount and its category; the engine's refusal stays on the form", async () => {
    engine.db.saveRequest = vi.fn(async () => {
      throw new DbError("Enter an expense amount and category, without item lines", "INVALID_INPUT");
    });
    const router = open("/requests/new?kind=expense");
    const user = userEvent.setup();
    await user.click(await screen.findByRole("combobox", { name: "Employee" }));
    expect(screen.queryByRole("option", { name: "Left Already" })).toBeNull();
    await user.click(screen.getByRole("option", { name: "Achieng Otieno" }));
    await user.type(screen.getByRole("textbox", { name: "Amount spent" }), "2,400");
    await user.click(screen.getByRole("combobox", { name: "Category" }));
    await user.click(await screen.findByRole("option", { name: "Fuel and transport" }));
    await user.click(screen.getByRole("button", { name: "Save draft" }));
    expect(await screen.findByText("Enter an expense amount and category, without item lines.")).toBeInTheDocument();
    expect(engine.db.saveRequest).toHaveBeenCalledWith({ kind: "expense", employeeId: "e1", lines: [], amount: 240_000, categoryAccountId: "fuel" });
    expect(router.state.location.pathname).toBe("/requests/new");
    expect(screen.getByRole("textbox", { name: "Amount spent" })).toHaveValue("2,400");
  });
});

describe("one request", () => {
  it("an approved stock request shows its warning and decisions, and is fulfilled on today's date", async () => {
    const approved = request({
      status: "approved",
      amount: 3_000,
      warnings: ["Gloves has 2 available; 3 requested."],
      approval: approval("approved"),
      input: { kind: "stock", employeeId: "e1", lines: [{ itemId: "g", description: "Gloves", quantity: 3, estimatedCost: 1_000 }], amount: 0, returnBy: "2026-03-31" },
    });
    engine.db.getRequest = vi.fn(async () => approved);
    engine.db.approvalHistory = vi.fn(async () => [
      { id: "a1", submissionId: "s1", docKind: "request", docId: "r1", step: 1, status: "approved", actorId: "device-owner", actorName: "Owner", at: "2026-03-02T06:00:00Z", note: "Fine", standing: "won" },
    ]);
    engine.db.fulfilRequest = vi.fn(async () => ({ ...approved, status: "fulfilled" }));
    open("/requests/r1");
    expect(await screen.findByText("Gloves has 2 available; 3 requested.")).toBeInTheDocument();
    expect(screen.getByText("For Achieng Otieno · Back by 31 Mar")).toBeInTheDocument();
    expect(await screen.findByText("Approved at step 1 by Owner")).toBeInTheDocument();
    expect(engine.db.approvalHistory).toHaveBeenCalledWith("request", "r1");
    // Approved: fulfilled or cancelled, no longer sent or changed.
    const actions = within(document.querySelector('[data-slot="request-actions"]') as HTMLElement).getAllByRole("button");
    expect(actions.map((button) => button.textContent)).toEqual(["Fulfil", "Cancel request"]);
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "Fulfil" }));
    const dialog = await screen.findByRole("dialog", { name: "Issue the stock?" });
    await user.click(within(dialog).getByRole("button", { name: "Fulfil" }));
    await waitFor(() => expect(engine.db.fulfilRequest).toHaveBeenCalledWith({ requestId: "r1", date: TODAY }));
    expect(engine.toasts).toContain("Done");
  });

  it("a cancellation needs a reason, and the engine's refusal keeps the dialog open", async () => {
    engine.db.getRequest = vi.fn(async () => request({ input: { kind: "purchase", lines: [{ description: "Paper", quantity: 1, estimatedCost: 100 }], amount: 0 } }));
    engine.db.cancelRequest = vi.fn(async () => {
      throw new DbError("Undo fulfilment before cancelling", "INVALID_INPUT");
    });
    open("/requests/r1");
    const user = userEvent.setup();
    await user.click(await screen.findByRole("button", { name: "Cancel request" }));
    const dialog = await screen.findByRole("dialog", { name: "Cancel this request?" });
    await user.click(within(dialog).getByRole("button", { name: "Cancel request" }));
    expect(await within(dialog).findByText("Add a cancellation reason.")).toBeInTheDocument();
    expect(engine.db.cancelRequest).not.toHaveBeenCalled();
    await user.type(within(dialog).getByRole("textbox"), "Bought elsewhere");
    await user.click(within(dialog).getByRole("button", { name: "Cancel request" }));
    await waitFor(() => expect(engine.db.cancelRequest).toHaveBeenCalledWith("r1", "Bought elsewhere"));
    expect(engine.toasts).toContain("error: Undo fulfilment before cancelling.");
    expect(screen.getByRole("dialog", { name: "Cancel this request?" })).toBeInTheDocument();
  });
});
