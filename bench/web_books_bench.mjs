// The books screens on the 1,000,000-line report book, in Chromium over the real
// engine (tools/web-harness), as a user feels them (make the book and the build as
// bench/web_home_bench.mjs says):
//   TAVORO_CALL=build/bench/tools/tavoro-call/tavoro-call node bench/web_books_bench.mjs [--book FILE] [--runs N]
// The clock stands on the book's last month, so "This month" is one full month of
// its journal, which the journal lists a page at a time. Each figure runs from the
// navigation's start, or from the click that asks for the view, until the screen has
// settled: its last engine read answered and its last change drawn, nothing changing
// for a while after. Times are the page's own clock (performance.now()).
import { readFileSync } from "node:fs";
import path from "node:path";
import { REPO_ROOT } from "../tools/web-harness/paths.mjs";
import { startHarness } from "../tools/web-harness/index.mjs";
import { benchOptions, forgetReads, median, ms, openBenchBook, printEngineCalls, settle, snapshot, timeEngineCalls } from "./web-bench-page.mjs";

const BUSINESS = "benchbooksbookaa";
const GOAL_MS = 300;

const options = benchOptions({ folder: "home-book", lines: 1000000, runs: 7 });
const runs = options.runs;
// The generator writes the book's days beside it.
const bookEnv = Object.fromEntries(
  readFileSync(path.join(path.dirname(options.book), "book.env"), "utf8")
    .split("\n")
    .filter(Boolean)
    .map((line) => line.split("=")),
);
const lastDay = bookEnv.LAST_DAY;

const settledAt = (seen) => Math.max(seen.lastChange, ...seen.reads.map((read) => read.answered));

/** A screen opened by its address: from the navigation's start until it settled. */
async function measureOpen(page, url, ready) {
  await page.goto(url, { waitUntil: "load" });
  await settle(page, ready);
  const seen = await snapshot(page);
  return { ms: settledAt(seen) - seen.startedAt, reads: seen.reads };
}

/** A view asked for by a click: from the click until the screen settled again. */
async function measureClick(page, locator, ready) {
  await forgetReads(page);
  await locator.click();
  await settle(page, ready);
  const seen = await snapshot(page);
  return { ms: settledAt(seen) - seen.clickedAt, reads: seen.reads };
}

const harness = await startHarness({ motion: true, books: { [BUSINESS]: options.book }, clock: `${lastDay}T09:00:00Z` });
const engineTimes = timeEngineCalls(harness);

// Each screen is reached as a user reaches it inside the program: from a neighbour,
// by its link, so the figure is the screen's own and not the program's start.
const MEASURES = [
  {
    label: "journal, one month",
    from: "/accountant/trial-balance",
    run: (page) =>
      measureClick(
        page,
        page.getByRole("navigation", { name: "Accountant tools" }).getByRole("link", { name: "Journal" }),
        "main [data-slot=data-grid-scroll] tbody tr",
      ),
  },
  {
    label: "journal, the next page",
    from: "/accountant/journal",
    run: (page) => measureClick(page, page.getByRole("button", { name: /^Show more/ }), "main [data-slot=data-grid-scroll] tbody tr"),
  },
  {
    label: "money in and out, first page",
    from: "/accountant/trial-balance",
    run: (page) => measureClick(page, page.getByRole("link", { name: "Money in & out" }).first(), "main [data-slot=data-grid-scroll] tbody tr"),
  },
  {
    label: "money in and out, the next page",
    from: "/money/",
    run: (page) => measureClick(page, page.getByRole("button", { name: /^Show more/ }), "main [data-slot=data-grid-scroll] tbody tr"),
  },
];

try {
  const page = await openBenchBook(harness, BUSINESS);
  // The first load opens the book in its engine and fills SQLite's page cache.
  await measureOpen(page, "/", "main h1");
  const results = [];
  for (const measure of MEASURES) {
    const samples = [];
    const engine = new Map();
    for (let run = 0; run < runs; run += 1) {
      // A list's next page is asked for once its first is drawn.
      const listed = measure.from === "/money/" || measure.from === "/accountant/journal";
      await measureOpen(page, measure.from, listed ? "main [data-slot=data-grid-scroll] tbody tr" : "main h1");
      engineTimes.length = 0;
      samples.push((await measure.run(page)).ms);
      for (const { method, ms: took } of engineTimes) engine.set(method, [...(engine.get(method) ?? []), took]);
    }
    await page.screenshot({ path: path.join(REPO_ROOT, "build", "bench", `web-books-${results.length + 1}.png`) });
    results.push({ ...measure, samples, engine });
  }
  console.log(`Book ${options.book}; the clock on ${lastDay}.`);
  console.log(`${runs} runs each; milliseconds on the page's clock.\n`);
  console.log("| measure | median | worst | goal |");
  console.log("|---|---:|---:|---:|");
  for (const result of results) {
    console.log(`| ${result.label} | ${ms(median(result.samples))} | ${ms(Math.max(...result.samples))} | ${GOAL_MS} |`);
  }
  printEngineCalls(results, runs);
  if (page.problems.length > 0) console.log(`\nThe page reported problems:\n${page.problems.join("\n")}`);
} finally {
  await harness.close();
}
