// The iTax files view over a stand-in engine and stand-in pack builders: the groups of
// the applying workings, a download saved under its name with what the builder wrote,
// an unreadable VAT analysis tried again, a builder that fails, and the Shield's link
// when no purchase has its eTIMS evidence.
import { QueryClientProvider } from "@tanstack/react-query";
import { configure, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactNode } from "react";
import { DbError } from "@/base/db-error";
import { queryClient } from "@/engine/query-client";
import "@/kit/test/setup";
import { toast } from "@/notify/notify";
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";
import { fakeDb, type Answers } from "@/books/test/fake-books";
import type { TaxWorkingResult } from "@/wasm/tax";
import type { ItaxBuilders } from "./builders";
import { ACCOUNTS, entry, fakeCheck } from "./test-books";

configure({ asyncUtilTimeout: 5_000 });
vi.setConfig({ testTimeout: 30_000 });

const engine = vi.hoisted(() => ({ db: null as unknown as Record<string, ReturnType<typeof vi.fn>> }));
const saved = vi.hoisted(() => ({ files: [] as { name: string; text: string }[] }));
vi.mock("@/engine/client", async (importOriginal) => ({
  ...(await importOriginal<object>()),
  db: new Proxy({}, { get: (_, method: string) => engine.db[method] }),
}));
vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);
vi.mock("@/files/save", () => ({
  saveFile: async (contents: Blob, name: string) => {
    // Decoded as written, the byte order mark kept.
    saved.files.push({ name, text: new TextDecoder("utf-8", { ignoreBOM: true }).decode(await contents.arrayBuffer()) });
    return true;
  },
}));
vi.mock("@/page/frame-context", () => ({
  useFrame: () => ({ status: { company: { name: "Mama Mboga", currency: "KES", packId: "ke", startDate: "2025-01-01" } }, packId: "ke" }),
}));
vi.mock("@tanstack/react-router", () => ({
  Link: ({ children, to, search }: { children: ReactNode; to: string; search: Record<string, string> }) => (
    <a href={`${to}?${new URLSearchParams(search).toString()}`}>{children}</a>
  ),
}));

const { loadCoreModule } = await import("@/wasm/core");
const { ItaxFilesTab } = await import("./itax-files-tab");

beforeAll(async () => {
  serveBuiltModules();
  await loadCoreModule();
});
afterAll(() => vi.unstubAllGlobals());

const PIN = "P051234567X";

function result(lines: TaxWorkingResult["lines"], dueDate?: string): TaxWorkingResult {
  return { title: "Working", period: { to: "2026-02-28" }, lines, warnings: [], usesUnverifiedRules: false, ...(dueDate ? { dueDate } : {}) };
}

function builders(parts: Partial<ItaxBuilders> = {}): ItaxBuilders {
  return {
    working: (id, input) => {
      // Returns are due on the 20th of the next month; the income tax estimate has no due date.
      const [year, month] = input.period.to.split("-").map(Number) as [number, number];
      const next = month === 12 ? `${year + 1}-01-20` : `${year}-${String(month + 1).padStart(2, "0")}-20`;
      if (id === "ke.income-tax") return result([{ label: "Estimated income tax", amount: 12_300, emphasis: true }]);
      return result([{ label: "Gross turnover for the period", amount: 1_000_000 }, { label: "TOT payable", amount: 15_000, emphasis: true }], next);
    },
    itaxVatSales: (rows) => ({ sectionB: `B:${rows.map((row) => `${row.customerPin}/${row.invoiceNumber}/${row.taxable}`).join(";")}`, sectionD: "D", countB: rows.length, countD: 0 }),
    itaxVatPurchases: () => "F",
    etimsPurchasesList: (rows) => `E:${rows.length}`,
    taxWorksheet: (sheet) => `W:${sheet.title}:${sheet.summary.join("|")}`,
    purchaseEvidenceCheck: fakeCheck,
    applyRate: (minor, rateBps) => Math.round((minor * rateBps) / 10_000),
    ...parts,
  };
}

const answers: Answers = {
  listAccounts: () => ACCOUNTS,
  getBusinessProfile: () => ({ taxId: PIN, vatRegistered: true }),
  listEntries: () => [
    entry("inv", "2026-02-10", [["ar", 11_600], ["sales", -10_000], ["vat-in", -1_600]], { source: "invoice" }),
    entry("fuel", "2026-02-12", [["fuel", 5_000], ["bank", -5_000]], { memo: "Diesel" }),
  ],
  entryVat: () => [{ entryId: "inv", kind: "sale", taxClass: "standard", rateBps: 1600, net: 10_000, vat: 1_600 }],
  listContacts: () => [{ id: "c1", name: "Acme Ltd", taxId: PIN }],
  listInvoices: () => [{ id: "i1", number: "INV-0001", contactId: "c1", issueDate: "2026-02-10", entryId: "inv" }],
  listCreditNotes: () => [],
  listPurchaseEvidence: () => [],
  balances: () => [{ accountId: "sales", signed: -1_000_000 }],
  recordExport: () => ({}),
};

