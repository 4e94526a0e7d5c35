// The inbox on a scripted engine: a document changed since it was sent is withdrawn by
// the engine on the first decision; the dialog closes, the engine's sentence is shown
// and the list is read again, while a refusal that asks for more keeps the dialog open.
import { QueryClientProvider } from "@tanstack/react-query";
import { configure, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { DbError } from "@/base/db-error";
import { queryClient } from "@/engine/query-client";
import { setWindowWidth } from "@/kit/test/setup";
import { FrameProvider, type FrameData } from "@/page/frame-context";

configure({ asyncUtilTimeout: 5_000 });
vi.setConfig({ testTimeout: 30_000 });

const engine = vi.hoisted(() => ({ db: {} as Record<string, ReturnType<typeof vi.fn>>, toasts: [] as string[] }));
vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));
vi.mock("@/engine/client", () => ({ db: new Proxy({}, { get: (_, method: string) => engine.db[method] ?? (async () => null) }) }));
vi.mock("@/page/book-today", () => ({ useBookClock: () => ({ day: (at: string) => at.slice(0, 10), time: (at: string) => at.slice(11, 16) }) }));
vi.mock("@/notify/notify", () => ({
  toast: {
    success: (title: string) => void engine.toasts.push(title),
    error: (title: string) => void engine.toasts.push(`error: ${title}`),
  },
}));

const { InboxPage } = await import("./inbox-page");

const frame: FrameData = {
  status: { company: { currency: "KES", packId: "ke", name: "Duka" } } as never,
  today: "2026-03-02",
  isCloud: false,
  packId: "ke",
  gate: { modules: {}, grants: new Set(), branchRestricted: false, grantsLoading: false },
  modulesReady: true,
  offers: () => true,
  shows: () => true,
  counts: undefined,
  quick: {},
};

const row = { docKind: "bill", docId: "b1", title: "Bill BILL-0002", counterparty: "Mombasa Hardware", amount: 2_500_000, branchId: null, requesterName: "Juma", waitingSince: "2026-03-02T05:10:00Z", step: 2, steps: 2 };

function open() {
  render(
    <QueryClientProvider client={queryClient}>
      <FrameProvider value={frame}>
        <InboxPage />
      </FrameProvider>
    </QueryClientProvider>,
  );
}

beforeEach(() => {
  setWindowWidth(1280);
  queryClient.clear();
  engine.toasts = [];
  engine.db = { approvalInboxRows: vi.fn(async () => [row]) };
});

it("a waiting row reads its document, party, sender, wait and step", async () => {
  open();
  const item = await screen.findByRole("listitem", { name: "Bill BILL-0002" });
  expect(item).toHaveTextContent("Mombasa Hardware · From Juma · Waiting since today, 05:10");
  expect(item).toHaveTextContent("KSh 25,000");
  expect(item).toHaveTextContent("Step 2 of 2");
  expect(engine.db.approvalInboxRows).toHaveBeenCalledWith({ limit: 200 });
});

it.each([
  ["a changed document closes the dialog and reads the list again", "APPROVAL_STALE", "This document changed after it was submitted, so its approval was withdrawn. Submit it again.", false],
  ["a decision another made first does the same", "CONFLICT", "This approval was already decided or the document changed. Refresh and review it again.", false],
  ["a refusal that is not about the note keeps the dialog open", "APPROVAL_FORBIDDEN", "You cannot approve this step.", true],
])("%s", async (_, code, sentence, staysOpen) => {
  engine.db.decideApproval = vi.fn(async () => {
    throw new DbError(sentence, code);
  });
  open();
  const user = userEvent.setup();
  const item = await screen.findByRole("listitem", { name: "Bill BILL-0002" });
  await user.click(within(item).getByRole("button", { name: "Approve" }));
  const dialog = await screen.findByRole("dialog");
  await user.click(within(dialog).getByRole("button", { name: "Approve" }));
  await waitFor(() => expect(engine.toasts).toContain(`error: ${sentence}`));
  expect(engine.db.decideApproval).toHaveBeenCalledWith("bill", "b1", true, null);
  if (staysOpen) {
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    expect(engine.db.approvalInboxRows).toHaveBeenCalledTimes(1);
  } else {
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    await waitFor(() => expect(engine.db.approvalInboxRows).toHaveBeenCalledTimes(2));
  }
});

