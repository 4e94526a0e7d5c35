// The accountant pack of one month and of twelve on the 100,000-line report book, in
// Chromium over the real engine (tools/web-harness), as the backups page makes it:
//   JOBS=3 scripts/build.sh ci report_book_gen && JOBS=3 scripts/build.sh bench tavoro-call
//   scripts/build.sh wasm && (cd apps/web && npx vite build)
//   build/ci/bench/report_book_gen --lines 100000 --out build/bench/pack-book   # once, about 20 seconds
//   TAVORO_CALL=build/bench/tools/tavoro-call/tavoro-call node bench/web_pack_bench.mjs [--book FILE] [--runs N]
// Each run: the card's button pressed until the file reaches the desktop's save dialog
// (the harness's file grant), so the figure holds the engine's reads, the PDFs, the
// workbook, the export record, the summary and the zip. The book's month (June 2025) is
// "Last month" on 10 July 2025; its last year (2025) is "Last year" on 10 January 2026.
import path from "node:path";
import { REPO_ROOT } from "../tools/web-harness/paths.mjs";
import { startHarness } from "../tools/web-harness/index.mjs";
import { benchOptions, median, ms, openBenchBook } from "./web-bench-page.mjs";

const BUSINESS = "benchpackbookaaa";
const ONE_MONTH_GOAL_MS = 5000;
const TIMEOUT_MS = 120_000;

const options = benchOptions({ folder: "pack-book", lines: 100000, runs: 3 });
const runs = options.runs;

async function waitFor(check) {
  const end = Date.now() + TIMEOUT_MS;
  while (!check()) {
    if (Date.now() > end) throw new Error("The pack was not saved in time.");
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
}

const harness = await startHarness({ motion: true, books: { [BUSINESS]: options.book }, clock: "2025-07-10T07:00:00Z" });
try {
  const page = await openBenchBook(harness, BUSINESS);
  await page.setViewportSize({ width: 1280, height: 900 });

  const card = page.locator("[data-slot=accountant-pack]");
  const measure = async (preset) => {
    await page.goto("/settings/backups");
    await card.getByText("Send to my accountant").waitFor({ timeout: 60_000 });
    await card.getByRole("radio", { name: preset }).click();
    const samples = [];
    let bytes = 0;
    for (let run = 0; run < runs + 1; run += 1) {
      const name = `pack-${preset}-${run}.zip`;
      harness.host.files.nextChoice = { name };
      const button = card.getByRole("button", { name: "Download the pack" });
      await button.waitFor();
      const start = performance.now();
      await button.click();
      await waitFor(() => harness.host.files.written.has(name));
      const took = performance.now() - start;
      bytes = harness.host.files.written.get(name).length;
      harness.host.files.written.delete(name);
      // The first run opens the book and fills SQLite's page cache: shown apart.
      samples.push(took);
    }
    return { first: samples[0], rest: samples.slice(1), bytes };
  };

  const month = await measure("Last month");
  await harness.setClock("2026-01-10T07:00:00Z");
  const year = await measure("Last year");

  console.log(`Accountant pack on the ${path.relative(REPO_ROOT, options.book)} book in Chromium; ${runs} runs after a first; ms from the button to the saved file.\n`);
  console.log("| pack | first | median | worst | size | goal |");
  console.log("|---|---:|---:|---:|---:|---:|");
  for (const [label, result, goal] of [
    ["one month (June 2025)", month, ONE_MONTH_GOAL_MS],
    ["twelve months (2025)", year, null],
  ]) {
    const size = `${(result.bytes / 1_000_000).toFixed(1)} MB`;
    console.log(`| ${label} | ${ms(result.first)} | ${ms(median(result.rest))} | ${ms(Math.max(...result.rest))} | ${size} | ${goal ?? "—"} |`);
  }
  if (page.problems.length > 0) console.log(`\nPage problems: ${page.problems.join("; ")}`);
} finally {
  await harness.close();
}
