// @vitest-environment node
// Item files through the engine's own readers as built.
import { writeWorkbook } from "@/kit/export/xlsx";
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);

const { readItemFile } = await import("./read-item-file");

const text = (value: string) => new TextEncoder().encode(value);

beforeAll(() => {
  serveBuiltModules();
});

describe("reading an item file", () => {
  it("reads the first sheet that holds anything, blank cells kept", async () => {
    const bytes = writeWorkbook([
      { name: "Notes", rows: [] },
      { name: "Items", rows: [["Price list"], ["Product", "Qty", "Selling price"], ["Sugar", 4, null, "x"]] },
    ]);
    const rows = await readItemFile("stock.XLSX", bytes);
    expect(rows[1]).toEqual(["Product", "Qty", "Selling price"]);
    expect(rows[2]).toEqual(["Sugar", "4", "", "x"]);
  });

  it("reads a CSV file, in the Western code page when it is not UTF-8", async () => {
    const latin = new Uint8Array([...text("Name,Qty\nCaf"), 0xe9, ...text(",2\n")]);
    expect(await readItemFile("items.csv", latin)).toEqual([
      ["Name", "Qty"],
      ["Café", "2"],
    ]);
  });

  it.each([
    ["items.pdf", text("%PDF-1.4"), "Choose a CSV or Excel file."],
    ["items.csv", text(" , \n,\n"), "That file has no rows."],
    ["items.csv", new Uint8Array(20_971_521), "That file is too large. Split it into smaller files."],
    ["items.xlsx", new Uint8Array(20_971_521), "That file is too large. Split it into smaller files."],
  ])("refuses %s with a sentence", async (name, bytes, message) => {
    await expect(readItemFile(name, bytes)).rejects.toThrow(message);
  });
});
