// Backup files of a 50 MB book in Chromium: encryptBackup (two Argon2id keys and
// the cipher over the book) and decryptBackup (one key and the cipher), through
// the page's own loader of the backup sealing module (apps/web/src/wasm/sealing.ts,
// bundled here on its own since no page of this build need import it), as the
// backups page runs them:
//   JOBS=3 scripts/build.sh wasm && JOBS=3 scripts/build.sh ci tavoro-call
//   (cd apps/web && npx vite build)
//   node bench/web_backup_bench.mjs [--megabytes N] [--runs N]
// Times are the page's own clock (performance.now()); the bytes are made in the
// page, so none of the figures include moving the book between processes.
import { readFileSync } from "node:fs";
import path from "node:path";
import { parseArgs } from "node:util";
import { bundleForPage } from "../tools/web-harness/bundle.mjs";
import { REPO_ROOT } from "../tools/web-harness/paths.mjs";
import { startHarness } from "../tools/web-harness/index.mjs";
import { median } from "./web-bench-page.mjs";

const GOAL_MS = 5000;
const MODULE_PATH = "/bench/tavoro_sealing_bg.wasm";
const PASSPHRASE = "river stone lamp kettle";
const RECOVERY_KEY = "ABCD-EFGH-JKMN-PQRS-TVWX-YZ01-2345-6789";

const { values: options } = parseArgs({
  options: {
    megabytes: { type: "string", default: "50" },
    runs: { type: "string", default: "3" },
  },
});
const runs = Number(options.runs);
const megabytes = Number(options.megabytes);
if (!Number.isInteger(runs) || runs < 1) throw new Error("--runs takes a whole number of runs.");
if (!(megabytes > 0)) throw new Error("--megabytes takes a size in megabytes.");

const ms = (value) => value.toFixed(0).padStart(6);

// The page's sealing.ts with the module's address pointed at a path served here.
const script = await bundleForPage("src/wasm/sealing.ts", {
  name: "benchSealing",
  modules: { "./asset-urls": `export const sealingModuleUrl = ${JSON.stringify(MODULE_PATH)};` },
});
const wasm = readFileSync(path.join(REPO_ROOT, "build", "wasm", "tavoro_sealing_bg.wasm"));
// No security policy: the loader is added as a script of its own.
const harness = await startHarness({ motion: true, policy: false });
try {
  const page = await harness.openPage("/");
  await page.route(`**${MODULE_PATH}`, (route) =>
    route.fulfill({ status: 200, headers: { "content-type": "application/wasm" }, body: wasm }),
  );
  await page.addScriptTag({ content: script });

  const timings = await page.evaluate(
    async ({ size, count, passphrase, recoveryKey }) => {
      const sealing = window.benchSealing;
      // A book's worth of bytes that do not compress: the cipher's cost does not
      // depend on them, only their number.
      const book = new Uint8Array(size);
      for (let at = 0; at < size; at += 65_536) crypto.getRandomValues(book.subarray(at, Math.min(at + 65_536, size)));
      const meta = { createdAt: new Date().toISOString(), appVersion: "0.3.0", packId: "ke", companyName: "Bench" };
      const loadStart = performance.now();
      await sealing.loadSealing();
      const load = performance.now() - loadStart;
      const same = (a, b) => a.length === b.length && a.every((byte, i) => byte === b[i]);
      const samples = [];
      for (let run = 0; run < count; run += 1) {
        const t0 = performance.now();
        const file = await sealing.encryptBackup(book, meta, passphrase, recoveryKey);
        const t1 = performance.now();
        const byPassphrase = await sealing.decryptBackup(file, passphrase);
        const t2 = performance.now();
        const byKey = await sealing.decryptBackup(file, recoveryKey.toLowerCase());
        const t3 = performance.now();
        if (!same(byPassphrase, book) || !same(byKey, book)) throw new Error("A backup did not open to its book.");
        samples.push({ encrypt: t1 - t0, passphrase: t2 - t1, recoveryKey: t3 - t2, fileBytes: file.length });
      }
      return { load, samples };
    },
    { size: Math.round(megabytes * 1_000_000), count: runs, passphrase: PASSPHRASE, recoveryKey: RECOVERY_KEY },
  );

  const { samples } = timings;
  console.log(
    `Backup of a ${megabytes} MB book in Chromium; Argon2id 64 MiB, 3 passes, 1 lane per key; ` +
      `${runs} runs; milliseconds on the page's clock. Module load ${ms(timings.load).trim()} ms.\n`,
  );
  console.log("| measure | median | worst | goal |");
  console.log("|---|---:|---:|---:|");
  for (const [label, key] of [
    ["encryptBackup (two keys, sealing the book)", "encrypt"],
    ["decryptBackup with the passphrase", "passphrase"],
    ["decryptBackup with the recovery key (lower case)", "recoveryKey"],
  ]) {
    const values = samples.map((sample) => sample[key]);
    console.log(`| ${label} | ${ms(median(values))} | ${ms(Math.max(...values))} | ${GOAL_MS} |`);
  }
  if (page.problems.length > 0) console.log(`\nPage problems: ${page.problems.join("; ")}`);
} finally {
  await harness.close();
}
