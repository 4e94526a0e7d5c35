// The bring-across screen over scripted readers and a stand-in engine: Tally
// masters and a day book read, the balances day picked, monthly history chosen,
// the accounts matched, and the one import sent; an engine refusal shown on the
// check step with everything kept.
import { webcrypto } from "node:crypto";
import { QueryClientProvider } from "@tanstack/react-query";
import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import "@/kit/test/setup";
import { DbError } from "@/base/db-error";
import { queryClient } from "@/engine/query-client";
import type { SwitchFile } from "@/wasm/importers";

const engine = vi.hoisted(() => ({ db: null as unknown as Record<string, ReturnType<typeof vi.fn>> }));
const files = vi.hoisted(() => ({ byName: {} as Record<string, Partial<SwitchFile>> }));
vi.mock("@/engine/client", async (importOriginal) => ({
  ...(await importOriginal<object>()),
  db: new Proxy({}, { get: (_, method: string) => engine.db[method] }),
}));
vi.mock("@/wasm/core", async () => ({ core: (await import("@/books/test/fake-books")).testCore }));
vi.mock("@/wasm/importers", async (importOriginal) => ({
  ...(await importOriginal<object>()),
  loadImporters: async () => {},
  importersReadSpreadsheetAway: () => [],
  importersReadSwitchFileAway: (input: { name: string }, system: string) => ({
    system,
    kinds: [],
    opening: false,
    accounts: [],
    balances: [],
    contacts: [],
    documents: [],
    allocations: [],
    transactions: [],
    issues: [],
    ...files.byName[input.name],
  }),
}));
vi.mock("@/page/frame-context", async () => {
  const { COMPANY } = await import("@/books/test/fake-books");
  return { useFrame: () => ({ status: { company: COMPANY }, packId: "ke" }) };
});
vi.mock("@/page/book-today", () => ({ useBookToday: () => "2026-06-15" }));
vi.mock("@tanstack/react-router", async (importOriginal) => ({ ...(await importOriginal<object>()), useNavigate: () => vi.fn() }));

const { fakeDb, COMPANY } = await import("@/books/test/fake-books");
const { BringAcrossScreen } = await import("./bring-across-screen");

const CHART = [
  { id: "acc-cash", code: "1000", name: "Cash on hand", type: "asset", role: "cash" },
  { id: "acc-ar", code: "1100", name: "Customers owe us", type: "asset", role: "receivables" },
  { id: "acc-capital", code: "3000", name: "Owner's capital", type: "equity", role: "ownerCapital" },
  { id: "acc-sales", code: "4000", name: "Sales", type: "income", role: "sales" },
];
const counts = { added: 1, already: 0, matched: 0, changed: 0 };

beforeAll(() => {
  if (!globalThis.crypto?.subtle) vi.stubGlobal("crypto", webcrypto);
});

beforeEach(() => {
  files.byName = {
    "masters.xml": {
      kinds: ["accounts", "openingBalances", "customers"],
      opening: true,
      company: "Kamau Traders",
      accounts: [
        { key: "Cash", name: "Cash", kind: "asset", role: "cash" },
        { key: "Capital Account", name: "Capital Account", kind: "equity" },
        { key: "Wanjiru Stores", name: "Wanjiru Stores", kind: "asset", role: "receivables" },
        { key: "Sales Accounts", name: "Sales Accounts", kind: "income" },
      ],
      balances: [
        { key: "Cash", name: "Cash", amount: 100_000 },
        { key: "Capital Account", name: "Capital Account", amount: -130_000 },
        { key: "Wanjiru Stores", name: "Wanjiru Stores", amount: 30_000 },
      ],
      contacts: [{ side: "customer", name: "Wanjiru Stores", phone: "0722 111222" }],
      allocations: [{ party: "Wanjiru Stores", reference: "T-9", amount: 30_000, billDate: "2026-04-20", dueDays: 30 }],
    },
    "daybook.xml": {
      kinds: ["transactions"],
      transactions: [
        { date: "2026-05-04", number: "1", lines: [{ account: "Cash", amount: 5_000 }, { account: "Sales Accounts", amount: -5_000 }] },
        { date: "2026-06-02", number: "2", lines: [{ account: "Cash", amount: 2_000 }, { account: "Sales Accounts", amount: -2_000 }] },
        { date: "2026-06-12", number: "3", lines: [{ account: "Cash", amount: 900 }, { account: "Sales Accounts", amount: -900 }] },
      ],
    },
  };
});

