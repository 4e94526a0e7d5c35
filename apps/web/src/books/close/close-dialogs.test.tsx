import { QueryClientProvider } from "@tanstack/react-query";
import { configure, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactNode } from "react";
import { queryClient } from "@/engine/query-client";
import { MethodGateProvider, OFFLINE_WAIT, type MethodGate } from "@/kit";
import { setWindowWidth } from "@/kit/test/setup";
import { toast } from "@/notify/notify";
import { COMPANY, fakeDb, KE_CHART, type Answers } from "../test/fake-books";

// Dialogs render slowly while the whole suite shares the machine; give them room.
configure({ asyncUtilTimeout: 5_000 });
vi.setConfig({ testTimeout: 30_000 });

const engine = vi.hoisted(() => ({ db: null as unknown as Record<string, ReturnType<typeof vi.fn>> }));
vi.mock("@/engine/client", async (importOriginal) => ({
  ...(await importOriginal<object>()),
  db: new Proxy({}, { get: (_, method: string) => engine.db[method] }),
}));
vi.mock("@/wasm/core", async () => ({ core: (await import("../test/fake-books")).testCore }));
vi.mock("@tanstack/react-router", () => ({ Link: ({ children }: { children: ReactNode }) => <a href="#">{children}</a> }));

const { LockDialog, ReopenDialog } = await import("./lock-dialogs");
const { OpeningBalancesDialog } = await import("./opening-balances-dialog");
const { ClosedPeriodsCard, MonthEndCloseCard } = await import("./close-cards");

function mount(answers: Answers, ui: ReactNode, gate?: MethodGate) {
  engine.db = fakeDb({ company: () => COMPANY, getMeta: () => null, listAccounts: () => KE_CHART, ...answers });
  queryClient.clear();
  const gated = gate ? <MethodGateProvider gate={gate}>{ui}</MethodGateProvider> : ui;
  render(<QueryClientProvider client={queryClient}>{gated}</QueryClientProvider>);
}

