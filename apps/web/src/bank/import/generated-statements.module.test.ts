// @vitest-environment node
// Statements and cash books generated from the grammar of how they are written (by
// bench/importers_generated_statements_bench.cpp, with their true lines), read in the
// browser's build: a statement as the import page reads it for the Kenyan pack, a cash
// book by its guessed columns (or by the columns a person chose) through the compiled
// readers module; each as CSV and as the .xlsx and .xls LibreOffice saved of it. Each
// reads right or asks; none is read wrong, loses a line or overrules a mapping. A
// sample of the files is kept in the repository; TAVORO_GENERATED_DIR names a folder
// of thousands.
import { readdirSync, readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import type { CashBookMapping } from "@/wasm/importers";
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);

const { readAsKenyanPage } = await import("./kenyan-page-read");
const importers = await import("@/wasm/importers");

const SAMPLE = resolve(dirname(fileURLToPath(import.meta.url)), "../../../../../tests/fixtures/generated-statements");
const FOLDER = process.env.TAVORO_GENERATED_DIR ?? SAMPLE;

interface Truth {
  stem: string;
  name: string;
  cashBook: boolean;
  lines: [string, number][];
  /** The money held after the last line, where the file shows a balance. */
  closing: number | null;
  /** A book read by the columns a person chose: them, the lines they read, and whether its balance runs against them on every row. */
  mapping?: CashBookMapping;
  mappedLines?: [string, number][];
  balanceAgainst?: boolean;
}

const truths = JSON.parse(readFileSync(`${FOLDER}/truth.json`, "utf8")) as Truth[];
type Verdict = "right" | "asked" | "wrong";
const EXTENSIONS = ["csv", "xlsx", "xls"] as const;

async function statementVerdict(name: string, truth: Truth): Promise<[Verdict, string]> {
  const step = await readAsKenyanPage({ name, bytes: new Uint8Array(readFileSync(`${FOLDER}/${name}`)) });
  if (step.step === "mapping") return ["asked", "asks"];
  if (step.step !== "done") return ["wrong", step.step];
  const { lines: read, closingBalance } = step.done.result;
  const lines = read.map((line) => [line.date, line.amount]);
  if (JSON.stringify(lines) !== JSON.stringify(truth.lines)) return ["wrong", JSON.stringify(lines)];
  // The closing balance prefills the reconciliation: money held, or none.
  if (truth.closing !== null && typeof closingBalance === "number" && closingBalance !== truth.closing) return ["wrong", `closing ${closingBalance}`];
  return ["right", ""];
}

function bookVerdict(name: string, truth: Truth): [Verdict, string] {
  const bytes = new Uint8Array(readFileSync(`${FOLDER}/${name}`));
  const rows = name.endsWith(".csv") ? importers.importersParseCsv(new TextDecoder().decode(bytes)) : importers.importersReadSpreadsheet(bytes)[0]!.rows;
  const mapping = truth.mapping ?? importers.importersGuessSheetMapping(rows);
  if (!mapping) return ["asked", "asks for the columns"];
  const book = importers.importersReadCashBook([{ name: "Cash", rows, firstRow: 1 }], mapping, { code: "KES", exponent: 2, symbol: "KSh" });
  const lines = book.rows.map((row) => [row.date, row.amount]);
  const expected = truth.mappedLines ?? truth.lines;
  if (lines.length !== expected.length) return ["wrong", `read ${lines.length} of ${expected.length}`];
  // A mapping is read as chosen, whatever the balance says; the page asks where it runs against every row.
  if (truth.mapping && JSON.stringify(lines) !== JSON.stringify(expected)) return ["wrong", `not read as mapped: ${JSON.stringify(lines)}`];
  if (mapping.sidesUntold || book.sidesAgainstBalance) return ["asked", "which side"];
  if (truth.balanceAgainst) return ["wrong", "the balance runs against the mapping unasked"];
  return JSON.stringify(lines) === JSON.stringify(expected) ? ["right", ""] : ["wrong", JSON.stringify(lines)];
}

beforeAll(async () => {
  serveBuiltModules();
  await importers.loadImporters();
});
afterAll(() => vi.unstubAllGlobals());

describe("generated statements and cash books", () => {
  it("are all in the folder", () => {
    const files = new Set(readdirSync(FOLDER));
    for (const truth of truths) {
      for (const extension of EXTENSIONS) expect(files.has(`${truth.stem}.${extension}`)).toBe(true);
    }
  });

  it("each read right or ask, and none reads wrong or loses a line", async () => {
    const counts: Record<Verdict, number> = { right: 0, asked: 0, wrong: 0 };
    const wrong: string[] = [];
    for (const truth of truths) {
      for (const name of EXTENSIONS.map((extension) => `${truth.stem}.${extension}`)) {
        const [verdict, why] = truth.cashBook ? bookVerdict(name, truth) : await statementVerdict(name, truth);
        counts[verdict] += 1;
        if (verdict === "wrong") wrong.push(`${truth.name} (${name}): ${why}`);
      }
    }
    console.log(`generated files in the browser build: ${counts.right} right, ${counts.asked} asked, ${counts.wrong} wrong`);
    expect(wrong).toEqual([]);
    expect(counts.right).toBeGreaterThan(counts.asked);
  }, 600_000);
});
