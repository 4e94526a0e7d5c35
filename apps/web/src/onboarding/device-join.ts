// The set-up wizard's "Open from my other device": device sharing plugs its joining
// in at start; until it does, the link is not offered. The pairing link another
// device shows carries its code in the address fragment.

/** Joins with a code or recovery key; calls `joined` once the books have started to arrive, and answers whether the company is here yet. */
export type DeviceJoiner = (text: string, joined: () => void) => Promise<boolean>;

let joiner: DeviceJoiner | null = null;

export function setDeviceJoiner(join: DeviceJoiner | null): void {
  joiner = join;
}

export function deviceJoiner(): DeviceJoiner | null {
  return joiner;
}

/** The pairing code of an address fragment "#pair=<code>", else null. */
export function pairCodeOf(fragment: string): string | null {
  const match = /^#?pair=(.+)$/.exec(fragment);
  if (!match) return null;
  let code: string;
  try {
    code = decodeURIComponent(match[1] as string).trim();
  } catch {
    return null;
  }
  return code === "" ? null : code;
}
