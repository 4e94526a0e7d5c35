// Reference host for the engine core's WebAssembly build under Node's WASI: it
// answers the module's "tavoro_host" imports the way the browser interface does
// (time zones through Intl).
// Usage: node scripts/wasm-host.mjs MODULE.wasm
import { readFile } from 'node:fs/promises';
import { WASI } from 'node:wasi';
import process from 'node:process';
import { hostImports, wasiImports } from './wasm-imports.mjs';

const wasi = new WASI({ version: 'preview1', args: [process.argv[2]], env: {} });
let memory;

const module = await WebAssembly.compile(await readFile(process.argv[2]));
const instance = await WebAssembly.instantiate(module, {
  ...wasiImports(wasi),
  tavoro_host: hostImports(() => memory),
});
memory = instance.exports.memory;
process.exitCode = wasi.start(instance);