// The files are hashed on a thread the whole test run shares, so how soon their reading
// ends depends on what else runs. Held, the screen is seen while they are still read.
function holdReading() {
  const digest = crypto.subtle.digest.bind(crypto.subtle);
  let release!: () => void;
  const held = new Promise<void>((resolve) => (release = resolve));
  const spy = vi.spyOn(crypto.subtle, "digest").mockImplementation(async (algorithm, data) => {
    await held;
    return digest(algorithm, data);
  });
  return {
    release() {
      spy.mockRestore();
      release();
    },
  };
}

function mount(importSwitch: (input: unknown) => unknown, lockDate: string | null = null) {
  engine.db = fakeDb({
    company: () => COMPANY,
    listAccounts: () => CHART,
    getMeta: () => null,
    setMeta: () => null,
    switchStatus: () => ({ startDate: "2025-01-01", lockDate, opening: [], runs: [] }),
    importSwitch,
    switchReconciliation: () => ({ runId: "run-1", lines: [], receivables: { sourceDocuments: 0, tavoroDocuments: 0, difference: 0, note: "" }, payables: { sourceDocuments: 0, tavoroDocuments: 0, difference: 0, note: "" }, matches: true }),
  });
  queryClient.clear();
  render(
    <QueryClientProvider client={queryClient}>
      <BringAcrossScreen />
    </QueryClientProvider>,
  );
}

async function throughToCheck(user: ReturnType<typeof userEvent.setup>) {
  await user.click(await screen.findByRole("radio", { name: "Tally Prime" }));
  await user.click(screen.getByRole("button", { name: "Continue" }));
  await user.upload(screen.getByLabelText("Add files"), [new File(["<ENVELOPE>1"], "masters.xml"), new File(["<ENVELOPE>2"], "daybook.xml")]);
  expect(await screen.findByText("3 transactions")).toBeInTheDocument();
  await user.click(screen.getByRole("button", { name: "Continue" }));

  // Opening balances leave the day to pick; history is offered from the earliest month.
  expect(screen.getByText("Pick the day your balances are for")).toBeInTheDocument();
  await user.click(screen.getByRole("button", { name: "Pick the day your balances are for" }));
  await user.click(await screen.findByRole("button", { name: "10 June 2026" }));
  await user.click(screen.getByRole("checkbox", { name: "Also bring history as monthly summaries" }));
  expect(screen.getByText(/First day in Tavoro: 1 May/)).toBeInTheDocument();
  await user.click(screen.getByRole("button", { name: "Continue" }));

  expect(await screen.findByText("Match your old accounts")).toBeInTheDocument();
  expect(screen.getByRole("combobox", { name: "Account for Cash" })).toHaveTextContent("Cash on hand");
  expect(screen.getByRole("combobox", { name: "Account for Sales Accounts" })).toHaveTextContent("4000 Sales");
  await user.click(screen.getByRole("button", { name: "Continue" }));
  expect(await screen.findByText("Check and bring across")).toBeInTheDocument();
}

