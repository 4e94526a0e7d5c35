// Reference host for the engine core's WebAssembly build under Node's WASI: it
// answers the module's "tavoro_host" imports the way the browser interface does
// (time zones through Intl).
// Usage: node scripts/wasm-host.mjs MODULE.wasm
import { readFile } from 'node:fs/promises';
import { WASI } from 'node:wasi';
import process from 'node:process';

const wasi = new WASI({ version: 'preview1', args: [process.argv[2]], env: {} });
let memory;
const decoder = new TextDecoder('utf-8', { fatal: true });
const text = (ptr, len) => decoder.decode(new Uint8Array(memory.buffer, ptr >>> 0, len >>> 0));

// Intl accepts any letter case, so the exact spelling is compared here.
function zoneKnown(name) {
  try {
    return new Intl.DateTimeFormat('en', { timeZone: name }).resolvedOptions().timeZone === name;
  } catch {
    return false;
  }
}

function zoneOffsetSeconds(name, unixSeconds) {
  const parts = new Intl.DateTimeFormat('en', { timeZone: name, timeZoneName: 'longOffset' })
    .formatToParts(new Date(Number(unixSeconds) * 1000));
  const label = parts.find((p) => p.type === 'timeZoneName').value; // "GMT", "GMT+03:00"
  const m = /^GMT(?:([+-])(\d{2}):(\d{2}))?$/.exec(label);
  if (!m || !m[1]) return 0;
  const seconds = Number(m[2]) * 3600 + Number(m[3]) * 60;
  return m[1] === '-' ? -seconds : seconds;
}

const host = {
  tz_known: (ptr, len) => {
    try {
      return zoneKnown(text(ptr, len)) ? 1 : 0;
    } catch {
      return 0;
    }
  },
  tz_offset: (ptr, len, unixSeconds, outPtr) => {
    let name;
    try {
      name = text(ptr, len);
    } catch {
      return 0;
    }
    if (!zoneKnown(name)) return 0;
    new DataView(memory.buffer).setInt32(outPtr >>> 0, zoneOffsetSeconds(name, unixSeconds), true);
    return 1;
  },
};

const module = await WebAssembly.compile(await readFile(process.argv[2]));
const instance = await WebAssembly.instantiate(module, {
  ...wasi.getImportObject(),
  tavoro_host: host,
});
memory = instance.exports.memory;
process.exitCode = wasi.start(instance);
