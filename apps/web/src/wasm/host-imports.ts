// The "tavoro_host" imports of the compiled modules: time zones answered through
// Intl. User patterns never come here: the modules carry RE2, linear-time as
// natively, rather than the page's backtracking regular expressions.
// Pointers and lengths refer to the module's memory; texts are UTF-8.
import type { MemorySource } from "./wasi-shim";

export const HOST_MODULE = "tavoro_host";

const decoder = new TextDecoder("utf-8", { fatal: true });

// Intl accepts any letter case, where the native zone database does not, so a
// name Intl answers with under another case is refused. Intl also answers a
// zone's older or linked name with its own spelling (Asia/Kolkata as
// Asia/Calcutta, Europe/Kyiv as Europe/Kiev): such a name is a zone the books
// know, not a misspelling.
function zoneKnown(name: string): boolean {
  try {
    const resolved = new Intl.DateTimeFormat("en", { timeZone: name }).resolvedOptions().timeZone;
    return resolved === name || resolved.toLowerCase() !== name.toLowerCase();
  } catch {
    return false;
  }
}

function zoneOffsetSeconds(name: string, unixSeconds: bigint): number {
  const parts = new Intl.DateTimeFormat("en", { timeZone: name, timeZoneName: "longOffset" }).formatToParts(
    new Date(Number(unixSeconds) * 1000),
  );
  const label = parts.find((part) => part.type === "timeZoneName")?.value ?? "GMT"; // "GMT", "GMT+03:00"
  const match = /^GMT(?:([+-])(\d{2}):(\d{2}))?$/.exec(label);
  if (!match?.[1]) return 0;
  const seconds = Number(match[2]) * 3600 + Number(match[3]) * 60;
  return match[1] === "-" ? -seconds : seconds;
}

/** The host functions over the memory the source gives once the module is instantiated. */
export function createHostImports(memory: MemorySource): Record<string, (...args: never[]) => number | void> {
  const text = (ptr: number, length: number) =>
    decoder.decode(new Uint8Array(memory().buffer, ptr >>> 0, length >>> 0));
  return {
    tz_known(ptr: number, length: number) {
      try {
        return zoneKnown(text(ptr, length)) ? 1 : 0;
      } catch {
        return 0;
      }
    },
    tz_offset(ptr: number, length: number, unixSeconds: bigint, offsetPtr: number) {
      let name: string;
      try {
        name = text(ptr, length);
      } catch {
        return 0;
      }
      if (!zoneKnown(name)) return 0;
      new DataView(memory().buffer).setInt32(offsetPtr >>> 0, zoneOffsetSeconds(name, unixSeconds), true);
      return 1;
    },
  };
}