describe("close dialogs", () => {
  beforeEach(() => {
    setWindowWidth(1200);
    vi.spyOn(toast, "success");
  });

  it("locks with three checks still open after saying so and naming them", async () => {
    const user = userEvent.setup();
    const onOpenChange = vi.fn();
    const open = ["2 imported transactions need a category", "M-PESA not matched to 28 Feb", "VAT not reviewed"];
    mount({ setLockDate: () => ({}) }, <LockDialog open onOpenChange={onOpenChange} fixedDate="2025-02-28" openChecks={open} />);
    expect(screen.getByText("Lock up to 28 Feb?")).toBeInTheDocument();
    expect(screen.getByText("3 checks are still open. You can lock anyway.")).toBeInTheDocument();
    expect(within(screen.getByRole("list", { name: "Still open" })).getAllByRole("listitem").map((item) => item.textContent)).toEqual(open);
    await user.type(screen.getByRole("textbox", { name: /Note/ }), "  February done  ");
    await user.click(screen.getByRole("button", { name: "Lock books" }));
    await waitFor(() => expect(onOpenChange).toHaveBeenCalledWith(false));
    expect(engine.db.setLockDate).toHaveBeenCalledWith("2025-02-28", "February done");
    expect(toast.success).toHaveBeenCalledWith("Books locked up to 28 Feb");
  });

  it("keeps the lock dialog open when the engine refuses", async () => {
    const user = userEvent.setup();
    const onOpenChange = vi.fn();
    mount({ setLockDate: () => Promise.reject(new Error("Choose a date on or after the start")) }, <LockDialog open onOpenChange={onOpenChange} fixedDate="2025-02-28" openChecks={[]} />);
    expect(screen.queryByText(/still open/)).toBeNull();
    await user.click(screen.getByRole("button", { name: "Lock books" }));
    await waitFor(() => expect(engine.db.setLockDate).toHaveBeenCalled());
    expect(onOpenChange).not.toHaveBeenCalledWith(false);
  });

  it("needs a reason to reopen", async () => {
    const user = userEvent.setup();
    mount({ setLockDate: () => ({}) }, <ReopenDialog open onOpenChange={() => {}} lockDate="2025-01-31" />);
    await user.click(screen.getByRole("button", { name: "Reopen" }));
    expect(await screen.findByText("Enter a reason.")).toBeInTheDocument();
    expect(engine.db.setLockDate).not.toHaveBeenCalled();
  });

  it("reopens everything with the trimmed reason", async () => {
    const user = userEvent.setup();
    const onOpenChange = vi.fn();
    mount({ setLockDate: () => ({}) }, <ReopenDialog open onOpenChange={onOpenChange} lockDate="2025-01-31" />);
    await user.click(screen.getByRole("radio", { name: "Everything" }));
    await user.type(screen.getByRole("textbox", { name: "Why are you reopening?" }), " Missed a bill ");
    await user.click(screen.getByRole("button", { name: "Reopen" }));
    await waitFor(() => expect(onOpenChange).toHaveBeenCalledWith(false));
    expect(engine.db.setLockDate).toHaveBeenCalledWith(null, "Missed a bill");
    expect(toast.success).toHaveBeenCalledWith("Books unlocked");
  });

  it("posts nothing for all-zero opening balances, refuses a negative one, and posts the rest", async () => {
    const user = userEvent.setup();
    const onOpenChange = vi.fn();
    mount({ postEntry: () => ({ id: "e1" }) }, <OpeningBalancesDialog open onOpenChange={onOpenChange} />);
    expect(await screen.findByText("What each account held at the end of 31 Dec 2024.")).toBeInTheDocument();
    const cash = screen.getByRole("textbox", { name: "Cash" });
    await user.type(cash, "0");
    await user.click(screen.getByRole("button", { name: "Save balances" }));
    expect(await screen.findByText("Enter at least one amount.")).toBeInTheDocument();
    await user.clear(cash);
    await user.type(cash, "-500");
    await user.tab();
    expect(screen.getByText("Enter an amount of zero or more, like 1,500.")).toBeInTheDocument();
    await user.clear(cash);
    await user.type(cash, "500");
    await user.type(screen.getByRole("textbox", { name: "M-PESA" }), "1,200.50");
    await user.click(screen.getByRole("button", { name: "Save balances" }));
    await waitFor(() => expect(onOpenChange).toHaveBeenCalledWith(false));
    expect(engine.db.postEntry).toHaveBeenCalledTimes(1);
    expect(engine.db.postEntry).toHaveBeenCalledWith({
      date: "2024-12-31",
      memo: "Opening balances",
      source: "opening",
      lines: [
        { accountId: "1000", amount: 50_000 },
        { accountId: "1010", amount: 120_050 },
        { accountId: "3000", amount: -170_050 },
      ],
    });
  });

  it("shows no close card for a book that started this month", async () => {
    mount({ company: () => ({ ...COMPANY, startDate: "2025-03-01" }), closeChecklist: () => ({}) }, <MonthEndCloseCard />);
    await waitFor(() => expect(engine.db.company).toHaveBeenCalled());
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(engine.db.closeChecklist).not.toHaveBeenCalled();
    expect(document.querySelector("[data-slot=close-card]")).toBeNull();
  });

  const february = {
    periodStart: "2025-02-01",
    periodEnd: "2025-02-28",
    lockDate: null,
    locked: false,
    toReview: 2,
    accounts: [
      { name: "M-PESA", done: false },
      { name: "Bank", done: false },
    ],
    vatRegistered: false,
    taxesReviewed: false,
    checks: [
      { kind: "inbox", done: false },
      { kind: "reconciled", done: false },
      { kind: "taxes", done: true },
    ],
  };

  it("shows last month's checks on the close card and locks from it", async () => {
    const user = userEvent.setup();
    mount({ closeChecklist: () => february, setLockDate: () => ({}) }, <MonthEndCloseCard />);
    expect(await screen.findByText("Close February")).toBeInTheDocument();
    expect(screen.getByText("1 of 3 checked")).toBeInTheDocument();
    expect(screen.getByText("M-PESA and Bank not matched to 28 Feb")).toBeInTheDocument();
    expect(engine.db.closeChecklist).toHaveBeenCalledWith("2025-02-28");
    await user.click(screen.getByRole("button", { name: "Lock up to 28 Feb" }));
    expect(await screen.findByText("2 checks are still open. You can lock anyway.")).toBeInTheDocument();
    const named = within(screen.getByRole("list", { name: "Still open" })).getAllByRole("listitem");
    expect(named.map((item) => item.textContent)).toEqual(["2 imported transactions need a category", "M-PESA and Bank not matched to 28 Feb"]);
  });

  it("names the open checks it reads itself for a day handed in without them", async () => {
    mount({ closeChecklist: () => february }, <LockDialog open onOpenChange={() => {}} fixedDate="2025-02-28" />);
    expect(await screen.findByText("2 checks are still open. You can lock anyway.")).toBeInTheDocument();
    expect(screen.getByText("M-PESA and Bank not matched to 28 Feb")).toBeInTheDocument();
    expect(engine.db.closeChecklist).toHaveBeenCalledWith("2025-02-28");
  });

  describe("the cards' writes follow the write gate", () => {
    const locked = { company: () => ({ ...COMPANY, lockDate: "2025-01-31" }), lockHistory: () => [], closeChecklist: () => february };
    const cards = (
      <>
        <ClosedPeriodsCard />
        <MonthEndCloseCard />
      </>
    );
    afterEach(() => vi.restoreAllMocks());

    it("hides the lock, reopen and review buttons when the engine refuses their methods", async () => {
      const refused = new Set(["setLockDate", "markTaxesReviewed"]);
      mount(locked, cards, { allows: (method) => !refused.has(method) });
      expect(await screen.findByText("Close February")).toBeInTheDocument();
      expect(screen.getByText(/^Locked up to/)).toBeInTheDocument();
      expect(screen.queryByRole("button", { name: /Lock|Reopen|Mark reviewed|Undo/ })).toBeNull();
    });

    it.each<[string, MethodGate, boolean]>([
      ["cloud books wait for the network", { allows: () => true, cloud: true }, true],
      ["a device book writes offline", { allows: () => true }, false],
    ])("offline, %s", async (_, gate, held) => {
      vi.spyOn(navigator, "onLine", "get").mockReturnValue(false);
      const user = userEvent.setup();
      mount(locked, cards, gate);
      expect(await screen.findByText("Close February")).toBeInTheDocument();
      const buttons = ["Lock books", "Reopen", "Lock up to 28 Feb", "Undo"].map((name) => screen.getByRole("button", { name }));
      for (const button of buttons) expect(button).toHaveProperty("disabled", held);
      await user.hover(screen.getByRole("button", { name: "Reopen" }).parentElement!);
      if (held) expect(await screen.findByText(OFFLINE_WAIT)).toBeInTheDocument();
      else expect(screen.queryByText(OFFLINE_WAIT)).toBeNull();
    });
  });
});
