// The cash book import's readings at the readers' limits in the statement readers'
// WebAssembly module under Node, with the requests the page sends (JSON text in,
// JSON text out, rows in pieces, and the page's JSON.parse of each reply): the
// readings of bench/importers_cash_book_bench.cpp (the cash book's and the statement
// import's), whose native figures they are set beside.
//   JOBS=4 scripts/build.sh wasm tavoro_importers_bg
//   node bench/wasm_cash_book_bench.mjs [--runs N]
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { WASI } from 'node:wasi';
import { hostImports, wasiImports } from '../scripts/wasm-imports.mjs';
import { REPO_ROOT } from '../tools/web-harness/paths.mjs';
import { median } from './browser/bench-entries.mjs';

const { values } = parseArgs({ options: { runs: { type: 'string', default: '3' } } });
const runs = Number(values.runs);
const MAX_FILE_BYTES = 20_971_520;
const PIECE = 1_000_000;

let memoryBytes = () => 0;

async function startImporters() {
  const wasi = new WASI({ version: 'preview1', args: [], env: {} });
  let memory;
  const module = await WebAssembly.compile(await readFile(path.join(REPO_ROOT, 'build/wasm/tavoro_importers_bg.wasm')));
  const instance = await WebAssembly.instantiate(module, { ...wasiImports(wasi), tavoro_host: hostImports(() => memory) });
  memory = instance.exports.memory;
  wasi.initialize(instance);
  const { tavoro_alloc: alloc, tavoro_free: free, tavoro_reply_ptr: replyPtr, importers_request: entry } = instance.exports;
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  const put = (bytes) => {
    const at = alloc(bytes.length) >>> 0;
    new Uint8Array(memory.buffer, at, bytes.length).set(bytes);
    return at;
  };
  memoryBytes = () => memory.buffer.byteLength;
  return (name, args) => {
    const nameBytes = encoder.encode(name);
    const argsBytes = encoder.encode(JSON.stringify(args));
    const namePtr = put(nameBytes);
    const argsPtr = put(argsBytes);
    try {
      const length = entry(namePtr, nameBytes.length, argsPtr, argsBytes.length) >>> 0;
      return JSON.parse(decoder.decode(new Uint8Array(memory.buffer, replyPtr() >>> 0, length)));
    } finally {
      free(namePtr);
      free(argsPtr);
    }
  };
}

const pieces = (text) => Array.from({ length: Math.ceil(text.length / PIECE) }, (_, i) => text.slice(i * PIECE, (i + 1) * PIECE));
// Rows as the page sends them: a line feed ends each row, tabs part its cells.
const ESCAPES = { '\\': '\\\\', '\t': '\\t', '\n': '\\n', '\r': '\\r' };
// Written once a table, as the page does, however many calls send it.
const rowsTexts = new WeakMap();
function rowsArg(rows) {
  if (!rowsTexts.has(rows)) rowsTexts.set(rows, { text: pieces(rows.map((row) => `${row.map((cell) => cell.replace(/[\\\t\n\r]/g, (c) => ESCAPES[c])).join('\t')}\n`).join('')) });
  return rowsTexts.get(rows);
}
const CURRENCY = { code: 'KES', exponent: 2, symbol: 'KSh' };
const READERS = JSON.parse(await readFile(path.join(REPO_ROOT, 'apps/web/src/packs/statement-readers.json'), 'utf8'));

function valueOf(reply) {
  if (!('value' in reply)) throw new Error(reply.error?.message ?? 'no value');
  return reply.value;
}

// The main tab's mapping guessed, the tab tried as a monthly summary, and the tab read
// as a cash book held in the module, which answers what the steps show of it: how many
// rows it read.
function readTabAsThePage(request, tab) {
  // The user maps the columns where the guess names none.
  const mapping = valueOf(request('importersGuessSheetMapping', [rowsArg(tab.rows)])) ?? { headerRow: 0, date: 0, description: 1, amount: 2 };
  request('importersReadMonthlySummary', [rowsArg(tab.rows), CURRENCY]);
  const tabArg = { name: tab.name, rows: rowsArg(tab.rows), firstRow: 1, ...(tab.rowNumbers ? { rowNumbers: tab.rowNumbers } : {}) };
  const book = valueOf(request('importersHoldCashBook', [[tabArg], mapping, CURRENCY, null]));
  request('importersDropCashBook', [book.held]);
  return book.count;
}

// The same CSV as the native benchmark's: exactly 20,971,520 bytes, five cells a row.
function largestCsv() {
  const lines = ['Date,Details,Category,Receipts,Payments\n'];
  let size = lines[0].length;
  for (let n = 0; ; n += 1) {
    const day = `${1 + (n % 28)}/${1 + (n % 12)}/2025`;
    const money = String(100 + (n % 9000));
    const line = `${day},Takings ${n % 100},${n % 3 === 0 ? `Rent,,${money}` : `Sales,${money},`}\n`;
    if (size + line.length > MAX_FILE_BYTES) break;
    lines.push(line);
    size += line.length;
  }
  lines.push(' '.repeat(MAX_FILE_BYTES - size));
  return lines.join('');
}

