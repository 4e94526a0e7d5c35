// The sales, purchases and bank screens on the 1,000,000-line report book with its
// documents (20,000 invoices, 10,000 bills, 450 contacts, 40 payment runs and a bank
// statement of 5,000 lines in a reconciliation begun on the book's last day), in
// Chromium over the real engine (tools/web-harness):
//   build/bench/bench/report_book_gen --lines 1000000 --out build/bench/sales-book --documents
//   TAVORO_CALL=build/bench/tools/tavoro-call/tavoro-call node bench/web_sales_bench.mjs [--book FILE] [--runs N]
// The clock stands on the book's last day. A list screen is reached as a user
// reaches it, by its link from a settled neighbour (a tab by its own button), and
// timed from the click until its first page of rows is drawn, and until it has
// settled (its last engine read answered, its last change drawn). The invoice
// form is timed from the key pressed in a quantity of its ten lines until the
// document's total it shows changed (the engine's pricing, in the page). Times are the page's own clock (performance.now()).
import { readFileSync } from "node:fs";
import path from "node:path";
import { REPO_ROOT } from "../tools/web-harness/paths.mjs";
import { startHarness } from "../tools/web-harness/index.mjs";
import { awaitDrawn, benchOptions, forgetReads, median, ms, openBenchBook, printEngineCalls, settle, snapshot, timeEngineCalls } from "./web-bench-page.mjs";

const BUSINESS = "benchsalesbookaa";
const LIST_GOAL_MS = 300;
const KEY_GOAL_MS = 50;
const RECONCILE_GOAL_MS = 500;
const FORM_LINES = 10;

const options = benchOptions({ folder: "sales-book", lines: 1000000, runs: 7, made: " --documents" });
const runs = options.runs;
// The generator writes the book's days and documents beside it.
const bookEnv = Object.fromEntries(
  readFileSync(path.join(path.dirname(options.book), "book.env"), "utf8")
    .split("\n")
    .filter(Boolean)
    .map((line) => line.split("=")),
);
if (!bookEnv.RECONCILE_ACCOUNT) throw new Error(`${options.book} has no documents: make it with report_book_gen --documents`);
const lastDay = bookEnv.LAST_DAY;
const account = bookEnv.RECONCILE_ACCOUNT;

// A grid's drawn rows, by the grid's label: the screen left may have had a grid too.
const rowsOf = (label) => `main table[aria-label="${label}"] tbody tr[data-row-index]`;
const GRID_ROW = rowsOf("Invoices");
const GRID_COUNT = "main [data-slot=data-grid-count]";
const settledAt = (seen) => Math.max(seen.lastChange, ...seen.reads.map((read) => read.answered));
// A navigation link's name may end in its badge's count ("Invoices99+").
const nav = (name) => (page) => page.getByRole("navigation").getByRole("link", { name: new RegExp(`^${name}`) }).first();

/**
 * A click from a settled screen: until `drawn` (a selector; with `unlike`, until its
 * text differs from what it was before the click) is drawn, and until the screen
 * settled again with `ready` there.
 */
async function measureClick(page, { target, drawn, ready = drawn, unlike = false }) {
  const before = unlike ? await page.locator(drawn).first().textContent() : null;
  await forgetReads(page);
  await awaitDrawn(page, drawn, before);
  await target(page).click();
  await settle(page, ready);
  const seen = await snapshot(page);
  if (!seen.drawnAt) throw new Error(`${drawn} was never drawn`);
  return { drawn: seen.drawnAt - seen.clickedAt, settled: settledAt(seen) - seen.clickedAt };
}

const fromSettings = { from: "/settings", fromReady: "main h1" };
const fromInvoices = { from: "/invoices/", fromReady: GRID_ROW };
const tab = (name) => (page) => page.getByRole("tab", { name: new RegExp(`^${name}`) });

const LISTS = [
  { label: "invoices, all (20,000)", ...fromSettings, target: nav("Invoices"), drawn: GRID_ROW },
  { label: "invoices, Unpaid tab", ...fromInvoices, target: tab("Unpaid"), drawn: GRID_COUNT, ready: GRID_ROW, unlike: true },
  { label: "invoices, Overdue tab", ...fromInvoices, target: tab("Overdue"), drawn: GRID_COUNT, ready: GRID_ROW, unlike: true },
  { label: "invoices, Paid tab", ...fromInvoices, target: tab("Paid"), drawn: GRID_COUNT, ready: GRID_ROW, unlike: true },
  { label: "invoices, Quotes tab (none)", ...fromInvoices, target: tab("Quotes"), drawn: 'main table[aria-label="Quotes"] tbody tr' },
  { label: "customers & suppliers (450)", ...fromSettings, target: nav("Customers & suppliers"), drawn: rowsOf("Contacts") },
  { label: "bills, to pay (4,000)", ...fromSettings, target: nav("Bills"), drawn: rowsOf("Bills") },
  {
    label: "payment runs (40)",
    from: "/bills/",
    fromReady: rowsOf("Bills"),
    target: (page) => page.getByRole("link", { name: "Payment runs" }).first(),
    drawn: "main table[aria-label='Payment runs'] tbody tr",
  },
  {
    label: "statement review (5,000 waiting)",
    from: "/money/",
    fromReady: "main h1",
    target: (page) => page.getByRole("link", { name: /^To review/ }).first(),
    drawn: rowsOf("Statement lines"),
  },
];

