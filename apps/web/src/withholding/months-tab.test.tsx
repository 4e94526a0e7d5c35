// "By month" on its own over the real core module: the layout asked once per kind on
// its one-day probe, the month's worksheet asked over the whole month, saved under its
// name and recorded as an export, with the saved toast keeping only the other warnings.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";
import "@/kit/test/setup";
import type { WithholdingReportRow } from "@/books/withholding/records";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);
vi.mock("@/engine/client", () => ({ db: { withholdingItaxCsv: vi.fn() } }));
vi.mock("@/notify/notify", () => ({ toast: { success: vi.fn(), error: vi.fn(), info: vi.fn(), dismiss: vi.fn() } }));

const { loadCoreModule } = await import("@/wasm/core");
const { db } = await import("@/engine/client");
const { toast } = await import("@/notify/notify");
const { ExportSettingsProvider, makeMoney } = await import("@/kit");
const { MonthsTab } = await import("./months-tab");

beforeAll(async () => {
  serveBuiltModules();
  await loadCoreModule();
});
afterAll(() => vi.unstubAllGlobals());

const PINLESS = "Add the supplier PIN for Bee Farm before filing; this certificate retains its original facts.";
const UNVERIFIED = "Unverified iTax columns. Compare with the current return template before filing.";

const row = (fields: Partial<WithholdingReportRow>): WithholdingReportRow => ({
  month: "2025-03",
  kind: "income",
  code: "professional_resident",
  taxable: 1_000_000,
  amount: 50_000,
  toFile: 0,
  ...fields,
});

describe("withholding by month", () => {
  it("asks each kind's layout once, and saves the month's worksheet with its other warnings", async () => {
    vi.mocked(db.withholdingItaxCsv).mockImplementation(async (query: unknown) => {
      const { from, kind } = query as { from: string; kind: string };
      const probe = from === "2000-01-01";
      return {
        layout: { id: `itax_${kind}`, name: "", columns: [], verified: false },
        csv: probe ? "header\r\n" : "header\r\nline one\r\nline two\r\n",
        count: probe ? 0 : 2,
        total: 0,
        warnings: probe ? [UNVERIFIED] : [UNVERIFIED, PINLESS],
      };
    });
    const save = vi.fn().mockResolvedValue(true);
    const recordExport = vi.fn().mockResolvedValue(null);
    const report = [
      row({ month: "2025-02" }),
      row({ month: "2025-03", toFile: 20_000, amount: 20_000 }),
      row({ month: "2025-03", kind: "vat", code: "vat", amount: 2_000 }),
    ];
    render(
      <QueryClientProvider client={new QueryClient()}>
        <ExportSettingsProvider value={{ business: "Duka", money: makeMoney("KES", "en-KE"), books: { recordExport }, save } as never}>
          <MonthsTab report={report} codes={new Map()} money={makeMoney("KES", "en-KE")} locale="en-KE" />
        </ExportSettingsProvider>
      </QueryClientProvider>,
    );
    const march = screen.getByRole("region", { name: "March 2025" });
    expect(march).toHaveTextContent(/March 2025\s*KSh\s?220\s*· To file KSh\s?200/);
    await waitFor(() => expect(within(march).getAllByText(/Layout unconfirmed/)).toHaveLength(2));
    const probes = vi.mocked(db.withholdingItaxCsv).mock.calls.map(([query]) => query);
    expect(probes).toEqual([
      { from: "2000-01-01", to: "2000-01-01", kind: "income" },
      { from: "2000-01-01", to: "2000-01-01", kind: "vat" },
    ]);

    await userEvent.click(within(march).getByRole("button", { name: "iTax CSV · Income tax" }));
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith("iTax CSV saved · 2 rows", { description: PINLESS }));
    expect(db.withholdingItaxCsv).toHaveBeenLastCalledWith({ from: "2025-03-01", to: "2025-03-31", kind: "income" });
    expect(recordExport).toHaveBeenCalledWith({ kind: "report.withholding", format: "csv", from: "2025-03-01", to: "2025-03-31", rows: 2 });
    expect(save).toHaveBeenCalledWith(expect.any(Blob), "itax-withholding-income-2025-03.csv", "csv");
  });
});
