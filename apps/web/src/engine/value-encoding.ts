// stand-in until its owner's module lands
export function encodeDbArgs(args: unknown[]): unknown[] {
  return args;
}

export function decodeDbResult(value: unknown): unknown {
  return value;
}

export function strictJsonText(value: unknown, _flags: { strict: boolean; records: boolean }): string {
  return JSON.stringify(value) ?? "null";
}

export function sizeCheck(_value: unknown, _strict: boolean): number {
  return 0;
}