const RECONCILE = {
  label: "reconcile, 5,000 statement lines to tick",
  // The account's page as at the month's end before, where no match was begun,
  // lists the one begun on the last day; its link opens /money/reconcile?account=…&asAt=….
  from: `/money/reconcile?account=${account}&asAt=2025-11-30`,
  fromReady: "[data-slot=recon-history] a",
  target: (page) => page.locator("[data-slot=recon-history] a").first(),
  drawn: rowsOf("Bank match items"),
};

const harness = await startHarness({ motion: true, books: { [BUSINESS]: options.book }, clock: `${lastDay}T09:00:00Z` });
const engineTimes = timeEngineCalls(harness);
const shot = (page, name) => page.screenshot({ path: path.join(REPO_ROOT, "build", "bench", `web-sales-${name}.png`) });

/** Each run starts from a fresh load of the neighbour, so no read is cached from the run before. */
async function runClicks(page, measure, shotName) {
  const samples = { drawn: [], settled: [] };
  const engine = new Map();
  for (let run = 0; run < runs; run += 1) {
    await page.goto(measure.from, { waitUntil: "load" });
    await settle(page, measure.fromReady);
    engineTimes.length = 0;
    const { drawn, settled } = await measureClick(page, measure);
    samples.drawn.push(drawn);
    samples.settled.push(settled);
    for (const { method, ms: took } of engineTimes) engine.set(method, [...(engine.get(method) ?? []), took]);
  }
  await shot(page, shotName);
  return { label: measure.label, samples, engine };
}

/**
 * The new invoice with ten priced lines; then keys pressed in line five's quantity,
 * a digit and its removal in turn, each timed from its keydown until the document's
 * total shown changed.
 */
async function runKeystrokes(page) {
  await page.goto("/invoices/new", { waitUntil: "load" });
  await settle(page, "main form");
  const form = page.locator("main form");
  for (let line = 1; line < FORM_LINES; line += 1) await form.getByRole("button", { name: "Add a line" }).click();
  const lines = form.locator("[data-slot=sale-line]");
  for (let line = 0; line < FORM_LINES; line += 1) {
    const card = lines.nth(line);
    await card.getByLabel(`Line ${line + 1}: what was sold`).fill(`Item ${line + 1}`);
    await card.getByLabel("Quantity", { exact: true }).fill(String(line + 2));
    await card.getByLabel("Price", { exact: true }).fill(String(1000 + line * 150));
  }
  // The totals list is subtotal, VAT and total, each a term and its value.
  const total = "main form [data-slot=document-totals] dd:nth-of-type(3)";
  await settle(page, total);
  const quantity = lines.nth(4).getByLabel("Quantity", { exact: true });
  await quantity.click();
  await page.keyboard.press("End");
  const samples = [];
  for (let run = 0; run < runs * 2; run += 1) {
    const before = await page.locator(total).textContent();
    await awaitDrawn(page, total, before);
    await page.keyboard.press(run % 2 === 0 ? "7" : "Backspace");
    await settle(page, total);
    const seen = await snapshot(page);
    if (!seen.drawnAt) throw new Error("The document's total did not change after a key");
    samples.push(seen.drawnAt - seen.keyAt);
  }
  await shot(page, "invoice-form");
  return { label: `invoice form, a key in a quantity to the total (${FORM_LINES} lines)`, samples: { drawn: samples, settled: samples }, engine: new Map() };
}

try {
  const page = await openBenchBook(harness, BUSINESS);
  // The first load opens the book in its engine and fills SQLite's page cache.
  await page.goto("/", { waitUntil: "load" });
  await settle(page, "main h1");
  const results = [];
  for (const [index, measure] of LISTS.entries()) {
    results.push({ ...(await runClicks(page, measure, `list-${index + 1}`)), goal: LIST_GOAL_MS });
  }
  results.push({ ...(await runClicks(page, RECONCILE, "reconcile")), goal: RECONCILE_GOAL_MS });
  results.push({ ...(await runKeystrokes(page)), goal: KEY_GOAL_MS });

  console.log(`Book ${options.book}; the clock on ${lastDay}.`);
  console.log(`${runs} runs each (the form: ${runs * 2} keys); milliseconds on the page's clock.\n`);
  console.log("| measure | drawn, median | drawn, worst | settled, median | settled, worst | goal | met |");
  console.log("|---|---:|---:|---:|---:|---:|---|");
  for (const { label, samples, goal } of results) {
    const worst = Math.max(...samples.drawn);
    console.log(
      `| ${label} | ${ms(median(samples.drawn))} | ${ms(worst)} | ${ms(median(samples.settled))} | ${ms(Math.max(...samples.settled))} | ${goal} | ${median(samples.drawn) <= goal ? "yes" : "MISSED"} |`,
    );
  }
  printEngineCalls(results, runs);
  if (page.problems.length > 0) console.log(`\nThe page reported problems:\n${page.problems.join("\n")}`);
} finally {
  await harness.close();
}