describe("the bring-across screen", () => {
  it("sends opening balances with the journals up to the picked day, monthly history and the bill-wise invoice", async () => {
    const user = userEvent.setup();
    const importSwitch = vi.fn(() => ({ runId: "run-1", contacts: counts, invoices: counts, bills: { ...counts, added: 0 }, journals: { ...counts, added: 2 }, opening: "posted", openingEntryId: "e1", replacedOpening: 0 }));
    mount(importSwitch);
    await throughToCheck(user);
    const tiles = within(screen.getByText("Months of history").closest('[data-slot="card"]') as HTMLElement);
    expect(tiles.getByText("2")).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Bring my books across" }));
    expect(await screen.findByText("Your books are across")).toBeInTheDocument();
    expect(screen.getByText("Every account matches your old trial balance.")).toBeInTheDocument();
    expect(importSwitch).toHaveBeenCalledWith({
      system: "tally",
      switchDate: "2026-05-01",
      balancesDate: "2026-06-10",
      replaceOpening: false,
      sourceCompany: "Kamau Traders",
      // The 12 June voucher is after the day picked.
      balances: [
        { sourceKey: "Capital Account", sourceName: "Capital Account", accountId: "acc-capital", amount: -130_000 },
        { sourceKey: "Cash", sourceName: "Cash", accountId: "acc-cash", amount: 107_000 },
        { sourceKey: "Sales Accounts", sourceName: "Sales Accounts", accountId: "acc-sales", amount: -7_000 },
        { sourceKey: "Wanjiru Stores", sourceName: "Wanjiru Stores", accountId: "acc-ar", amount: 30_000 },
      ],
      contacts: [{ side: "customer", name: "Wanjiru Stores", phone: "0722 111222" }],
      invoices: [{ number: "T-9", contact: "Wanjiru Stores", date: "2026-04-20", dueDate: "2026-05-20", total: 30_000, outstanding: 30_000, credit: false }],
      bills: [],
      history: [
        { date: "2026-05-31", memo: "Tally Prime: 2026-05", lines: [{ accountId: "acc-cash", amount: 5_000 }, { accountId: "acc-sales", amount: -5_000 }] },
        { date: "2026-06-10", memo: "Tally Prime: 2026-06", lines: [{ accountId: "acc-cash", amount: 2_000 }, { accountId: "acc-sales", amount: -2_000 }] },
      ],
    });
    expect(engine.db.setMeta).toHaveBeenCalledWith("switch.accountMap", expect.stringContaining('"tally:Cash":"acc-cash"'));
  });

  it("shows the engine's refusal on the check step and keeps the files and choices", async () => {
    const user = userEvent.setup();
    mount(() => {
      throw new DbError("History must fall between your first day in Tavoro and the day of the balances", "INVALID_INPUT");
    });
    await throughToCheck(user);
    await user.click(screen.getByRole("button", { name: "Bring my books across" }));
    expect(await screen.findByText("History must fall between your first day in Tavoro and the day of the balances")).toBeInTheDocument();
    expect(screen.getByText("Check and bring across")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Back" }));
    expect(screen.getByRole("combobox", { name: "Account for Cash" })).toHaveTextContent("Cash on hand");
  });

  it("refuses to go on while the books are locked up to the day before the first day", async () => {
    const user = userEvent.setup();
    mount(() => null, "2026-04-30");
    await user.click(await screen.findByRole("radio", { name: "Tally Prime" }));
    await user.click(screen.getByRole("button", { name: "Continue" }));
    const reading = holdReading();
    await user.upload(screen.getByLabelText("Add files"), [new File(["<ENVELOPE>1"], "masters.xml"), new File(["<ENVELOPE>2"], "daybook.xml")]);
    // A click while the files are still read falls on a Continue that is shut.
    expect(screen.getByRole("button", { name: "Continue" })).toBeDisabled();
    reading.release();
    expect(await screen.findByText("3 transactions")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Continue" }));
    await user.click(screen.getByRole("button", { name: "Pick the day your balances are for" }));
    await user.click(await screen.findByRole("button", { name: "10 June 2026" }));
    // Without history the first day is 11 June, past the lock.
    expect(screen.queryByText(/Your books are locked/)).toBeNull();
    await user.click(screen.getByRole("checkbox", { name: "Also bring history as monthly summaries" }));
    expect(screen.getByText(/Your books are locked up to 30 Apr 2026\. Reopen them first\./)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Continue" })).toBeDisabled();
  });

  it("starts the files afresh when another product is chosen, since each product has its own readers", async () => {
    const user = userEvent.setup();
    mount(() => null);
    await user.click(await screen.findByRole("radio", { name: "Tally Prime" }));
    await user.click(screen.getByRole("button", { name: "Continue" }));
    await user.upload(screen.getByLabelText("Add files"), [new File(["<ENVELOPE>2"], "daybook.xml")]);
    expect(await screen.findByText("3 transactions")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Back" }));
    await user.click(screen.getByRole("radio", { name: "Tally Prime" }));
    await user.click(screen.getByRole("button", { name: "Continue" }));
    expect(screen.getByText("3 transactions")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Back" }));
    await user.click(screen.getByRole("radio", { name: "Sage 50 or Pastel" }));
    await user.click(screen.getByRole("button", { name: "Continue" }));
    expect(screen.queryByText("3 transactions")).toBeNull();
    expect(screen.getByText("Add the trial balance (or, from Tally, the masters with opening balances) to continue.")).toBeInTheDocument();
  });
});
