// The browser engine in Chromium, as a page uses it: the engine worker of the
// static web build (apps/web/dist-web) over the origin-private file system,
// driven by its message protocol. Times the engine's download and compile (a
// first start, then a start from the engine cache), postEntry of four-line
// entries one request at a time, and trialBalance over the whole period and one
// month of the report book (made by bench/report_book_gen) imported into the
// browser. Set beside db_journal_bench, db_reports_bench and engine-bench.mjs.
// Usage: node bench/browser/chromium-bench.mjs [--entries N] [--report-book FILE]
import { readdirSync } from 'node:fs';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { requireFromWeb } from '../../tools/web-harness/paths.mjs';
import { DEFAULT_ROOT, startStaticServer } from '../../tools/web-static/serve.mjs';
import { CHART, fourLineEntry, median } from './bench-entries.mjs';

const { values } = parseArgs({
  options: {
    entries: { type: 'string', default: '2000' },
    'report-book': { type: 'string' },
    chromium: { type: 'string', default: process.env.TAVORO_CHROMIUM ?? '/usr/bin/chromium' },
  },
});
const entries = Number(values.entries);
const workerFile = readdirSync(path.join(DEFAULT_ROOT, 'assets')).find((name) => /^engine-worker-.*\.js$/.test(name));
if (!workerFile) throw new Error('dist-web has no engine worker: build it with npm run build in apps/web.');

const site = await startStaticServer();
const profile = await mkdtemp(path.join(tmpdir(), 'tavoro-chromium-bench-'));
const { chromium } = requireFromWeb('playwright-core');
const browser = await chromium.launchPersistentContext(profile, {
  executablePath: values.chromium,
  headless: true,
  args: ['--no-sandbox'],
});

try {
  const page = await browser.newPage();
  if (values['report-book']) {
    const book = await readFile(values['report-book']);
    await page.route('**/__bench/report-book', (route) => route.fulfill({ body: book }));
  }
  await page.goto(`${site.origin}/`);
  // The page's own helpers: one worker at a time, each request timed in the page.
  await page.evaluate((url) => {
    const state = { worker: null, nextId: 1, waiting: new Map() };
    globalThis.benchEngine = {
      start(businessId) {
        state.worker = new Worker(url, { type: 'module', name: `tavoro-books-worker:${businessId}` });
        state.worker.addEventListener('message', ({ data }) => {
          const call = state.waiting.get(data.id);
          state.waiting.delete(data.id);
          if (data.ok) call.resolve(data.result);
          else call.reject(new Error(`${data.error.code}: ${data.error.message}`));
        });
      },
      call(method, args = []) {
        const id = state.nextId++;
        return new Promise((resolve, reject) => {
          state.waiting.set(id, { resolve, reject });
          state.worker.postMessage({ id, method, args });
        });
      },
      stop() {
        state.worker.terminate();
        state.worker = null;
      },
    };
  }, `/assets/${workerFile}`);

  // A start is over once the book answers its status as ready.
  const startMs = (businessId) =>
    page.evaluate(async (id) => {
      const started = performance.now();
      globalThis.benchEngine.start(id);
      const status = await globalThis.benchEngine.call('status');
      if (!status.ready) throw new Error(`the book did not open: ${status.error}`);
      return performance.now() - started;
    }, businessId);

  const cold = await startMs('benchposting01');
  await page.evaluate(() => globalThis.benchEngine.stop());
  const warm = await startMs('benchposting01');
  console.log(`engine start: first ${cold.toFixed(0)} ms (download, decompress, compile, open), ` +
    `from the engine cache ${warm.toFixed(0)} ms`);

  const accounts = [];
  for (const account of CHART) {
    accounts.push(await page.evaluate((a) => globalThis.benchEngine.call('createAccount', [a]), account));
  }
  const ids = accounts.map((account) => account.id);
  const postAll = (from, count) =>
    page.evaluate(async (batch) => {
      const started = performance.now();
      for (const entry of batch) await globalThis.benchEngine.call('postEntry', [entry]);
      return performance.now() - started;
    }, Array.from({ length: count }, (_, n) => fourLineEntry(ids, from + n)));
  await postAll(0, Math.min(100, entries));
  const rates = [];
  for (let round = 0; round < 3; round++) rates.push(entries / ((await postAll(100 + round * entries, entries)) / 1000));
  console.log(`postEntry in Chromium (OPFS, WAL exclusive): ${median(rates).toFixed(0)} entries/s ` +
    `(median of 3 x ${entries})`);
  await page.evaluate(() => globalThis.benchEngine.stop());

  if (values['report-book']) {
    await startMs('benchreport0001');
    const times = await page.evaluate(async () => {
      const bytes = new Uint8Array(await (await fetch('/__bench/report-book')).arrayBuffer());
      await globalThis.benchEngine.call('importDatabase', [bytes]);
      const time = async (period) => {
        await globalThis.benchEngine.call('trialBalance', [period]);
        const samples = [];
        for (let i = 0; i < 15; i++) {
          const started = performance.now();
          await globalThis.benchEngine.call('trialBalance', [period]);
          samples.push(performance.now() - started);
        }
        samples.sort((a, b) => a - b);
        return samples[7];
      };
      return {
        whole: await time({ from: '2023-01-01', to: '2025-12-31' }),
        month: await time({ from: '2025-06-01', to: '2025-06-30' }),
      };
    });
    console.log(`trialBalance in Chromium, report book: whole period ${times.whole.toFixed(1)} ms, ` +
      `one month ${times.month.toFixed(1)} ms`);
  }
} finally {
  await browser.close();
  await site.close();
  await rm(profile, { recursive: true, force: true });
}
