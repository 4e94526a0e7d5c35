// @vitest-environment node
// Statements and cash books written by a generator kept outside the readers (their
// true lines in each folder's expect.json, engine/importers/outside_statements_test.cpp
// reads the same natively), read in the browser's build: a statement as the import
// page reads it for the Kenyan pack, a cash book by its guessed columns through the
// compiled readers module; each as CSV and as the .xlsx and .xls LibreOffice saved of
// it. Each reads right or asks; none loses a line, adds one, moves one or turns one
// without a question. The files kept in the repository once read wrong;
// TAVORO_OUTSIDE_DIR names folders of thousands (':' between them), as
// bench/outside_statements.sh writes them.
import { existsSync, readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);

const { readAsKenyanPage } = await import("./kenyan-page-read");
const importers = await import("@/wasm/importers");

const KEPT = resolve(dirname(fileURLToPath(import.meta.url)), "../../../../../tests/fixtures/outside-statements");
const FOLDERS = (process.env.TAVORO_OUTSIDE_DIR ?? KEPT).split(":").filter((folder) => folder !== "");

interface Truth {
  kind: "stmt" | "book";
  lines: [string, number][];
  shape: Record<string, unknown>;
}

type Verdict = "right" | "asked" | "wrong";
const EXTENSIONS = ["csv", "xlsx", "xls"] as const;

// The truth is in date order; a reader gives the file's order or its own.
const inDateOrder = (lines: [string, number][]) => [...lines].sort((a, b) => (a[0] === b[0] ? a[1] - b[1] : a[0] < b[0] ? -1 : 1));
const same = (read: [string, number][], truth: [string, number][]) => JSON.stringify(inDateOrder(read)) === JSON.stringify(inDateOrder(truth));

async function statementVerdict(path: string, name: string, truth: Truth): Promise<[Verdict, string]> {
  const step = await readAsKenyanPage({ name, bytes: new Uint8Array(readFileSync(path)) });
  if (step.step === "mapping") return ["asked", "asks"];
  if (step.step !== "done") return ["wrong", step.step];
  const lines = step.done.result.lines.map((line): [string, number] => [line.date, line.amount]);
  return same(lines, truth.lines) ? ["right", ""] : ["wrong", JSON.stringify(inDateOrder(lines))];
}

function bookVerdict(path: string, name: string, truth: Truth): [Verdict, string] {
  const bytes = new Uint8Array(readFileSync(path));
  const rows = name.endsWith(".csv") ? importers.importersParseCsv(new TextDecoder().decode(bytes)) : importers.importersReadSpreadsheet(bytes)[0]!.rows;
  const mapping = importers.importersGuessSheetMapping(rows);
  if (!mapping) return ["asked", "asks for the columns"];
  const book = importers.importersReadCashBook([{ name: "Cash", rows, firstRow: 1 }], mapping, { code: "KES", exponent: 2, symbol: "KSh" });
  const lines = book.rows.map((row): [string, number] => [row.date, row.amount]);
  if (lines.length !== truth.lines.length) return ["wrong", `read ${lines.length} of ${truth.lines.length}`];
  if (mapping.sidesUntold || book.sidesAgainstBalance) return ["asked", "which side"];
  return same(lines, truth.lines) ? ["right", ""] : ["wrong", JSON.stringify(lines)];
}

beforeAll(async () => {
  serveBuiltModules();
  await importers.loadImporters();
});
afterAll(() => vi.unstubAllGlobals());

describe("statements and cash books of the outside generator", () => {
  it("each read right or ask, and none reads wrong or loses a line", async () => {
    const counts: Record<Verdict, number> = { right: 0, asked: 0, wrong: 0 };
    const wrong: string[] = [];
    for (const folder of FOLDERS) {
      const truths = JSON.parse(readFileSync(`${folder}/expect.json`, "utf8")) as Record<string, Truth>;
      for (const [file, truth] of Object.entries(truths)) {
        const stem = file.replace(/\.csv$/, "");
        for (const extension of EXTENSIONS) {
          const name = `${stem}.${extension}`;
          const path = `${folder}/${name}`;
          if (!existsSync(path)) continue;
          const [verdict, why] = truth.kind === "book" ? bookVerdict(path, name, truth) : await statementVerdict(path, name, truth);
          counts[verdict] += 1;
          if (verdict === "wrong") wrong.push(`${path}: ${why}`);
        }
      }
    }
    console.log(`outside files in the browser build: ${counts.right} right, ${counts.asked} asked, ${counts.wrong} wrong`);
    expect(wrong).toEqual([]);
    expect(counts.right).toBeGreaterThan(counts.asked);
  }, 1_800_000);
});
