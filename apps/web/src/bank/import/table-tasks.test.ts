// @vitest-environment node
// The statement import's steps over a table's rows with the real readers module, as
// its worker runs them: the mapper is given the table's first rows, the rows stay
// where they were read, and the mapping the user gives reads every one of them. The
// module holds a table's rows only while it is read.
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);

const { importersMemoryBytes, loadImporters } = await import("@/wasm/importers");
const { MAPPER_ROWS, tableTasks } = await import("./table-tasks");
const { MAX_IMPORT_LINES } = await import("./readers");
const { TOO_MANY_LINES } = await import("./texts");

const ask = { readersData: null, packId: null, pickedId: null, currency: { code: "KES", exponent: 2, symbol: "KSh" }, saved: [] };

describe("the statement import's steps over a table's rows", () => {
  beforeAll(async () => {
    serveBuiltModules();
    await loadImporters();
  });
  afterAll(() => vi.unstubAllGlobals());

  it("give the mapper the first rows, and read every row held with the mapping given", () => {
    // Headers no guess names: the mapper is asked for.
    const lines = ["When,What,How much"];
    for (let n = 1; n <= 300; n += 1) lines.push(`${13 + (n % 9)}/03/2026,Line ${n},${n % 2 ? "" : "-"}${n}.00`);
    const bytes = new TextEncoder().encode(`${lines.join("\n")}\n\n`);
    const asked = tableTasks.readTableFile({ kind: "csv", bytes }, ask);
    expect(asked).toEqual({ askMapping: null, rows: expect.any(Array) });
    expect("rows" in asked && asked.rows).toHaveLength(MAPPER_ROWS);

    const mapping = { headerRow: 0, date: 0, description: 1, amount: 2 };
    const read = tableTasks.readHeldTable({ ...ask, given: mapping });
    expect(read).toMatchObject({ done: { readerId: "generic.table", shownAs: "Bank statement", mapping, rows: [["When", "What", "How much"]] } });
    const result = "done" in read ? read.done.result : null;
    expect(result?.lines).toHaveLength(300);
    expect(result?.lines[299]).toMatchObject({ date: "2026-03-16", description: "Line 300", amount: -30_000 });
  });

  it("refuse a statement longer than one import takes as it is read, and take one as long", () => {
    const mapping = { headerRow: 0, date: 0, description: 1, amount: 2, amountSign: "plusIn" as const };
    const read = (count: number) => {
      const lines = ["When,What,How much"];
      for (let n = 1; n <= count; n += 1) lines.push(`2026-03-${String(1 + (n % 28)).padStart(2, "0")},Line ${n},${n}.00`);
      tableTasks.readTableFile({ kind: "csv", bytes: new TextEncoder().encode(lines.join("\n")) }, ask);
      return tableTasks.readHeldTable({ ...ask, given: mapping });
    };
    const longest = read(MAX_IMPORT_LINES);
    expect("done" in longest && longest.done.result.lines).toHaveLength(MAX_IMPORT_LINES);
    expect(() => read(MAX_IMPORT_LINES + 1)).toThrow(TOO_MANY_LINES);
  });

  it("hold the rows in the module only while a read lasts, whether it is read, refused or fails", () => {
    const csv = (count: number) => {
      const lines = ["Date,Description,Amount"];
      for (let n = 1; n <= count; n += 1) lines.push(`${1 + (n % 28)}/03/2026,Line ${n},${n % 2 ? "" : "-"}${n}.00`);
      return new TextEncoder().encode(lines.join("\n"));
    };
    const whole = csv(40_000);
    const tooLong = csv(MAX_IMPORT_LINES + 1);
    const reads = () => {
      const read = tableTasks.readTableFile({ kind: "csv", bytes: whole }, ask);
      expect("done" in read && read.done.result.lines).toHaveLength(40_000);
      // A mapping that reads no line fails the read.
      expect(() => tableTasks.readHeldTable({ ...ask, given: { headerRow: 0, date: 1, description: 0, amount: 2 } })).toThrow();
      // Refused in the module, before its lines are written out.
      expect(() => tableTasks.readTableFile({ kind: "csv", bytes: tooLong }, ask)).toThrow(TOO_MANY_LINES);
    };
    reads();
    const after = importersMemoryBytes();
    // More reads than the module holds tables at once: a table one of them left held
    // would refuse the next, and grow the module's memory.
    for (let n = 0; n < 3; n += 1) reads();
    expect(importersMemoryBytes()).toBe(after);
  });
});
