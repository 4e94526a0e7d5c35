// An invoice signed by KRA from its card, in Chromium over the real engine and the
// desktop's eTIMS agent (tools/web-harness with tavoro-etims-host, whose KRA is the
// loopback counterpart):
//   taskset -c 12,13 env JOBS=2 scripts/build.sh ci tavoro-call tavoro-etims-host
//   (cd apps/web && npx vite build --mode desktop)   # or let the harness build it
//   taskset -c 12,13 node bench/web_etims_bench.mjs [--runs N]
// The computer is set up as the fiscal device through the settings form, once. Each
// run issues a fresh invoice of two lines through the engine, opens its screen, and
// times the click on "Send to KRA" until the receipt's QR code is drawn: the
// document queued, the runner's pass, the agent signing it and KRA's answer, the
// signed receipt written to the books and the card read again. Times are the page's
// own clock (performance.now()); the engine's and the agent's own times are shown
// beside them.
import path from "node:path";
import { parseArgs } from "node:util";
import { EtimsHost, findEtimsHostBinary } from "../tools/web-harness/etims-host.mjs";
import { REPO_ROOT } from "../tools/web-harness/paths.mjs";
import { startHarness } from "../tools/web-harness/index.mjs";
import { engineCall, kenyanBook, newBusinessId } from "../apps/web/browser-tests/helpers.mjs";
import { awaitDrawn, forgetReads, median, ms, settle, snapshot, timeEngineCalls, watchPage } from "./web-bench-page.mjs";

const GOAL_MS = 500;
const PIN = "P051234567X";
const SERIAL = "SN-100";
const CARD = "[data-slot=invoice-etims]";
const RECEIPT = `${CARD} [role=img][aria-label="KRA receipt QR code"]`;
const FLOUR = { key: "maize flour 2kg", name: "Maize flour 2kg", itemClassCode: "50221300", packagingUnit: "BG", quantityUnit: "KG", taxType: "B" };
const RICE = { key: "pishori rice 1kg", name: "Pishori rice 1kg", itemClassCode: "50221300", packagingUnit: "BG", quantityUnit: "KG", taxType: "B" };

const { values } = parseArgs({ options: { runs: { type: "string", default: "7" } } });
const runs = Number(values.runs);
if (!Number.isInteger(runs) || runs < 1) throw new Error("--runs takes a whole number of runs.");
const binary = findEtimsHostBinary();
if (!binary) throw new Error("tavoro-etims-host is not built: scripts/build.sh ci tavoro-etims-host");

/** Each agent command's own time, as the desktop's host commands hand it over. */
function timeAgentCommands(agent) {
  const times = [];
  const run = agent.run.bind(agent);
  agent.run = async (command, args) => {
    const sent = performance.now();
    try {
      return await run(command, args);
    } finally {
      times.push({ method: command, ms: performance.now() - sent });
    }
  };
  return times;
}

const agent = await EtimsHost.start(binary);
const harness = await startHarness({ motion: true, etimsAgent: agent });
try {
  await agent.addKraDevice({ serial: SERIAL, tin: PIN });
  const businessId = newBusinessId();
  const call = (method, args = []) => engineCall(harness, businessId, method, args);
  await call("setupCompany", [kenyanBook("Mama Mboga Stores")]);
  await call("setBusinessProfile", [{ taxId: PIN, vatRegistered: true }]);
  const page = await harness.openPage("/settings/etims", { business: businessId });
  await page.setViewportSize({ width: 1360, height: 900 });
  const form = page.locator("[data-slot=etims-setup]").getByRole("tabpanel");
  await form.getByLabel("KRA PIN").fill(PIN);
  await form.getByLabel("Branch ID").fill("00");
  await form.getByLabel("Device serial").fill(SERIAL);
  await form.getByLabel("Name of this computer").fill("Front desk");
  await form.getByLabel("Business mobile number").fill("0712 345 678");
  await form.getByRole("button", { name: "Set up this computer" }).click();
  const confirm = page.locator("[data-slot=etims-confirm]");
  await confirm.getByRole("button", { name: "Fiscal device" }).click({ timeout: 20_000 });
  await page.locator("[data-slot=etims-device]").getByText("Main device").waitFor({ timeout: 20_000 });
  await call("etimsSaveItems", [[FLOUR, RICE]]);
  await page.context().addInitScript(watchPage);

  const day = new Intl.DateTimeFormat("en-CA", { timeZone: "Africa/Nairobi" }).format(new Date());
  const lines = [
    { description: FLOUR.name, quantity: 2, unitPrice: 23_200, taxRateBps: 1600, taxClass: "standard" },
    { description: RICE.name, quantity: 5, unitPrice: 18_000, taxRateBps: 1600, taxClass: "standard" },
  ];
  const engineTimes = timeEngineCalls(harness);
  const agentTimes = timeAgentCommands(agent);
  const samples = [];
  const engine = new Map();
  const note = (map, times) => {
    for (const { method, ms: took } of times) map.set(method, [...(map.get(method) ?? []), took]);
  };
  const agentCalls = new Map();
  // One unmeasured run first: the runner's and the card's first reads.
  for (let run = -1; run < runs; run += 1) {
    const draft = await call("createInvoice", [{ draft: true, customerName: "Wanjiru Kamau", issueDate: day, dueDate: day, lines }]);
    await call("issueInvoice", [draft.id]);
    await page.goto(`/invoices/${draft.id}`, { waitUntil: "load" });
    await settle(page, `${CARD} button`);
    await forgetReads(page);
    await awaitDrawn(page, RECEIPT);
    engineTimes.length = 0;
    agentTimes.length = 0;
    await page.locator(CARD).getByRole("button", { name: "Send to KRA" }).click();
    await page.locator(RECEIPT).waitFor({ timeout: 30_000 });
    const seen = await snapshot(page);
    if (!seen.drawnAt) throw new Error("the receipt was never drawn");
    if (run < 0) continue;
    samples.push(seen.drawnAt - seen.clickedAt);
    note(engine, engineTimes.filter(({ method }) => method !== undefined));
    note(agentCalls, agentTimes);
  }
  await page.screenshot({ path: path.join(REPO_ROOT, "build", "bench", "web-etims-signed.png") });

  console.log(`\nSend to KRA until the receipt's QR code is drawn, ${runs} runs (goal ${GOAL_MS} ms):\n`);
  console.log("| measure | median | best | worst |");
  console.log("|---|---:|---:|---:|");
  console.log(`| issue to receipt shown | ${ms(median(samples))} | ${ms(Math.min(...samples))} | ${ms(Math.max(...samples))} |`);
  console.log("\nWithin it, each call's own time (median of the runs, ms):\n");
  console.log("| side | method | calls a run | median |");
  console.log("|---|---|---:|---:|");
  for (const [side, map] of [["engine", engine], ["agent", agentCalls]]) {
    const rows = [...map.entries()].sort((a, b) => median(b[1]) - median(a[1]));
    for (const [method, times] of rows) console.log(`| ${side} | ${method} | ${times.length / runs} | ${ms(median(times))} |`);
  }
  const verdict = median(samples) <= GOAL_MS ? "met" : "missed";
  console.log(`\nGoal ${verdict}.`);
} finally {
  await harness.close();
  await agent.close();
}
