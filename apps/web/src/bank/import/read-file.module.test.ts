// @vitest-environment node
// A statement file read as the import page reads it: the Kenyan pack's readers and
// the guessed mapping through the compiled readers module itself, so the page's own
// call is what is tested, not the engine's table alone.
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);

const { readStatementFile } = await import("./read-file");
const { asReadersData, packReaders } = await import("./readers");
const { loadImporters } = await import("@/wasm/importers");
const data = asReadersData((await import("@/packs/statement-readers.json")).default);

const KES = { code: "KES", exponent: 2, symbol: "KSh" };
const readers = packReaders("ke", data);

const read = (csv: string) =>
  readStatementFile({
    file: { name: "statement.csv", bytes: new TextEncoder().encode(csv) },
    picked: null,
    readers,
    currency: KES,
    packId: "ke",
    saved: [],
    readPdf: async () => "",
  });

const dated = (step: Awaited<ReturnType<typeof read>>) => {
  if (step.step !== "done") throw new Error(`not read: ${JSON.stringify(step)}`);
  return { shownAs: step.done.shownAs, lines: step.done.result.lines.map((line) => [line.date, line.amount]) };
};

beforeAll(async () => {
  serveBuiltModules();
  await loadImporters();
});
afterAll(() => vi.unstubAllGlobals());

describe("the import page's read of a statement file", () => {
  it.each([
    ["an amount beside a Dr/Cr column", "Txn Date,Narration,Amount,Dr/Cr\n04/05/2026,Supplier Bidco,2000.00,DR\n", { amount: 2, direction: 3 }],
    ["a Dr/Cr column of marked amounts", 'Txn Date,Narration,Dr/Cr\n04/05/2026,Supplier Bidco,"2,000.00 Dr"\n', { amount: 2 }],
  ])("guesses Txn Date, Narration and %s", async (_, csv, money) => {
    const step = await read(csv);
    expect(step).toMatchObject({ step: "mapping", guess: { headerRow: 0, date: 0, description: 1, ...money } });
  });
});