// The file of the most rows the cell budget takes: 1,333,331 rows of three cells.
function mostRows() {
  const lines = ['Date,Details,Amount\n'];
  const details = ['Tea', 'Gas', 'Pay', 'Oil', 'Fee'];
  for (let n = 0; n < 1_333_331; n += 1) lines.push(`${1 + (n % 28)}/${1 + (n % 9)}/25,${details[n % 5]},${n % 2 ? '' : '-'}${1 + (n % 9)}\n`);
  return lines.join('');
}

// The statement import's reading of a table as the page does it: every reader of the
// Kenyan pack asked whether it reads the rows, each that does asked to read them, then
// the mapping guessed and the rows read by it. `table` is what each call is given for
// the rows: their text again, or the handle of the rows the module holds.
function readStatementAsThePage(request, table) {
  const input = { kind: 'rows', rows: table };
  const lines = (reply) => ('error' in reply ? reply.error.message : `${reply.value.lines.length} lines`);
  for (const id of READERS.packs.ke) {
    const profile = READERS.profiles.find((each) => each.id === id);
    const mobile = READERS.readers.find((each) => each.id === id);
    let read;
    if (profile && valueOf(request('importersDetectBank', [input, profile, profile.custom ?? []]))) read = request('importersParseBank', [input, profile, CURRENCY, profile.custom ?? []]);
    else if (mobile && valueOf(request('keImporterDetect', [id, input]))) read = request('keImporterParse', [id, input, CURRENCY]);
    if (read && ('error' in read || read.value.lines.length > 0)) return lines(read);
  }
  const mapping = valueOf(request('importersGuessMapping', [table]));
  return lines(request('importersRowsToStatement', [table, mapping, CURRENCY, { source: 'generic.table' }]));
}

const request = await startImporters();
const sparse = await readFile(path.join(REPO_ROOT, 'tests/fixtures/statements/hostile-sparse.xlsx'));
const csv = largestCsv();
const emptyCells = ','.repeat(10 * 1024 * 1024);
const most = mostRows();
const readings = [
  ['a 2.6 KB workbook whose one line is row 1,048,576', () => {
    const tabs = valueOf(request('importersReadSpreadsheet', [pieces(sparse.toString('base64')), { rowNumbers: true }]));
    return readTabAsThePage(request, tabs[1]);
  }],
  ['a CSV of 20,971,520 bytes (635,000 rows of five cells)', () => readTabAsThePage(request, { name: 'cash', rows: valueOf(request('importersParseCsv', [pieces(csv)])) })],
  ['a CSV of 1,333,331 rows of three cells (18.9 MB)', () => readTabAsThePage(request, { name: 'cash', rows: valueOf(request('importersParseCsv', [pieces(most)])) })],
  // The statement import's table steps: the rows split, the mapping guessed and the rows read as lines.
  ['a statement CSV of 1,333,331 rows of three cells, read as lines', () => {
    const rows = valueOf(request('importersParseCsv', [pieces(most)]));
    const mapping = valueOf(request('importersGuessMapping', [rowsArg(rows)]));
    return valueOf(request('importersRowsToStatement', [rowsArg(rows), mapping, CURRENCY, { source: 'generic.table' }])).lines.length;
  }],
  // The statement import's reading of the file of the most rows, which it refuses: the
  // rows sent to each reader's call and the lines read back, as the page did, and held
  // in the module once, which refuses the lines as they are read, as the page does now.
  ['a statement CSV of 1,333,331 rows of three cells, its rows sent to each of the pack\'s readers', () => {
    const rows = valueOf(request('importersParseCsv', [pieces(most)]));
    return readStatementAsThePage(request, rowsArg(rows));
  }],
  ['a statement CSV of 1,333,331 rows of three cells, its rows held once for the pack\'s readers', () => {
    const rows = valueOf(request('importersParseCsv', [pieces(most)]));
    const held = valueOf(request('importersHoldRows', [rowsArg(rows), { statement: true }]));
    try {
      return readStatementAsThePage(request, { held });
    } finally {
      request('importersDropRows', [held]);
    }
  }],
  ['a 10 MiB CSV line of empty cells, refused', () => request('importersParseCsv', [pieces(emptyCells)]).error.message],
];
console.log(`The cash book readings in the WebAssembly module under Node ${process.version}, ${runs} runs each.`);
console.log('| reading | median | worst | answer |');
console.log('|---|---:|---:|---|');
for (const [label, read] of readings) {
  const times = [];
  let answer;
  for (let run = 0; run < runs; run += 1) {
    const start = performance.now();
    answer = read();
    times.push(performance.now() - start);
  }
  console.log(`| ${label} | ${median(times).toFixed(0)} ms | ${Math.max(...times).toFixed(0)} ms | ${answer} |`);
}
// The module's memory never shrinks: its size at the end is the largest it grew to.
console.log(`The module's memory after the readings: ${(memoryBytes() / 1048576).toFixed(0)} MiB.`);
