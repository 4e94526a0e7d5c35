// The largest files the readers take, read in Chromium over the real engine
// (tools/web-harness) while a ticker on the page notes every 10 ms how long since it
// last ran: the longest stall of the page from the file chosen to the step that
// follows the reading, the time to that step, and the renderer processes' largest
// resident memory meanwhile (sampled every 100 ms from /proc), and of it the growth
// over what they held when the file was chosen (the page, its engine and its modules
// already started hold some 600 MiB). The cash book's files
// are taken on past their columns step to the end of their reading (its categories or
// its check), and on through its check to the save: its Done, or the refusal of more
// lines than one import takes. The time to each is its own column, and the stall and
// memory run to the last step taken.
//   JOBS=4 scripts/build.sh ci tavoro-call && JOBS=4 scripts/build.sh wasm && (cd apps/web && npm run build)
//   TAVORO_CALL=build/ci/tools/tavoro-call/tavoro-call node bench/browser/large-file-stall-bench.mjs [--runs N] [--only WORDS]
// (--only: the readings whose label holds the words.)
import { execFileSync } from 'node:child_process';
import { parseArgs } from 'node:util';
import { startHarness } from '../../tools/web-harness/index.mjs';
import { statSync } from 'node:fs';
import { largestCashBook, MOST_STATEMENT_LINES, mostRows, onDisk, startTicker, tickerReading } from '../../apps/web/browser-tests/large-files.mjs';
import { pageOnSetUpBook } from '../../apps/web/browser-tests/helpers.mjs';
import { median } from './bench-entries.mjs';

const { values } = parseArgs({ options: { runs: { type: 'string', default: '3' }, only: { type: 'string', default: '' } } });
const runs = Number(values.runs);

// The resident bytes of every Chromium renderer and its workers' process, and how many.
function renderers() {
  let bytes = 0;
  let count = 0;
  const listing = execFileSync('ps', ['-eo', 'rss=,args='], { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024 });
  for (const line of listing.split('\n')) {
    if (!line.includes('--type=renderer')) continue;
    bytes += Number(line.trim().split(/\s+/, 1)[0]) * 1024;
    count += 1;
  }
  return { bytes, count };
}
const rendererBytes = () => renderers().bytes;

// A closed page's renderer may outlive it for a while; the next reading waits for it
// to go, so its memory is not counted as the next one's.
async function closedRenderersGone(count) {
  const deadline = performance.now() + 30_000;
  while (renderers().count > count && performance.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 100));
}

// The cash book's reading goes on from its columns, as guessed, to its categories or
// check, and from there, with the categories as planned, to its save.
const READ_CASH_BOOK = { button: 'Continue', ready: /^Match your categories$|transactions? ready$/ };
const SAVE_CASH_BOOK = { categories: 'Match your categories', check: /transactions? ready$/, button: /^Import [\d,]+ transactions?$/, ready: /^Your spreadsheet is in$|^Import at most 100,000 lines at a time/ };

const readings = [
  { label: 'a cash book CSV of 20 MiB (five cells a row)', path: '/money/spreadsheet', input: 'Spreadsheet file', heading: 'Bring your spreadsheet',
    file: () => onDisk('cash-book.csv', largestCashBook()), ready: 'Which column is which?', read: READ_CASH_BOOK, save: SAVE_CASH_BOOK },
  { label: 'a cash book CSV of 1,333,331 rows of three cells', path: '/money/spreadsheet', input: 'Spreadsheet file', heading: 'Bring your spreadsheet',
    file: () => onDisk('cash-book.csv', mostRows()), ready: 'Which column is which?', read: READ_CASH_BOOK, save: SAVE_CASH_BOOK },
  { label: 'a cash book CSV of 100,000 rows, the most one import takes', path: '/money/spreadsheet', input: 'Spreadsheet file', heading: 'Bring your spreadsheet',
    file: () => onDisk('cash-book.csv', mostRows('Date,Details,Amount', MOST_STATEMENT_LINES)), ready: 'Which column is which?', read: READ_CASH_BOOK, save: SAVE_CASH_BOOK },
  { label: 'a statement CSV of 1,333,331 rows of three cells', path: '/money/import', input: 'Statement file', heading: 'Import a statement',
    file: () => onDisk('statement.csv', mostRows('Date,Description,Amount')), ready: /^Import at most 100,000 lines at a time/ },
  { label: 'a statement CSV of 100,000 rows, the longest one import takes', path: '/money/import', input: 'Statement file', heading: 'Import a statement',
    file: () => onDisk('statement.csv', mostRows('Date,Description,Amount', MOST_STATEMENT_LINES)), ready: /^Read as: |^Which column is which\?$/ },
];

const harness = await startHarness({ clock: '2026-05-20T07:00:00Z' });
try {
  console.log(`The largest files read in Chromium, ${runs} fresh pages each: the page's longest stall (a 10 ms ticker), the time from the file chosen to the next step, and the renderers' largest resident memory.`);
  console.log('| file | bytes | longest stall, median | worst | ready, median | worst | read to the end, median | saved or refused, median | renderers, largest | grown by the reading, largest |');
  console.log('|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|');
  for (const reading of readings.filter((each) => each.label.includes(values.only))) {
    const file = reading.file();
    const stalls = [];
    const times = [];
    const ends = [];
    const saves = [];
    let memory = 0;
    let growth = 0;
    for (let run = 0; run < runs; run += 1) {
      const before = renderers().count;
      const { page } = await pageOnSetUpBook(harness, reading.path);
      await page.getByRole('heading', { level: 1, name: reading.heading }).waitFor({ timeout: 120_000 });
      await startTicker(page);
      const atChoice = rendererBytes();
      let peak = atChoice;
      const sampler = setInterval(() => { peak = Math.max(peak, rendererBytes()); }, 100);
      const start = performance.now();
      await page.getByLabel(reading.input).setInputFiles(file);
      await page.getByText(reading.ready).first().waitFor({ timeout: 300_000 });
      times.push(performance.now() - start);
      if (reading.read) {
        await page.getByRole('button', { name: reading.read.button }).click();
        await page.getByText(reading.read.ready).first().waitFor({ timeout: 300_000 });
        ends.push(performance.now() - start);
      }
      if (reading.save) {
        if (await page.getByText(reading.save.categories).isVisible()) {
          await page.getByRole('button', { name: 'Continue' }).click();
          await page.getByText(reading.save.check).first().waitFor({ timeout: 300_000 });
        }
        await page.getByRole('button', { name: reading.save.button }).click();
        await page.getByText(reading.save.ready).first().waitFor({ timeout: 300_000 });
        saves.push(performance.now() - start);
      }
      clearInterval(sampler);
      memory = Math.max(memory, peak);
      growth = Math.max(growth, peak - atChoice);
      stalls.push((await tickerReading(page)).longest);
      if (page.problems.length > 0) console.log(`Page problems: ${page.problems.join('; ')}`);
      await page.context().close();
      await closedRenderersGone(before);
    }
    const ms = (value) => `${value.toFixed(0)} ms`;
    console.log(`| ${reading.label} | ${statSync(file).size.toLocaleString('en')} | ${ms(median(stalls))} | ${ms(Math.max(...stalls))} | ${ms(median(times))} | ${ms(Math.max(...times))} | ${ends.length > 0 ? ms(median(ends)) : 'the same'} | ${saves.length > 0 ? ms(median(saves)) : '—'} | ${(memory / 1048576).toFixed(0)} MiB | ${(growth / 1048576).toFixed(0)} MiB |`);
  }
} finally {
  await harness.close();
}
