// The web build started offline: a book of 10,000 lines kept in Chromium's
// private file system, opened with the network down once the service worker
// has kept the interface, until its home is usable (the money card drawn):
//   JOBS=3 scripts/build.sh wasm && JOBS=3 scripts/build.sh bench report_book_gen
//   (cd apps/web && npx vite build --mode web)
//   node bench/web_offline_start_bench.mjs [--lines N] [--runs N]
// The book is made by the report book generator, sealed as a backup with the
// page's own sealing module and restored through the set-up page's "Restore a
// backup", as a user brings a book into a browser. Times are the page's own
// clock (performance.now(), from the navigation's start).
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { parseArgs } from "node:util";
import { bundleForPage } from "../tools/web-harness/bundle.mjs";
import { startHarness } from "../tools/web-harness/index.mjs";
import { REPO_ROOT, WEB_ROOT, requireFromWeb } from "../tools/web-harness/paths.mjs";
import { startStaticServer } from "../tools/web-static/serve.mjs";
import { median, ms } from "./web-bench-page.mjs";

const GOAL_MS = 1000;
const PASSPHRASE = "river stone lamp kettle";
const RECOVERY_KEY = "ABCD-EFGH-JKMN-PQRS-TVWX-YZ01-2345-6789";
const SEALING_PATH = "/bench/tavoro_sealing_bg.wasm";
const CHROMIUM = process.env.TAVORO_CHROMIUM ?? "/usr/bin/chromium";

const { values: options } = parseArgs({
  options: { lines: { type: "string", default: "10000" }, runs: { type: "string", default: "7" } },
});
const runs = Number(options.runs);
if (!Number.isInteger(runs) || runs < 1) throw new Error("--runs takes a whole number of runs.");

const work = mkdtempSync(path.join(tmpdir(), "tavoro-offline-bench-"));

function makeBook() {
  const generator = ["bench", "dev"].map((flavour) => path.join(REPO_ROOT, "build", flavour, "bench", "report_book_gen")).find(existsSync);
  if (!generator) throw new Error("Build the book generator first: JOBS=3 scripts/build.sh bench report_book_gen");
  const folder = path.join(work, "book");
  execFileSync(generator, ["--lines", options.lines, "--out", folder], { stdio: "inherit" });
  const book = readFileSync(path.join(folder, "books.sqlite3"));
  // The generator leaves its book in WAL mode, checkpointed; the browser's
  // storage keeps a rollback journal, as a backup made there would (the file
  // format's read and write versions, bytes 18 and 19, say which).
  book[18] = 1;
  book[19] = 1;
  return book;
}

/** The book sealed as a backup file, by the sealing module the backups page runs. */
async function sealedBackup(book) {
  const script = await bundleForPage("src/wasm/sealing.ts", {
    name: "benchSealing",
    modules: { "./asset-urls": `export const sealingModuleUrl = ${JSON.stringify(SEALING_PATH)};` },
  });
  const wasm = readFileSync(path.join(REPO_ROOT, "build", "wasm", "tavoro_sealing_bg.wasm"));
  const harness = await startHarness({ motion: true, policy: false });
  try {
    const page = await harness.openPage("/");
    await page.route(`**${SEALING_PATH}`, (route) => route.fulfill({ status: 200, headers: { "content-type": "application/wasm" }, body: wasm }));
    await page.addScriptTag({ content: script });
    const sealed = await page.evaluate(
      async ({ bytes, passphrase, recoveryKey }) => {
        const book = Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0));
        const meta = { createdAt: new Date().toISOString(), appVersion: "0.3.0", packId: "ke", companyName: "Offline bench" };
        const file = await window.benchSealing.encryptBackup(book, meta, passphrase, recoveryKey);
        let text = "";
        for (let at = 0; at < file.length; at += 32_768) text += String.fromCharCode(...file.subarray(at, at + 32_768));
        return btoa(text);
      },
      { bytes: book.toString("base64"), passphrase: PASSPHRASE, recoveryKey: RECOVERY_KEY },
    );
    return Buffer.from(sealed, "base64");
  } finally {
    await harness.close();
  }
}

const dist = path.join(WEB_ROOT, "dist-web");
if (!existsSync(path.join(dist, "sw.js"))) throw new Error("Build the web build first: (cd apps/web && npx vite build --mode web)");
const backupFile = path.join(work, "offline-bench.tavoro");
writeFileSync(backupFile, await sealedBackup(makeBook()));

const site = await startStaticServer({ root: dist });
const { chromium } = requireFromWeb("playwright-core");
const browser = await chromium.launchPersistentContext(path.join(work, "profile"), {
  executablePath: CHROMIUM,
  headless: true,
  baseURL: site.origin,
  viewport: { width: 1360, height: 900 },
  args: ["--no-sandbox", "--disable-background-networking", "--disable-component-update"],
});
try {
  const page = await browser.newPage();
  await page.goto("/", { waitUntil: "load" });
  await page.getByRole("button", { name: "Restore a backup" }).click({ timeout: 30_000 });
  const chooser = page.waitForEvent("filechooser");
  await page.getByRole("button", { name: "Choose a backup file" }).click();
  await (await chooser).setFiles(backupFile);
  await page.getByLabel("Passphrase or recovery key").fill(PASSPHRASE);
  await page.getByRole("dialog").getByRole("button", { name: /^(Replace my books|Restore my books)$/ }).click();
  const money = page.locator('[data-tile="moneyNow"]');
  await money.waitFor({ timeout: 60_000 }).catch(async (error) => {
    await page.screenshot({ path: path.join(REPO_ROOT, "build", "bench", "web-offline-restore.png") });
    throw error;
  });
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30_000 });

  await browser.setOffline(true);
  const samples = [];
  // The first offline start is shown apart: it fills the browser's own caches.
  for (let run = 0; run <= runs; run += 1) {
    await page.reload({ waitUntil: "commit" });
    const usable = await page.waitForFunction(
      () => (document.querySelector('#root[data-ready="true"] [data-tile="moneyNow"] a') ? performance.now() : false),
      null,
      { polling: "raf", timeout: 60_000 },
    );
    samples.push(await usable.jsonValue());
  }
  await page.screenshot({ path: path.join(REPO_ROOT, "build", "bench", "web-offline-start.png") }).catch(() => {});
  const [first, ...later] = samples;
  console.log(`Offline start of the web build on a book of ${options.lines} lines; ${runs} runs after the first; milliseconds on the page's clock.\n`);
  console.log("| measure | first | median | worst | goal |");
  console.log("|---|---:|---:|---:|---:|");
  console.log(`| navigation to the home usable, offline | ${ms(first)} | ${ms(median(later))} | ${ms(Math.max(...later))} | ${GOAL_MS} |`);
} finally {
  await browser.close();
  await site.close();
  rmSync(work, { recursive: true, force: true });
}
