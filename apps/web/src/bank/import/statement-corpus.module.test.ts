// @vitest-environment node
// The real statement files of tests/fixtures/statements-corpus read as the import page
// reads them for the Kenyan pack, through the compiled readers module: where the page
// stops at the mapper, it is answered as a person would (the columns of answers.json,
// else what the mapper offers), and each file is held to the lines worked out by hand.
import { readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";
import type { ColumnMapping } from "@/wasm/importers";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);

const { readAsKenyanPage } = await import("./kenyan-page-read");
const { loadImporters } = await import("@/wasm/importers");

const CORPUS = resolve(dirname(fileURLToPath(import.meta.url)), "../../../../../tests/fixtures/statements-corpus");

interface Expected {
  count: number;
  sum?: number;
  dates?: [string, string];
  per_line_dates?: string[];
  per_line?: [string, number][];
  closing_balance?: number | null;
  opening_balance?: number;
}
interface CorpusFile {
  file: string;
  expected: Expected;
  asking_for_columns_is_sound: boolean;
}

const corpus = JSON.parse(readFileSync(`${CORPUS}/expected.json`, "utf8")) as { files: CorpusFile[] };
const answers = JSON.parse(readFileSync(`${CORPUS}/answers.json`, "utf8")) as Record<string, ColumnMapping>;

type Step = Awaited<ReturnType<typeof readAsKenyanPage>>;

const read = (name: string, given?: { rows: string[][]; mapping: ColumnMapping }) =>
  readAsKenyanPage({ name, bytes: new Uint8Array(readFileSync(`${CORPUS}/files/${name}`)) }, given);

// A question of the dates or the sign is answered with what the mapper offers; the
// columns, where the page asks for them, with what a person gives.
async function answered(name: string, first: Step): Promise<Step> {
  let step = first;
  for (let round = 0; round < 2 && step.step === "mapping"; round++) {
    const asked = step.dateQuestion || step.signQuestion || step.dateColumnQuestion;
    const offered = asked && step.guess ? step.guess : answers[name];
    if (!offered) return step;
    const mapping: ColumnMapping = { ...offered };
    if (step.dateQuestion) mapping.dateOrder = step.dateQuestion;
    if (step.signQuestion) mapping.amountSign = "plusIn";
    step = await read(name, { rows: step.rows, mapping });
  }
  return step;
}

beforeAll(async () => {
  serveBuiltModules();
  await loadImporters();
});
afterAll(() => vi.unstubAllGlobals());

describe("the real statement files", () => {
  it("are 39", () => expect(corpus.files).toHaveLength(39));

  it.each(corpus.files)("$file reads as worked out by hand, or asks for its columns", async ({ file, expected, asking_for_columns_is_sound }) => {
    const step = await answered(file, await read(file));
    if (step.step === "mapping") {
      expect(asking_for_columns_is_sound).toBe(true);
      return;
    }
    expect(step.step).toBe("done");
    if (step.step !== "done") return;
    const { lines, closingBalance, openingBalance } = step.done.result;
    expect(lines).toHaveLength(expected.count);
    const dates = lines.map((line) => line.date);
    if (expected.sum !== undefined) expect(lines.reduce((sum, line) => sum + line.amount, 0)).toBe(expected.sum);
    if (expected.dates) expect([dates.reduce((a, b) => (a < b ? a : b)), dates.reduce((a, b) => (a > b ? a : b))]).toEqual(expected.dates);
    if (expected.per_line_dates) expect(dates).toEqual(expected.per_line_dates);
    if (expected.per_line) expect(lines.map((line) => [line.date, line.amount])).toEqual(expected.per_line);
    if (typeof expected.closing_balance === "number") expect(closingBalance).toBe(expected.closing_balance);
    if (expected.opening_balance !== undefined) expect(openingBalance).toBe(expected.opening_balance);
  });
});