function mount(parts: Answers = {}, pack: ItaxBuilders = builders()) {
  engine.db = fakeDb({ ...answers, ...parts });
  queryClient.clear();
  saved.files = [];
  render(
    <QueryClientProvider client={queryClient}>
      <ItaxFilesTab today="2026-03-10" workings={["ke.vat", "ke.tot", "ke.income-tax"]} booksStart="2025-01-01" builders={pack} />
    </QueryClientProvider>,
  );
}

function file(name: string): HTMLElement {
  return screen.getByText(name, { selector: "span" }).closest("[data-slot=itax-file]") as HTMLElement;
}

describe("iTax files view", () => {
  beforeEach(() => {
    vi.spyOn(toast, "success");
    vi.spyOn(toast, "error");
  });
  afterEach(() => vi.restoreAllMocks());

  it("shows the applying returns of last month and saves Section B under its name", async () => {
    const user = userEvent.setup();
    mount();
    expect(await screen.findByText("1 sale to customers with a KRA PIN, KSh 100 before VAT.")).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "VAT return (VAT3)" })).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "Turnover tax return" })).toBeInTheDocument();
    expect(screen.queryByRole("heading", { name: "Rental income return (MRI)" })).toBeNull();
    expect(screen.getByRole("heading", { name: "Income tax return (ITR)" })).toBeInTheDocument();
    expect(screen.getAllByText("February 2026 · Due 20 Mar 2026")).toHaveLength(2);
    // Last year's return is still open until 30 June.
    expect(screen.getByRole("combobox", { name: "Year" })).toHaveTextContent("2025");
    expect(screen.queryByText("VAT sales at 8%, Section D")).toBeNull();
    expect(within(file("VAT purchases, Section F")).getByText("Nothing to download for this period.")).toBeInTheDocument();
    expect(await screen.findByText("Gross sales KSh 10,000, TOT KSh 150.")).toBeInTheDocument();

    await user.click(within(file("VAT sales, Section B")).getByRole("button", { name: "CSV: VAT sales, Section B" }));
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith("Download started"));
    expect(saved.files).toEqual([{ name: "tavoro-vat3-section-b-sales-2026-02-01-to-2026-02-28.csv", text: `\uFEFFB:${PIN}/INV-0001/10000` }]);
    expect(engine.db.recordExport).toHaveBeenCalledWith({ kind: "report.tax", format: "csv", from: "2026-02-01", to: "2026-02-28", rows: 1 });
    expect(engine.db.entryVat).toHaveBeenCalledWith({ from: "2026-02-01", to: "2026-02-28" });
  });

  it("offers the Shield when no purchase of the month has its eTIMS evidence", async () => {
    mount();
    const list = await waitFor(() => file("eTIMS purchases list"));
    expect(within(list).getByText("No purchases this month have a checked eTIMS invoice and supplier PIN yet.")).toBeInTheDocument();
    expect(within(list).getByText("Left out: 1 with a missing or wrong supplier PIN")).toBeInTheDocument();
    expect(within(list).getByText("Nothing to download for this period.")).toBeInTheDocument();
    expect(within(list).getByRole("link", { name: "Check purchase invoices" })).toHaveAttribute("href", "/tax?view=shield");
  });

  it("says when the VAT analysis can't be read and reads it again on Try again", async () => {
    const user = userEvent.setup();
    let calls = 0;
    mount({
      entryVat: () => {
        calls += 1;
        if (calls === 1) throw new DbError("Your books could not be read or saved. Check your storage and try again.", "STORAGE_ERROR");
        return [];
      },
    });
    expect(await screen.findByText("Couldn't read the VAT analysis for this month.")).toBeInTheDocument();
    // The eTIMS purchases list reads the same analysis, and says so too; one read serves both.
    await user.click(screen.getAllByRole("button", { name: "Try again" })[0]!);
    expect(await screen.findByText("No sales to customers with a KRA PIN.")).toBeInTheDocument();
    expect(screen.queryByText("Couldn't read the VAT analysis for this month.")).toBeNull();
  });

  it("says a download could not be prepared when the builder fails, saving nothing", async () => {
    const user = userEvent.setup();
    mount(
      {},
      builders({
        itaxVatSales: () => {
          throw new DbError("This input is too large. Split it into smaller parts.", "INVALID_INPUT");
        },
      }),
    );
    const button = await screen.findByRole("button", { name: "CSV: VAT sales, Section B" });
    await user.click(button);
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith("We couldn't prepare this download. Please try again."));
    expect(saved.files).toEqual([]);
  });
});
