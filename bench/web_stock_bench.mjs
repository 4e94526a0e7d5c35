// The stock page over a book of 10,000 items, in Chromium over the real engine
// (tools/web-harness):
//   taskset -c 6,7 env JOBS=2 scripts/build.sh run tavoro-call   # the release engine
//   (cd apps/web && npx vite build)   # or let the harness build it
//   TAVORO_CALL=build/run/tools/tavoro-call/tavoro-call taskset -c 6,7 node bench/web_stock_bench.mjs [--runs N] [--items N]
// The book is set up from the Kenyan pack and filled through `importStockItems`, once.
// Two measures, each on the page's own clock (performance.now()):
// - first page: from the click on "Stock" in the sidebar (the page freshly loaded on
//   Home, so nothing of the stock page is cached) until the item table's first row
//   is drawn: the route's code, `stockItems` over every item, and the table's render;
// - a keystroke: one more letter typed into "Search name or code" until the table's
//   count shows the new number of rows.
import path from "node:path";
import { parseArgs } from "node:util";
import { REPO_ROOT } from "../tools/web-harness/paths.mjs";
import { startHarness } from "../tools/web-harness/index.mjs";
import { engineCall, kenyanBook, newBusinessId } from "../apps/web/browser-tests/helpers.mjs";
import { awaitDrawn, forgetReads, median, ms, settle, snapshot, timeEngineCalls, watchPage } from "./web-bench-page.mjs";

const FIRST_PAGE_GOAL_MS = 300;
const KEYSTROKE_GOAL_MS = 100;
const TABLE_ROW = "[data-slot=stock-page] [data-slot=data-grid] tbody tr[data-index]";
const COUNT = "[data-slot=stock-page] [data-slot=data-grid-count]";
const SEARCH = "Search name or code";
const WORDS = ["maize", "flour", "sugar", "rice", "beans", "salt", "oil", "soap", "tea", "milk"];
const UNITS = ["U", "KG", "LTR", "BOX"];

const { values } = parseArgs({ options: { runs: { type: "string", default: "7" }, items: { type: "string", default: "10000" } } });
const runs = Number(values.runs);
const itemCount = Number(values.items);
if (!Number.isInteger(runs) || runs < 1) throw new Error("--runs takes a whole number of runs.");
if (!Number.isInteger(itemCount) || itemCount < 1 || itemCount > 20_000) throw new Error("--items takes 1 to 20,000 items.");

// Names that searches split unevenly: "sugar" finds a tenth, "sugar 12" far fewer.
function rows(count) {
  return Array.from({ length: count }, (_, index) => ({
    name: `${WORDS[index % WORDS.length]} ${WORDS[(index * 7) % WORDS.length]} ${String(index + 1).padStart(5, "0")}`,
    sku: `SKU-${index + 1}`,
    unit: UNITS[index % UNITS.length],
    cost: 5_000 + (index % 97) * 100,
    price: 8_000 + (index % 89) * 100,
    openingQuantity: index % 13 === 0 ? 0 : (index % 41) + 1,
  }));
}

const harness = await startHarness({ motion: true });
try {
  const businessId = newBusinessId();
  const call = (method, args = []) => engineCall(harness, businessId, method, args);
  await call("setupCompany", [kenyanBook("Duka Kubwa")]);
  const day = new Intl.DateTimeFormat("en-CA", { timeZone: "Africa/Nairobi" }).format(new Date());
  const filled = performance.now();
  const imported = await call("importStockItems", [{ date: day, items: rows(itemCount) }]);
  console.log(`Imported ${imported.created} items in ${ms(performance.now() - filled).trim()} ms.`);

  const page = await harness.openPage("/", { business: businessId });
  await page.setViewportSize({ width: 1360, height: 900 });
  await page.context().addInitScript(watchPage);
  const engineTimes = timeEngineCalls(harness);
  const first = [];
  const own = [];
  const keys = [];
  const engine = new Map();
  // One unmeasured run first: the route's code into the browser's cache.
  for (let run = -1; run < runs; run += 1) {
    await page.goto("/", { waitUntil: "load" });
    await settle(page, "nav[aria-label=Main] a[href='/stock']");
    await forgetReads(page);
    await awaitDrawn(page, TABLE_ROW);
    engineTimes.length = 0;
    await page.locator("nav[aria-label=Main] a[href='/stock']").click();
    await page.locator(TABLE_ROW).first().waitFor({ timeout: 60_000 });
    const opened = await snapshot(page);
    if (!opened.drawnAt) throw new Error("the item table was never drawn");
    await settle(page, TABLE_ROW);

    // "sugar" then "sugar 1": the second keystroke is the one timed.
    const search = page.getByLabel(SEARCH);
    await search.fill("sugar ");
    await settle(page, COUNT);
    const before = await page.locator(COUNT).innerText();
    await awaitDrawn(page, COUNT, before);
    await search.press("1");
    await page.waitForFunction(([selector, text]) => document.querySelector(selector)?.textContent !== text, [COUNT, before]);
    const typed = await snapshot(page);
    if (run < 0) continue;
    first.push(opened.drawnAt - opened.clickedAt);
    const items = opened.reads.find((read) => read.method === "stockItems");
    if (items) own.push(opened.drawnAt - items.answered);
    keys.push(typed.drawnAt - typed.keyAt);
    for (const { method, ms: took } of engineTimes) engine.set(method, [...(engine.get(method) ?? []), took]);
  }
  await page.screenshot({ path: path.join(REPO_ROOT, "build", "bench", "web-stock-page.png") });

  console.log(`\nThe stock page over ${itemCount.toLocaleString("en")} items, ${runs} runs:\n`);
  console.log("| measure | goal | median | best | worst |");
  console.log("|---|---:|---:|---:|---:|");
  console.log(`| click on Stock to the table's first row | ${FIRST_PAGE_GOAL_MS} | ${ms(median(first))} | ${ms(Math.min(...first))} | ${ms(Math.max(...first))} |`);
  if (own.length) console.log(`| of it, \`stockItems\` answered to the first row | | ${ms(median(own))} | ${ms(Math.min(...own))} | ${ms(Math.max(...own))} |`);
  console.log(`| a keystroke in the search to the new count | ${KEYSTROKE_GOAL_MS} | ${ms(median(keys))} | ${ms(Math.min(...keys))} | ${ms(Math.max(...keys))} |`);
  console.log("\nEngine calls of the first page (each call's own time, median of the runs, ms):\n");
  console.log("| method | calls a run | median |");
  console.log("|---|---:|---:|");
  for (const [method, times] of [...engine.entries()].sort((a, b) => median(b[1]) - median(a[1]))) {
    console.log(`| ${method} | ${times.length / runs} | ${ms(median(times))} |`);
  }
  const met = median(first) <= FIRST_PAGE_GOAL_MS && median(keys) <= KEYSTROKE_GOAL_MS;
  console.log(`\nGoals ${met ? "met" : "missed"}.`);
} finally {
  await harness.close();
}
