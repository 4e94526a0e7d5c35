// The home page and the search palette on the 1,000,000-line report book, in
// Chromium over the real engine (tools/web-harness), as a user feels them:
//   JOBS=3 scripts/build.sh ci report_book_gen && JOBS=3 scripts/build.sh bench tavoro-call
//   scripts/build.sh wasm && (cd apps/web && npx vite build)
//   build/ci/bench/report_book_gen --lines 1000000 --out build/bench/home-book   # once, about 3 minutes
//   TAVORO_CALL=build/bench/tools/tavoro-call/tavoro-call node bench/web_home_bench.mjs [--book FILE] [--runs N]
// Home: from the navigation's start until its first card is on the screen, and
// until every card has settled — the page's last engine read answered and the
// frame with its last change painted, nothing changing for a while after. A
// card counts from the frame that painted its last change, not from the change:
// a page busy with its scripts paints late, and the user sees the frame. Palette: Ctrl+K, a text typed, until its results are drawn; the
// figure against the goal starts when the debounce ends (the search request
// leaves the page). Times are the page's own clock (performance.now()).
import path from "node:path";
import { REPO_ROOT } from "../tools/web-harness/paths.mjs";
import { startHarness } from "../tools/web-harness/index.mjs";
import { benchOptions, forgetReads, median, ms, openBenchBook, settle, snapshot, timeEngineCalls } from "./web-bench-page.mjs";

const BUSINESS = "benchhomebookaaa";
const HOME_GOAL_MS = 1500;
const FIRST_CARD_GOAL_MS = 300;
const CARD_GOAL_MS = 1000;
const SEARCH_GOAL_MS = 200;
// Texts the palette looks for: memos that match ("Entry 1234…", newest first)
// and text that matches nothing, which reads every entry.
const SEARCHES = [
  { label: "matching memo", text: (run) => `Entry ${1201 + run}` },
  { label: "no match", text: (run) => `zqxw${run}` },
];

const options = benchOptions({ folder: "home-book", lines: 1000000, runs: 7 });
const runs = options.runs;

async function measureHome(page) {
  await page.reload({ waitUntil: "load" });
  await settle(page, "[data-lens]");
  const seen = await snapshot(page);
  const answered = Math.max(...seen.reads.map((read) => read.answered));
  const painted = Object.values(seen.painted);
  return {
    tiles: seen.painted,
    firstCard: Math.min(...painted),
    settledAt: Math.max(seen.lastChange, answered, ...painted),
    firstSent: Math.min(...seen.reads.map((read) => read.sent)),
    lastAnswered: answered,
  };
}

async function measureSearch(page, text) {
  await page.keyboard.press("Control+k");
  const input = page.locator('input[aria-label="Search"]');
  await input.waitFor();
  await forgetReads(page);
  await input.fill(text);
  await settle(page, null);
  const seen = await snapshot(page);
  const search = seen.reads.find((read) => read.method === "searchAll");
  if (!search) throw new Error(`The palette sent no search for "${text}".`);
  await page.keyboard.press("Escape");
  await settle(page, null);
  return {
    afterDebounce: seen.lastChange - search.sent,
    fromTyping: seen.lastChange - seen.typedAt,
    engine: search.answered - search.sent,
  };
}

const harness = await startHarness({ motion: true, books: { [BUSINESS]: options.book } });
const engineTimes = timeEngineCalls(harness);

try {
  const page = await openBenchBook(harness, BUSINESS);
  // The first load opens the book in its engine and fills SQLite's page cache;
  // it is shown on its own, as a user's first look after opening the program.
  engineTimes.length = 0;
  const first = await measureHome(page);
  const lens = await page.getAttribute("[data-lens]", "data-lens");
  const cards = await page.locator("[data-lens] [data-tile]").evaluateAll((nodes) => nodes.map((n) => n.dataset.tile));
  await page.screenshot({ path: path.join(REPO_ROOT, "build", "bench", "web-home.png"), fullPage: true });

  const homes = [];
  const homeEngine = new Map();
  for (let run = 0; run < runs; run += 1) {
    engineTimes.length = 0;
    homes.push(await measureHome(page));
    for (const { method, ms: took } of engineTimes) {
      if (!homeEngine.has(method)) homeEngine.set(method, []);
      homeEngine.get(method).push(took);
    }
  }

  const searches = [];
  for (const search of SEARCHES) {
    const samples = [];
    for (let run = 0; run < runs; run += 1) samples.push(await measureSearch(page, search.text(run)));
    searches.push({ ...search, samples });
  }
  await page.keyboard.press("Control+k");
  await page.locator('input[aria-label="Search"]').fill(SEARCHES[0].text(runs));
  await settle(page, null);
  await page.screenshot({ path: path.join(REPO_ROOT, "build", "bench", "web-palette.png") });

  // Median, best and worst of the runs: the spread shows how much a figure moves.
  const row = (label, first, times, goal = "") =>
    console.log(`| ${label} | ${first === null ? "" : ms(first)} | ${ms(median(times))} | ${ms(Math.min(...times))} | ${ms(Math.max(...times))} | ${goal} |`);
  console.log(`Book ${options.book}; home view "${lens}", cards: ${cards.join(", ")}.`);
  console.log(`${runs} runs after a first load; milliseconds on the page's clock.\n`);
  console.log("| measure | first load | median | best | worst | goal |");
  console.log("|---|---:|---:|---:|---:|---:|");
  row("home, navigation to its first card painted", first.firstCard, homes.map((home) => home.firstCard), FIRST_CARD_GOAL_MS);
  row("home, navigation to every card settled", first.settledAt, homes.map((home) => home.settledAt), HOME_GOAL_MS);
  row("home: its first engine read sent", first.firstSent, homes.map((home) => home.firstSent));
  row("home: its last engine read answered", first.lastAnswered, homes.map((home) => home.lastAnswered));
  // Each card's last change painted: the frame that showed what its reads answered.
  // A card whose reads all answer before it is first drawn shows its first drawing.
  const tileNames = [...new Set(homes.flatMap((home) => Object.keys(home.tiles)))];
  const drawn = (home, tile) => home.tiles[tile] ?? 0;
  const byDrawn = tileNames.sort((a, b) => median(homes.map((home) => drawn(home, a))) - median(homes.map((home) => drawn(home, b))));
  for (const tile of byDrawn) row(`home: card "${tile}" painted`, drawn(first, tile), homes.map((home) => drawn(home, tile)), CARD_GOAL_MS);
  for (const search of searches) {
    const after = search.samples.map((sample) => sample.afterDebounce);
    const engine = search.samples.map((sample) => sample.engine);
    const typed = search.samples.map((sample) => sample.fromTyping);
    row(`palette, ${search.label}: after the debounce to results drawn`, null, after, SEARCH_GOAL_MS);
    row(`palette, ${search.label}: its searchAll`, null, engine);
    row(`palette, ${search.label}: from the keystroke`, null, typed);
  }
  console.log("\nThe home's engine calls (the engine's own time, queueing left out), slowest first:\n");
  console.log("| method | calls a load | median | worst |");
  console.log("|---|---:|---:|---:|");
  const rows = [...homeEngine.entries()].map(([method, times]) => ({ method, times, worst: Math.max(...times) }));
  for (const row of rows.sort((a, b) => median(b.times) - median(a.times))) {
    const perLoad = row.times.length / runs;
    console.log(`| ${row.method} | ${perLoad} | ${ms(median(row.times))} | ${ms(row.worst)} |`);
  }
  if (page.problems.length > 0) console.log(`\nThe page reported problems:\n${page.problems.join("\n")}`);
} finally {
  await harness.close();
}
