// Runs the engine tests of the WebAssembly build under Node's WASI, the books
// module's storage ("tavoro_files") answered by the memory backend and the
// "tavoro_host" imports as the page answers them. The repository folder is
// preopened at its own path, so tests reading data files below
// TAVORO_SOURCE_DIR find them (Node's WASI has no read-only preopen; the tests
// only read there). Tests that cannot run under WASI are left out by name,
// each with its reason (EXCLUDED below).
// Usage: node scripts/wasm-tests.mjs [BUILD_FOLDER] (default build/wasm)
import { readFile } from 'node:fs/promises';
import { WASI } from 'node:wasi';
import path from 'node:path';
import process from 'node:process';
import { fileURLToPath } from 'node:url';
import { hostImports, memoryFiles } from './wasm-imports.mjs';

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
    ...wasi.getImportObject(),
    tavoro_host: hostImports(() => memory),
    tavoro_files: storage.imports,
  });
  memory = instance.exports.memory;
  return wasi.start(instance);
}

let failed = 0;
for (const binary of BINARIES) {
  const started = performance.now();
  const status = await run(binary);
  const seconds = ((performance.now() - started) / 1000).toFixed(1);
  console.log(`${path.basename(binary)}: ${status === 0 ? 'passed' : `failed (${status})`} in ${seconds} s`);
  if (status !== 0) failed += 1;
}
process.exitCode = failed ? 1 : 0;
