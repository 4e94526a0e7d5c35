// Runs the engine tests of the WebAssembly build under Node's WASI, the books
// module's storage ("tavoro_files") answered by the memory backend and the
// "tavoro_host" imports as the page answers them. The repository folder is
// preopened at its own path, so tests reading data files below
// TAVORO_SOURCE_DIR find them (Node's WASI has no read-only preopen; the tests
// only read there). Tests that cannot run under WASI are left out by name,
// each with its reason (EXCLUDED below).
// Usage: node scripts/wasm-tests.mjs [BUILD_FOLDER] (default build/wasm)
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { WASI } from 'node:wasi';
import path from 'node:path';
import process from 'node:process';
import { fileURLToPath } from 'node:url';
import { loadBooksModule } from './wasm-books.mjs';
import { hostImports, memoryFiles, wasiImports } from './wasm-imports.mjs';
import { CHART, fourLineEntry } from '../bench/browser/bench-entries.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const build = path.resolve(process.argv[2] ?? path.join(repo, 'build/wasm'));

const BINARIES = [
  'engine/db/base/tavoro_db_base_tests.wasm',
  'engine/db/books/tavoro_db_books_tests.wasm',
  'engine/db/entry/tavoro_db_entry_tests.wasm',
];

async function run(binary) {
  const wasi = new WASI({
    version: 'preview1',
    args: [binary, '--gtest_brief=1'],
    env: { TZ: 'UTC' },
    preopens: { [repo]: repo },
    returnOnExit: true,
  });
  let memory;
  const storage = memoryFiles(() => memory);
  const module = await WebAssembly.compile(await readFile(path.join(build, binary)));
  const instance = await WebAssembly.instantiate(module, {
    ...wasiImports(wasi),
    tavoro_host: hostImports(() => memory),
    tavoro_files: storage.imports,
  });
  memory = instance.exports.memory;
  return wasi.start(instance);
}

const business = 'modulecheck';
const cash = { code: '1000', name: 'Cash on hand', type: 'asset' };
const load = (options) => loadBooksModule(path.join(build, 'tavoro_db_wasm_bg.wasm'), undefined, options);
const accountCodes = (books) => books.request('listAccounts').map((account) => account.code);

async function checkKeptAcrossReloads(journal) {
  const files = new Map();
  const first = await load({ files });
  assert.equal(first.sqliteVersion(), '3.40.1');
  assert.equal(first.open(business, journal), null);
  assert.ok(first.integrityPending(), 'the check waits for verify');
  assert.equal(first.verify(), null);
  assert.ok(!first.integrityPending());
  first.request('createAccount', [cash]);
  first.free();

  const reloaded = await load({ files });
  reloaded.open(business, journal);
  assert.deepEqual(accountCodes(reloaded), ['1000']);
  assert.equal(reloaded.verify(), null);
  const image = reloaded.exportDatabase();
  assert.equal(new TextDecoder().decode(image.subarray(0, 15)), 'SQLite format 3');
  assert.equal(reloaded.importDatabase(image).businessId, business);
  assert.deepEqual(accountCodes(reloaded), ['1000']);
  assert.throws(() => reloaded.importDatabase(new Uint8Array(200)), { code: 'INVALID_DATABASE' });
  reloaded.free();
}

async function checkStorageFull() {
  const options = { files: new Map() };
  const books = await load(options);
  books.open(business, 0);
  books.verify();
  books.request('createAccount', [cash]);
  options.quota = [...options.files.values()].reduce((sum, file) => sum + file.size, 0);
  let refused;
  for (let n = 0; n < 200 && !refused; n++) {
    try {
      books.request('createAccount', [{ ...cash, code: String(2000 + n), name: `Till ${n}` }]);
    } catch (error) {
      refused = error;
    }
  }
  assert.equal(refused?.code, 'STORAGE_ERROR', 'a write past the quota is refused');
  books.free();
  delete options.quota;
  const reopened = await load(options);
  reopened.open(business, 0);
  assert.equal(reopened.verify(), null, 'the book survived the refused write');
  assert.ok(accountCodes(reopened).includes('1000'));
  reopened.free();
}

const YEAR = { from: '2024-01-01', to: '2024-12-31' };
const copyOf = (file) =>
  Object.assign(Object.create(Object.getPrototypeOf(file)), { bytes: file.bytes.slice(), size: file.size });

function postInto(books) {
  const accounts = CHART.map((account) => books.request('createAccount', [account]).id);
  return (n) => books.request('postEntry', [fourLineEntry(accounts, n)]);
}

// The WAL's writes reach the host in one write a commit: a few host writes an
// entry (the checkpoints' copies to the book among them) where a frame's header
// and page were two writes each, some eighty-five an entry.
async function checkWalWritesGathered() {
  const writesPerEntry = async (journal) => {
    const books = await load({ files: new Map() });
    books.open(business, journal);
    books.verify();
    const post = postInto(books);
    post(0);
    const before = books.calls.write;
    for (let n = 1; n <= 100; n++) post(n);
    const perEntry = (books.calls.write - before) / 100;
    books.free();
    return perEntry;
  };
  const wal = await writesPerEntry(0);
  const rollback = await writesPerEntry(1);
  assert.ok(wal <= 4, `WAL: ${wal} host writes an entry`);
  assert.ok(rollback > 10 * wal, `rollback journal ${rollback}, WAL ${wal} host writes an entry`);
}

