// The till's checkout in Chromium over the real engine (tools/web-harness):
//   (cd apps/web && npx vite build)   # or let the harness build it
//   TAVORO_CALL=build/ci/tools/tavoro-call/tavoro-call taskset -c 6,7 node bench/web_till_bench.mjs [--runs N] [--items N] [--sales N]
// The book is set up from the Kenyan pack, filled with stock items through
// `importStockItems` and with earlier sales rung up straight through `posCheckout` in
// one open session, once. Each run puts five items into the cart, opens the payment
// with its cash tender for the total, and times the click on "Complete sale" until
// the receipt is drawn (the checkout's write, its answer and the receipt's layout),
// on the page's own clock (performance.now()).
import path from "node:path";
import { parseArgs } from "node:util";
import { REPO_ROOT } from "../tools/web-harness/paths.mjs";
import { startHarness } from "../tools/web-harness/index.mjs";
import { engineCall, kenyanBook, newBusinessId } from "../apps/web/browser-tests/helpers.mjs";
import { awaitDrawn, forgetReads, median, ms, settle, snapshot, timeEngineCalls, watchPage } from "./web-bench-page.mjs";

const PAY_GOAL_MS = 300;
const RECEIPT = "[data-slot=till-receipt] pre";
const CART_LINES = 5;

const { values } = parseArgs({ options: { runs: { type: "string", default: "9" }, items: { type: "string", default: "2000" }, sales: { type: "string", default: "500" } } });
const runs = Number(values.runs);
const itemCount = Number(values.items);
const saleCount = Number(values.sales);
if (!Number.isInteger(runs) || runs < 1) throw new Error("--runs takes a whole number of runs.");
if (!Number.isInteger(itemCount) || itemCount < CART_LINES || itemCount > 20_000) throw new Error(`--items takes ${CART_LINES} to 20,000 items.`);
if (!Number.isInteger(saleCount) || saleCount < 0 || saleCount > 20_000) throw new Error("--sales takes 0 to 20,000 earlier sales.");

const rows = (count) =>
  Array.from({ length: count }, (_, index) => ({
    name: `Item ${String(index + 1).padStart(5, "0")}`,
    sku: `SKU-${index + 1}`,
    cost: 5_000 + (index % 97) * 100,
    price: 8_000 + (index % 89) * 100,
    openingQuantity: 1_000_000,
  }));

const harness = await startHarness({ motion: true });
try {
  const businessId = newBusinessId();
  const call = (method, args = []) => engineCall(harness, businessId, method, args);
  await call("setupCompany", [kenyanBook("Duka Kubwa")]);
  const day = new Intl.DateTimeFormat("en-CA", { timeZone: "Africa/Nairobi" }).format(new Date());
  await call("importStockItems", [{ date: day, items: rows(itemCount) }]);
  const drawer = (await call("listAccounts")).find((account) => account.role === "cash");
  const session = await call("posOpenSession", [{ till: "Till 1", moneyAccountId: drawer.id, openingFloat: 0, date: day }]);
  const items = await call("stockItems", [{}]);
  const filled = performance.now();
  for (let sale = 0; sale < saleCount; sale += 1) {
    const lines = [0, 1, 2].map((offset) => items[(sale * 3 + offset) % items.length]);
    const total = lines.reduce((sum, item) => sum + item.price, 0);
    await call("posCheckout", [
      {
        id: `seed-${sale}`,
        sessionId: session.id,
        date: day,
        lines: lines.map((item) => ({ itemId: item.id, description: item.name, quantity: 1, unitPrice: item.price, taxRateBps: 0, taxClass: "non_vat" })),
        tenders: [{ kind: "cash", moneyAccountId: drawer.id, amount: total }],
      },
    ]);
  }
  console.log(`${itemCount.toLocaleString("en")} items and ${saleCount.toLocaleString("en")} earlier sales in ${ms(performance.now() - filled).trim()} ms.`);

  const page = await harness.openPage("/till/", { business: businessId });
  await page.setViewportSize({ width: 1360, height: 900 });
  await page.context().addInitScript(watchPage);
  await page.goto("/till/", { waitUntil: "load" });
  await page.locator("[data-slot=cart]").waitFor({ timeout: 60_000 });
  const engineTimes = timeEngineCalls(harness);
  const pay = [];
  const checkout = [];
  const engine = new Map();
  // One unmeasured run first: the dialogs' code into the browser's cache.
  for (let run = -1; run < runs; run += 1) {
    const search = page.getByLabel("Search or scan an item");
    for (let line = 0; line < CART_LINES; line += 1) {
      await search.fill(`SKU-${run + 2 + line * 7}`);
      await search.press("Enter");
    }
    await page.getByRole("button", { name: /^Pay / }).first().click();
    await page.getByRole("dialog", { name: "Payment" }).waitFor();
    await settle(page, "[data-slot=till-payment]");
    await forgetReads(page);
    engineTimes.length = 0;
    await awaitDrawn(page, RECEIPT);
    await page.getByRole("button", { name: "Complete sale" }).click();
    await page.locator(RECEIPT).waitFor({ timeout: 30_000 });
    const done = await snapshot(page);
    if (!done.drawnAt) throw new Error("the receipt was never drawn");
    await settle(page, RECEIPT);
    if (run >= 0) {
      pay.push(done.drawnAt - done.clickedAt);
      const sold = done.reads.find((read) => read.method === "posCheckout");
      if (sold) checkout.push(sold.answered - sold.sent);
      for (const { method, ms: took } of engineTimes) engine.set(method, [...(engine.get(method) ?? []), took]);
    }
    await page.getByRole("button", { name: "Next sale" }).click();
    await page.getByRole("dialog").waitFor({ state: "detached" });
  }
  await page.screenshot({ path: path.join(REPO_ROOT, "build", "bench", "web-till.png") });

  console.log(`\nThe till's checkout over ${itemCount.toLocaleString("en")} items and ${saleCount.toLocaleString("en")} earlier sales, ${CART_LINES} lines a sale, ${runs} runs:\n`);
  console.log("| measure | goal | median | best | worst |");
  console.log("|---|---:|---:|---:|---:|");
  console.log(`| "Complete sale" to the receipt drawn | ${PAY_GOAL_MS} | ${ms(median(pay))} | ${ms(Math.min(...pay))} | ${ms(Math.max(...pay))} |`);
  if (checkout.length) console.log(`| of it, \`posCheckout\` sent to answered | | ${ms(median(checkout))} | ${ms(Math.min(...checkout))} | ${ms(Math.max(...checkout))} |`);
  console.log("\nEngine calls from the click until the page settled (each call's own time, median of the runs, ms):\n");
  console.log("| method | calls a run | median |");
  console.log("|---|---:|---:|");
  for (const [method, times] of [...engine.entries()].sort((a, b) => median(b[1]) - median(a[1]))) {
    console.log(`| ${method} | ${times.length / runs} | ${ms(median(times))} |`);
  }
  console.log(`\nGoal ${median(pay) <= PAY_GOAL_MS ? "met" : "missed"}.`);
} finally {
  await harness.close();
}
