// @vitest-environment node
// The statement readers module as built, on the same fixtures and expectations
// as the engine's native test (tests/fixtures/statements/cases.json).
import { readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { serveBuiltModules, TEST_MODULE_URLS } from "./test-modules";

vi.mock("./asset-urls", () => TEST_MODULE_URLS);

const readers = await import("./importers");
type BankProfile = import("./importers").BankProfile;

const FIXTURES = resolve(dirname(fileURLToPath(import.meta.url)), "../../../../tests/fixtures/statements");

interface Case {
  name: string;
  call: keyof typeof calls;
  args: unknown[];
  expect: { value: unknown } | { error: string };
}

const calls = {
  importersReadSpreadsheet: readers.importersReadSpreadsheet,
  importersParseCsv: readers.importersParseCsv,
  importersGuessMapping: readers.importersGuessMapping,
  importersRowsToStatement: readers.importersRowsToStatement,
  importersDetectBank: readers.importersDetectBank,
  importersParseBank: readers.importersParseBank,
  importersFindLayout: readers.importersFindLayout,
  importersCustomParse: readers.importersCustomParse,
  importersGenericParse: readers.importersGenericParse,
  importersOfxStatements: readers.importersOfxStatements,
  keImporterDetect: readers.keImporterDetect,
  keImporterParse: readers.keImporterParse,
  importersReadSwitchFile: readers.importersReadSwitchFile,
  importersReadMonthlySummary: readers.importersReadMonthlySummary,
  importersReadCashBook: readers.importersReadCashBook,
  importersGuessSheetMapping: readers.importersGuessSheetMapping,
  importersSheetSignature: readers.importersSheetSignature,
  importersCategoryKey: readers.importersCategoryKey,
} as const;

const text = (file: string) => readFileSync(join(FIXTURES, file), "utf8");

// The packs' bank profiles, read as the file they are (the packs sit above this layer).
const PROFILES = JSON.parse(
  readFileSync(resolve(dirname(fileURLToPath(import.meta.url)), "../packs/statement-readers.json"), "utf8"),
).profiles as BankProfile[];
const bankProfiles = () => PROFILES;

// The placeholders of cases.json: fixture files as the import screen hands them over.
function fill(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(fill);
  if (typeof value !== "object" || value === null) return value;
  const entries = Object.entries(value);
  const [key, file] = entries[0] ?? [];
  if (entries.length === 1 && typeof file === "string") {
    if (key === "$text") return { kind: "text", text: text(file) };
    if (key === "$rows") return { kind: "rows", rows: readers.importersParseCsv(text(file)) };
    if (key === "$csv") return readers.importersParseCsv(text(file));
    if (key === "$raw") return text(file);
    if (key === "$bytes") return new Uint8Array(readFileSync(join(FIXTURES, file)));
    if (key === "$profile") return bankProfiles().find((profile) => profile.id === file);
  }
  return Object.fromEntries(entries.map(([name, member]) => [name, fill(member)]));
}

const cases = JSON.parse(text("cases.json")) as Case[];
// The device these tests read on, as the module's calls see it.
const HERE = globalThis.navigator?.userAgent ?? "";

describe("statement readers module (the real build)", () => {
  beforeAll(async () => {
    expect(() => readers.importersParseCsv("a,b")).toThrow("The engine could not start. Reload the app and try again.");
    serveBuiltModules();
    await readers.loadImporters();
  });
  afterAll(() => vi.unstubAllGlobals());

  it.each(cases.map((item) => [item.name, item] as const))("%s", (_name, item) => {
    const run = () => (calls[item.call] as (...args: unknown[]) => unknown)(...(fill(item.args) as unknown[]));
    if ("error" in item.expect) {
      // The page tells the module's refusal in this device's words.
      expect(run).toThrow(readers.refusalForDevice(item.expect.error, HERE));
    } else {
      expect(run()).toEqual(item.expect.value);
    }
  });

  it("tells a refusal of a file past the budget in the words of the device it is read on", () => {
    const rows = [
      ["Mozilla/5.0 (Linux; Android 14; SM-A155F) AppleWebKit/537.36 Chrome/131.0 Mobile Safari/537.36", "phone"],
      ["Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) AppleWebKit/605.1.15 Mobile/15E148", "phone"],
      ["Mozilla/5.0 (Linux; Android 14; SM-X210) AppleWebKit/537.36 Chrome/131.0 Safari/537.36", "tablet"],
      ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 Chrome/131.0 Safari/537.36", "computer"],
      ["Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Tavoro/0.3 Safari/537.36", "computer"],
    ] as const;
    for (const [agent, device] of rows) {
      expect(readers.refusalForDevice(readers.TOO_LARGE_TO_READ, agent), agent).toBe(
        `This file is too large to read on this ${device}. Export a shorter period and try again.`,
      );
    }
    // Every other refusal is the module's own.
    expect(readers.refusalForDevice("Invalid pattern", rows[3][0])).toBe("Invalid pattern");
    // Through the module: a line of 4,000,001 empty cells, read here on a computer.
    expect(() => readers.importersParseCsv(",".repeat(4_000_000))).toThrow(
      readers.refusalForDevice(readers.TOO_LARGE_TO_READ, HERE),
    );
  });

  it("refuses a file over 20 MB before sending it", () => {
    expect(() => readers.importersReadSpreadsheet(new Uint8Array(readers.MAX_FILE_BYTES + 1))).toThrow(
      "This file is larger than 20 MB. Export a shorter period and try again.",
    );
  });

  it("takes texts and tables larger than one request text", () => {
    const line = "02/03/2026,Fuel for the delivery van,-1000.00,\n";
    const csv = `Date,Description,Amount,Ref\n${line.repeat(30_000)}`;
    const rows = readers.importersParseCsv(csv);
    expect(rows).toHaveLength(30_001);
    const result = readers.importersGenericParse({ kind: "rows", rows }, { code: "KES", exponent: 2, symbol: "KSh" }, false);
    expect(result.lines).toHaveLength(30_000);
    expect(result.lines[0]).toMatchObject({ date: "2026-03-02", amount: -100_000 });
  });

  it("never tries a heading pattern on a long line", () => {
    const equity = bankProfiles().find((profile) => profile.id === "ke.equity")!;
    const line = "particulars money out money in ".repeat(40_000);
    expect(readers.importersDetectBank({ kind: "text", text: `Equity Bank\n${line}` }, equity, [])).toBe(false);
  });

  it("reads bank layouts with the module's own RE2, and refuses a pattern RE2 refuses", () => {
    const equity = bankProfiles().find((profile) => profile.id === "ke.equity");
    expect(equity).toBeDefined();
    const named = (source: string) => ({ ...equity!, pdf: { name: { source, flags: "i" }, header: equity!.pdf!.header } });
    for (const refused of ["(", "(a)\\1", "Equity(?= Bank)"]) {
      expect(() => readers.importersDetectBank({ kind: "text", text: text("equity-pdf.txt") }, named(refused), []), refused).toThrow(
        "Invalid pattern",
      );
    }
    // About 2^30 steps for a backtracking engine; RE2 answers at once.
    expect(readers.importersDetectBank({ kind: "text", text: `${"a".repeat(30)}b` }, named("(a+)+$"), [])).toBe(false);
  });
});
