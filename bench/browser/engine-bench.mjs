// The browser engine module under Node's WASI with the memory backend, to set
// beside the native figures (db_journal_bench, db_reports_bench): postEntry of
// four-line entries for each journal the worker may open the book with, and
// trialBalance over the whole period and one month of the report book (made by
// bench/report_book_gen, imported through import_database) when one is given.
// With --files, posting also runs over files of a temporary folder with real
// fsyncs, a stand-in for the origin-private file system's flushes.
// Usage: node bench/browser/engine-bench.mjs [--entries N] [--report-book FILE]
//        [--files] [--module build/wasm/tavoro_db_wasm_bg.wasm]
import { mkdtempSync, rmSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { loadBooksModule } from '../../scripts/wasm-books.mjs';
import { CHART, fourLineEntry, median } from './bench-entries.mjs';

const { values } = parseArgs({
  options: {
    entries: { type: 'string', default: '2000' },
    'report-book': { type: 'string' },
    files: { type: 'boolean', default: false },
    module: { type: 'string', default: 'build/wasm/tavoro_db_wasm_bg.wasm' },
  },
});
const entries = Number(values.entries);
const JOURNALS = [
  { journal: 0, label: 'WAL, locking_mode EXCLUSIVE' },
  { journal: 1, label: 'rollback journal, TRUNCATE' },
];

async function postingRate(journal, folder) {
  const books = await loadBooksModule(values.module, folder);
  books.open(`bench${journal}aaaa`, journal);
  books.verify();
  const accounts = CHART.map((account) => books.request('createAccount', [account]).id);
  const warmUp = Math.min(100, entries);
  for (let n = 0; n < warmUp; n++) books.request('postEntry', [fourLineEntry(accounts, n)]);
  const before = { ...books.calls };
  const started = performance.now();
  for (let n = 0; n < entries; n++) books.request('postEntry', [fourLineEntry(accounts, warmUp + n)]);
  const seconds = (performance.now() - started) / 1000;
  const perEntry = (name) => ((books.calls[name] - before[name]) / entries).toFixed(1);
  books.free();
  return {
    rate: entries / seconds,
    storage: `${perEntry('write')} writes, ${perEntry('sync')} syncs, ${perEntry('truncate')} truncations`,
  };
}

async function reportTimes(file) {
  const books = await loadBooksModule(values.module);
  books.open('benchreport', 1);
  books.verify();
  books.importDatabase(new Uint8Array(await readFile(file)));
  const time = (period) => {
    books.request('trialBalance', [period]);
    const samples = [];
    for (let i = 0; i < 15; i++) {
      const started = performance.now();
      books.request('trialBalance', [period]);
      samples.push(performance.now() - started);
    }
    return median(samples);
  };
  const whole = time({ from: '2023-01-01', to: '2025-12-31' });
  const month = time({ from: '2025-06-01', to: '2025-06-30' });
  books.free();
  return { whole, month };
}

// Three rounds, the journals taking turns, so a busy machine slows both alike.
async function comparePosting(backend, folderOf) {
  const rates = new Map(JOURNALS.map(({ journal }) => [journal, []]));
  const storage = new Map();
  for (let round = 0; round < 3; round++) {
    for (const { journal } of JOURNALS) {
      const folder = folderOf();
      const posted = await postingRate(journal, folder);
      if (folder) rmSync(folder, { recursive: true, force: true });
      rates.get(journal).push(posted.rate);
      storage.set(journal, posted.storage);
    }
  }
  for (const { journal, label } of JOURNALS) {
    const rate = median(rates.get(journal));
    console.log(`postEntry, ${backend}, ${label}: ${rate.toFixed(0)} entries/s ` +
      `(median of 3 x ${entries}; per entry ${storage.get(journal)})`);
  }
}

await comparePosting('memory', () => undefined);
if (values.files) {
  await comparePosting('files with fsync', () => mkdtempSync(path.join(tmpdir(), 'tavoro-wasm-bench-')));
}
if (values['report-book']) {
  const { whole, month } = await reportTimes(values['report-book']);
  console.log(`trialBalance, report book: whole period ${whole.toFixed(1)} ms, one month ${month.toFixed(1)} ms`);
}
