// Every screen that reads a user's file says it is reading while the readers' worker
// reads it, as a status a screen reader announces, and says nothing once it answers.
import { webcrypto } from "node:crypto";
import { QueryClientProvider } from "@tanstack/react-query";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactNode } from "react";
import "@/kit/test/setup";
import { queryClient } from "@/engine/query-client";

const engine = vi.hoisted(() => ({ db: null as unknown as Record<string, ReturnType<typeof vi.fn>> }));
// The one read in flight: it answers only when the case says so.
const read = vi.hoisted(() => ({ answer: (_rows: string[][]) => {} }));
vi.mock("@/engine/client", async (importOriginal) => ({
  ...(await importOriginal<object>()),
  db: new Proxy({}, { get: (_, method: string) => engine.db[method] }),
}));
vi.mock("@/wasm/core", async () => ({ core: (await import("@/books/test/fake-books")).testCore }));
vi.mock("@/wasm/importers", async (importOriginal) => {
  const pending = () => new Promise<string[][]>((resolve) => (read.answer = resolve));
  return {
    ...(await importOriginal<object>()),
    loadImporters: async () => {},
    importersParseCsvAway: pending,
    importersReadSpreadsheetAway: async () => [{ name: "Sheet1", rows: await pending() }],
    importersReadSwitchFileAway: async (_: unknown, system: string) => {
      await pending();
      return { system, kinds: [], opening: false, accounts: [], balances: [], contacts: [], documents: [], allocations: [], transactions: [], issues: [] };
    },
  };
});
vi.mock("@/files/open", () => ({ pickFile: async () => new File(["Name\n"], "file.csv") }));
vi.mock("@/page/frame-context", async () => {
  const { COMPANY } = await import("@/books/test/fake-books");
  return { useFrame: () => ({ status: { company: COMPANY }, packId: "ke", modulesReady: true, gate: null, offers: () => true }) };
});
vi.mock("@/page/gate", async (importOriginal) => ({ ...(await importOriginal<object>()), moduleOn: () => true }));
vi.mock("@/page/book-today", () => ({ useBookToday: () => "2026-06-15" }));
vi.mock("@tanstack/react-router", async (importOriginal) => ({
  ...(await importOriginal<object>()),
  useNavigate: () => vi.fn(),
  useParams: () => ({ id: "b1" }),
  Link: ({ children }: { children: ReactNode }) => <a href="/">{children}</a>,
}));
vi.mock("@/kit", async (importOriginal) => {
  const kit = await importOriginal<typeof import("@/kit")>();
  return {
    ...kit,
    useDimensions: () => ({ on: false, locations: false, ready: true, all: [], active: { branch: [], department: [], project: [] }, branches: null, error: null, retry: () => {} }),
    useExportSettings: () => ({ business: "Mama Mboga", money: kit.makeMoney("KES", "en-KE") }),
  };
});

const { fakeDb, COMPANY, KE_CHART } = await import("@/books/test/fake-books");
const { ImportItemsDialog } = await import("@/stock/import/import-items-dialog");
const { BringAcrossScreen } = await import("@/switching/bring-across-screen");
const { BudgetEditor } = await import("@/budgets/editor/budget-editor");
const { ContactsImportDialog } = await import("@/contacts/contacts-import");

const BUDGET = { id: "b1", familyId: "f1", name: "Plan 2026", year: 2026, version: 1, versionSeries: "1", approvalEpoch: 0, status: "draft", fiscalStart: "01-01", lines: [], note: null };

type User = ReturnType<typeof userEvent.setup>;
const screens: [string, () => ReactNode, (user: User) => Promise<void>][] = [
  [
    "the item import",
    () => <ImportItemsDialog open onOpenChange={() => {}} />,
    async (user) => user.click(await screen.findByRole("button", { name: "Choose a CSV or Excel file" })),
  ],
  [
    "bringing books across",
    () => <BringAcrossScreen />,
    async (user) => {
      await user.click(await screen.findByRole("radio", { name: "Tally Prime" }));
      await user.click(screen.getByRole("button", { name: "Continue" }));
      await user.upload(screen.getByLabelText("Add files"), new File(["<ENVELOPE>"], "masters.xml"));
    },
  ],
  [
    "the budget import",
    () => <BudgetEditor />,
    async (user) => {
      await user.click(await screen.findByRole("button", { name: "Revisions and files" }));
      await user.click(await screen.findByRole("menuitem", { name: "Import figures" }));
    },
  ],
  [
    "the contacts import",
    () => <ContactsImportDialog side="customer" onClose={() => {}} />,
    async (user) => user.click(await screen.findByRole("button", { name: "Choose a CSV file" })),
  ],
];

describe("a screen reading a user's file", () => {
  beforeAll(() => {
    // Bringing books across keys each file by its hash.
    if (!globalThis.crypto?.subtle) vi.stubGlobal("crypto", webcrypto);
  });

  beforeEach(() => {
    engine.db = fakeDb({
      company: () => COMPANY,
      getBusinessProfile: () => ({ vatRegistered: true }),
      getMeta: () => null,
      stockItems: () => [],
      budgets: () => [BUDGET],
      listAccounts: () => KE_CHART,
      switchStatus: () => ({ startDate: "2025-01-01", lockDate: null, opening: [], runs: [] }),
    });
    queryClient.clear();
  });

  it.each(screens)("%s says it is reading until the read answers", async (_, mount, startRead) => {
    const user = userEvent.setup();
    render(<QueryClientProvider client={queryClient}>{mount()}</QueryClientProvider>);
    await startRead(user);
    expect(await screen.findByRole("status")).toHaveTextContent("Reading the file…");
    read.answer([["Name"]]);
    await vi.waitFor(() => expect(screen.queryByText("Reading the file…")).not.toBeInTheDocument());
  });
});