// A commit whose gathered frames the host refuses fails as that commit: every
// commit before it was already on the host, and the next one, with room again,
// carries nothing of it.
async function checkCommitFlushRefused() {
  const options = { files: new Map() };
  const books = await load(options);
  books.open(business, 0);
  books.verify();
  const post = postInto(books);
  for (let n = 0; n < 5; n++) post(n);
  options.quota = [...options.files.values()].reduce((sum, file) => sum + file.size, 0);
  assert.throws(() => post(5), { code: 'STORAGE_ERROR' });
  delete options.quota;
  post(6);
  books.free();
  const reopened = await load(options);
  reopened.open(business, 0);
  assert.equal(reopened.verify(), null, 'the book survived the refused commit');
  const memos = reopened.request('listEntries', [YEAR]).map((entry) => entry.memo);
  assert.deepEqual(memos.sort(), ['Takings 0', 'Takings 1', 'Takings 2', 'Takings 3', 'Takings 4', 'Takings 6']);
  reopened.free();
}

// Each committed entry is on the host when postEntry answers: another instance
// over the same files, as after a crash of the page, finds every one.
async function checkNothingLeftBuffered() {
  const files = new Map();
  const books = await load({ files });
  books.open(business, 0);
  books.verify();
  const post = postInto(books);
  for (let n = 0; n < 40; n++) {
    post(n);
    const snapshot = new Map([...files].map(([name, file]) => [name, copyOf(file)]));
    const other = await load({ files: snapshot });
    other.open(business, 0);
    assert.equal(other.request('listEntries', [YEAR]).length, n + 1, `after commit ${n + 1}`);
    other.free();
  }
  books.free();
}

// A commit of more frames than the run holds (an import of a book of some
// 2 MB) goes out in several writes and lands whole.
async function checkLargeCommit() {
  const source = await load({ files: new Map() });
  source.open(business, 0);
  source.verify();
  const post = postInto(source);
  for (let n = 0; n < 600; n++) post(n);
  const image = source.exportDatabase();
  source.free();
  assert.ok(image.length > 2 * 1024 * 1024, `an image of ${image.length} bytes`);
  const files = new Map();
  const books = await load({ files });
  books.open(business, 0);
  books.verify();
  books.importDatabase(image);
  const snapshot = new Map([...files].map(([name, file]) => [name, copyOf(file)]));
  books.free();
  const reopened = await load({ files: snapshot });
  reopened.open(business, 0);
  assert.equal(reopened.verify(), null);
  assert.equal(reopened.request('listEntries', [YEAR]).length, 600);
  reopened.free();
}

// The sync space key is sealed under the key the worker hands to open: the
// export holds only the sealed form, the book reads it back, and under another
// device's key it reads as none.
async function checkSyncKeySealed() {
  const clearKey = 'c2VjcmV0LXNwYWNlLWtleQ';
  const deviceKey = new Uint8Array(32).fill(7);
  const files = new Map();
  const books = await load({ files });
  books.open(business, 0, deviceKey);
  books.verify();
  const state = { v: 1, spaceId: 'space-1', businessId: business, node: 'ab12cd34', series: 'A', cursor: 0 };
  books.request('syncTurnOn', [{ state, key: clearKey, seed: false }]);
  assert.equal(books.request('syncKey'), clearKey);
  const image = Buffer.from(books.exportDatabase()).toString('latin1');
  assert.ok(!image.includes(clearKey), 'the export carries the key in the clear');
  assert.ok(image.includes('{"v":1,"sealed":"'), 'the export carries the sealed form');
  books.free();
  const elsewhere = await load({ files });
  elsewhere.open(business, 0, new Uint8Array(32).fill(8));
  assert.equal(elsewhere.request('syncKey'), null, 'sealed on another device');
  elsewhere.free();
}

let failed = 0;
for (const binary of BINARIES) {
  const started = performance.now();
  const status = await run(binary);
  const seconds = ((performance.now() - started) / 1000).toFixed(1);
  console.log(`${path.basename(binary)}: ${status === 0 ? 'passed' : `failed (${status})`} in ${seconds} s`);
  if (status !== 0) failed += 1;
}
const CHECKS = [
  () => checkKeptAcrossReloads(0),
  () => checkKeptAcrossReloads(1),
  checkStorageFull,
  checkWalWritesGathered,
  checkCommitFlushRefused,
  checkNothingLeftBuffered,
  checkLargeCommit,
  checkSyncKeySealed,
];
for (const check of CHECKS) {
  try {
    await check();
  } catch (error) {
    console.log(`tavoro_db_wasm_bg.wasm: ${error.stack}`);
    failed += 1;
  }
}
const CHECKED =
  'kept across reloads, imported, full storage refused, WAL writes gathered a commit, sync key sealed';
if (!failed) console.log(`tavoro_db_wasm_bg.wasm: ${CHECKED}`);
process.exitCode = failed ? 1 : 0;