it("a leave item reads whose days they are and shows no sum", async () => {
  engine.db.approvalInboxRows = vi.fn(async () => [{ ...row, docKind: "leave_request", docId: "l1", title: "Annual leave for Kamau Njoroge: 2026-03-09 to 2026-03-10, 2 days", counterparty: null, amount: 0, steps: 1, step: 1 }]);
  open();
  // The engine's days read as the screens write them.
  const item = await screen.findByRole("listitem", { name: "Annual leave for Kamau Njoroge: 9 Mar 2026 to 10 Mar 2026, 2 days" });
  expect(item).not.toHaveTextContent("KSh");
});

it("approving one's own request: the field says a note is needed, and the engine's refusal stands at it", async () => {
  const own = { ...row, docKind: "overtime", docId: "o1", title: "Overtime for Juma: 2026-03-01, 3 hours", noteNeeded: "Add a note to approve your own request." };
  engine.db.approvalInboxRows = vi.fn(async () => [own, { ...row, noteNeeded: null }]);
  engine.db.decideApproval = vi.fn(async (_kind: string, _id: string, _approve: boolean, note: string | null) => {
    if (!note) throw new DbError("Add a note because you are approving more than one step", "INVALID_INPUT");
    return {};
  });
  open();
  const user = userEvent.setup();
  const item = await screen.findByRole("listitem", { name: "Overtime for Juma: 1 Mar 2026, 3 hours" });
  await user.click(within(item).getByRole("button", { name: "Approve" }));
  let dialog = await screen.findByRole("dialog");
  await user.click(within(dialog).getByRole("button", { name: "Approve" }));
  const field = within(dialog).getByRole("textbox", { name: "Note (needed)" });
  expect(field).toHaveAccessibleDescription("Add a note to approve your own request.");
  expect(engine.db.decideApproval).not.toHaveBeenCalled();
  await user.type(field, "Agreed with Amina");
  await user.click(within(dialog).getByRole("button", { name: "Approve" }));
  await waitFor(() => expect(engine.db.decideApproval).toHaveBeenCalledWith("overtime", "o1", true, "Agreed with Amina"));
  await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());

  // Another's bill, where the engine asks for a note only when the decision is made.
  const bill = await screen.findByRole("listitem", { name: "Bill BILL-0002" });
  await user.click(within(bill).getByRole("button", { name: "Approve" }));
  dialog = await screen.findByRole("dialog");
  expect(within(dialog).getByRole("textbox", { name: "Note (optional)" })).toBeInTheDocument();
  await user.click(within(dialog).getByRole("button", { name: "Approve" }));
  const refused = await within(dialog).findByRole("textbox", { name: "Note (needed)" });
  expect(refused).toHaveAccessibleDescription("Add a note because you are approving more than one step.");
  expect(engine.toasts).toEqual(["Approved"]);
});

it("a rejection sends its reason, and without one asks for it first", async () => {
  engine.db.decideApproval = vi.fn(async () => ({}));
  open();
  const user = userEvent.setup();
  const item = await screen.findByRole("listitem", { name: "Bill BILL-0002" });
  await user.click(within(item).getByRole("button", { name: "Reject" }));
  const dialog = await screen.findByRole("dialog", { name: "Reject Bill BILL-0002?" });
  await user.click(within(dialog).getByRole("button", { name: "Reject" }));
  expect(await within(dialog).findByText("Add a reason for rejecting this document.")).toBeInTheDocument();
  expect(engine.db.decideApproval).not.toHaveBeenCalled();
  await user.type(within(dialog).getByRole("textbox"), "  Over the quote  ");
  await user.click(within(dialog).getByRole("button", { name: "Reject" }));
  await waitFor(() => expect(engine.db.decideApproval).toHaveBeenCalledWith("bill", "b1", false, "Over the quote"));
});
