// Switching tabs of the reports screen on the 1,000,000-line report book, in Chromium
// over the real engine (tools/web-harness), as a user feels it:
//   JOBS=3 scripts/build.sh ci report_book_gen && JOBS=3 scripts/build.sh bench tavoro-call
//   scripts/build.sh wasm && (cd apps/web && npx vite build)
//   build/ci/bench/report_book_gen --lines 1000000 --out build/bench/reports-book   # once, about 3 minutes
//   TAVORO_CALL=build/bench/tools/tavoro-call/tavoro-call node bench/web_reports_bench.mjs [--book FILE] [--runs N]
// A switch runs from the tab's click until the tab has settled: its last engine read
// answered and its last change drawn, nothing changing for a while after; each run
// starts on a fresh page showing another tab, so the switched-to tab reads everything
// anew, once the frame's background runners have started. The book's year 2025 is
// read (the clock stands in December 2025), whole and split by branch.
// Times are the page's own clock (performance.now()).
import path from "node:path";
import { REPO_ROOT } from "../tools/web-harness/paths.mjs";
import { startHarness } from "../tools/web-harness/index.mjs";
import { benchOptions, forgetReads, median, ms, openBenchBook, settle as settleWhen, snapshot } from "./web-bench-page.mjs";

const BUSINESS = "benchreportsbook";
const GOAL_MS = 300;
const SETTLE_TIMEOUT_MS = 120_000;
const CLOCK = "2025-12-20T07:00:00Z";
const TABS = ["Did I make money?", "What I own & owe", "Month by month", "Who owes me", "Who I owe", "Sales & purchases"];

const options = benchOptions({ folder: "reports-book", lines: 1000000, runs: 5 });
const runs = options.runs;

// A tab is drawn once none of its parts still shows a skeleton.
const settle = (page) => settleWhen(page, null, "[data-slot=reports-screen] [data-slot=skeleton]");
// The frame starts its background runners (repeating invoices, device sync, the eTIMS
// outbox) up to 3 s after it mounts, each with reads of its own: a switch is measured
// once they have started and settled, or their reads would count as the tab's.
const RUNNERS_STARTED_MS = 3_500;
const runnersStarted = async (page) => {
  await page.waitForFunction((ms) => performance.now() - window.benchWatch.startedAt > ms, RUNNERS_STARTED_MS, { timeout: SETTLE_TIMEOUT_MS });
  await settle(page);
};

/** One switch: the click's time to the tab's last change; the engine's share by method. */
async function switchTo(page, tab) {
  await forgetReads(page);
  await page.getByRole("tab", { name: tab }).click();
  await settle(page);
  const seen = await snapshot(page);
  const answered = Math.max(0, ...seen.reads.map((read) => read.answered));
  return { total: Math.max(seen.lastChange, answered) - seen.clickedAt, reads: seen.reads.map((read) => [read.method, read.answered - read.sent]) };
}

const harness = await startHarness({ motion: true, books: { [BUSINESS]: options.book }, clock: CLOCK });
try {
  // The generated book tags its lines but leaves the module off: the split needs it on.
  const modules = await harness.books.request(BUSINESS, "setModuleEnabled", ["dimensions", true]);
  if (modules.ok === false) throw new Error(modules.message);
  const page = await openBenchBook(harness, BUSINESS);

  const results = [];
  const VIEWS = { [TABS[0]]: "profit", [TABS[1]]: "worth", [TABS[4]]: "payables" };
  for (const split of [false, true]) {
    for (const tab of split ? TABS.slice(0, 2) : TABS) {
      // Each run starts from a fresh page on another tab, so none of the tab's reads is cached.
      const from = split ? (tab === TABS[0] ? TABS[1] : TABS[0]) : tab === TABS[4] ? TABS[3] : TABS[4];
      const samples = [];
      let reads = [];
      for (let run = 0; run < runs; run += 1) {
        await page.goto(`/reports?view=${VIEWS[from] ?? "receivables"}&preset=this-year`);
        await page.getByRole("tab", { name: from }).waitFor({ timeout: SETTLE_TIMEOUT_MS });
        await settle(page);
        if (split) {
          await page.getByRole("combobox", { name: "Columns" }).click();
          await page.getByRole("option", { name: "By branch" }).click();
          await settle(page);
        }
        await runnersStarted(page);
        const sample = await switchTo(page, tab);
        samples.push(sample.total);
        reads = sample.reads;
      }
      results.push({ tab: split ? `${tab} (by branch)` : tab, median: median(samples), max: Math.max(...samples), reads });
    }
  }
  await page.screenshot({ path: path.join(REPO_ROOT, "build", "bench", "web-reports.png"), fullPage: true });

  console.log(`Reports tab switches on ${path.relative(REPO_ROOT, options.book)}, the year 2025, ${runs} runs each (goal ${GOAL_MS} ms)`);
  console.log("tab                                  median     max  engine reads (last run, ms)");
  for (const row of results) {
    const reads = row.reads.map(([method, took]) => `${method} ${took.toFixed(0)}`).join(", ");
    console.log(`${row.tab.padEnd(34)} ${ms(row.median)} ${ms(row.max)}  ${reads}`);
  }
  const over = results.filter((row) => row.median > GOAL_MS);
  console.log(over.length === 0 ? "Every switch is within the goal." : `Over the goal: ${over.map((row) => row.tab).join(", ")}`);
} finally {
  await harness.close();
}
