// The assistant voiding one entry of the 1,000,000-line report book, in Chromium over
// the real engine (tools/web-harness) and the loopback assistant service, as the owner
// taps it:
//   JOBS=3 scripts/build.sh ci report_book_gen && JOBS=3 scripts/build.sh bench tavoro-call
//   scripts/build.sh wasm && (cd apps/web && npx vite build)
//   build/ci/bench/report_book_gen --lines 1000000 --out build/bench/reports-book   # once, about 3 minutes
//   TAVORO_CALL=build/bench/tools/tavoro-call/tavoro-call node bench/web_assistant_void_bench.mjs [--book FILE] [--runs N]
// Each run posts a fresh spending of its own through the engine, then the scripted turn
// proposes its reversal (the change planned and saved by the engine behind the tool
// call), and the owner applies it, asks for its undo and applies that. Timed: the
// proposal from the message sent to its card waiting for a tap, and each tap from its
// click to the card saying what it did (Applied, the undo card shown, Undone). The
// book is copied first: every run writes to it.
import { copyFile, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { useScript } from "../tests/fakes/web-service/assistant.mjs";
import { REPO_ROOT } from "../tools/web-harness/paths.mjs";
import { startHarness } from "../tools/web-harness/index.mjs";
import { benchOptions, median, ms } from "./web-bench-page.mjs";

const BUSINESS = "benchassistantvoid";
const OWNER = "wanjiru@example.com";
const GOAL_MS = 1000;
const WAIT_MS = 120_000;

const options = benchOptions({ folder: "reports-book", lines: 1000000, runs: 3 });
const folder = await mkdtemp(path.join(tmpdir(), "assistant-void-"));
const book = path.join(folder, "books.sqlite3");
await copyFile(options.book, book);

/** Sends `text` from the conversation's box and waits for the turn to end. */
async function askInThread(page, text) {
  await page.getByRole("textbox", { name: "Your message" }).fill(text);
  await page.getByRole("button", { name: "Send" }).click();
  await page.getByRole("button", { name: "Send" }).waitFor({ timeout: WAIT_MS });
}

const harness = await startHarness({ webService: true, books: { [BUSINESS]: book } });
try {
  const call = async (method, args = []) => {
    const reply = await harness.books.request(BUSINESS, method, args);
    if (reply.ok === false) throw new Error(`${method}: ${reply.message}`);
    return reply.result;
  };
  const accounts = await call("listAccounts", []);
  const bank = accounts.find((account) => account.role === "bank" && !account.archived);
  const expense = accounts.find((account) => account.type === "expense" && !account.archived);
  const lines = (await call("listEntries", [{ limit: 0 }])).total;
  // Every change waits for the owner's tap, whatever the book's policy let through.
  await call("aiModeSave", ["ask"]);

  const fake = harness.webService;
  fake.addUser({ email: OWNER, name: "Wanjiru" });
  harness.host.auth.token = fake.signIn(OWNER).token;

  const phases = { propose: [], apply: [], undo: [], undoApply: [] };
  const timed = async (list, action) => {
    const start = performance.now();
    await action();
    list.push(performance.now() - start);
  };
  let page = null;
  for (let run = 1; run <= options.runs; run += 1) {
    const spent = await call("postEntry", [
      {
        date: "2024-07-15",
        memo: `Fuel ${run}`,
        source: "manual",
        lines: [
          { accountId: expense.id, amount: 12_000 },
          { accountId: bank.id, amount: -12_000 },
        ],
      },
      null,
    ]);
    delete fake.state.assistant;
    useScript(fake.state, "void-entry", { entryId: spent.id });
    await page?.context().close();
    page = await harness.openPage("/assistant", { business: BUSINESS, viewport: { width: 1280, height: 900 } });
    const card = page.getByRole("article", { name: "Reverse the doubled fuel", exact: true });
    await timed(phases.propose, async () => {
      await askInThread(page, "The fuel was entered twice: take it back");
      await card.getByText("Waiting for your tap").waitFor({ timeout: WAIT_MS });
    });
    await timed(phases.apply, async () => {
      await card.getByRole("button", { name: "Apply" }).click();
      await card.getByText("Applied", { exact: true }).waitFor({ timeout: WAIT_MS });
    });
    const undo = page.getByRole("article", { name: "Undo Reverse the doubled fuel", exact: true });
    await timed(phases.undo, async () => {
      await card.getByRole("button", { name: "Undo" }).click();
      await undo.getByText("Undoes an earlier change.").waitFor({ timeout: WAIT_MS });
    });
    await timed(phases.undoApply, async () => {
      await undo.getByRole("button", { name: "Apply" }).click();
      await card.getByText("Undone").waitFor({ timeout: WAIT_MS });
    });
    const entries = await call("listEntries", [{ ids: [spent.id] }]);
    if (entries.length !== 2) throw new Error(`expected the entry and its reversal, got ${entries.length}`);
  }
  await page.screenshot({ path: path.join(REPO_ROOT, "build", "bench", "web-assistant-void.png"), fullPage: true });

  console.log(`One entry voided and undone through the assistant on ${path.relative(REPO_ROOT, options.book)} (${lines} entries), ${options.runs} runs (goal ${GOAL_MS} ms each)`);
  console.log("step                                  median     max");
  const rows = [
    ["proposed (message to card)", phases.propose],
    ["applied (tap to Applied)", phases.apply],
    ["undo proposed (tap to its card)", phases.undo],
    ["undo applied (tap to Undone)", phases.undoApply],
  ];
  for (const [name, samples] of rows) console.log(`${name.padEnd(34)} ${ms(median(samples))} ${ms(Math.max(...samples))}`);
  const over = rows.filter(([, samples]) => median(samples) > GOAL_MS);
  console.log(over.length === 0 ? "Every step is within the goal." : `Over the goal: ${over.map(([name]) => name).join(", ")}`);
} catch (error) {
  const service = harness.webService?.state.assistant;
  for (const thread of service?.threads?.values() ?? []) console.error(JSON.stringify(thread.events.slice(-6)).slice(0, 3000));
  throw error;
} finally {
  await harness.close();
  await rm(folder, { recursive: true, force: true });
}
